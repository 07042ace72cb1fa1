// Actions of the service on the connected access points of the model ("aps"):
//   "@UPRE|wlc|wlc-connected-aps|#|OBJ_DO|update req-to-bridge <#{"filter": MAC,
//     "filter-type": "mac", "shadow": true}#>": the AP's "updates" count goes up
//     by one;
//   "@UPRE|wlc|wlc-connected-aps|#|OBJ_DO|reboot <mac>": the AP's uptime and
//     active uptime start again from 0 and its last reboot reason becomes
//     "rebooted by the controller".
// An AP that is not connected (MAC letter case ignored) answers status 1 with
// a text; a filter that is not a MAC text is refused the same way. The
// per-MAC refusal fault (oi_refuse) applies as to every action.
#include <stdexcept>
#include <string>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

// Applies change to the connected AP `mac`; refuses an AP that is not connected.
reply change_ap(std::string const& mac, std::function<void(json& ap)> const& change) {
    bool found = false;
    change_model([&](json& model) {
        if (!model.contains("aps")) return;
        for (auto& ap : model["aps"])
            if (lower(ap.value("mac", std::string())) == lower(mac)) {
                change(ap);
                found = true;
                return;
            }
    });
    if (!found) throw std::invalid_argument("access point " + mac + " is not connected");
    return ok();
}

reply update_ap(query const& q) {
    if (!q.bridge.is_object() || !q.bridge.contains("filter") || !q.bridge["filter"].is_string() ||
        q.bridge.value("filter-type", std::string()) != "mac")
        throw std::invalid_argument("update needs a MAC filter");
    return change_ap(q.bridge["filter"].get<std::string>(),
                     [](json& ap) { ap["updates"] = ap.value("updates", uint32_t{0}) + 1; });
}

reply reboot_ap(query const& q) {
    std::string value = q.values.empty() ? std::string() : q.values.front();
    std::string const word = "reboot ";
    if (value.compare(0, word.size(), word) != 0) throw std::invalid_argument("unknown action \"" + value + "\"");
    return change_ap(value.substr(word.size()), [](json& ap) {
        ap["uptime"] = 0;
        ap["active-uptime"] = 0;
        ap["last-reboot-reason"] = "rebooted by the controller";
    });
}

module const ap_operations_module("access point operations", [] {
    register_path("wlc|wlc-connected-aps|#|OBJ_DO|update ", update_ap);
    register_path("wlc|wlc-connected-aps|#|OBJ_DO|reboot ", reboot_ap);
});

}  // namespace

}  // namespace devsim::oi
