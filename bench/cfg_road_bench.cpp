// The request road against the simulated device, from the floor up:
//   - UnixEcho: a 52-byte header and a small payload echoed between two
//     processes over a Unix socket (the floor of every exchange);
//   - HubFrameRoundTrip: one frame to a target nobody serves and its status-8
//     answer, straight on the hub socket;
//   - HubSmallRead: the query text of the small read sent straight on the hub
//     socket, its reply left undecoded;
//   - DirectSmallRead: the handler of the small read without the dispatcher;
//   - DispatcherSmallRead: one request through the dispatcher whose handler
//     reads one small singleton record (its cost beyond HubSmallRead is the
//     plug-in's own work);
//   - PluginCommitTimer / WebdCommitTimer: "configuration.commit_timer"
//     through hubrpc2_rpc_query in this process, and as a whole HTTP request
//     through wlc-webd on one keep-alive connection after a login (median and
//     99th percentile as counters);
//   - HttpFloor: the same client against the harness's HTTP library, set up
//     as the harness sets it up, answering a fixed reply in another process
//     (what any request through that library costs);
//   - DispatcherList400: the dispatcher reading a full list of 400 records;
//   - DecodeList400 / BuildJson400: decoding the 400 records of a reply
//     already in memory, beside building the same JSON from values already in
//     memory (the difference is the reader's own copies).
// The summary at the end gives the ratios of this run.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
constexpr size_t kListSize = 400;

json sample_record(unsigned char const* r) {
    int32_t vlan = 0;
    std::memcpy(&vlan, r + 326, sizeof vlan);
    return json{{"id", record_text(reinterpret_cast<char const*>(r + 5), 64)}, {"vlan", vlan}, {"enable", r[325] != 0}};
}

attr_params settings_params(std::string const& mode) {
    attr_params p;
    p.mode = mode;
    p.area = "devsim-test";
    p.object = "settings";
    return p;
}

attr_params samples_params(std::string const& mode) {
    attr_params p;
    p.mode = mode;
    p.area = "devsim-test";
    p.object = "samples";
    p.value2 = "all";
    return p;
}

method_table bench_table() {
    method_table t;
    t["bench.settings.get"] = [](json const& req, json& resp) {
        json out;
        attr_params p = settings_params(req["args"]["user"]["edit_mode"].get<std::string>());
        bool ok = query_record_single(p.perform_operation(OBJ_GET), 41, out, [](unsigned char const* r) {
            int32_t port = 0;
            std::memcpy(&port, r + 37, sizeof port);
            return json{{"port", port}};
        });
        return ok ? rpc_success(resp, std::move(out)) : rpc_error(resp, 500, "read failed");
    };
    t["bench.samples.get_all"] = [](json const& req, json& resp) {
        json out;
        attr_params p = samples_params(req["args"]["user"]["edit_mode"].get<std::string>());
        bool ok = query_record_list(p.perform_operation(OBJ_GET_BY_FILTER), kSampleSize, kListSize, out, sample_record);
        return ok ? rpc_success(resp, std::move(out)) : rpc_error(resp, 500, "read failed");
    };
    return t;
}

json request(char const* method) {
    return json{{"method", method}, {"args", {{"user", {{"edit_mode", "CA"}, {"name", "bench"}}}}}};
}

json const& commit_timer_request() {
    static json const r = json{{"method", "configuration.commit_timer"},
                               {"args", {{"user", {{"edit_mode", "CA"}, {"name", "bench"}, {"sid", 1}}}}}};
    return r;
}

struct frame_free {
    void operator()(message_s* m) const { std::free(m); }
};
using frame_ptr = std::unique_ptr<message_s, frame_free>;

// One query text on the hub socket; the raw reply, or null.
frame_ptr hub_query(std::string const& text) {
    message_s header{};
    header.code = HUB_CODE_QUERY;
    header.target = HUB_TARGET_CFG;
    header.length = static_cast<uint32_t>(text.size() + 1);
    message_s* answer = nullptr;
    int rc = send_message_to_server(get_sock_wrapper().sock(), &header, text.c_str(), &answer, 5000);
    frame_ptr out(answer);
    return rc == 0 ? std::move(out) : nullptr;
}

void UnixEcho(benchmark::State& state) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    constexpr size_t kFrame = sizeof(message_s) + 32;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        char buf[kFrame];
        for (;;) {
            size_t got = 0;
            while (got < kFrame) {
                ssize_t n = ::read(fds[1], buf + got, kFrame - got);
                if (n <= 0) ::_exit(0);
                got += static_cast<size_t>(n);
            }
            if (::write(fds[1], buf, kFrame) != static_cast<ssize_t>(kFrame)) ::_exit(0);
        }
    }
    ::close(fds[1]);
    char out[kFrame] = {};
    char in[kFrame];
    for (auto _ : state) {
        if (::write(fds[0], out, kFrame) != static_cast<ssize_t>(kFrame)) state.SkipWithError("echo write failed");
        size_t got = 0;
        while (got < kFrame) {
            ssize_t n = ::read(fds[0], in + got, kFrame - got);
            if (n <= 0) {
                state.SkipWithError("echo read failed");
                break;
            }
            got += static_cast<size_t>(n);
        }
    }
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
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

