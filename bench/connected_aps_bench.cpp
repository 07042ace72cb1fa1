// The connected-AP table against the simulated device on 500 connected
// access points: the whole list and one page of 25 sorted by uptime. Before
// timing, each benchmark checks that one request costs one operational query
// and answers the lines it should.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

constexpr int kAps = 500;

bool seed_aps() {
    json aps = json::array();
    for (int n = 0; n < kAps; ++n) {
        aps.push_back({{"mac", bench_mac("e0:d9:e3:40", n)},
                       {"ip", "10.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1)},
                       {"board-type", "wap-dual"},
                       {"state", "active"},
                       {"hostname", "ap-" + std::to_string(n)},
                       {"location", n % 2 ? "hq" : "warehouse"},
                       {"uptime", (n * 7919) % 100000},
                       {"sw-version", "2.6.1"}});
    }
    return seed_operational("aps", std::move(aps));
}

void read_aps(benchmark::State& state, json args, size_t lines) {
    static bool const seeded = seed_aps();
    measure_monitoring_list(state, seeded, "access points", "monitoring.wlc.connected_aps", std::move(args), lines,
                            kAps);
}

void ConnectedApsAll500(benchmark::State& state) {
    read_aps(state, {{"offset", "0"}, {"limit", "500"}, {"update-cache", "true"}}, kAps);
}
void ConnectedApsPage25ByUptime(benchmark::State& state) {
    read_aps(state,
             {{"offset", "100"},
              {"limit", "25"},
              {"update-cache", "true"},
              {"key", "human_uptime"},
              {"order", "descending"}},
             25);
}

BENCHMARK(ConnectedApsAll500)->Unit(benchmark::kMillisecond);
BENCHMARK(ConnectedApsPage25ByUptime)->Unit(benchmark::kMillisecond);

}  // namespace
