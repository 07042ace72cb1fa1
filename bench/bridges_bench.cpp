// Bridges against the simulated device: get_all, get_one and set_one through
// the dispatcher on 250 bridges with 8 static addresses each. Before timing,
// each benchmark checks what one request costs the device. A full read is one
// query for the bridges, one for the interfaces, one per bridge interface for
// its addresses and one for the VRRP instances (253 configuration queries),
// and one operational query; get_one reads twice, its second configuration
// read answered by the request's memo of the first. A set_one is the
// dispatcher's get_one beforehand, the existence read, the bridge's VRRP
// instances, the transaction and the final get_one: the reads before the
// transaction are one full read, the final get_one another (after the
// change), and the transaction, with five operational queries. Each reports
// its configuration queries as the counter "round_trips".
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

constexpr int kBridges = 250;
constexpr int kAddrsPerBridge = 8;

bool seed_bridges() {
    std::vector<std::string> lines;
    for (int n = 1; n <= kBridges; ++n) {
        std::string id = "bridge " + std::to_string(n);
        lines.push_back("bridges|#|OBJ_CREATE|" + id);
        lines.push_back("ip-interfaces|ifaces|#|OBJ_CREATE|" + id);
        for (int a = 1; a <= kAddrsPerBridge; ++a)
            lines.push_back("ip-interfaces|ifaces|" + id + "|static-addrs|#|OBJ_CREATE|u0 10." + std::to_string(n) +
                            "." + std::to_string(a) + ".1/24");
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

constexpr long kFullRead = 1 + 1 + kBridges + 1;

json request(char const* method) {
    json req = {{"method", method}, {"args", {{"user", {{"edit_mode", "CA"}, {"name", "bench"}}}}}};
    req["args"]["id"] = "bridge 125";
    return req;
}

// The configuration and operational queries one request costs.
bool costs(json const& req, long cfg_expected, size_t oi_expected, long& cfg, std::string& why) {
    auto& device = bench_device();
    device.control({{"cmd", "cfg_log_clear"}});
    size_t oi_before = device.control({{"cmd", "oi_queries"}})["queries"].size();
    json resp;
    if (!hubrpc2_rpc_query(&req, &resp)) {
        why = resp.dump();
        return false;
    }
    cfg = 0;
    json const counts = device.control({{"cmd", "cfg_counts"}})["counts"];
    for (auto const& kind : counts.items()) cfg += kind.value().get<long>();
    size_t oi = device.control({{"cmd", "oi_queries"}})["queries"].size() - oi_before;
    if (cfg != cfg_expected || oi != oi_expected) {
        why = "configuration queries " + std::to_string(cfg) + ", operational queries " + std::to_string(oi);
        return false;
    }
    return true;
}

void run(benchmark::State& state, json const& req, long cfg_expected, size_t oi_expected) {
    static bool const seeded = seed_bridges();
    if (!seeded) {
        state.SkipWithError("seeding the bridges failed");
        return;
    }
    std::string why;
    long cfg = 0;
    if (!costs(req, cfg_expected, oi_expected, cfg, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_rpc_query(&req, &resp)) state.SkipWithError(resp.dump().c_str());
        benchmark::DoNotOptimize(resp);
    }
    report_count(state, "round_trips", static_cast<double>(cfg), static_cast<double>(cfg_expected));
}

void BridgesGetAll250(benchmark::State& state) { run(state, request("configuration.bridges.get_all"), kFullRead, 1); }
void BridgesGetOne250(benchmark::State& state) { run(state, request("configuration.bridges.get_one"), kFullRead, 2); }
void BridgesSetOne250(benchmark::State& state) {
    json req = request("configuration.bridges.set_one");
    req["args"]["description"] = "uplink";
    req["args"]["type_of_addr"] = "static";
    json addrs = json::array();
    for (int a = 1; a <= kAddrsPerBridge; ++a)
        addrs.push_back({{"id", std::to_string(a - 1)},
                         {"unit", 0},
                         {"prefix", "10.125." + std::to_string(a) + ".1/24"},
                         {"secondary", false}});
    req["args"]["static_addrs"] = {{"primary", addrs}, {"secondary", json::array()}};
    run(state, req, 2 * kFullRead + 1, 5);
}

BENCHMARK(BridgesGetAll250)->Unit(benchmark::kMillisecond);
BENCHMARK(BridgesGetOne250)->Unit(benchmark::kMillisecond);
BENCHMARK(BridgesSetOne250)->Unit(benchmark::kMillisecond);

}  // namespace
