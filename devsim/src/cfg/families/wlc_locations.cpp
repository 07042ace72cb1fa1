// The AP locations of the configuration manager: list "wlc|locations", each
// location with its SSID entries (inner list "ssids", keyed by the SSID
// profile's name, each with an optional schedule) and its WIDS settings
// (inner object "wids").
//
// Location record, 6514 bytes (text fields NUL-terminated within their width):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   char[256]  description (decoded text)
//   505   u8         tunnel mode (1 true)
//   506   char[236]  skyloom profile
//   742   char[236]  AP profile
//   978   char[236]  2g radio profile
//   1214  char[236]  5g radio profile
//   1450  char[236]  6g radio profile
//   1686  char[4]    time-zone offset
//   4880  char[517]  WIDS shared key, encrypted form
//   5400  char[236]  WIDS profile
//   5636  u8         WIDS switched off (1 true)
//   5637  char[32]   white-list object group
//   5669  char[32]   black-list object group
// SSID entry record, 281 bytes:
//   4     u8         flags: bit 0 valid
//   13    char[236]  SSID profile
//   249   char[32]   schedule
#include <cstring>

#include "cfg/datastore.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kLocationRecordSize = 6514;
constexpr size_t kSsidRecordSize = 281;
constexpr size_t kProfileNameLength = 235;

node_desc wids_desc() {
    node_desc d = object_desc();
    d.attrs = {bool_attr("wids-disable", false), text_attr("wids-profile", kProfileNameLength),
               text_attr("whitelist-objgroup", 31), text_attr("blacklist-objgroup", 31),
               secret_attr("shared-key", 128)};
    return d;
}

node_desc ssids_desc() {
    node_desc d = list_desc(100, kProfileNameLength);
    d.attrs = {text_attr("scheduler", 31)};
    d.record_size = kSsidRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_text(r + 249, 32, e.value("scheduler"));
    };
    return d;
}

void register_locations() {
    node_desc d = list_desc(400, kProfileNameLength);
    d.attrs = {
        hex_attr("description", 255),
        bool_attr("mode-tunnel", false),
        text_attr("skyloom-profile", kProfileNameLength),
        text_attr("ap-profile", kProfileNameLength),
        text_attr("radio-2g-profile", kProfileNameLength),
        text_attr("radio-5g-profile", kProfileNameLength),
        text_attr("radio-6g-profile", kProfileNameLength),
        text_attr("timezone", 3),
    };
    d.children["ssids"] = ssids_desc();
    d.children["wids"] = wids_desc();
    d.record_size = kLocationRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_text(r + 249, 256, e.value("description"));
        r[505] = e.flag("mode-tunnel") ? 1 : 0;
        put_text(r + 506, 236, e.value("skyloom-profile"));
        put_text(r + 742, 236, e.value("ap-profile"));
        put_text(r + 978, 236, e.value("radio-2g-profile"));
        put_text(r + 1214, 236, e.value("radio-5g-profile"));
        put_text(r + 1450, 236, e.value("radio-6g-profile"));
        put_text(r + 1686, 4, e.value("timezone"));
        static node const unset;
        auto child = e.data.objects.find("wids");
        auto const& desc = e.desc.children.at("wids");
        element_view wids{e.id, child != e.data.objects.end() ? child->second : unset, desc};
        put_text(r + 4880, 517, wids.value("shared-key"));
        put_text(r + 5400, 236, wids.value("wids-profile"));
        r[5636] = wids.flag("wids-disable") ? 1 : 0;
        put_text(r + 5637, 32, wids.value("whitelist-objgroup"));
        put_text(r + 5669, 32, wids.value("blacklist-objgroup"));
    };
    register_family("wlc|locations", std::move(d));
}

devsim::module const locations_module("AP locations", register_locations);

}  // namespace

}  // namespace devsim::cfg
