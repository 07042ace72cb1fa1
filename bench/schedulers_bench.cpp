// SSID schedules through the dispatcher, against a full family of 10
// schedules of 7 days with one timer each:
//   - SchedulersGetAll10x7: the list, each schedule's days, each day's
//     timers (1 + 10 + 70 round trips);
//   - SchedulersSetOne: one schedule's days rewritten (the dispatcher's
//     pre-read of 1 + 1 + 7, whose list the existence test reuses, the
//     transaction and the read back of 1 + 1 + 7: nineteen).
// Each reports the configuration manager's round trips of one request as the
// counter "round_trips", counted by the device (cfg_counts).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

char const* const kDays[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

bool seed_schedules() {
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) {
        std::string id = "s" + std::to_string(i);
        lines.push_back("schedulers|#|OBJ_CREATE|" + id);
        for (char const* day : kDays) {
            lines.push_back("schedulers|" + id + "|days|#|OBJ_CREATE|" + day);
            lines.push_back("schedulers|" + id + "|days|" + day +
                            "|timers|#|OBJ_CREATE|start-time 08:00:00 stop-time 18:00:00");
        }
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

json request(std::string const& op, json args) {
    args["user"] = {{"edit_mode", "CA"}, {"name", "bench"}, {"hostname", "127.0.0.1"}};
    return json{{"method", "configuration.wlc.schedulers_ssid." + op}, {"args", args}};
}

void run(benchmark::State& state, json const& req, size_t list_size, double bound) {
    if (!seed_schedules()) return state.SkipWithError("seed failed");
    measure_request(state, req, list_size, bound);
}

void SchedulersGetAll10x7(benchmark::State& state) { run(state, request("get_all", json::object()), 10, 81); }

void SchedulersSetOne(benchmark::State& state) {
    json days = json::array();
    for (char const* day : kDays)
        days.push_back({{"day_name", day},
                        {"all_day", false},
                        {"timers", {{{"start_time", "08:00:00"}, {"stop_time", "18:00:00"}}}}});
    run(state, request("set_one", {{"id", "s9"}, {"days", days}}), 0, 19);
}

BENCHMARK(SchedulersGetAll10x7);
BENCHMARK(SchedulersSetOne);

}  // namespace
