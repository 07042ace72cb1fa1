// Changing an AP profile: the member table of its six sections and the
// checks that the table cannot say (their order, and the members checked
// against another member of their section).
#pragma once

#include <vector>

#include "core/family-engine.h"
#include "core/json.h"

// The sections in the order their commands are sent, with their members'
// checks in the order the errors are reported; a section that is not an
// object is neither checked nor sent.
std::vector<family_member> ap_profile_members();
