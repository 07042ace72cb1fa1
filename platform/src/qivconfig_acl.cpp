/*
 * Writes an IPv4 address as dotted decimal, taking the octets in memory order, so the value must
 * be in network byte order.
 */
#include "qivconfig_acl.h"

#include <cstdio>
#include <cstring>

#include "text_out.h"

int QIVconfig_dot_decimal_stringize(uint32_t address, char* buf, size_t len) {
    unsigned char octets[4];
    std::memcpy(octets, &address, sizeof octets);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    return platform_text::put_text(text, buf, len);
}
