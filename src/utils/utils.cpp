/*
 * Lends out a JSON string's characters, encodes bytes as hexadecimal and joins texts, keeping no
 * state between calls.
 */
#include "utils/utils.h"

char const* node_as_char(json const& node) { return node.get_ref<std::string const&>().c_str(); }

std::string string_to_hex(std::string const& text) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    // Unsigned, so bytes from 0x80 up cannot index digits negatively; 0xe9 gives "e9".
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0f]);
    }
    return out;
}

// Null encodes as empty text; otherwise encoding stops at the first NUL, unlike the std::string
// overload.
std::string string_to_hex(char const* text) { return string_to_hex(std::string(text == nullptr ? "" : text)); }

std::string join_strings(std::vector<std::string> const& parts, std::string const& sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += sep;
        out += parts[i];
    }
    return out;
}
