// Shared string conversions.
#pragma once

#include "core/json.h"

// The character data of a JSON string value; valid while the value lives.
// Defined for string values only: callers check the type first.
char const* node_as_char(json const& node);
