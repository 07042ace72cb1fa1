// The relationship methods through the dispatcher, against 20 SSID profiles
// (two bands each) that name four RADIUS-client profiles, and 20 AP
// locations whose SSID entries name the profiles. Each checks that one
// request reads the family's list and the referring list once, each with
// its objects' own lists (what the two get_all cost), and reports its round
// trips as the counter "round_trips":
//   - SsidProfileRelationshipLocationsAll: the SSID profiles and the
//     locations that name them;
//   - RadiusProfileRelationshipSsidsAll: the RADIUS-client profiles and the
//     SSID profiles that name them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"
#include "core/hub-rpc2.h"

namespace {

bool seed_referrers() {
    std::vector<std::string> lines;
    for (int r = 0; r < 4; ++r) lines.push_back("wlc|radius-profiles|#|OBJ_CREATE|rel-r" + std::to_string(r));
    for (int i = 0; i < 20; ++i) {
        std::string const id = "rel-s" + std::to_string(i);
        std::string const profile = "wlc|ssids|" + id;
        lines.push_back("wlc|ssids|#|OBJ_CREATE|" + id);
        lines.push_back(profile + "|#|ATTR_SET|radius-profile|rel-r" + std::to_string(i % 4));
        lines.push_back(profile + "|bands|#|OBJ_CREATE|2g");
        lines.push_back(profile + "|bands|#|OBJ_CREATE|5g");
        std::string const location = "rel-l" + std::to_string(i);
        lines.push_back("wlc|locations|#|OBJ_CREATE|" + location);
        lines.push_back("wlc|locations|" + location + "|ssids|#|OBJ_CREATE|" + id);
    }
    json seeded = bench_device().control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    return seeded.value("ok", false);
}

json request(std::string const& method) {
    json args = {{"user", {{"edit_mode", "CA"}, {"name", "bench"}, {"hostname", "127.0.0.1"}}}};
    return json{{"method", method}, {"args", args}};
}

// Checks that `method` costs what the get_all of its family and of the
// referring family cost together, then times it; its map must hold `key`.
void measure_relationship(benchmark::State& state, std::string const& method, std::string const& family_get_all,
                          std::string const& referrers_get_all, std::string const& key) {
    if (!seed_referrers()) return state.SkipWithError("seed failed");
    double const expected = round_trips(request(family_get_all)) + round_trips(request(referrers_get_all));
    measure_exact_request(state, request(method), expected,
                          [&key](json const& resp) { return resp["data"].contains(key); });
}

void SsidProfileRelationshipLocationsAll(benchmark::State& state) {
    measure_relationship(state, "configuration.wlc.ssid_profiles.relationship_locations_all",
                         "configuration.wlc.ssid_profiles.get_all", "configuration.wlc.ap_locations.get_all", "rel-s0");
}

void RadiusProfileRelationshipSsidsAll(benchmark::State& state) {
    measure_relationship(state, "configuration.wlc.radius_profiles.relationship_ssids_all",
                         "configuration.wlc.radius_profiles.get_all", "configuration.wlc.ssid_profiles.get_all",
                         "rel-r0");
}

BENCHMARK(SsidProfileRelationshipLocationsAll);
BENCHMARK(RadiusProfileRelationshipSsidsAll);

}  // namespace
