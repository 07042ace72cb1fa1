// Object-group reads, one "@JSON" query each:
//   - ObjectGroupsGetAll500: the list of 500 network groups of a few members
//     each, through the dispatcher;
//   - ObjectGroupsConvert500: the parse and conversion of that query's answer
//     alone (what the reader adds to the round trip);
//   - ObjectGroupsGetOne2048: one network group of 1024 ranges and 1024
//     prefixes (the running configuration holds it alone);
//   - ObjectGroupsSetOne2048: that group's prefixes and ranges replaced by as
//     many others, one transaction of 4096 commands (the candidate holds
//     it); before timing, the request is checked to cost three queries: the
//     dispatcher's get_one (whose reply the existence read and the current
//     state reuse), the transaction and the final get_one; reported as the
//     counter "round_trips".
// Each benchmark seeds the datastore it reads before it is timed.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <vector>

#include "bench_device.h"
#include "configuration/object-groups/object-groups.h"
#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"

namespace {

bool seed(char const* datastore, std::vector<std::string> const& lines) {
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", datastore}, {"lines", lines}});
    return seeded.value("ok", false);
}

bool seed_small_groups() {
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
        std::string id = "n" + std::to_string(i);
        std::string group = "object-group|networks|" + id;
        lines.push_back("object-group|networks|#|OBJ_CREATE|" + id);
        lines.push_back(group + "|#|ATTR_SET|description|6c616e");
        lines.push_back(group + "|ipranges|#|OBJ_CREATE|u0 10.0.0.1-10.0.0.9");
        lines.push_back(group + "|prefixes|#|OBJ_CREATE|0 192.168.1.0/24");
        lines.push_back(group + "|prefixes|#|OBJ_CREATE|0 2001:db8::/32");
    }
    return seed("CA", lines);
}

bool seed_big_group(char const* datastore = "RU") {
    std::vector<std::string> lines = {"object-group|networks|#|OBJ_CREATE|big"};
    for (int i = 0; i < 1024; ++i) {
        std::string net = std::to_string(i / 256) + "." + std::to_string(i % 256);
        lines.push_back("object-group|networks|big|ipranges|#|OBJ_CREATE|u0 10." + net + ".1-10." + net + ".9");
        lines.push_back("object-group|networks|big|prefixes|#|OBJ_CREATE|u0 172." + net + ".0/24");
    }
    return seed(datastore, lines);
}

json request(char const* method, char const* mode, json args) {
    args["user"] = {{"edit_mode", mode}, {"name", "bench"}};
    return json{{"method", method}, {"args", args}};
}

void ObjectGroupsGetAll500(benchmark::State& state) {
    if (!seed_small_groups()) return state.SkipWithError("seed failed");
    json req = request("configuration.object_groups.get_all", "CA", {{"group_type", "networks"}});
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_rpc_query(&req, &resp) || resp["data"].size() != 500) state.SkipWithError("get_all failed");
        benchmark::DoNotOptimize(resp);
    }
}

void ObjectGroupsConvert500(benchmark::State& state) {
    if (!seed_small_groups()) return state.SkipWithError("seed failed");
    attr_params p = object_group_read_params("CA", "networks");
    std::string text;
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        hubrpc2_query_cfg(p.perform_operation(OBJ_GET).c_str(), [&text](message_s* reply) {
            text = reply_payload_text(reply);
            return true;
        });
    }
    for (auto _ : state) {
        json out;
        if (!parse_json_reflection_output(text, p.parser, out) || out.size() != 500)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(out);
    }
}

void ObjectGroupsGetOne2048(benchmark::State& state) {
    if (!seed_big_group()) return state.SkipWithError("seed failed");
    json req = request("configuration.object_groups.get_one", "RU", {{"group_type", "networks"}, {"id", "big"}});
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_rpc_query(&req, &resp) || resp["data"]["prefixes"].size() != 1024)
            state.SkipWithError("get_one failed");
        benchmark::DoNotOptimize(resp);
    }
}

void ObjectGroupsSetOne2048(benchmark::State& state) {
    if (!seed_big_group("CA")) return state.SkipWithError("seed failed");
    json prefixes = json::array();
    json ranges = json::array();
    for (int i = 0; i < 1024; ++i) {
        std::string net = std::to_string(4 + i / 256) + "." + std::to_string(i % 256);
        prefixes.push_back({{"ip_addr", "172." + net + ".0"}, {"prefix", "24"}});
        ranges.push_back({{"range_start", "10." + net + ".1"}, {"range_end", "10." + net + ".9"}});
    }
    json req = request("configuration.object_groups.networks.set_one", "CA",
                       {{"group_type", "networks"}, {"id", "big"}, {"prefixes", prefixes}, {"ipranges", ranges}});
    auto& device = bench_device();
    device.control({{"cmd", "cfg_log_clear"}});
    json resp;
    if (!hubrpc2_rpc_query(&req, &resp) || resp["data"]["ipranges"].size() != 1024)
        return state.SkipWithError(resp.dump().substr(0, 200).c_str());
    long queries = 0;
    json const counts = device.control({{"cmd", "cfg_counts"}})["counts"];
    for (auto const& kind : counts.items()) queries += kind.value().get<long>();
    if (queries != 3) return state.SkipWithError(("configuration queries " + std::to_string(queries)).c_str());
    for (auto _ : state) {
        json out;
        if (!hubrpc2_rpc_query(&req, &out)) state.SkipWithError("set_one failed");
        benchmark::DoNotOptimize(out);
    }
    report_count(state, "round_trips", static_cast<double>(queries), 3);
}

BENCHMARK(ObjectGroupsGetAll500);
BENCHMARK(ObjectGroupsConvert500);
BENCHMARK(ObjectGroupsGetOne2048);
BENCHMARK(ObjectGroupsSetOne2048)->Unit(benchmark::kMillisecond);

}  // namespace
