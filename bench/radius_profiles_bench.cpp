// RADIUS-client profiles on the family engine, through the dispatcher,
// against a full family of 400 profiles:
//   - RadiusProfilesGetAll400: the list (one round trip);
//   - RadiusProfilesGetOne: one profile, found on the one read of the list;
//   - RadiusProfilesSetOne: a change of two members (the dispatcher's
//     pre-read, whose list the existence test reuses, the transaction and
//     the read back: three).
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
        std::string id = "r" + std::to_string(i);
        std::string profile = "wlc|radius-profiles|" + id;
        lines.push_back("wlc|radius-profiles|#|OBJ_CREATE|" + id);
        lines.push_back(profile + "|#|ATTR_SET|description|6c6162");
        lines.push_back(profile + "|#|ATTR_SET|auth-address|10.0.0.1");
        lines.push_back(profile + "|#|ATTR_SET|auth-password|ascii-text none 733363726574");
        lines.push_back(profile + "|#|ATTR_SET|acct-enable|true");
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

json request(std::string const& op, json args) {
    args["user"] = {{"edit_mode", "CA"}, {"name", "bench"}, {"hostname", "127.0.0.1"}};
    return json{{"method", "configuration.wlc.radius_profiles." + op}, {"args", args}};
}

void run(benchmark::State& state, json const& req, size_t list_size, double bound) {
    if (!seed_profiles()) return state.SkipWithError("seed failed");
    measure_request(state, req, list_size, bound);
}

void RadiusProfilesGetAll400(benchmark::State& state) { run(state, request("get_all", json::object()), 400, 1); }

void RadiusProfilesGetOne(benchmark::State& state) { run(state, request("get_one", {{"id", "r399"}}), 0, 1); }

void RadiusProfilesSetOne(benchmark::State& state) {
    run(state, request("set_one", {{"id", "r399"}, {"acct_port", 1814}, {"tls_enable", true}}), 0, 3);
}

BENCHMARK(RadiusProfilesGetAll400);
BENCHMARK(RadiusProfilesGetOne);
BENCHMARK(RadiusProfilesSetOne);

}  // namespace
