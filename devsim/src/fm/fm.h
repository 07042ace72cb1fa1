// The simulated device's file manager (hub target FM_HUB_TARGET): directory
// listings of the storages, copies, unmounting, the tech-support dump and the
// operation history of each session.
#pragma once

#include <string>

namespace devsim::fm {

// Loads a configuration text into the candidate configuration; "" on
// success, otherwise the configuration manager's reason (one line each).
// Called under the state mutex.
std::string load_candidate(std::string const& text);

}  // namespace devsim::fm
