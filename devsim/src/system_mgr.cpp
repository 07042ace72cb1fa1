// The system manager and the alarm service, served as the "system" and
// "alarm" managers of the manager socket (nipc_mgr.h); the operations and
// their fields are those of the platform's clients (top_mgr.cpp, alarm.cpp,
// device_info.cpp).
//
// The system manager keeps the reload time (-1: none scheduled; a time in the
// past is stored as given) and records every reboot request instead of
// performing it. It also answers the device information: factory settings,
// software version and temperature sensors, seeded from the scenario
// ({"system": {"factory_settings": {...}, "version": {...}, "sensors": [...]}})
// or the control verb "system_info" with the same members (each given member
// replaces the one held).
//
// Control verbs:
//   {"cmd": "system_info", ...}  -> the device information held
//   {"cmd": "system_state"}      -> {"reboots": [{"flags", "time"}], "reload_time": t,
//                                    "alarms": [{"source", "kind", "value", "name"}]}
#include <ctime>
#include <stdexcept>

#include "devsim.h"
#include "nipc_mgr.h"

namespace devsim {
namespace {

// Guarded by state_mutex().
struct state {
    json factory_settings = {{"serial", "WLC30-000001"},
                             {"base_mac", "E4:5A:D4:00:00:01"},
                             {"hw_version", "1v1"},
                             {"board_type", "WLC-30"},
                             {"board_type_full", "WLC-30 wireless LAN controller"}};
    json version = {{"hw", 1},          {"major", 1},           {"build", 30},       {"minor", 7},
                    {"revision", "r0"}, {"date", "01.12.2026"}, {"time", "12:00:00"}};
    json sensors = json::array({{{"kind", 0}, {"index", 0}}, {{"kind", 1}, {"index", 0}}});
    int64_t reload_time = -1;
    json reboots = json::array();
    json alarms = json::array();
};

state& st() {
    static state s;
    return s;
}

json info() {
    return json{{"factory_settings", st().factory_settings}, {"version", st().version}, {"sensors", st().sensors}};
}

void set_info(json const& source) {
    if (!source.is_object()) throw std::invalid_argument("the device information is an object");
    if (source.contains("factory_settings")) {
        if (!source["factory_settings"].is_object()) throw std::invalid_argument("'factory_settings' is an object");
        st().factory_settings = source["factory_settings"];
    }
    if (source.contains("version")) {
        if (!source["version"].is_object()) throw std::invalid_argument("'version' is an object");
        st().version = source["version"];
    }
    if (source.contains("sensors")) {
        for (auto const& s : source["sensors"])
            if (!s.is_object() || !s.contains("kind") || !s["kind"].is_number_integer())
                throw std::invalid_argument("a sensor is an object with an integer 'kind'");
        st().sensors = source["sensors"];
    }
}

json with_rc(json value) {
    value["rc"] = 0;
    return value;
}

json serve_system(json const& req) {
    std::string op = req.value("op", std::string());
    if (op == "reload") {
        st().reboots.push_back(
            json{{"flags", req.value("flags", 0)}, {"time", static_cast<int64_t>(std::time(nullptr))}});
        return json{{"rc", 0}};
    }
    if (op == "set_reload_time") {
        auto it = req.find("time");
        if (it == req.end() || !it->is_number_integer()) return json{{"rc", 1}};
        int64_t t = it->get<int64_t>();
        st().reload_time = t < 0 ? -1 : t;
        return json{{"rc", 0}};
    }
    if (op == "get_reload_time") return json{{"rc", 0}, {"time", st().reload_time}};
    if (op == "factory_settings") return with_rc(st().factory_settings);
    if (op == "version") return with_rc(st().version);
    if (op == "sensors") return json{{"rc", 0}, {"sensors", st().sensors}};
    return json{{"error", "unknown operation"}};
}

json serve_alarm(json const& req) {
    if (req.value("op", std::string()) != "send") return json{{"error", "unknown operation"}};
    json a = req;
    a.erase("manager");
    a.erase("op");
    st().alarms.push_back(a);
    return json{{"rc", 0}};
}

module const system_module("system manager", [] {
    if (scenario().contains("system")) set_info(scenario()["system"]);
    register_manager("system", serve_system);
    register_manager("alarm", serve_alarm);
    register_control("system_info", [](json const& req) {
        json source = req;
        source.erase("cmd");
        set_info(source);
        return info();
    });
    register_control("system_state", [](json const&) {
        return json{{"reboots", st().reboots}, {"reload_time", st().reload_time}, {"alarms", st().alarms}};
    });
});

}  // namespace
}  // namespace devsim
