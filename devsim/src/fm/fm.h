// The simulated device's file manager (hub target FM_HUB_TARGET): directory
// listings of the storages, copies, unmounting, the tech-support dump and the
// operation history of each session.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fm_api.h"

namespace devsim::fm {

// One operation of the history. Guarded by the state mutex.
struct operation {
    uint32_t id = 0;
    uint32_t op = 0;
    uint32_t sid = 0;
    uint32_t state = FM_STATE_RUNNING;
    std::string text;
    bool has_result = false;
    std::string result;
    std::vector<nlohmann::json> progress;
};

// The tech-support dump (dump.cpp): started with its history entry, and
// brought up to date before each poll of the entry reads it.
void start_dump(operation& op);
void advance_dump(operation& op);

// Whether a history entry is shown in the history of session sid.
bool in_history_of(operation const& op, uint32_t sid);

// Loads a configuration text into the candidate configuration; "" on
// success, otherwise the configuration manager's reason (one line each).
// Called under the state mutex.
std::string load_candidate(std::string const& text);

}  // namespace devsim::fm
