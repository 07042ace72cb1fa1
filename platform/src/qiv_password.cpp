// Decoding of the configuration library's password records.
#include "qiv_password.h"

#include <cstring>
#include <string>

#include "qiv_secret.h"

namespace {

void wipe(std::string& s) {
    volatile char* p = s.empty() ? nullptr : &s[0];
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

}  // namespace

int QIVconfig_password_stringize_to_ascii(QIVconfig_password_s const* password, char* out, size_t len) {
    if (password == nullptr || out == nullptr || len == 0) return -1;
    std::memset(out, 0, len);
    std::string text(password->text, strnlen(password->text, sizeof password->text));
    std::string plain;
    bool ok = false;
    if (password->mode == QIVCONFIG_PASSWORD_MODE_ENCRYPTED) {
        // The empty text is the stored form of a secret that was never set.
        ok = text.empty() || qiv_secret::decrypt(text, plain);
    } else if (password->mode == 0) {
        plain = text;
        ok = true;
    }
    int result = -1;
    if (ok && plain.size() < len) {
        std::memcpy(out, plain.data(), plain.size());
        result = static_cast<int>(plain.size());
    }
    // Both may hold the clear text (the record's own text in mode 0).
    wipe(plain);
    wipe(text);
    return result;
}
