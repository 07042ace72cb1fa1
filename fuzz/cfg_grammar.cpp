// Fuzz target: the simulated configuration manager's command grammar and its
// configuration-file loader.
//   byte 0 even: the rest is query texts separated by NUL, applied in turn
//   byte 0 odd:  the rest is a configuration file for the loader
// A refused text leaves both datastores as they were; a refusal carries its
// reason; a loaded (or changed) configuration reads back the same from its
// own text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "cfg/datastore.h"
#include "devsim.h"
#include "devsim_core.h"
#include "fuzz_support.h"
#include "qiv_secret.h"

namespace cfg = devsim::cfg;

namespace {

void require_round_trip(cfg::tree const& t) {
    cfg::tree again;
    std::string error;
    fuzz::require(cfg::load(cfg::render(t), again, error), "a rendered configuration loads");
    fuzz::require(cfg::same(t, again), "a rendered configuration loads as it was");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string root = fuzz::make_device_root();
    devsim::core::set_root(root);
    // The root's secret key, as the device creates it on its first start:
    // secret attributes are stored encrypted under it.
    if (!qiv_secret::create_key_file()) {
        std::fprintf(stderr, "cannot write the secret key under %s\n", root.c_str());
        std::abort();
    }
    for (auto const& m : devsim::core::modules())
        if (m.init) m.init();
    // The modules' threads end before the process does.
    std::atexit([] {
        devsim::core::request_stop();
        for (auto const& m : devsim::core::modules())
            if (m.shutdown) m.shutdown();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 1) return 0;
    std::string rest(reinterpret_cast<char const*>(data + 1), size - 1);
    std::lock_guard<std::recursive_mutex> lock(devsim::state_mutex());
    cfg::candidate() = cfg::tree();
    cfg::running() = cfg::tree();

    if (data[0] & 1) {
        cfg::tree t;
        std::string error;
        if (cfg::load(rest, t, error))
            require_round_trip(t);
        else
            fuzz::require(!error.empty(), "a refused configuration file says why");
        return 0;
    }

    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\0', start);
        if (end == std::string::npos) end = rest.size();
        std::string text = rest.substr(start, end - start);
        start = end + 1;
        cfg::tree candidate_before = cfg::candidate();
        cfg::tree running_before = cfg::running();
        cfg::outcome o = cfg::apply(text);
        if (!o.ok) {
            fuzz::require(!o.payload.empty(), "a refusal says why");
            fuzz::require(cfg::same(cfg::candidate(), candidate_before), "a refused text leaves the candidate");
            fuzz::require(cfg::same(cfg::running(), running_before), "a refused text leaves the running configuration");
        }
        fuzz::require(cfg::same(cfg::running(), running_before), "a query never changes the running configuration");
    }
    require_round_trip(cfg::candidate());
    return 0;
}
