// The personal settings of access points in the configuration manager: list
// "wlc|aps", each element named by its access point's MAC in the text form
// the address library prints ("00:1a:2b:3c:4d:5e"), with one radio override
// object per band (each with its inner lists "limit-channels", "basic-rates"
// and "supported-rates", elements named by the number, which take the comma
// form of a create) and the WIDS overrides. A location or AP profile that is set must name an element of
// "wlc|locations" or "wlc|approfiles".
//
// AP settings record, 6829 bytes (text fields NUL-terminated within their
// width, numbers little-endian, unaligned where they fall):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    u8[6]      MAC address
//   20    char[256]  description (decoded text)
//   276   char[236]  location
//   512   char[64]   host name
//   576   char[32]   board type
//   608   char[236]  AP profile override
//   844   u8         skyloom off (1 true)
//   845   u8         WIDS off (1 true)
//   859, 1785, 2711  the 2.4, 5 and 6 GHz override sections, 926 bytes each:
//     0   u32        channel
//     4   i32        enable: -1 unset, 0 false, 1 true
//     8   char[10]   work mode
//     18  char[10]   country code
//     28  char[10]   bandwidth
//     42  i32 x3     tx power, lowest, highest (6 GHz: at 38)
//     58  i32 x3     EIRP, lowest, highest (6 GHz: at 54)
//   6009  char[517]  WIDS shared key, encrypted form
//   6529  char[236]  WIDS profile
//   6765  char[32]   white-list object group
//   6797  char[32]   black-list object group
// Sub-list record, 17 bytes: 4 u8 flags; 13 u32 the value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cfg/datastore.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kApRecordSize = 6829;
constexpr size_t kValueRecordSize = 17;
constexpr size_t kProfileNameLength = 235;
char const* const kBands[] = {"2g", "5g", "6g"};
size_t const kSections[] = {859, 1785, 2711};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The six bytes of a MAC in the printed form; false for any other text.
bool parse_mac(std::string const& text, unsigned char out[6]) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < 6; ++i) {
        int hi = hex_digit(text[3 * i]), lo = hex_digit(text[3 * i + 1]);
        if (hi < 0 || lo < 0 || (i < 5 && text[3 * i + 2] != ':')) return false;
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

bool is_number(std::string const& text, unsigned long max) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::strtoul(text.c_str(), nullptr, 10) <= max;
}

// -1 for an unset number given as text.
int32_t number_or_unset(std::string const& text) {
    return text.empty() ? -1 : static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

attr_desc power_text(std::string name) {
    attr_desc a = text_attr(std::move(name), 4);
    a.check = [](std::string const& value, std::string& why) {
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        if (end != value.c_str() && *end == '\0' && n >= -100 && n <= 100) return true;
        why = "must be a whole number from -100 to 100";
        return false;
    };
    return a;
}

node_desc values_desc(size_t most) {
    node_desc d = list_desc(most, 10);
    d.comma_form = true;
    d.admit = [](node const&, std::string const& id, std::string& error) {
        if (is_number(id, 0xffffffffUL)) return true;
        error = "invalid value " + id;
        return false;
    };
    d.record_size = kValueRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_number<uint32_t>(r + 13, static_cast<uint32_t>(std::strtoul(e.id.c_str(), nullptr, 10)));
    };
    return d;
}

node_desc override_desc() {
    node_desc d = object_desc();
    d.attrs = {
        int_attr("channel", 0, 233, 0),      optional_bool_attr("enable"),        text_attr("work-mode", 9),
        text_attr("country-code", 9),        text_attr("bandwidth", 9),           power_text("tx-power"),
        power_text("tx-power-min"),          power_text("tx-power-max"),          int_attr("eirp", -100, 100, -1),
        int_attr("eirp-min", -100, 100, -1), int_attr("eirp-max", -100, 100, -1),
    };
    d.children["limit-channels"] = values_desc(60);
    d.children["basic-rates"] = values_desc(20);
    d.children["supported-rates"] = values_desc(20);
    return d;
}

node_desc wids_desc() {
    node_desc d = object_desc();
    d.attrs = {text_attr("wids-profile", kProfileNameLength), text_attr("whitelist-objgroup", 31),
               text_attr("blacklist-objgroup", 31), secret_attr("shared-key", 128)};
    return d;
}

