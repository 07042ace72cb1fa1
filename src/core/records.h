// Binary record replies of the device's daemons: the list reader (length
// rule and valid flag), the singleton reader, and EntryArrayWrapper, the view
// the family readers walk records with.
//
// A list reply's payload (from byte 52 of the frame, length L at byte 20) is
// an array of fixed-size records of S bytes. It is accepted when L is a whole
// multiple of S and holds at most N records (L < (N + 1) * S); L = 0 is an
// empty list. Record i starts at byte 52 + i * S; a record counts only when
// bit 0 of its byte 4 (the valid flag) is set. A singleton read accepts only
// L = S. A fixed table (one reply that holds every slot of a table whether
// used or not) accepts only L = H + N * S: a head of H bytes, not read, then
// N slots of S bytes, each counted only when its valid flag is set. Any other
// L stores rpc_error_invalid_header_len() in the reader's output; a reply
// whose status is not 0 stores the device's own text.
//
// Adding a family reader is a record layout (a packed struct of the platform
// headers with static_asserts), a converter record -> json, and one call:
//
//     bool get_all_profiles(json& out, char const* mode) {
//         attr_params p{mode, "wlc", "radius-profiles"};
//         p.value2 = "all";
//         return get_record_list<QIVconfig_wlc_radius_profile_s>(p.perform_operation(OBJ_GET_BY_FILTER), 400, out,
//                                                               radius_profile2json);
//     }
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "core/core.h"
#include "core/json.h"
#include "ipchub.h"

// A text field of a record: up to its first NUL, never past its width.
inline std::string record_text(char const* field, size_t width) { return std::string(field, strnlen(field, width)); }
template <size_t N>
std::string record_text(char const (&field)[N]) {
    return record_text(field, N);
}

// The non-zero entries of a number array of a record, in their order (all
// zeros give []). Takes a copy of the numbers, which may be unaligned.
template <size_t N>
json get_attr_array(int const (&values)[N]) {
    json out = json::array();
    for (int v : values)
        if (v != 0) out.push_back(v);
    return out;
}

// A read-only view over `count` records of type T laid out back to back
// (T is a packed record layout: its alignment is 1 and sizeof(T) is S).
// Built on a reply frame, the count is the payload length divided by S,
// taken from the frame each time, so a trailing partial record is never
// visited. The view does not own what it points into.
template <typename T>
class EntryArrayWrapper {
public:
    EntryArrayWrapper(void const* data, size_t count) : data_(static_cast<unsigned char const*>(data)), count_(count) {}
    explicit EntryArrayWrapper(message_s const* msg) : msg_(msg), data_(msg->payload()) {}

    size_t size() const { return msg_ != nullptr ? msg_->length / sizeof(T) : count_; }
    bool empty() const { return count_ == 0; }
    T const& operator[](size_t i) const { return *reinterpret_cast<T const*>(data_ + i * sizeof(T)); }
    // Record i, or null past the last whole record.
    T const* at(size_t i) const { return i < size() ? reinterpret_cast<T const*>(data_ + i * sizeof(T)) : nullptr; }

    // Calls f(record, index) for every record in order, valid or not.
    void foreach (std::function<void(T const*, unsigned long)> f) const {
        for (size_t i = 0, n = size(); i < n; ++i) f(at(i), i);
    }
    // Starts from an empty array and calls f(result, record, index) for every
    // record in order; f appends to the result or leaves it.
    json reduce(std::function<void(json&, T const*, unsigned long)> f) const {
        json result = json::array();
        for (size_t i = 0, n = size(); i < n; ++i) f(result, at(i), i);
        return result;
    }
    unsigned char const* raw(size_t i) const { return data_ + i * sizeof(T); }

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T const*;
        using reference = T const&;
        iterator(unsigned char const* p) : p_(p) {}
        reference operator*() const { return *reinterpret_cast<T const*>(p_); }
        pointer operator->() const { return reinterpret_cast<T const*>(p_); }
        iterator& operator++() {
            p_ += sizeof(T);
            return *this;
        }
        bool operator==(iterator const& o) const { return p_ == o.p_; }
        bool operator!=(iterator const& o) const { return p_ != o.p_; }

    private:
        unsigned char const* p_;
    };
    iterator begin() const { return iterator(data_); }
    iterator end() const { return iterator(data_ + size() * sizeof(T)); }

