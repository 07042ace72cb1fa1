// Changing an AP profile: the member table of its six sections and the
// checks that the table cannot say (their order, and the members checked
// against another member of their section).
#pragma once

#include <vector>

#include "core/family-engine.h"
#include "core/json.h"

// The sections in the order their commands are sent; a section that is not
// an object sends nothing.
std::vector<family_member> ap_profile_members();

// Every check of the sections that args hold as objects, in the order the
// errors are reported.
void ap_profile_checks(json& errors, json const& args);
