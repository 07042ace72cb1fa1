// Per-AP SSID overrides on the family engine, through the dispatcher, against
// an access point holding the most overrides, each with its three bands:
//   - SsidOverridesGetAll100: the list and the bands of every override (101);
//   - SsidOverridesGetOne: the list and the bands of the one answered (two).
// Each reports the configuration manager's round trips of one request as the
// counter "round_trips", counted by the device (cfg_counts).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"

namespace {

std::string const kAp = "e0:d9:e3:40:00:01";

bool seed_overrides() {
    std::string const list = "wlc|aps|" + kAp + "|ssid-profiles-override";
    std::vector<std::string> lines{"wlc|aps|#|OBJ_CREATE|" + kAp};
    for (int i = 0; i < 100; ++i) {
        std::string const id = "ssid-" + std::to_string(i);
        lines.push_back(list + "|#|OBJ_CREATE|" + id);
        lines.push_back(list + "|" + id + "|#|ATTR_SET|enable|true");
        for (char const* band : {"2g", "5g", "6g"}) lines.push_back(list + "|" + id + "|bands|#|OBJ_CREATE|" + band);
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

json request(std::string const& op, json args) {
    args["mac"] = kAp;
    args["user"] = {{"edit_mode", "CA"}, {"name", "bench"}, {"hostname", "127.0.0.1"}};
    return json{{"method", "configuration.wlc.ap_personal_settings.ssid_override." + op}, {"args", args}};
}

void run(benchmark::State& state, json const& req, size_t list_size, double bound) {
    if (!seed_overrides()) return state.SkipWithError("seed failed");
    measure_request(state, req, list_size, bound);
}

void SsidOverridesGetAll100(benchmark::State& state) { run(state, request("get_all", json::object()), 100, 101); }

void SsidOverridesGetOne(benchmark::State& state) { run(state, request("get_one", {{"id", "ssid-99"}}), 0, 2); }

BENCHMARK(SsidOverridesGetAll100);
BENCHMARK(SsidOverridesGetOne);

}  // namespace
