// AP locations on the family engine, through the dispatcher, against a full
// list of 400 locations with 10 SSID entries each:
//   - ApLocationsGetAll400: the list and every location's entries (401 round trips);
//   - ApLocationsGetOne: one location, the list and its own entries (2);
//   - ApLocationsSetOne20: one location's 20 SSID entries rewritten, 10 of
//     them with a schedule, with the dispatcher's read of the location
//     before (2), the existence test (on that read's list: 0), the schedule
//     lookups (the one schedule the entries name, its list and its days: 2,
//     once for the request), the transaction (1) and the read back (2): 7.
// Each reports the configuration manager's round trips of one request as the
// counter "round_trips", with the most it may be.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

bool seed_locations() {
    std::vector<std::string> lines{"schedulers|#|OBJ_CREATE|nights"};
    for (int i = 0; i < 400; ++i) {
        std::string id = "l" + std::to_string(i);
        lines.push_back("wlc|locations|#|OBJ_CREATE|" + id);
        lines.push_back("wlc|locations|" + id + "|#|ATTR_SET|skyloom-profile|default_skyloom");
        for (int s = 0; s < 10; ++s)
            lines.push_back("wlc|locations|" + id + "|ssids|#|OBJ_CREATE|s" + std::to_string(s) +
                            "|ATTR_SET|scheduler|nights");
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

json request(std::string const& op, json args) {
    args["user"] = {{"edit_mode", "CA"}, {"name", "bench"}, {"hostname", "127.0.0.1"}};
    return json{{"method", "configuration.wlc.ap_locations." + op}, {"args", args}};
}

void run(benchmark::State& state, json const& req, size_t list_size, double bound) {
    if (!seed_locations()) return state.SkipWithError("seed failed");
    measure_request(state, req, list_size, bound);
}

void ApLocationsGetAll400(benchmark::State& state) { run(state, request("get_all", json::object()), 400, 401); }

void ApLocationsGetOne(benchmark::State& state) { run(state, request("get_one", {{"id", "l399"}}), 0, 2); }

void ApLocationsSetOne20(benchmark::State& state) {
    json entries = json::array();
    for (int s = 0; s < 20; ++s) {
        json entry = {{"ssid_profile", "s" + std::to_string(s)}};
        if (s % 2 == 0) entry["scheduler"] = "nights";
        entries.push_back(entry);
    }
    run(state, request("set_one", {{"id", "l399"}, {"ssids", entries}}), 0, 7);
}

BENCHMARK(ApLocationsGetAll400);
BENCHMARK(ApLocationsGetOne);
BENCHMARK(ApLocationsSetOne20);

}  // namespace
