// Password records of the configuration library and their decoding.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t QIVCONFIG_PASSWORD_MODE_ENCRYPTED = 1;
constexpr size_t QIVCONFIG_PASSWORD_TEXT_LEN = 520;

#pragma pack(push, 1)
// 524 bytes: the mode, then the text, zero-filled.
struct QIVconfig_password_s {
    uint32_t mode;
    char text[QIVCONFIG_PASSWORD_TEXT_LEN];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_password_s) == 524, "password record is 524 bytes");
static_assert(offsetof(QIVconfig_password_s, text) == 4, "password text at 4");

// Decodes the record into out (len bytes, zero-terminated). In the encrypted
// mode (1) the text is the device's encrypted form, which is decrypted; mode 0
// holds plain text. Returns the length of the decoded text, or -1 when the
// record cannot be decoded or the text does not fit.
int QIVconfig_password_stringize_to_ascii(QIVconfig_password_s const* password, char* out, size_t len);
