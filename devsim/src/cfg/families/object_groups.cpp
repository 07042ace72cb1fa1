// The object groups of the configuration manager: named sets of network
// objects under the area "object-group", one list per group type, read with
// "@JSON" only (no record form).
//
//   list "object-group|<type>"   group id up to 31 bytes, hex "description"
//     address-ports    inner list "pairs"       ("10.0.0.1:80", "[2001:db8::1]:443")
//     applications     inner list "apps"        (application names)
//     ap-board-types   set-valued attribute "ap-board-types" over the board
//                      types' model names (fewer than its 30 members)
//     macs             inner list "addresses"   ("<mac> <wildcard>")
//     networks         inner lists "ipranges" and "prefixes" ("u1 10.0.0.1-10.0.0.9",
//                      "0 192.168.1.0/24")
//     domain-names     inner list "entries"
//     services         inner list "portranges"
//     urls             inner lists "urls" and "regexps"
//     content-filters  no members of its own
// The address ranges of a networks group are also read as records (89
// bytes; byte 4 the flags, bit 0 valid, set by the machinery; the unit as
// i32 at 13, the first and last address at 17 and 53 as 36-byte address
// records), answered to the filter "all;all" (network_ranges.h).
// Application groups also have a binary record form (1338 bytes; byte 4 the
// flags, bit 0 valid, set by the machinery; the name as char[32] at 13), in
// which the bridge page lists them; so do MAC groups (2106 bytes; the name as
// char[32] at 13, the decoded description as char[256] at 45), in which the
// SSID profile page lists them.
// Members are inner-list elements keyed by the member text. Each type has its
// most groups, each member list its most members; more are refused with the
// machinery's "maximum number ..." text.
//
// A network group's prefixes and address ranges ("<unit word> <address
// part>") may not overlap each other, whatever their units: a new one that
// does is refused with "cannot create prefix <prefix>, it intersects with
// <kind> <other>" (or "cannot create address-range <range>, ..."). Address
// parts that do not parse are not compared.
//
// Content-filter vendors and categories are two lists of their own beside
// the groups: "object-group|cf-vendors" with ids "<group> <vendor>" (at most
// 64 per group) and "object-group|cf-categories" with ids
// "<group> <vendor> <category>" (at most 500 per group; the category may hold
// blanks). A vendor needs its group, a category its group's vendor. The
// device's contract: removing a vendor removes its categories, and removing a
// content-filter group removes its vendors and their categories, so nothing of
// a removed group or vendor comes back through what was left of it.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "cfg/datastore.h"
#include "cfg/families/network_ranges.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"
#include "network_ip.h"
#include "wlcbt.h"

namespace devsim::cfg {

namespace {

using element_list = std::vector<std::pair<std::string, node>>;

constexpr size_t kGroupIdLength = 31;
constexpr size_t kMemberLength = 255;
constexpr size_t kVendorsPerGroup = 64;
constexpr size_t kCategoriesPerGroup = 500;
constexpr size_t kApplicationRecordSize = 1338;
constexpr size_t kRangeRecordSize = 89;
constexpr size_t kMacRecordSize = 2106;

struct member_list {
    char const* name;
    size_t max_count;
};

struct group_type {
    char const* type;
    size_t max_groups;
    std::vector<member_list> lists;
};

std::vector<group_type> const kTypes = {
    {"address-ports", 500, {{"pairs", 64}}},
    {"applications", 50, {{"apps", 128}}},
    {"ap-board-types", 64, {}},
    {"macs", 500, {{"addresses", 64}}},
    {"networks", 500, {{"ipranges", 1024}, {"prefixes", 1024}}},
    {"domain-names", 32, {{"entries", 32}}},
    {"services", 500, {{"portranges", 64}}},
    {"urls", 31, {{"urls", 128}, {"regexps", 128}}},
    {"content-filters", 64, {}},
};

// The model names of the board-type tables.
std::vector<std::string> board_type_names() {
    std::vector<std::string> names;
    wlcbt_context_t* ctx = wlcbt_alloc_context();
    for (wlcbt_list_t const* node = wlcbt_get_board_type_names(ctx); node != nullptr; node = node->next)
        names.emplace_back(node->text);
    wlcbt_free_context(ctx);
    return names;
}

// The words of an element id, split at single blanks; the last word takes
// the rest of the id when `most` words are reached.
std::vector<std::string> words_of(std::string const& id, size_t most) {
    std::vector<std::string> words;
    size_t start = 0;
    while (words.size() + 1 < most) {
        size_t blank = id.find(' ', start);
        if (blank == std::string::npos) break;
        words.push_back(id.substr(start, blank - start));
        start = blank + 1;
    }
    words.push_back(id.substr(start));
    return words;
}

element_list const* list_of(node const& owner, char const* name) {
    auto it = owner.lists.find(name);
    return it == owner.lists.end() ? nullptr : &it->second;
}

bool has_element(element_list const* list, std::string const& id) {
    return list != nullptr && std::any_of(list->begin(), list->end(), [&](auto const& e) { return e.first == id; });
}

size_t count_with_prefix(element_list const* list, std::string const& prefix) {
    if (list == nullptr) return 0;
    return static_cast<size_t>(std::count_if(
        list->begin(), list->end(), [&](auto const& e) { return e.first.compare(0, prefix.size(), prefix) == 0; }));
}

void remove_with_prefix(node& owner, char const* name, std::string const& prefix) {
    auto it = owner.lists.find(name);
    if (it == owner.lists.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](auto const& e) { return e.first.compare(0, prefix.size(), prefix) == 0; }),
               list.end());
}

