// The simulated device every benchmark of wlc_bench runs against: started by
// main before the benchmarks run, in the process's temporary device root.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "ipchub.h"
#include "support/devsim.h"

inline testing_support::devsim_process*& bench_device_ptr() {
    static testing_support::devsim_process* device = nullptr;
    return device;
}

inline testing_support::devsim_process& bench_device() { return *bench_device_ptr(); }

// The reply frame the simulated device gives to the configuration query
// `text` (a header with its length, then the payload), for benchmarks that
// decode a reply alone; read it as a message_s.
inline std::vector<unsigned char> bench_reply_frame(std::string const& text) {
    nlohmann::json reply = bench_device().control({{"cmd", "cfg_apply"}, {"text", text}});
    std::string hex = reply.value("payload_hex", std::string());
    std::vector<unsigned char> frame(sizeof(message_s) + hex.size() / 2);
    for (size_t i = 0; i < hex.size() / 2; ++i)
        frame[sizeof(message_s) + i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    reinterpret_cast<message_s*>(frame.data())->length = static_cast<uint32_t>(hex.size() / 2);
    return frame;
}

// The configuration manager's round trips of one request, counted by the
// device (cfg_counts).
inline double round_trips(json const& req) {
    bench_device().control({{"cmd", "cfg_log_clear"}});
    json resp;
    hubrpc2_rpc_query(&req, &resp);
    double n = 0;
    json const counts = bench_device().control({{"cmd", "cfg_counts"}})["counts"];
    for (auto const& count : counts) n += count.get<double>();
    return n;
}

// Reports a count of one request (round trips, hub queries) as the counter
// `name` and the most it may be as `name`_bound; main fails the run when a
// count is above its bound (`bench_count_failures`).
inline void report_count(benchmark::State& state, std::string const& name, double measured, double bound) {
    state.counters[name] = measured;
    state.counters[name + "_bound"] = bound;
}

// The counts of a run's reports that are above their bounds, one line each.
inline std::vector<std::string> bench_count_failures(std::string const& run_name,
                                                     benchmark::UserCounters const& counters) {
    std::vector<std::string> failures;
    for (auto const& c : counters) {
        auto const bound = counters.find(c.first + "_bound");
        if (bound != counters.end() && c.second.value > bound->second.value)
            failures.push_back(run_name + ": " + c.first + " " + std::to_string(c.second.value) + ", at most " +
                               std::to_string(bound->second.value));
    }
    return failures;
}

// Runs req once per iteration (a reply without "data" of list_size elements,
// when list_size is not 0, ends the benchmark with its error) and reports
// the request's round trips as the counter "round_trips", which may be at
// most `bound`.
inline void measure_request(benchmark::State& state, json const& req, size_t list_size, double bound) {
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_rpc_query(&req, &resp) || (list_size != 0 && resp["data"].size() != list_size))
            return state.SkipWithError(resp.dump().substr(0, 200).c_str());
        benchmark::DoNotOptimize(resp);
    }
    report_count(state, "round_trips", round_trips(req), bound);
}

// Checks that one request of req costs exactly `expected` round trips (a
// request that reads each list once, where `expected` adds up what each
// list costs), then runs it once per iteration (a reply that is no success
// or that `answered` refuses ends the benchmark with its error) and reports
// the count as the counter "round_trips", which may be at most `expected`.
inline void measure_exact_request(benchmark::State& state, json const& req, double expected,
                                  std::function<bool(json const& resp)> const& answered) {
    double const measured = round_trips(req);
    if (measured != expected)
        return state.SkipWithError(
            ("round trips " + std::to_string(measured) + ", expected " + std::to_string(expected)).c_str());
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_rpc_query(&req, &resp) || !resp.contains("data") || !answered(resp))
            return state.SkipWithError(resp.dump().substr(0, 200).c_str());
        benchmark::DoNotOptimize(resp);
    }
    report_count(state, "round_trips", measured, expected);
}

// The n-th MAC address of a seeded list: `prefix` (four bytes, "a4:83:e7:40"),
// then n as two more bytes.
inline std::string bench_mac(char const* prefix, int n) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "%s:%02x:%02x", prefix, (n >> 8) & 0xff, n & 0xff);
    return mac;
}

// Merges `list` as the operational list `key` of the simulated device; false
// when the device refuses it.
inline bool seed_operational(char const* key, json list) {
    json r = bench_device().control({{"cmd", "oi_scenario"}, {"merge", {{key, std::move(list)}}}});
    return !r.contains("error");
}

// Times one request of a monitoring list (`method` with `args`) after
// checking that it costs one operational query and answers `lines` lines of
// `total`; `seeded` says whether seeding its list succeeded (`what` names the
// list in the error otherwise).
inline void measure_monitoring_list(benchmark::State& state, bool seeded, char const* what, std::string const& method,
                                    json args, size_t lines, size_t total) {
    if (!seeded) {
        state.SkipWithError((std::string("seeding the ") + what + " failed").c_str());
        return;
    }
    json req = {{"method", method}, {"args", std::move(args)}};
    size_t before = bench_device().control({{"cmd", "oi_queries"}})["queries"].size();
    json resp;
    bool ok = hubrpc2_rpc_query(&req, &resp);
    size_t queries = bench_device().control({{"cmd", "oi_queries"}})["queries"].size() - before;
    if (!ok || queries != 1 || resp["data"]["lines"].size() != lines || resp["data"]["total_count"] != total) {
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
