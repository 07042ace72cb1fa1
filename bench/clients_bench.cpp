// The client list against the simulated device on 500 clients: the whole
// list and one page of 25 sorted by rssi. Before timing, each benchmark
// checks that one request costs one operational query and answers the lines
// it should.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

constexpr int kClients = 500;

bool seed_clients() {
    static char const* const bands[] = {"2g", "5g", "6g"};
    json clients = json::array();
    for (int n = 0; n < kClients; ++n) {
        clients.push_back({{"mac", bench_mac("a4:83:e7:40", n)},
                           {"ip", "10.2." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1)},
                           {"hostname", "client-" + std::to_string(n)},
                           {"ssid", n % 3 ? "corp" : "guest"},
                           {"band", bands[n % 3]},
                           {"rssi", -30 - (n * 37) % 60},
                           {"location", n % 2 ? "hq" : "warehouse"},
                           {"uptime", (n * 7919) % 100000},
                           {"wireless-mode", "ax"}});
    }
    return seed_operational("clients", std::move(clients));
}

void read_clients(benchmark::State& state, json args, size_t lines) {
    static bool const seeded = seed_clients();
    measure_monitoring_list(state, seeded, "clients", "monitoring.wlc.clients", std::move(args), lines, kClients);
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