void HubSmallRead(benchmark::State& state) {
    std::string text = settings_params("CA").perform_operation(OBJ_GET);
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    for (auto _ : state) {
        frame_ptr reply = hub_query(text);
        if (!reply || reply->status != 0 || reply->length != 41) state.SkipWithError("hub read failed");
    }
}

// The handler of DispatcherSmallRead called directly, holding the socket's
// mutex as the dispatcher does: the difference is the dispatcher's own cost.
void DirectSmallRead(benchmark::State& state) {
    static method_table const table = bench_table();
    json req = request("bench.settings.get");
    rpc_handler const& handler = table.at("bench.settings.get").handler;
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

void PluginCommitTimer(benchmark::State& state) {
    for (auto _ : state) {
        json resp;
        hubrpc2_rpc_query(&commit_timer_request(), &resp);
        if (!resp.contains("data")) state.SkipWithError(resp.dump().c_str());
        benchmark::DoNotOptimize(resp);
    }
}

std::unique_ptr<testing_support::keep_alive_client> g_web_client;

// Samples each request's wall time and reports the median and 99th percentile.
void run_http(benchmark::State& state, testing_support::keep_alive_client& client, json const& req) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(state.max_iterations));
    using clock_type = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = clock_type::now();
        testing_support::http_result r = client.post(req);
        times.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - start).count());
        if (r.status != 200 || r.body.find("\"data\"") == std::string::npos) state.SkipWithError(r.body.c_str());
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["p50_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    state.counters["connections"] = client.connections();
}

void WebdCommitTimer(benchmark::State& state) {
    if (!g_web_client) {
        state.SkipWithError("no logged-in harness");
        return;
    }
    run_http(state, *g_web_client, json{{"method", "configuration.commit_timer"}, {"args", json::object()}});
}

int g_floor_port = 0;

void HttpFloor(benchmark::State& state) {
    if (g_floor_port == 0) {
        state.SkipWithError("no HTTP floor server");
        return;
    }
    testing_support::keep_alive_client client(g_floor_port, std::string());
    run_http(state, client, json{{"method", "configuration.commit_timer"}, {"args", json::object()}});
}

// An HTTP server in a child process, set up as wlc-webd sets up its server,
// answering every POST /rpc with a fixed small reply.
pid_t start_floor_server(int& port) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        httplib::Server server;
        server.set_socket_options([](int fd) {
            int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        });
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(1000000);
        server.Post("/rpc", [](httplib::Request const&, httplib::Response& r) {
            r.set_content(R"({"data":{"is_active":false}})", "application/json");
        });
        int bound = server.bind_to_any_port("127.0.0.1");
        if (::write(fds[1], &bound, sizeof bound) != sizeof bound) ::_exit(1);
        ::close(fds[1]);
        server.listen_after_bind();
        ::_exit(0);
    }
    ::close(fds[1]);
    if (child < 0 || ::read(fds[0], &port, sizeof port) != sizeof port || port <= 0) port = 0;
    ::close(fds[0]);
    return child;
}

// The 400 sample records in both datastores (other benchmarks seed their own).
bool seed_samples() {
    std::vector<std::string> lines;
    for (size_t i = 0; i < kListSize; ++i) lines.push_back("devsim-test|samples|#|OBJ_CREATE|s" + std::to_string(i));
    return bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}}).value("ok", false);
}

void DispatcherList400(benchmark::State& state) {
    static method_table const table = bench_table();
    if (!seed_samples()) {
        state.SkipWithError("seeding failed");
        return;
    }
    json req = request("bench.samples.get_all");
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_dispatch(&req, &resp, table) || resp["data"].size() != kListSize)
            state.SkipWithError("list read failed");
        benchmark::DoNotOptimize(resp);
    }
}

void DecodeList400(benchmark::State& state) {
    frame_ptr reply;
    if (!seed_samples()) {
        state.SkipWithError("seeding failed");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        reply = hub_query(samples_params("CA").perform_operation(OBJ_GET_BY_FILTER));
    }
    if (!reply || reply->length != kSampleSize * kListSize) {
        state.SkipWithError("list read failed");
        return;
    }
    for (auto _ : state) {
        json out;
        if (!decode_record_list(reply.get(), kSampleSize, kListSize, out, sample_record) || out.size() != kListSize)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kListSize));
}

struct sample_values {
    std::string id;
    int32_t vlan;
    bool enable;
};

void BuildJson400(benchmark::State& state) {
    std::vector<sample_values> values;
    for (size_t i = 0; i < kListSize; ++i)
        values.push_back({"s" + std::to_string(i), static_cast<int32_t>(i % 4094 + 1), i % 2 == 0});
    for (auto _ : state) {
        json out = json::array();
        for (auto const& v : values) out.push_back(json{{"id", v.id}, {"vlan", v.vlan}, {"enable", v.enable}});
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kListSize));
}

