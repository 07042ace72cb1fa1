// Configuration library (stand-in): text form of a configuration path record,
// the value the configuration manager answers for a path-valued attribute.
#pragma once

#include <cstddef>

// Writes the path that the record holds into buf (at most len - 1 characters
// and a NUL); 0 on success, -1 when it does not fit or there is no record.
// In this stand-in a record is the path's NUL-terminated text.
int QIVconfig_path_stringize(void const* record, char* buf, size_t len);
