// State of the device that lives beside the configuration datastores but
// follows the configuration in force (the accounts' password hashes) joins
// the commit cycle of cfg_lifecycle.cpp as a companion:
//   - `changed`: whether its candidate differs from what is in force; a commit
//     (and the change state) then counts as a change of the configuration;
//   - `keep`: a commit takes its restore point; keep what is in force now;
//   - `put_back`: a restore, or the rollback of an unconfirmed commit whose
//     timer ran out, returns to the restore point; put back what was kept
//     and drop the candidate.
// The commit itself is the companion's own (a filter of the commit code that
// applies its candidate once the commit succeeded). Callbacks run under the
// state mutex.
#pragma once

#include <functional>

namespace devsim::cfg {

struct lifecycle_companion {
    std::function<bool()> changed;
    std::function<void()> keep;
    std::function<void()> put_back;
};

// Registers a companion, from a module's init or a static initialiser.
void register_lifecycle_companion(lifecycle_companion companion);

}  // namespace devsim::cfg