BENCHMARK(UnixEcho);
BENCHMARK(HubFrameRoundTrip);
BENCHMARK(HubSmallRead);
BENCHMARK(DirectSmallRead);
BENCHMARK(DispatcherSmallRead);
BENCHMARK(PluginCommitTimer);
BENCHMARK(WebdCommitTimer)->UseRealTime();
BENCHMARK(HttpFloor)->UseRealTime();
BENCHMARK(DispatcherList400);
BENCHMARK(DecodeList400);
BENCHMARK(BuildJson400);

// The console report, then the ratios of this run's wall times (the medians
// when the run has repetitions).
// Every run that ended with an error, or whose count is above its bound,
// fails the whole run (`failed`). In the quick mode only those are checked:
// no ratios of times.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    explicit ratio_reporter(bool quick) : quick_(quick) {}

    bool failed() const { return !failures_.empty(); }

    void ReportRuns(std::vector<Run> const& runs) override {
        for (auto const& r : runs) {
            if (r.error_occurred) {
                failures_.push_back(r.benchmark_name() + ": " + r.error_message);
                continue;
            }
            for (auto const& f : bench_count_failures(r.benchmark_name(), r.counters)) failures_.push_back(f);
            std::string const& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians_[name] = r.GetAdjustedRealTime();
                cpu_medians_[name] = r.GetAdjustedCPUTime();
            } else if (r.run_type == Run::RT_Iteration) {
                times_[name] = r.GetAdjustedRealTime();
                cpu_[name] = r.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto const& f : failures_) std::fprintf(stderr, "FAILED %s\n", f.c_str());
        if (quick_) return;
        for (auto const& m : medians_) times_[m.first] = m.second;
        for (auto const& m : cpu_medians_) cpu_[m.first] = m.second;
        std::printf("\nRatios of this run (wall time%s):\n", medians_.empty() ? "" : ", medians");
        line("hub small read / Unix echo floor", "HubSmallRead", "UnixEcho");
        share("plug-in's own work in a small read", "DispatcherSmallRead", "HubSmallRead");
        // The plug-in's work is CPU time of this process: less noisy than a
        // difference of two wall times that are mostly waiting.
        if (have("DispatcherSmallRead", "HubSmallRead"))
            std::printf(
                "  %-52s %7.1f %%\n", "  the same, from this process's CPU time",
                100.0 * (cpu_.at("DispatcherSmallRead") - cpu_.at("HubSmallRead")) / times_.at("DispatcherSmallRead"));
        line("HTTP request / small read through the dispatcher", "WebdCommitTimer", "DispatcherSmallRead");
        line("HTTP request / the same request in process", "WebdCommitTimer", "PluginCommitTimer");
        line("HTTP request / the HTTP library's floor", "WebdCommitTimer", "HttpFloor");
        line("list read through the dispatcher / its decoding", "DispatcherList400", "DecodeList400");
        line("decoding a record / building its JSON", "DecodeList400", "BuildJson400");
        std::fflush(stdout);
    }

private:
    bool have(char const* a, char const* b) const { return times_.count(a) != 0 && times_.count(b) != 0; }
    void line(char const* what, char const* a, char const* b) const {
        if (have(a, b)) std::printf("  %-52s %8.2f\n", what, times_.at(a) / times_.at(b));
    }
    void share(char const* what, char const* whole, char const* part) const {
        if (have(whole, part))
            std::printf("  %-52s %7.1f %%\n", what, 100.0 * (times_.at(whole) - times_.at(part)) / times_.at(whole));
    }
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> cpu_;
    std::map<std::string, double> cpu_medians_;
    bool quick_;
    std::vector<std::string> failures_;
};

}  // namespace

// --quick runs every benchmark once and checks its counts only (what CI
// runs); the exit status is 1 when a benchmark failed or a count is above
// its bound.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    auto const quick_arg = std::find_if(args.begin(), args.end(), [](char* a) { return std::strcmp(a, "--quick") == 0; });
    bool const quick = quick_arg != args.end();
    static char one_iteration[] = "--benchmark_min_time=0.000000001";
    if (quick) *quick_arg = one_iteration;
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    pid_t floor_server = start_floor_server(g_floor_port);
    testing_support::temp_root root;
    auto device = std::make_unique<testing_support::devsim_process>();
    if (!device->ready()) return 1;
    bench_device_ptr() = device.get();
    auto web = std::make_unique<testing_support::webd_process>();
    if (web->ready() && web->login_admin().status == 200) g_web_client = web->keep_alive();
    ratio_reporter reporter(quick);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_web_client.reset();
    web.reset();
    if (floor_server > 0) {
        ::kill(floor_server, SIGKILL);
        ::waitpid(floor_server, nullptr, 0);
    }
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
