// Reading 4094 VLANs, a reply of 1121756 bytes. VlansGet4094 is get through
// the dispatcher against the simulated device; VlansDecode4094 decodes the
// same reply alone, which should stay small beside it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "configuration/vlans/vlans.h"
#include "core/hub-rpc2.h"

namespace {

// The usable 802.1Q VLAN ids run from 1 to 4094; 0 and 4095 are reserved.
constexpr int kVlans = 4094;

bool seed_vlans() {
    std::vector<std::string> lines;
    for (int n = 1; n <= kVlans; ++n) {
        std::string key = "vlan " + std::to_string(n);
        lines.push_back("vlans|#|OBJ_CREATE|" + key);
        lines.push_back("vlans|" + key + "|#|ATTR_SET|name|" + std::string(64, '6'));
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

// The static runs seed_vlans on the first call only, so both benchmarks share one seeding, done
// outside their timed loops. A failure is remembered too: later calls return false without trying
// again.
bool seeded() {
    static bool const ok = seed_vlans();
    return ok;
}

void VlansGet4094(benchmark::State& state) {
    if (!seeded()) {
        state.SkipWithError("seeding the VLANs failed");
        return;
    }
    json req = {{"method", "configuration.network.vlans.get"},
                {"args", {{"user", {{"edit_mode", "CA"}, {"name", "b"}}}}}};
    for (auto _ : state) {
        // resp is new in each iteration, so building and freeing the reply's JSON counts in the
        // measured time.
        json resp;
        if (!hubrpc2_rpc_query(&req, &resp)) state.SkipWithError(resp.dump().c_str());
        benchmark::DoNotOptimize(resp);
    }
}

void VlansDecode4094(benchmark::State& state) {
    if (!seeded()) {
        state.SkipWithError("seeding the VLANs failed");
        return;
    }
    // The frame is fetched once, before the timed loop, so the round trip stays out of the
    // decoding time. reply only points into frame, which must therefore outlive the loop.
    std::vector<unsigned char> frame = bench_reply_frame("CA|vlans|#|OBJ_GET_BY_FILTER|all");
    auto const* reply = reinterpret_cast<message_s const*>(frame.data());
    for (auto _ : state) {
        json out = json::array();
        if (!decode_vlans(reply, out)) state.SkipWithError(out.dump().c_str());
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(VlansGet4094)->Unit(benchmark::kMillisecond);
BENCHMARK(VlansDecode4094)->Unit(benchmark::kMillisecond);

}  // namespace
