// The words of the configuration records' enumerations: each enumeration's
// values paired with the texts the configuration manager takes and shows.
// The first pair of a table is what a value outside it is shown as. The
// simulated device reads the same tables backwards.
#pragma once

#include <cstdint>

struct QIVconfig_word_s {
    uint32_t value;
    char const* text;
};
