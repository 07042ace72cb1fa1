// Writing a text result into a caller's buffer, the way the device's
// "stringize" functions do: the whole text with its NUL, or "" and -1 when it
// does not fit.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace platform_text {

inline int put_text(std::string const& text, char* buf, size_t len) {
    if (buf == nullptr || len == 0) return -1;
    if (text.size() + 1 > len) {
        buf[0] = '\0';
        return -1;
    }
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return 0;
}

// A failed conversion: the buffer holds "".
inline int fail(char* buf, size_t len) {
    if (buf != nullptr && len > 0) buf[0] = '\0';
    return -1;
}

}  // namespace platform_text
