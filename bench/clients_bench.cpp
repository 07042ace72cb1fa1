// The client list against the simulated device on 500 clients: the whole
// list and one page of 25 sorted by rssi. Before timing, each benchmark
// checks that one request costs one operational query and answers the lines
// it should.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

constexpr int kClients = 500;

bool seed_clients() {
    static char const* const bands[] = {"2g", "5g", "6g"};
    json clients = json::array();
    for (int n = 0; n < kClients; ++n) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "a4:83:e7:40:%02x:%02x", n / 256, n % 256);
        clients.push_back({{"mac", mac},
                           {"ip", "10.2." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1)},
                           {"hostname", "client-" + std::to_string(n)},
                           {"ssid", n % 3 ? "corp" : "guest"},
                           {"band", bands[n % 3]},
                           {"rssi", -30 - (n * 37) % 60},
                           {"location", n % 2 ? "hq" : "warehouse"},
                           {"uptime", (n * 7919) % 100000},
                           {"wireless-mode", "ax"}});
    }
    json r = bench_device().control({{"cmd", "oi_scenario"}, {"merge", {{"clients", clients}}}});
    return !r.contains("error");
}

void read_clients(benchmark::State& state, json args, size_t lines) {
    static bool const seeded = seed_clients();
    if (!seeded) {
        state.SkipWithError("seeding the clients failed");
        return;
    }
    json req = {{"method", "monitoring.wlc.clients"}, {"args", std::move(args)}};
    size_t before = bench_device().control({{"cmd", "oi_queries"}})["queries"].size();
    json resp;
    bool ok = hubrpc2_rpc_query(&req, &resp);
    size_t queries = bench_device().control({{"cmd", "oi_queries"}})["queries"].size() - before;
    if (!ok || queries != 1 || resp["data"]["lines"].size() != lines || resp["data"]["total_count"] != kClients) {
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

void ClientsAll500(benchmark::State& state) {
    read_clients(state, {{"offset", "0"}, {"limit", "500"}, {"update-cache", "true"}}, kClients);
}
void ClientsPage25ByRssi(benchmark::State& state) {
    read_clients(
        state, {{"offset", "100"}, {"limit", "25"}, {"update-cache", "true"}, {"key", "rssi"}, {"order", "descending"}},
        25);
}

BENCHMARK(ClientsAll500)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientsPage25ByRssi)->Unit(benchmark::kMillisecond);

}  // namespace
