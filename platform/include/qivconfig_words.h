// The words of the configuration records' enumerations: each enumeration's
// values paired with the texts the configuration manager takes and shows.
// The first pair of a table is what a value outside it is shown as. The
// simulated device reads the same tables backwards.
#pragma once

#include <cstddef>
#include <cstdint>

struct QIVconfig_word_s {
    uint32_t value;
    char const* text;
};

// The text of `value` in a word table; NULL for a value outside it.
template <size_t N>
char const* QIVconfig_word_text(QIVconfig_word_s const (&table)[N], uint32_t value) {
    for (auto const& pair : table)
        if (pair.value == value) return pair.text;
    return nullptr;
}
