// The controller's own records of the operational-information service, laid
// out here byte by byte (apart from the platform headers the plug-in reads
// them with):
//   "wlc|global-counters|#|OBJ_GET": one 101-byte record of u32 counters:
//     APs known 13, registering 17, upgrading their firmware 21, ready 25,
//     applying their configuration 29, sandboxed 33, active 37, failed 41,
//     configuration failed 49, updating credentials 53, rebooting 57,
//     reconnecting 61; clients 69, on 2.4, 5 and 6 GHz 73, 77, 81; SSIDs 85,
//     by band 89, 93, 97. A counter the model's "counters" states is sent as
//     stated; every other one is counted from the valid APs, their VAPs and
//     the valid clients.
//   "wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER|all" or "...|content <text>": one
//     429-byte record per warning (valid flag at 4, number char[32] at 13,
//     text char[384] at 45); "content" keeps the warnings whose number or
//     text holds the text.
//   "wlc|skyloom|locations|#|OBJ_GET_BY_FILTER|all": one 257-byte record per
//     RRM location (valid flag at 4, name char[236] at 13, i32 APs the RRM
//     service manages at 249, i32 APs of the location at 253); a count the
//     model does not give is counted from the APs of that location.
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

constexpr size_t kCountersSize = 101;
constexpr size_t kWarningSize = 429;
constexpr size_t kLocationSize = 257;

struct counter_slot {
    char const* group;
    char const* key;
    size_t offset;
};
constexpr counter_slot kCounters[] = {
    {"aps", "ap_count", 13},       {"aps", "registering", 17},  {"aps", "upgrading_fw", 21},
    {"aps", "ready", 25},          {"aps", "applying_cfg", 29}, {"aps", "sandboxed", 33},
    {"aps", "active", 37},         {"aps", "failed", 41},       {"aps", "cfg_failed", 49},
    {"aps", "updating_creds", 53}, {"aps", "rebooting", 57},    {"aps", "reconnecting", 61},
    {"clients", "total", 69},      {"clients", "2g", 73},       {"clients", "5g", 77},
    {"clients", "6g", 81},         {"SSIDs", "total", 85},      {"SSIDs", "2g", 89},
    {"SSIDs", "5g", 93},           {"SSIDs", "6g", 97},
};

// The counters the model's lists give: {group: {key: n}}.
std::map<std::string, std::map<std::string, uint32_t>> counted(query const& q) {
    std::map<std::string, std::map<std::string, uint32_t>> c;
    std::map<std::string, std::set<std::string>> ssids;
    for (auto const& ap : elements(q, "aps")) {
        if (!is_valid(ap)) continue;
        ++c["aps"]["ap_count"];
        std::string state = ap.value("state", std::string());
        for (auto& ch : state)
            if (ch == '-') ch = '_';
        ++c["aps"][state];
        for (auto const& vap : ap.value("vaps", json::array())) {
            if (!is_valid(vap) || !vap.contains("ssid")) continue;
            ssids[vap.value("band", std::string())].insert(vap["ssid"].get<std::string>());
            ssids["total"].insert(vap["ssid"].get<std::string>());
        }
    }
    for (auto const& client : elements(q, "clients")) {
        if (!is_valid(client)) continue;
        ++c["clients"]["total"];
        ++c["clients"][client.value("band", std::string())];
    }
    for (auto const& s : ssids) c["SSIDs"][s.first] = static_cast<uint32_t>(s.second.size());
    return c;
}

reply global_counters(query const& q) {
    json stated = q.model && q.model->contains("counters") ? (*q.model)["counters"] : json::object();
    auto counts = counted(q);
    std::string record(kCountersSize, '\0');
    for (auto const& slot : kCounters) {
        json const* given = nullptr;
        if (stated.contains(slot.group) && stated[slot.group].contains(slot.key)) given = &stated[slot.group][slot.key];
        put_u32(record, slot.offset, given ? given->get<uint32_t>() : counts[slot.group][slot.key]);
    }
    return ok(record);
}

reply conf_warnings(query const& q) {
    std::string filter = q.values.empty() ? std::string("all") : q.values[0];
    static std::string const content = "content ";
    bool all = filter == "all";
    if (!all && filter.compare(0, content.size(), content) != 0)
        throw std::invalid_argument("unknown warnings filter \"" + filter + "\"");
    std::string text = all ? std::string() : filter.substr(content.size());
    std::vector<std::string> records;
    for (auto const& w : elements(q, "warnings")) {
        std::string number = w.value("number", std::string()), message = w.value("message", std::string());
        if (!all && number.find(text) == std::string::npos && message.find(text) == std::string::npos) continue;
        std::string record = new_record(kWarningSize, w);
        put_text(record, 13, 32, number);
        put_text(record, 45, 384, message);
        records.push_back(record);
    }
    return records_reply(records);
}

reply skyloom_locations(query const& q) {
    json const& rrm = q.model && q.model->contains("rrm") ? (*q.model)["rrm"] : json::object();
    std::vector<std::string> records;
    for (auto const& l : rrm.value("locations", json::array())) {
        std::string name = l.value("name", std::string());
        int32_t aps = 0;
        for (auto const& ap : elements(q, "aps"))
            if (is_valid(ap) && ap.value("location", std::string()) == name) ++aps;
        int32_t ap_count = l.value("ap-count", aps);
        std::string record = new_record(kLocationSize, l);
        put_text(record, 13, 236, name);
        put_u32(record, 249, static_cast<uint32_t>(l.value("ap-skyloom", ap_count)));
        put_u32(record, 253, static_cast<uint32_t>(ap_count));
        records.push_back(record);
    }
    return records_reply(records);
}

module const wlc_records_module("controller records", [] {
    register_path("wlc|global-counters|#|OBJ_GET", global_counters);
    register_path("wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER", conf_warnings);
    register_path("wlc|skyloom|locations|#|OBJ_GET_BY_FILTER", skyloom_locations);
});

}  // namespace

}  // namespace devsim::oi