// Words that are all present and not empty.
bool all_present(std::vector<std::string> const& words, size_t n) {
    return words.size() == n && std::none_of(words.begin(), words.end(), [](auto const& w) { return w.empty(); });
}

bool admit_vendor(node const& owner, std::string const& id, std::string& error) {
    auto words = words_of(id, 2);
    if (!all_present(words, 2) || words[1].find(' ') != std::string::npos) {
        error = "vendor '" + id + "' must be named '<group> <vendor>'";
        return false;
    }
    if (!has_element(list_of(owner, "content-filters"), words[0])) {
        error = "object group '" + words[0] + "' not found in 'object-group|content-filters'";
        return false;
    }
    if (count_with_prefix(list_of(owner, "cf-vendors"), words[0] + " ") >= kVendorsPerGroup) {
        error = "maximum number of vendors (" + std::to_string(kVendorsPerGroup) + ") reached in object group '" +
                words[0] + "'";
        return false;
    }
    return true;
}

bool admit_category(node const& owner, std::string const& id, std::string& error) {
    auto words = words_of(id, 3);
    if (!all_present(words, 3)) {
        error = "category '" + id + "' must be named '<group> <vendor> <category>'";
        return false;
    }
    std::string vendor = words[0] + " " + words[1];
    if (!has_element(list_of(owner, "cf-vendors"), vendor)) {
        error = "vendor '" + vendor + "' not found in 'object-group|cf-vendors'";
        return false;
    }
    if (count_with_prefix(list_of(owner, "cf-categories"), words[0] + " ") >= kCategoriesPerGroup) {
        error = "maximum number of categories (" + std::to_string(kCategoriesPerGroup) + ") reached in object group '" +
                words[0] + "'";
        return false;
    }
    return true;
}

// The addresses one network element spans, both ends in network order.
struct address_span {
    uint32_t version;
    std::array<uint8_t, 16> first;
    std::array<uint8_t, 16> last;
};

std::array<uint8_t, 16> bytes_of(network_ip_address_s const& a) {
    std::array<uint8_t, 16> out{};
    std::copy(a.bytes, a.bytes + 16, out.begin());
    return out;
}

// The address part of "<unit word> <address part>".
std::string address_part(std::string const& id) {
    size_t blank = id.find(' ');
    return blank == std::string::npos ? std::string() : id.substr(blank + 1);
}

std::optional<address_span> span_of(std::string const& text, bool prefix) {
    if (prefix) {
        network_ip_prefix_s p;
        if (network_ip_parse_prefix(text.c_str(), &p) != 0 || !network_ip_address_is_valid(&p.address))
            return std::nullopt;
        address_span s{p.address.version, bytes_of(p.address), bytes_of(p.address)};
        int bits = p.address.version == NETWORK_IP_VERSION_4 ? 32 : 128;
        for (int bit = p.length; bit < bits; ++bit) {
            uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
            s.first[static_cast<size_t>(bit / 8)] &= static_cast<uint8_t>(~mask);
            s.last[static_cast<size_t>(bit / 8)] |= mask;
        }
        return s;
    }
    network_ip_address_range_s r;
    if (network_ip_address_range_parse(text.c_str(), &r) == 0)
        return address_span{r.first.version, bytes_of(r.first), bytes_of(r.last)};
    network_ip_address_s a;
    if (network_ip_parse_address(text.c_str(), &a) == 0 && network_ip_address_is_valid(&a))
        return address_span{a.version, bytes_of(a), bytes_of(a)};
    return std::nullopt;
}

bool intersect(address_span const& a, address_span const& b) {
    return a.version == b.version && !(a.last < b.first) && !(b.last < a.first);
}

