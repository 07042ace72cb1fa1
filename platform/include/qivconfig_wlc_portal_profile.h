// Record of the configuration manager's captive-portal profiles: one per
// profile in the reply to a read of "wlc|portal-profiles". Only the bytes the
// management front-end reads are named; the rest is the configuration
// library's. Text fields are NUL-terminated within their width; numbers are
// little-endian and, the record being packed, may be unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qivconfig_words.h"

constexpr size_t QIVCONFIG_WLC_PORTAL_PROFILES_MAX = 10;

// How a client of the portal is verified.
enum QIVconfig_wlc_portal_profile_verification_mode_e : uint32_t {
    QIVCONFIG_WLC_PORTAL_VERIFICATION_NONE = 0,
    QIVCONFIG_WLC_PORTAL_VERIFICATION_RADIUS = 1,
    QIVCONFIG_WLC_PORTAL_VERIFICATION_EXTERNAL = 2,
};

// The words of the enumeration (qivconfig_words.h).
inline constexpr QIVconfig_word_s QIVCONFIG_WLC_PORTAL_VERIFICATION_MODES[] = {
    {QIVCONFIG_WLC_PORTAL_VERIFICATION_NONE, "none"},
    {QIVCONFIG_WLC_PORTAL_VERIFICATION_RADIUS, "radius"},
    {QIVCONFIG_WLC_PORTAL_VERIFICATION_EXTERNAL, "external"},
};

#pragma pack(push, 1)
struct QIVconfig_wlc_portal_profile_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a profile
    uint8_t reserved5[8];
    char name[236];  // the profile's id
    char description[256];
    char redirect_url[256];
    char redirect_url_custom[256];
    uint8_t disconnect_on_reject;
    uint8_t reserved1018[8];
    char virtual_portal_name[236];
    uint32_t verification_mode;  // QIVconfig_wlc_portal_profile_verification_mode_e
    int32_t age_timeout;         // seconds
    uint8_t http_auth_disable;
    uint8_t reserved1271[5];
    char domain_white_list[32];  // an object group's name
    char ip_white_list[32];      // an object group's name
    uint8_t reserved1340[472];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_portal_profile_s) == 1812, "portal profile record is 1812 bytes");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, name) == 13, "name at 13");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, description) == 249, "description at 249");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, redirect_url) == 505, "redirect URL at 505");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, redirect_url_custom) == 761, "custom URL at 761");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, disconnect_on_reject) == 1017, "disconnect flag at 1017");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, virtual_portal_name) == 1026, "portal name at 1026");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, verification_mode) == 1262, "verification at 1262");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, age_timeout) == 1266, "age time-out at 1266");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, http_auth_disable) == 1270, "HTTP flag at 1270");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, domain_white_list) == 1276, "domain list at 1276");
static_assert(offsetof(QIVconfig_wlc_portal_profile_s, ip_white_list) == 1308, "address list at 1308");

// The text of a verification mode (the words above); NULL for a value
// outside the enumeration.
char const* QIVconfig_wlc_portal_profile_verification_mode_stringize(uint32_t value);
