// Per-AP settings on the family engine, through the dispatcher, against a
// full family of 500 access points:
//   - ApSettingsGetAll500: the list (one query of 3.4 MB, no sub-lists);
//   - ApSettingsGetOne: one access point with its nine sub-lists (ten);
//   - ApSettingsCreateOnFullFamily: the existence read and the create the
//     device refuses, the family being full (two);
//   - ApSettingsSetOneOnFullFamily: a change of one access point's host name
//     and 5 GHz override with the dispatcher's pre-read (ten), the existence
//     test on the pre-read's list (none), the transaction (one) and the read
//     back (ten).
// Each reports the configuration manager's round trips of one request as the
// counter "round_trips", counted by the device (cfg_counts).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

std::string mac_of(int i) { return bench_mac("e0:d9:e3:20", i); }

bool seed_aps() {
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
        std::string const mac = mac_of(i);
        std::string const ap = "wlc|aps|" + mac;
        lines.push_back("wlc|aps|#|OBJ_CREATE|" + mac);
        lines.push_back(ap + "|#|ATTR_SET|hostname|ap-" + std::to_string(i));
        lines.push_back(ap + "|radio-5g-override|limit-channels|#|OBJ_CREATE|36");
        lines.push_back(ap + "|radio-5g-override|basic-rates|#|OBJ_CREATE|6");
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

json request(std::string const& op, json args) {
    args["user"] = {{"edit_mode", "CA"}, {"name", "bench"}, {"hostname", "127.0.0.1"}};
    return json{{"method", "configuration.wlc.ap_personal_settings." + op}, {"args", args}};
}

void run(benchmark::State& state, json const& req, size_t list_size, double bound) {
    if (!seed_aps()) return state.SkipWithError("seed failed");
    measure_request(state, req, list_size, bound);
}

void ApSettingsGetAll500(benchmark::State& state) { run(state, request("get_all", json::object()), 500, 1); }

void ApSettingsGetOne(benchmark::State& state) { run(state, request("get_one", {{"mac", mac_of(499)}}), 0, 10); }

// The device refuses the 501st element: the refusal is the expected reply.
void ApSettingsCreateOnFullFamily(benchmark::State& state) {
    if (!seed_aps()) return state.SkipWithError("seed failed");
    json const req = request("create", {{"mac", "e0:d9:e3:30:00:01"}});
    for (auto _ : state) {
        json resp;
        hubrpc2_rpc_query(&req, &resp);
        if (!resp.contains("error") || resp["error"].value("status", 0) != 500)
            return state.SkipWithError(resp.dump().substr(0, 200).c_str());
        benchmark::DoNotOptimize(resp);
    }
    report_count(state, "round_trips", round_trips(req), 2);
}

void ApSettingsSetOneOnFullFamily(benchmark::State& state) {
    json const req = request(
        "set_one", {{"mac", mac_of(250)},
                    {"hostname", "ap-changed"},
                    {"override_5g", {{"is_radio_enable", "true"}, {"channel", "0"}, {"limit_channels", {36, 40}}}}});
    run(state, req, 0, 21);
}

BENCHMARK(ApSettingsGetAll500);
BENCHMARK(ApSettingsGetOne);
BENCHMARK(ApSettingsCreateOnFullFamily);
BENCHMARK(ApSettingsSetOneOnFullFamily);

}  // namespace
