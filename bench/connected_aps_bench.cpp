// The connected-AP table against the simulated device on 500 connected
// access points: the whole list and one page of 25 sorted by uptime. Before
// timing, each benchmark checks that one request costs one operational query
// and answers the lines it should.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

constexpr int kAps = 500;

bool seed_aps() {
    json aps = json::array();
    for (int n = 0; n < kAps; ++n) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "e0:d9:e3:40:%02x:%02x", n / 256, n % 256);
        aps.push_back({{"mac", mac},
                       {"ip", "10.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1)},
                       {"board-type", "wap-dual"},
                       {"state", "active"},
                       {"hostname", "ap-" + std::to_string(n)},
                       {"location", n % 2 ? "hq" : "warehouse"},
                       {"uptime", (n * 7919) % 100000},
                       {"sw-version", "2.6.1"}});
    }
    json r = bench_device().control({{"cmd", "oi_scenario"}, {"merge", {{"aps", aps}}}});
    return !r.contains("error");
}

void read_aps(benchmark::State& state, json args, size_t lines) {
    static bool const seeded = seed_aps();
    if (!seeded) {
        state.SkipWithError("seeding the access points failed");
        return;
    }
    json req = {{"method", "monitoring.wlc.connected_aps"}, {"args", std::move(args)}};
    size_t before = bench_device().control({{"cmd", "oi_queries"}})["queries"].size();
    json resp;
    bool ok = hubrpc2_rpc_query(&req, &resp);
    size_t queries = bench_device().control({{"cmd", "oi_queries"}})["queries"].size() - before;
    if (!ok || queries != 1 || resp["data"]["lines"].size() != lines || resp["data"]["total_count"] != kAps) {
        state.SkipWithError(
            ("one request: " + std::to_string(queries) + " queries, " + resp.dump().substr(0, 200)).c_str());
        return;
    }
    for (auto _ : state) {
        json r;
        if (!hubrpc2_rpc_query(&req, &r)) state.SkipWithError(r.dump().c_str());
        benchmark::DoNotOptimize(r);
    }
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
