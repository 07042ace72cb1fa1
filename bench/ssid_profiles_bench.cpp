// SSID profiles on the family engine, through the dispatcher, against a full
// family of 400 profiles with two bands each:
//   - SsidProfilesGetAll400: the list and the bands of every profile (401
//     round trips);
//   - SsidProfilesSetOne: a change of three members and the bands (the
//     dispatcher's pre-read of the list and the profile's bands, whose list
//     the existence test reuses, the transaction and the read back: five).
// Each reports the configuration manager's round trips of one request as the
// counter "round_trips", counted by the device (cfg_counts).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

bool seed_profiles() {
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
        std::string id = "s" + std::to_string(i);
        std::string profile = "wlc|ssids|" + id;
        lines.push_back("wlc|ssids|#|OBJ_CREATE|" + id);
        lines.push_back(profile + "|#|ATTR_SET|description|6c6162");
        lines.push_back(profile + "|#|ATTR_SET|ssid|6e6574");
        lines.push_back(profile + "|#|ATTR_SET|key-wpa|ascii-text none 73336372657470617373");
        lines.push_back(profile + "|bands|#|OBJ_CREATE|2g");
        lines.push_back(profile + "|bands|#|OBJ_CREATE|5g");
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

json request(std::string const& op, json args) {
    args["user"] = {{"edit_mode", "CA"}, {"name", "bench"}, {"hostname", "127.0.0.1"}};
    return json{{"method", "configuration.wlc.ssid_profiles." + op}, {"args", args}};
}

void run(benchmark::State& state, json const& req, size_t list_size, double bound) {
    if (!seed_profiles()) return state.SkipWithError("seed failed");
    measure_request(state, req, list_size, bound);
}

void SsidProfilesGetAll400(benchmark::State& state) { run(state, request("get_all", json::object()), 400, 401); }

void SsidProfilesSetOne(benchmark::State& state) {
    run(state,
        request(
            "set_one",
            {{"id", "s399"}, {"enable", true}, {"vlan_id", "10-20"}, {"sta_limit", 32}, {"band", {"2g", "5g", "6g"}}}),
        0, 5);
}

BENCHMARK(SsidProfilesGetAll400);
BENCHMARK(SsidProfilesSetOne);

}  // namespace
