// Small helpers shared by the fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ipchub.h"

namespace fuzz {

// Ends the run with a report when an expectation of the target fails, so
// libFuzzer keeps the input.
inline void require(bool condition, char const* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz expectation failed: %s\n", what);
    std::abort();
}

struct frame_free {
    void operator()(message_s* m) const { std::free(m); }
};
using frame_ptr = std::unique_ptr<message_s, frame_free>;

// A reply frame as the hub client hands it over: header, payload, one guard byte.
inline message_s* make_frame(uint16_t code, uint8_t target, uint8_t status, std::string const& payload) {
    auto* m = static_cast<message_s*>(std::malloc(sizeof(message_s) + payload.size() + 1));
    std::memset(m, 0, sizeof(message_s));
    m->code = code;
    m->target = target;
    m->status = status;
    m->length = static_cast<uint32_t>(payload.size());
    if (!payload.empty()) std::memcpy(m->payload(), payload.data(), payload.size());
    m->payload()[payload.size()] = 0;
    return m;
}

// A fresh directory for the device root of a fuzz run, named in WLC_DEVICE_ROOT.
std::string make_device_root();

}  // namespace fuzz
