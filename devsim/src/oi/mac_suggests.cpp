// The MACs the service suggests for new per-AP settings: the connected
// access points that have no settings in the candidate configuration, in the
// model's order, each followed by a blank ("wlc|wlc-mac-suggests|#|
// OBJ_GET_ELEM_NAMES").
#include <string>

#include "cfg/datastore.h"
#include "oi/oi.h"

namespace devsim::oi {

namespace {

bool has_settings(std::string const& mac) {
    auto const& root = cfg::candidate();
    auto wlc = root.objects.find("wlc");
    if (wlc == root.objects.end()) return false;
    auto aps = wlc->second.lists.find("aps");
    if (aps == wlc->second.lists.end()) return false;
    for (auto const& element : aps->second)
        if (element.first == mac) return true;
    return false;
}

reply suggested_macs(query const& q) {
    std::string names;
    for (auto const& ap : elements(q, "aps")) {
        std::string const mac = ap.value("mac", std::string());
        if (!mac.empty() && !has_settings(mac)) names += mac + " ";
    }
    return ok(names.empty() ? std::string() : names + std::string(1, '\0'));
}

module const mac_suggests_module("suggested AP MACs",
                                 [] { register_path("wlc|wlc-mac-suggests|#|OBJ_GET_ELEM_NAMES", suggested_macs); });

}  // namespace

}  // namespace devsim::oi