// The admission rule of a network group's list `list` ("prefixes" or "ipranges").
auto admit_network_element(bool prefix) {
    return [prefix](node const& owner, std::string const& id, std::string& error) {
        std::string const text = address_part(id);
        auto const span = span_of(text, prefix);
        if (!span) return true;
        for (bool other_prefix : {true, false}) {
            element_list const* others = list_of(owner, other_prefix ? "prefixes" : "ipranges");
            if (others == nullptr) continue;
            for (auto const& e : *others) {
                std::string const other = address_part(e.first);
                auto const other_span = span_of(other, other_prefix);
                if (!other_span || !intersect(*span, *other_span)) continue;
                error = std::string("cannot create ") + (prefix ? "prefix " : "address-range ") + text +
                        ", it intersects with " + (other_prefix ? "prefix " : "address-range ") + other;
                return false;
            }
        }
        return true;
    };
}

}  // namespace

unit_range parse_unit_range(std::string const& id) {
    unit_range out;
    size_t const blank = id.find(' ');
    std::string word = id.substr(0, blank);
    if (!word.empty() && (word[0] == 'u' || word[0] == 'U')) word.erase(0, 1);
    if (!word.empty() && word.size() < 6 && word.find_first_not_of("0123456789") == std::string::npos) {
        out.unit_known = true;
        out.unit = std::stoi(word);
    }
    out.text = blank == std::string::npos ? std::string() : id.substr(blank + 1);
    network_ip_address_range_s r;
    if (network_ip_address_range_parse(out.text.c_str(), &r) == 0) {
        out.parsed = true;
        out.first = r.first;
        out.last = r.last;
    } else if (network_ip_parse_address(out.text.c_str(), &out.first) == 0 && network_ip_address_is_valid(&out.first)) {
        out.parsed = true;
        out.last = out.first;
    }
    return out;
}

bool network_group_ranges(node const& root, std::string const& group, std::vector<std::string>& ranges) {
    auto area = root.objects.find("object-group");
    if (area == root.objects.end()) return false;
    element_list const* groups = list_of(area->second, "networks");
    if (groups == nullptr) return false;
    for (auto const& [id, data] : *groups) {
        if (id != group) continue;
        if (element_list const* list = list_of(data, "ipranges"))
            for (auto const& e : *list) ranges.push_back(e.first);
        return true;
    }
    return false;
}

namespace {

void register_object_groups() {
    for (auto const& t : kTypes) {
        node_desc d = list_desc(t.max_groups, kGroupIdLength);
        d.attrs = {hex_attr("description", 255)};
        for (auto const& l : t.lists) d.children[l.name] = list_desc(l.max_count, kMemberLength);
        if (std::string(t.type) == "networks") {
            d.children["prefixes"].admit = admit_network_element(true);
            node_desc& ranges = d.children["ipranges"];
            ranges.admit = admit_network_element(false);
            ranges.record_size = kRangeRecordSize;
            ranges.encode = [](element_view const& e, unsigned char* r) {
                unit_range const range = parse_unit_range(e.id);
                put_number(r + 13, static_cast<int32_t>(range.unit));
                if (!range.parsed) return;
                std::memcpy(r + 17, &range.first, sizeof range.first);
                std::memcpy(r + 53, &range.last, sizeof range.last);
            };
            ranges.match_filter = [](element_view const&, std::string const& filter) -> std::optional<bool> {
                if (filter == "all;all") return true;
                return std::nullopt;
            };
        }
        if (std::string(t.type) == "applications") {
            d.record_size = kApplicationRecordSize;
            d.encode = [](element_view const& e, unsigned char* r) { put_text(r + 13, 32, e.id); };
        }
        if (std::string(t.type) == "macs") {
            d.record_size = kMacRecordSize;
            d.encode = [](element_view const& e, unsigned char* r) {
                put_text(r + 13, 32, e.id);
                put_text(r + 45, 256, e.value("description"));
            };
        }
        if (std::string(t.type) == "ap-board-types")
            d.attrs.push_back(set_attr(word_attr("ap-board-types", board_type_names(), "")));
        if (std::string(t.type) == "content-filters")
            d.on_remove = [](node& owner, std::string const& group) {
                remove_with_prefix(owner, "cf-vendors", group + " ");
                remove_with_prefix(owner, "cf-categories", group + " ");
            };
        register_family(std::string("object-group|") + t.type, std::move(d));
    }

    node_desc vendors = list_desc(0, kGroupIdLength + 1 + kMemberLength);
    vendors.admit = admit_vendor;
    vendors.on_remove = [](node& owner, std::string const& vendor) {
        remove_with_prefix(owner, "cf-categories", vendor + " ");
    };
    register_family("object-group|cf-vendors", std::move(vendors));

    node_desc categories = list_desc(0, kGroupIdLength + 2 + 2 * kMemberLength);
    categories.admit = admit_category;
    register_family("object-group|cf-categories", std::move(categories));
}

devsim::module const object_groups_module("object groups", register_object_groups);

}  // namespace

}  // namespace devsim::cfg
