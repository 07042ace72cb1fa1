// The device's interfaces and tunnels as the operational-information service
// lists them: 428-byte interface records and 432-byte tunnel records, each
// with its valid flag (bit 0 of byte 4), the 9-byte interface descriptor and
// the two bytes that say the interface exists and the descriptor is set.
//
// The lists come from the scenario ({"oi": {"interfaces": [...], "tunnels": [...]}})
// or the control verb "oi_interfaces" with the same members. An element is an
// interface name, or {"name": NAME, "valid": BOOL, "present": BOOL, "desc_set": BOOL}.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "devsim.h"
#include "oi/oi.h"
#include "qivconfig_iface.h"

namespace devsim {

namespace {

struct layout {
    size_t size;
    size_t desc;
    size_t present;
    size_t desc_set;
};
constexpr layout kInterface{428, 293, 302, 303};
constexpr layout kTunnel{432, 13, 22, 23};

// Guarded by state_mutex().
json g_interfaces = json::array({"gigabitethernet 1/0/1", "gigabitethernet 1/0/2", "bridge 1"});
json g_tunnels = json::array({"gre 1"});

std::string make_record(layout const& l, json const& entry) {
    json e = entry.is_string() ? json{{"name", entry}} : entry;
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string())
        throw std::invalid_argument("an interface is a name or an object with a string 'name'");
    std::string name = e["name"].get<std::string>();
    QIVconfig_iface_desc_s desc;
    QIVconfig_iface_desc_init(&desc);
    if (QIVconfig_iface_parse_desc(name.c_str(), &desc) != 0) throw std::invalid_argument("unknown interface " + name);
    std::string record(l.size, '\0');
    if (e.value("valid", true)) record[4] = 1;
    std::memcpy(&record[l.desc], &desc, sizeof desc);
    record[l.present] = e.value("present", true) ? 1 : 0;
    record[l.desc_set] = e.value("desc_set", true) ? 1 : 0;
    return record;
}

reply list_reply(layout const& l, json const& list) {
    std::vector<std::string> records;
    for (auto const& entry : list) records.push_back(make_record(l, entry));
    return oi::records_reply(records);
}

void set_lists(json const& source) {
    if (source.contains("interfaces")) {
        for (auto const& e : source["interfaces"]) make_record(kInterface, e);  // refuse a bad list whole
        g_interfaces = source["interfaces"];
    }
    if (source.contains("tunnels")) {
        for (auto const& e : source["tunnels"]) make_record(kTunnel, e);
        g_tunnels = source["tunnels"];
    }
}

// The scenario's lists seed the module at start; oi_scenario checks them as
// members of the model.
bool const interface_members = [] {
    oi::register_member("interfaces", [](json const& value, json const&) {
        if (!value.is_array()) throw std::invalid_argument("interfaces must be an array");
        for (auto const& e : value) make_record(kInterface, e);
    });
    oi::register_member("tunnels", [](json const& value, json const&) {
        if (!value.is_array()) throw std::invalid_argument("tunnels must be an array");
        for (auto const& e : value) make_record(kTunnel, e);
    });
    return true;
}();

module const interfaces_module("interfaces and tunnels", [] {
    if (scenario().contains("oi") && scenario()["oi"].is_object()) set_lists(scenario()["oi"]);
    oi::register_query("interfaces|",
                       [](frame const&, std::string const&) { return list_reply(kInterface, g_interfaces); });
    oi::register_query("tunnels|", [](frame const&, std::string const&) { return list_reply(kTunnel, g_tunnels); });
    register_control("oi_interfaces", [](json const& req) {
        set_lists(req);
        return json{{"interfaces", g_interfaces}, {"tunnels", g_tunnels}};
    });
});

}  // namespace

}  // namespace devsim