// The view of a child object of an element (its defaults when never set).
element_view child(element_view const& e, std::string const& name) {
    static node const unset;
    auto it = e.data.objects.find(name);
    return element_view{e.id, it != e.data.objects.end() ? it->second : unset, e.desc.children.at(name)};
}

void encode_override(element_view const& o, unsigned char* at, bool six) {
    put_number<uint32_t>(at, static_cast<uint32_t>(o.integer("channel")));
    std::string const enable = o.value("enable");
    put_number<int32_t>(at + 4, enable.empty() ? -1 : enable == "true" ? 1 : 0);
    put_text(at + 8, 10, o.value("work-mode"));
    put_text(at + 18, 10, o.value("country-code"));
    put_text(at + 28, 10, o.value("bandwidth"));
    size_t const tx = six ? 38 : 42;
    put_number<int32_t>(at + tx, number_or_unset(o.value("tx-power")));
    put_number<int32_t>(at + tx + 4, number_or_unset(o.value("tx-power-min")));
    put_number<int32_t>(at + tx + 8, number_or_unset(o.value("tx-power-max")));
    put_number<int32_t>(at + tx + 16, static_cast<int32_t>(o.integer("eirp")));
    put_number<int32_t>(at + tx + 20, static_cast<int32_t>(o.integer("eirp-min")));
    put_number<int32_t>(at + tx + 24, static_cast<int32_t>(o.integer("eirp-max")));
}

// The ids of list `area|list` of a tree.
bool has_element(node const& root, std::string const& area, std::string const& list, std::string const& id) {
    auto a = root.objects.find(area);
    if (a == root.objects.end()) return false;
    auto l = a->second.lists.find(list);
    if (l == a->second.lists.end()) return false;
    for (auto const& e : l->second)
        if (e.first == id) return true;
    return false;
}

// Every location and AP profile an access point names exists.
bool references_exist(node const& root, std::string& error) {
    auto a = root.objects.find("wlc");
    if (a == root.objects.end()) return true;
    auto aps = a->second.lists.find("aps");
    if (aps == a->second.lists.end()) return true;
    struct reference {
        char const* attr;
        char const* list;
    } const references[] = {{"location", "locations"}, {"ap-profile-override", "approfiles"}};
    for (auto const& [mac, ap] : aps->second)
        for (auto const& r : references) {
            auto it = ap.attrs.find(r.attr);
            if (it == ap.attrs.end() || it->second.empty() || has_element(root, "wlc", r.list, it->second)) continue;
            error = std::string("ap ") + mac + ": " + r.attr + " " + it->second + " does not exist";
            return false;
        }
    return true;
}

void register_aps() {
    node_desc d = list_desc(500, 17);
    d.attrs = {hex_attr("description", 255),
               text_attr("location", kProfileNameLength),
               text_attr("hostname", 63),
               text_attr("board-type", 31),
               text_attr("ap-profile-override", kProfileNameLength),
               bool_attr("skyloom-disable", false),
               bool_attr("wids-disable", false)};
    for (char const* band : kBands) d.children[std::string("radio-") + band + "-override"] = override_desc();
    d.children["wids-override"] = wids_desc();
    d.admit = [](node const&, std::string const& id, std::string& error) {
        unsigned char mac[6];
        if (parse_mac(id, mac)) return true;
        error = "invalid MAC address " + id;
        return false;
    };
    d.check = references_exist;
    d.record_size = kApRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        parse_mac(e.id, r + 13);
        put_text(r + 20, 256, e.value("description"));
        put_text(r + 276, 236, e.value("location"));
        put_text(r + 512, 64, e.value("hostname"));
        put_text(r + 576, 32, e.value("board-type"));
        put_text(r + 608, 236, e.value("ap-profile-override"));
        r[844] = e.flag("skyloom-disable") ? 1 : 0;
        r[845] = e.flag("wids-disable") ? 1 : 0;
        for (int b = 0; b < 3; ++b)
            encode_override(child(e, std::string("radio-") + kBands[b] + "-override"), r + kSections[b], b == 2);
        element_view const wids = child(e, "wids-override");
        put_text(r + 6009, 517, wids.value("shared-key"));
        put_text(r + 6529, 236, wids.value("wids-profile"));
        put_text(r + 6765, 32, wids.value("whitelist-objgroup"));
        put_text(r + 6797, 32, wids.value("blacklist-objgroup"));
    };
    register_family("wlc|aps", std::move(d));
}

devsim::module const aps_module("per-AP settings", register_aps);

}  // namespace

}  // namespace devsim::cfg
