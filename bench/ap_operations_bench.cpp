// The move of access points to another location, through the dispatcher,
// against a full family of 500 per-AP settings:
//   - ApMoveHundredOfFiveHundred: 100 access points that all have settings:
//     one list read and one transaction of 100 location lines, no read per
//     access point (two round trips).
// Reports the configuration manager's round trips of one request as the
// counter "round_trips", counted by the device (cfg_counts).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

std::string mac_of(int i) { return bench_mac("e0:d9:e3:40", i); }

void ApMoveHundredOfFiveHundred(benchmark::State& state) {
    std::vector<std::string> lines = {"wlc|locations|#|OBJ_CREATE|hall"};
    for (int i = 0; i < 500; ++i) lines.push_back("wlc|aps|#|OBJ_CREATE|" + mac_of(i));
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    if (!seeded.value("ok", false)) return state.SkipWithError("seed failed");
    json macs = json::array();
    for (int i = 0; i < 500; i += 5) macs.push_back(mac_of(i));
    json const req = {{"method", "monitoring.wlc.access_point.change_location"},
                      {"args",
                       {{"macs", macs},
                        {"location", "hall"},
                        {"user", {{"edit_mode", "CA"}, {"name", "bench"}, {"hostname", "127.0.0.1"}}}}}};
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_rpc_query(&req, &resp) || resp["data"]["macs"].size() != 100)
            return state.SkipWithError(resp.dump().substr(0, 200).c_str());
        benchmark::DoNotOptimize(resp);
    }
    report_count(state, "round_trips", round_trips(req), 2);
}

BENCHMARK(ApMoveHundredOfFiveHundred);

}  // namespace