private:
    message_s const* msg_ = nullptr;
    unsigned char const* data_;
    size_t count_ = 0;
};

// Whether the record's valid flag (bit 0 of byte 4) is set.
inline bool record_is_valid(unsigned char const* record) { return (record[4] & 0x01) != 0; }

// The length rule of list replies.
bool record_list_length_ok(uint64_t length, size_t record_size, size_t max_count);

// Decodes a list reply: `each` is called for every valid record, in order,
// and returns its JSON object, appended to out (an array). On a refused
// reply out holds the error object and the result is false.
bool decode_record_list(message_s const* reply, size_t record_size, size_t max_count, json& out,
                        std::function<json(unsigned char const* record)> const& each);

// The rule of a list reply. The common rule is record_size and max_count;
// a list whose records carry no valid flag sets valid_flag false (every
// record counts), and a list that must not be empty sets min_count (fewer
// records are refused like a wrong length). A list without a maximum gives
// SIZE_MAX. A quiet rule leaves out untouched on a refused reply (the caller
// answers its own error).
struct record_list_rule {
    size_t record_size;
    size_t max_count;
    size_t min_count = 0;
    bool valid_flag = true;
    bool quiet = false;
};
bool decode_record_list(message_s const* reply, record_list_rule const& rule, json& out,
                        std::function<json(unsigned char const* record)> const& each);

// Decodes a singleton reply (exactly one record, the valid flag not consulted).
bool decode_record_single(message_s const* reply, size_t record_size, json& out,
                          std::function<json(unsigned char const* record)> const& convert);

// Decodes a fixed table reply: `each` is called for every valid slot, in
// order. On a refused reply `error` holds the error object and the result is
// false.
bool decode_record_table(message_s const* reply, size_t head_size, size_t record_size, size_t slots, json& error,
                         std::function<void(unsigned char const* record)> const& each);

// Sends `query` to the configuration manager (or, with target
// HUB_TARGET_OI, to the operational-information service) and decodes the
// reply. A transport failure returns false and leaves out as it was.
bool query_record_list(std::string const& query, size_t record_size, size_t max_count, json& out,
                       std::function<json(unsigned char const* record)> const& each,
                       hub_target target = HUB_TARGET_CFG);
bool query_record_list(std::string const& query, record_list_rule const& rule, json& out,
                       std::function<json(unsigned char const* record)> const& each,
                       hub_target target = HUB_TARGET_CFG);
bool query_record_single(std::string const& query, size_t record_size, json& out,
                         std::function<json(unsigned char const* record)> const& convert,
                         hub_target target = HUB_TARGET_CFG);

// Typed forms over a record layout T.
template <typename T>
bool get_record_list(std::string const& query, size_t max_count, json& out,
                     std::function<json(T const&)> const& convert, hub_target target = HUB_TARGET_CFG) {
    return query_record_list(
        query, sizeof(T), max_count, out,
        [&convert](unsigned char const* record) { return convert(*reinterpret_cast<T const*>(record)); }, target);
}

// A list of records of T under a rule of its own (rule.record_size is
// sizeof(T) whatever the caller gives).
template <typename T>
bool get_record_list(std::string const& query, record_list_rule rule, json& out,
                     std::function<json(T const&)> const& convert, hub_target target = HUB_TARGET_CFG) {
    rule.record_size = sizeof(T);
    return query_record_list(
        query, rule, out,
        [&convert](unsigned char const* record) { return convert(*reinterpret_cast<T const*>(record)); }, target);
}

// A list whose entries are numbered by their position among the valid
// records: each converted object gets "id" "0", "1", ... in reply order
// (invalid records take no number). The number is not stored in the device.
template <typename T>
bool get_numbered_record_list(std::string const& query, size_t max_count, json& out,
                              std::function<json(T const&)> const& convert, hub_target target = HUB_TARGET_CFG) {
    size_t next = 0;
    return get_record_list<T>(
        query, max_count, out,
        [&](T const& r) {
            json entry = convert(r);
            entry["id"] = std::to_string(next++);
            return entry;
        },
        target);
}

template <typename T>
bool get_record_single(std::string const& query, json& out, std::function<json(T const&)> const& convert,
                       hub_target target = HUB_TARGET_CFG) {
    return query_record_single(
        query, sizeof(T), out,
        [&convert](unsigned char const* record) { return convert(*reinterpret_cast<T const*>(record)); }, target);
}
