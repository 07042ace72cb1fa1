// The request road against the simulated device:
//   - HubFrameRoundTrip: one frame to a target nobody serves and its status-8
//     answer, straight on the hub socket (the floor of every query);
//   - DirectSmallRead: the handler of the small read without the dispatcher;
//   - DispatcherSmallRead: one request through the dispatcher whose handler
//     reads one small singleton record;
//   - DispatcherList400: the same road reading a full list of 400 records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "bench_device.h"
#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

constexpr size_t kSampleSize = 851;

json sample_record(unsigned char const* r) {
    auto p = reinterpret_cast<char const*>(r + 5);
    int32_t vlan = 0;
    std::memcpy(&vlan, r + 326, sizeof vlan);
    return json{{"id", std::string(p, strnlen(p, 64))}, {"vlan", vlan}, {"enable", r[325] != 0}};
}

method_table bench_table() {
    method_table t;
    t["bench.settings.get"] = [](json const& req, json& resp) {
        attr_params p;
        p.mode = req["args"]["user"]["edit_mode"].get<std::string>();
        p.area = "devsim-test";
        p.object = "settings";
        json out;
        bool ok = query_record_single(p.perform_operation(OBJ_GET), 41, out, [](unsigned char const* r) {
            int32_t port = 0;
            std::memcpy(&port, r + 37, sizeof port);
            return json{{"port", port}};
        });
        return ok ? rpc_success(resp, out) : rpc_error(resp, 500, "read failed");
    };
    t["bench.samples.get_all"] = [](json const& req, json& resp) {
        attr_params p;
        p.mode = req["args"]["user"]["edit_mode"].get<std::string>();
        p.area = "devsim-test";
        p.object = "samples";
        p.value2 = "all";
        json out;
        bool ok = query_record_list(p.perform_operation(OBJ_GET_BY_FILTER), kSampleSize, 400, out, sample_record);
        return ok ? rpc_success(resp, out) : rpc_error(resp, 500, "read failed");
    };
    return t;
}

json request(char const* method) {
    return json{{"method", method}, {"args", {{"user", {{"edit_mode", "CA"}, {"name", "bench"}}}}}};
}

void HubFrameRoundTrip(benchmark::State& state) {
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    int fd = get_sock_wrapper().sock();
    if (fd < 0) {
        state.SkipWithError("no hub socket");
        return;
    }
    message_s header{};
    header.code = 0x1400;
    header.target = 77;  // served by nobody: answered status 8 at once
    header.length = 2;
    for (auto _ : state) {
        message_s* answer = nullptr;
        int rc = send_message_to_server(fd, &header, "x", &answer, 5000);
        if (rc != 0 || answer == nullptr) state.SkipWithError("round trip failed");
        std::free(answer);
    }
}

// The handler of DispatcherSmallRead called directly, holding the socket's
// mutex as the dispatcher does: the difference is the dispatcher's own cost.
void DirectSmallRead(benchmark::State& state) {
    static method_table const table = bench_table();
    json req = request("bench.settings.get");
    rpc_handler const& handler = table.at("bench.settings.get");
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    for (auto _ : state) {
        json resp;
        if (!handler(req, resp)) state.SkipWithError(resp.dump().c_str());
        benchmark::DoNotOptimize(resp);
    }
}

void DispatcherSmallRead(benchmark::State& state) {
    static method_table const table = bench_table();
    json req = request("bench.settings.get");
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_dispatch(&req, &resp, table)) state.SkipWithError(resp.dump().c_str());
        benchmark::DoNotOptimize(resp);
    }
}

void DispatcherList400(benchmark::State& state) {
    static method_table const table = bench_table();
    json req = request("bench.samples.get_all");
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_dispatch(&req, &resp, table) || resp["data"].size() != 400)
            state.SkipWithError("list read failed");
        benchmark::DoNotOptimize(resp);
    }
}

BENCHMARK(HubFrameRoundTrip);
BENCHMARK(DirectSmallRead);
BENCHMARK(DispatcherSmallRead);
BENCHMARK(DispatcherList400);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    testing_support::temp_root root;
    auto device = std::make_unique<testing_support::devsim_process>();
    if (!device->ready()) return 1;
    bench_device_ptr() = device.get();
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) lines.push_back("devsim-test|samples|#|OBJ_CREATE|s" + std::to_string(i));
    json seeded = device->control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    if (!seeded.value("ok", false)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
