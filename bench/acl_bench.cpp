// Reading access lists with the rule table full: 1533 rules in 10 lists.
// AclGetAll1533 is get_all through the dispatcher against the simulated
// device (the list read and the 240694-byte table read); AclDecodeTable1533
// decodes the same table reply alone, which should stay small beside it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_device.h"
#include "configuration/acl/acl.h"
#include "core/hub-rpc2.h"

namespace {

constexpr int kLists = 10;
constexpr int kRules = 1533;

bool seed_acls() {
    std::vector<std::string> lines;
    for (int l = 0; l < kLists; ++l) lines.push_back("access-lists|#|OBJ_CREATE|acl" + std::to_string(l));
    // Rules are dealt to the lists in turn while the number in the key keeps counting, so no key
    // repeats: i = 1532 gives "acl2 1532". As 1533 = 10 * 153 + 3, acl0 to acl2 hold 154 rules and
    // the others 153.
    for (int i = 0; i < kRules; ++i) {
        std::string key = "acl" + std::to_string(i % kLists) + " " + std::to_string(i);
        lines.push_back("access-list-entries|#|OBJ_CREATE|" + key + "|ATTR_SET|action|permit");
        lines.push_back("access-list-entries|" + key + "|match|#|ATTR_SET|protocol|0x6");
        lines.push_back("access-list-entries|" + key + "|match|#|ATTR_SET|source-ip|10.0.0.0 0.0.0.255");
        lines.push_back("access-list-entries|" + key + "|match|#|ATTR_SET|destination-port-range|1024-2048");
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    // A reply without "ok" counts as a failed seeding.
    return seeded.value("ok", false);
}

bool seeded() {
    // The static runs the seeding once per process, on the first call. The library may enter a
    // benchmark function several times to settle its iteration count, and both benchmarks share
    // this result, a failure included.
    static bool const ok = seed_acls();
    return ok;
}

void AclGetAll1533(benchmark::State& state) {
    if (!seeded()) {
        state.SkipWithError("seeding the access lists failed");
        return;
    }
    json req = {{"method", "configuration.acl.get_all"}, {"args", {{"user", {{"edit_mode", "CA"}, {"name", "b"}}}}}};
    for (auto _ : state) {
        json resp;
        if (!hubrpc2_rpc_query(&req, &resp)) state.SkipWithError(resp.dump().c_str());
        benchmark::DoNotOptimize(resp);
    }
}

void AclDecodeTable1533(benchmark::State& state) {
    if (!seeded()) {
        state.SkipWithError("seeding the access lists failed");
        return;
    }
    // Fetched before the loop, so the timing covers neither the query nor the hex conversion.
    std::vector<unsigned char> frame = bench_reply_frame("CA|access-list-entries|#|OBJ_GET");
    // Points into the storage of `frame`, which must stay alive and unresized while the loop
    // decodes from it.
    auto const* reply = reinterpret_cast<message_s const*>(frame.data());
    for (auto _ : state) {
        json out;
        if (!decode_acl_entries(reply, out)) state.SkipWithError(out.dump().c_str());
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(AclGetAll1533)->Unit(benchmark::kMillisecond);
BENCHMARK(AclDecodeTable1533)->Unit(benchmark::kMillisecond);

}  // namespace
