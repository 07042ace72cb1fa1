/*
 * Copies a text to the caller's buffer, refusing one that does not fit with its NUL instead of
 * cutting it.
 */
#include "qivconfig_path.h"

#include <cstring>

int QIVconfig_path_stringize(void const* record, char* buf, size_t len) {
    if (record == nullptr || buf == nullptr || len == 0) return -1;
    auto const* text = static_cast<char const*>(record);
    size_t n = strnlen(text, len);
    if (n >= len) return -1;
    std::memcpy(buf, text, n + 1);
    return 0;
}
