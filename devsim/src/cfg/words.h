// The record libraries' word tables (qivconfig_words.h) read backwards: the
// words an attribute takes, and the value a stored word is encoded as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qivconfig_words.h"

namespace devsim::cfg {

template <size_t N>
std::vector<std::string> words_of(QIVconfig_word_s const (&table)[N]) {
    std::vector<std::string> out;
    for (auto const& pair : table) out.push_back(pair.text);
    return out;
}

// The value of a stored word (the first pair's for a word not in the table).
template <size_t N>
uint32_t value_of(QIVconfig_word_s const (&table)[N], std::string const& word) {
    for (auto const& pair : table)
        if (word == pair.text) return pair.value;
    return table[0].value;
}

}  // namespace devsim::cfg
