/*
 * Turns text into lowercase hexadecimal, two digits per byte, in an array the caller must
 * delete[]; null gives an empty string.
 */
#include <cstring>

#include "lh.h"

char* lh_str_to_hex(const char* text) {
    static char const digits[] = "0123456789abcdef";
    size_t len = text != nullptr ? std::strlen(text) : 0;
    char* out = new char[2 * len + 1];
    for (size_t i = 0; i < len; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        out[2 * i] = digits[byte >> 4];
        out[2 * i + 1] = digits[byte & 0xf];
    }
    out[2 * len] = '\0';
    return out;
}
