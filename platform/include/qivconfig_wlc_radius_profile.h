// Record of the configuration manager's RADIUS-client profiles: one per
// profile in the reply to a read of "wlc|radius-profiles". Only the bytes the
// management front-end reads are named; the rest is the configuration
// library's. Text fields are NUL-terminated within their width; numbers are
// little-endian and, the record being packed, may be unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t QIVCONFIG_WLC_RADIUS_PROFILES_MAX = 400;

// How the station's session password is formed.
enum QIVconfig_wlc_radius_profile_session_password_e : uint32_t {
    QIVCONFIG_WLC_RADIUS_PROFILE_SESSION_PASSWORD_NONE = 0,
    QIVCONFIG_WLC_RADIUS_PROFILE_SESSION_PASSWORD_MAC = 1,
};

// The text form of the station's MAC address used as session password.
enum QIVconfig_wlc_radius_profile_session_password_mac_format_e : uint32_t {
    QIVCONFIG_WLC_RADIUS_PROFILE_MAC_UPPERCASE_DASH = 0,
    QIVCONFIG_WLC_RADIUS_PROFILE_MAC_UPPERCASE_COLON = 1,
    QIVCONFIG_WLC_RADIUS_PROFILE_MAC_UPPERCASE_NO = 2,
    QIVCONFIG_WLC_RADIUS_PROFILE_MAC_LOWERCASE_DASH = 3,
    QIVCONFIG_WLC_RADIUS_PROFILE_MAC_LOWERCASE_COLON = 4,
    QIVCONFIG_WLC_RADIUS_PROFILE_MAC_LOWERCASE_NO = 5,
};

#pragma pack(push, 1)
struct QIVconfig_wlc_radius_profile_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a profile
    uint8_t reserved5[8];
    char name[236];  // the profile's id
    char description[256];
    char auth_address[236];
    uint32_t auth_port;
    uint8_t reserved745[4];
    char auth_password[517];  // in the device's encrypted form
    uint8_t reserved1266[3];
    uint8_t auth_acct_id_send;
    uint8_t reserved1270[8];
    uint32_t session_password;             // QIVconfig_wlc_radius_profile_session_password_e
    uint32_t session_password_mac_format;  // QIVconfig_wlc_radius_profile_session_password_mac_format_e
    uint8_t tls_enable;
    uint8_t acct_enable;
    char acct_address[236];
    uint32_t acct_port;
    uint8_t reserved1528[4];
    char acct_password[517];  // in the device's encrypted form
    uint8_t reserved2049[3];
    uint8_t acct_periodic;
    uint32_t acct_interval;
    uint8_t reserved2057[8];
    char domain[236];
    char nas_id[236];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_radius_profile_s) == 2537, "RADIUS profile record is 2537 bytes");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, name) == 13, "name at 13");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, description) == 249, "description at 249");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, auth_address) == 505, "auth address at 505");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, auth_port) == 741, "auth port at 741");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, auth_password) == 749, "auth password at 749");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, auth_acct_id_send) == 1269, "accounting id flag at 1269");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, session_password) == 1278, "session password at 1278");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, session_password_mac_format) == 1282, "MAC format at 1282");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, tls_enable) == 1286, "TLS at 1286");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, acct_enable) == 1287, "accounting at 1287");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, acct_address) == 1288, "acct address at 1288");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, acct_port) == 1524, "acct port at 1524");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, acct_password) == 1532, "acct password at 1532");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, acct_periodic) == 2052, "periodic flag at 2052");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, acct_interval) == 2053, "interval at 2053");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, domain) == 2065, "domain at 2065");
static_assert(offsetof(QIVconfig_wlc_radius_profile_s, nas_id) == 2301, "NAS id at 2301");

// The texts of the two enumerations: "none" or "session-password-mac"; the
// MAC formats "uppercase-separator-dash", "uppercase-separator-colon",
// "uppercase-separator-no", "lowercase-separator-dash",
// "lowercase-separator-colon", "lowercase-separator-no". NULL for a value
// outside the enumeration.
char const* QIVconfig_wlc_radius_profile_session_password_stringize(uint32_t value);
char const* QIVconfig_wlc_radius_profile_session_password_mac_format_stringize(uint32_t value);
