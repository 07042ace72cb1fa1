// The device's type catalogue: named value types and the texts they accept.
//
// Every type is one entry of a table (ranges, lengths, character sets, formats,
// word lists). A type name the catalogue does not hold is refused, and has no
// description. No type accepts a control character or NUL, and no type whose
// values travel raw into a configuration command accepts "|".
#pragma once

// Non-zero when `value` is valid for the type named `type` (both zero-terminated).
int ltv_value_valid(const char* type, const char* value);

// A text that describes the valid values of the type, or null for an unknown type.
// The text belongs to the catalogue; callers copy it and never free it.
const char* lvt_type_get_range(const char* type);

// Stand-in helper: non-zero when the catalogue holds a type of this name.
int ltv_type_known(const char* type);
