// The RADIUS virtual server read through the dispatcher: one virtual server
// with 100 SSID overrides, the server and every override naming a networks
// group. RadiusVserverGetAll checks that one get_all costs the list, the
// override list with the SSID-profile and pool reads (each what its own
// get_all costs), the LDAP read and one read of the group's ranges (every
// object names the same group: the request reads each list once), and no
// more; it reports them as the counter "round_trips".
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

void RadiusVserverGetAll(benchmark::State& state) {
    if (!seed_vserver()) return state.SkipWithError("seed failed");
    json const req = request("configuration.aaa.radius_server.virtual_server.get_all");
    double const lists = round_trips(request("configuration.wlc.ssid_profiles.get_all")) +
                         round_trips(request("configuration.aaa.radius_server.userver_pool.get_all"));
    double const expected = 1 + lists + 1 + 1 + 1;
    double const measured = round_trips(req);
    if (measured != expected)
        return state.SkipWithError(
            ("round trips " + std::to_string(measured) + ", expected " + std::to_string(expected)).c_str());
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_rpc_query(&req, &resp) || resp["data"].size() != 1 ||
            resp["data"][0]["ssid_profiles"].size() != kOverrides ||
            resp["data"][0]["ssid_profiles"][kOverrides - 1]["displayed_nas_ip_address"] != "10.0.0.5")
            return state.SkipWithError(resp.dump().substr(0, 200).c_str());
        benchmark::DoNotOptimize(resp);
    }
    report_count(state, "round_trips", measured, expected);
}

BENCHMARK(RadiusVserverGetAll);

}  // namespace
