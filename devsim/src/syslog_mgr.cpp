// The syslog manager, served as the "syslog" manager of the manager socket
// (nipc_mgr.h); the operations and their fields are those of the platform's
// syslog-manager client (syslog_mgr.cpp).
//
// A debug flag that is set opens or closes the device's syslog gate of that
// facility and level (the gates the syslog library reads), and is kept in
// the logging configuration that "get_config" hands out, in facility and
// level order.
#include <map>
#include <utility>

#include "devsim.h"
#include "nipc_mgr.h"
#include "syslog_lib.h"

namespace devsim {
namespace {

// Guarded by state_mutex(): (facility, level) -> enabled.
std::map<std::pair<uint32_t, uint32_t>, bool> g_flags;

bool unsigned_member(json const& req, char const* key, uint32_t& out) {
    auto it = req.find(key);
    if (it == req.end() || !it->is_number_unsigned()) return false;
    out = it->get<uint32_t>();
    return true;
}

json serve(json const& req) {
    std::string op = req.value("op", std::string());
    if (op == "set_flag") {
        uint32_t facility = 0;
        uint32_t level = 0;
        if (!unsigned_member(req, "facility", facility) || !unsigned_member(req, "level", level))
            return json{{"rc", 1}};
        bool enabled = req.value("enabled", false);
        syslog_flags_set(static_cast<int>(facility), static_cast<int>(level), enabled);
        g_flags[{facility, level}] = enabled;
        return json{{"rc", 0}};
    }
    if (op == "get_config") {
        json flags = json::array();
        for (auto const& [key, enabled] : g_flags)
            flags.push_back(json{{"facility", key.first}, {"level", key.second}, {"enabled", enabled}});
        return json{{"rc", 0}, {"flags", flags}};
    }
    return json{{"error", "unknown operation"}};
}

module const syslog_module("syslog manager", [] { register_manager("syslog", serve); });

}  // namespace
}  // namespace devsim
