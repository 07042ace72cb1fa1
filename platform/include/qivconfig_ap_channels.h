// The channels an access point's radio may use, as the configuration library
// stores them: a bit field of 28 bytes. Bit n (bit n % 8 of byte n / 8, the
// least significant bit first) set means channel n + 1 is allowed, so the
// field covers channels 1 to 224. A record may reserve more bytes for the
// field than these 28; the rest is not read.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVconfig_bf_ap_channels_t {
    uint8_t bits[28];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_bf_ap_channels_t) == 28, "AP-channel bit field is 28 bytes");

// The allowed channels in ascending order, in decimal, separated by ","
// ("1,6,11"; "" when none is set). 0 on success; -1 for a null argument or a
// buffer too small for the whole text (the buffer then holds the empty text
// when it has room for it).
int QIVconfig_bf_ap_channels_stringize(void const* bf, char* buf, size_t len);
