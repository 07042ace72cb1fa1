// The RADIUS virtual server read through the dispatcher: one virtual server
// with 100 SSID overrides, the server and every override naming a networks
// group and an upstream pool. Each benchmark checks that one request reads
// each list once (every object names the same group and pool) and reports
// its round trips as the counter "round_trips":
//   - RadiusVserverGetAll: the list, the override list with the SSID-profile
//     and pool reads (each what its own get_all costs), the LDAP read and one
//     read of the group's ranges;
//   - RadiusVserverOverridesGetAll: the override list, the SSID-profile and
//     pool reads and one read of the ranges;
//   - RadiusPoolRelationships: the pool's lookup (its list and members) and
//     the virtual servers' read, which reads that list again only from the
//     request's memo: what the virtual servers' get_all costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

constexpr int kOverrides = 100;

bool seed_vserver() {
    std::vector<std::string> lines = {
        "object-group|networks|#|OBJ_CREATE|nas",
        "object-group|networks|nas|ipranges|#|OBJ_CREATE|u1 10.0.0.5",
        "radius|upstream-pools|#|OBJ_CREATE|p1",
        "radius|virtual-servers|#|OBJ_CREATE|vs1",
        "radius|virtual-servers|vs1|#|ATTR_SET|nas-object-group|nas",
    };
    for (int i = 0; i < kOverrides; ++i) {
        std::string const id = "ssid" + std::to_string(i);
        std::string const override_path = "radius|virtual-servers|vs1|ssid-profiles|" + id;
        lines.push_back("radius|virtual-servers|vs1|ssid-profiles|#|OBJ_CREATE|" + id);
        lines.push_back(override_path + "|#|ATTR_SET|nas-object-group|nas");
        lines.push_back(override_path + "|#|ATTR_SET|proxy-pool|p1");
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

json request(std::string const& method) {
    json args = {{"user", {{"edit_mode", "CA"}, {"name", "bench"}, {"hostname", "127.0.0.1"}}}};
    return json{{"method", method}, {"args", args}};
}

// What the SSID-profile and pool lists cost, each read once with its
// objects' own lists.
double list_costs() {
    return round_trips(request("configuration.wlc.ssid_profiles.get_all")) +
           round_trips(request("configuration.aaa.radius_server.userver_pool.get_all"));
}

void RadiusVserverGetAll(benchmark::State& state) {
    if (!seed_vserver()) return state.SkipWithError("seed failed");
    json const req = request("configuration.aaa.radius_server.virtual_server.get_all");
    measure_exact_request(state, req, 1 + list_costs() + 1 + 1 + 1, [](json const& resp) {
        return resp["data"].size() == 1 && resp["data"][0]["ssid_profiles"].size() == kOverrides &&
               resp["data"][0]["ssid_profiles"][kOverrides - 1]["displayed_nas_ip_address"] == "10.0.0.5";
    });
}

void RadiusVserverOverridesGetAll(benchmark::State& state) {
    if (!seed_vserver()) return state.SkipWithError("seed failed");
    json req = request("configuration.aaa.radius_server.virtual_server.ssid_profile.get_all");
    req["args"]["vserver_id"] = "vs1";
    measure_exact_request(state, req, 1 + list_costs() + 1,
                          [](json const& resp) { return resp["data"].size() == kOverrides; });
}

void RadiusPoolRelationships(benchmark::State& state) {
    if (!seed_vserver()) return state.SkipWithError("seed failed");
    json req = request("configuration.aaa.radius_server.userver_pool.relationships");
    req["args"]["id"] = "p1";
    measure_exact_request(
        state, req, round_trips(request("configuration.aaa.radius_server.virtual_server.get_all")),
        [](json const& resp) { return resp["data"].contains("p1") && resp["data"]["p1"].size() == kOverrides; });
}

BENCHMARK(RadiusVserverGetAll);
BENCHMARK(RadiusVserverOverridesGetAll);
BENCHMARK(RadiusPoolRelationships);

}  // namespace
