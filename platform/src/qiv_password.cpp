// Decoding of the configuration library's password records.
#include "qiv_password.h"

#include <cstring>

int QIVconfig_password_stringize_to_ascii(QIVconfig_password_s const* password, char* out, size_t len) {
    if (password == nullptr || out == nullptr || len == 0) return -1;
    std::memset(out, 0, len);
    return -1;
}
