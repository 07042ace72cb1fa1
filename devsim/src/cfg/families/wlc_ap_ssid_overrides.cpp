// The SSID overrides of the per-AP settings: inner list
// "ssid-profiles-override" of every element of "wlc|aps", each override
// named by an SSID profile's id, with its inner list "bands". A schedule
// that is set must name an element of "schedulers".
//
// Override record, 346 bytes (numbers little-endian, unaligned):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  id
//   249   i32        enable: -1 unset, 0 false, 1 true
//   253   char[32]   scheduler
//   285   i32        check-signal (as enable)
//   289   i32        w802-11r (as enable)
//   293   i32        w802-11kv (as enable)
//   297   i32        minimal-signal (0: unset)
//   301   i32        check-signal-timeout (0: unset)
//   305   i32        roaming-signal (0: unset)
// Band record, 18 bytes: 4 u8 flags; 13 char[5] the band.
#include <cstdint>
#include <string>

#include "cfg/datastore.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kOverrideRecordSize = 346;
constexpr size_t kBandRecordSize = 18;

int32_t opt_bool_value(std::string const& text) { return text.empty() ? -1 : text == "true" ? 1 : 0; }

node_desc bands_desc() {
    node_desc d = list_desc(3, 4);
    d.admit = [](node const&, std::string const& id, std::string& error) {
        if (id == "2g" || id == "5g" || id == "6g") return true;
        error = "invalid band " + id;
        return false;
    };
    d.record_size = kBandRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) { put_text(r + 13, 5, e.id); };
    return d;
}

// The elements of list `name` of a node, or null.
std::vector<std::pair<std::string, node>> const* list_of(node const& n, std::string const& name) {
    auto it = n.lists.find(name);
    return it == n.lists.end() ? nullptr : &it->second;
}

// Every schedule an override names exists.
bool schedules_exist(node const& root, std::string& error) {
    auto wlc = root.objects.find("wlc");
    if (wlc == root.objects.end()) return true;
    auto const* aps = list_of(wlc->second, "aps");
    if (aps == nullptr) return true;
    auto const* schedules = list_of(root, "schedulers");
    for (auto const& [mac, ap] : *aps) {
        auto const* overrides = list_of(ap, "ssid-profiles-override");
        if (overrides == nullptr) continue;
        for (auto const& [id, o] : *overrides) {
            auto it = o.attrs.find("scheduler");
            if (it == o.attrs.end() || it->second.empty()) continue;
            bool found = false;
            if (schedules != nullptr)
                for (auto const& s : *schedules) found = found || s.first == it->second;
            if (found) continue;
            error = "ap " + mac + ": ssid override " + id + ": scheduler " + it->second + " does not exist";
            return false;
        }
    }
    return true;
}

void register_overrides() {
    node_desc d = list_desc(100, 235);
    d.attrs = {
        optional_bool_attr("enable"),           text_attr("scheduler", 31),
        optional_bool_attr("check-signal"),     optional_bool_attr("w802-11r"),
        optional_bool_attr("w802-11kv"),        int_attr("minimal-signal", -100, 0, 0),
        int_attr("roaming-signal", -100, 0, 0), int_attr("check-signal-timeout", 0, 300, 0),
    };
    d.children["bands"] = bands_desc();
    d.check = schedules_exist;
    d.record_size = kOverrideRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_number<int32_t>(r + 249, opt_bool_value(e.value("enable")));
        put_text(r + 253, 32, e.value("scheduler"));
        put_number<int32_t>(r + 285, opt_bool_value(e.value("check-signal")));
        put_number<int32_t>(r + 289, opt_bool_value(e.value("w802-11r")));
        put_number<int32_t>(r + 293, opt_bool_value(e.value("w802-11kv")));
        put_number<int32_t>(r + 297, static_cast<int32_t>(e.integer("minimal-signal")));
        put_number<int32_t>(r + 301, static_cast<int32_t>(e.integer("check-signal-timeout")));
        put_number<int32_t>(r + 305, static_cast<int32_t>(e.integer("roaming-signal")));
    };
    register_family("wlc|aps|ssid-profiles-override", std::move(d));
}

devsim::module const overrides_module("per-AP SSID overrides", register_overrides);

}  // namespace

}  // namespace devsim::cfg
