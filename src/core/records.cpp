/*
 * Turns the reply frames of the device's daemons into JSON. Each query function sends its text
 * through send() with a callback that decodes the frame it is given. The decoders share one order:
 * a refusal first, then the length, and only then the payload, so a record pointer is formed only
 * once the length has matched the record size. A false result comes either from the sending or
 * from a decoder.
 */
#include "core/records.h"

#include "core/reply.h"

namespace {

// A refusal of the device is passed on with its own text.
bool refused(message_s const* reply, json& out) {
    // out is written only on a refusal; for an accepted reply it is left to the caller.
    if (reply->status == IPCHUB_STATUS_OK) return false;
    std::string text = reply_payload_text(reply);
    // An empty refusal text becomes "unknown payload", so the message still says something after
    // its prefix.
    out = rpc_error_response_from_qiv(text.empty() ? "unknown payload" : text.c_str());
    return true;
}

// Any target other than HUB_TARGET_OI goes to the configuration manager.
bool send(std::string const& query, hub_target target, query_callback const& cb) {
    return target == HUB_TARGET_OI ? hubrpc2_query_oi(query.c_str(), cb) : hubrpc2_query_cfg(query.c_str(), cb);
}

}  // namespace

bool record_list_length_ok(uint64_t length, size_t record_size, size_t max_count) {
    // A zero size must be refused here, or the modulo below would divide by zero.
    if (record_size == 0) return false;
    // Dividing the length, rather than multiplying max_count, cannot overflow when max_count is
    // SIZE_MAX. With 100-byte records and a maximum of 3, a length of 300 passes, 250 is not a
    // whole multiple, and 400 is one record too many.
    return length % record_size == 0 && length / record_size <= max_count;
}

bool decode_record_list(message_s const* reply, size_t record_size, size_t max_count, json& out,
                        std::function<json(unsigned char const* record)> const& each) {
    return decode_record_list(reply, record_list_rule{record_size, max_count}, out, each);
}

bool decode_record_list(message_s const* reply, record_list_rule const& rule, json& out,
                        std::function<json(unsigned char const* record)> const& each) {
    // The refusal is built apart from out, so that a quiet rule can drop it.
    json error;
    if (refused(reply, error)) {
        if (!rule.quiet) out = std::move(error);
        return false;
    }
    uint64_t length = reply->length;
    // The length check comes first because it also refuses a record size of zero, which the
    // division for min_count relies on. min_count looks at all records, valid or not.
    if (!record_list_length_ok(length, rule.record_size, rule.max_count) ||
        length / rule.record_size < rule.min_count) {
        if (!rule.quiet) out = rpc_error_invalid_header_len();
        return false;
    }
    // Each record's object is built once, by `each`, and moved into its
    // place; the array is sized for every record up front, so it never moves
    // its objects while it grows.
    json list = json::array();
    size_t count = length / rule.record_size;
    list.get_ref<json::array_t&>().reserve(count);
    unsigned char const* base = reply->payload();
    for (size_t i = 0; i < count; ++i) {
        unsigned char const* record = base + i * rule.record_size;
        if (!rule.valid_flag || record_is_valid(record)) list.push_back(each(record));
    }
    // out is replaced only when the whole list is built; if a converter throws, it keeps its
    // earlier value.
    out = std::move(list);
    return true;
}

bool decode_record_single(message_s const* reply, size_t record_size, json& out,
                          std::function<json(unsigned char const* record)> const& convert) {
    if (refused(reply, out)) return false;
    if (record_size == 0 || reply->length != record_size) {
        out = rpc_error_invalid_header_len();
        return false;
    }
    out = convert(reply->payload());
    return true;
}

bool decode_record_table(message_s const* reply, size_t head_size, size_t record_size, size_t slots, json& error,
                         std::function<void(unsigned char const* record)> const& each) {
    if (refused(reply, error)) return false;
    // The cast makes the product 64 bits wide before it is compared. A head of 8 bytes and 4 slots
    // of 20 need a length of exactly 88.
    if (record_size == 0 || reply->length != head_size + static_cast<uint64_t>(slots) * record_size) {
        error = rpc_error_invalid_header_len();
        return false;
    }
    unsigned char const* base = reply->payload() + head_size;
    for (size_t i = 0; i < slots; ++i) {
        unsigned char const* record = base + i * record_size;
        if (record_is_valid(record)) each(record);
    }
    return true;
}

bool query_record_list(std::string const& query, size_t record_size, size_t max_count, json& out,
                       std::function<json(unsigned char const* record)> const& each, hub_target target) {
    return query_record_list(query, record_list_rule{record_size, max_count}, out, each, target);
}

bool query_record_list(std::string const& query, record_list_rule const& rule, json& out,
                       std::function<json(unsigned char const* record)> const& each, hub_target target) {
    return send(query, target, [&](message_s* reply) { return decode_record_list(reply, rule, out, each); });
}

bool query_record_single(std::string const& query, size_t record_size, json& out,
                         std::function<json(unsigned char const* record)> const& convert, hub_target target) {
    return send(query, target,
                [&](message_s* reply) { return decode_record_single(reply, record_size, out, convert); });
}
