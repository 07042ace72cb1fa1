// Shared string conversions.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"

// The character data of a JSON string value; valid while the value lives.
// Defined for string values only: callers check the type first.
char const* node_as_char(json const& node);

// Each byte of the text as two lower-case hexadecimal digits, in order.
std::string string_to_hex(std::string const& text);
std::string string_to_hex(char const* text);

// The parts with sep between neighbours; no parts give "".
std::string join_strings(std::vector<std::string> const& parts, std::string const& sep);
