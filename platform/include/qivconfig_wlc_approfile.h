// Record of the configuration manager's AP profiles: one per profile in the
// reply to a read of "wlc|approfiles". Only the bytes the management
// front-end reads are named; the rest is the configuration library's. Text
// fields are NUL-terminated within their width (a field may fill its whole
// width); numbers are little-endian and, the record being packed, may be
// unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"

// Lays out the fixed 11464-byte record in which an AP profile arrives, so that a reply can be read
// in place as an array of records. A reader checks bit 0 of flags, then takes each setting from
// its field; the stored numbers of the syslog mode and the trace levels go through the stringize
// functions at the end to become text. Packing removes all padding, and the compile-time checks
// after the struct tie the named fields to their byte offsets, so a changed width stops the build
// instead of shifting the fields behind it. At the limit of 100 records the reply takes 1,146,400
// bytes.
constexpr size_t QIVCONFIG_WLC_APPROFILES_MAX = 100;

// Where the access point writes its system log.
enum QIVconfig_wlc_approfile_syslog_mode_e : uint32_t {
    // The fixed uint32_t base makes a value 4 bytes wide, the same as the syslog_mode field that
    // stores it. The numbers are part of the record's format, so a new mode needs a new number and
    // the present ones must keep theirs.
    QIVCONFIG_WLC_APPROFILE_SYSLOG_FILE = 0,
    QIVCONFIG_WLC_APPROFILE_SYSLOG_SERVER = 1,
    QIVCONFIG_WLC_APPROFILE_SYSLOG_SERVER_AND_FILE = 2,
};

// The log level of a daemon's trace.
enum QIVconfig_wlc_approfile_trace_loglevel_e : uint32_t {
    // The scale starts at 0 and rises with detail, so a zero-filled block reads as the error
    // level, not as an unset one.
    QIVCONFIG_WLC_APPROFILE_TRACE_ERROR = 0,
    QIVCONFIG_WLC_APPROFILE_TRACE_WARNING = 1,
    QIVCONFIG_WLC_APPROFILE_TRACE_NOTICE = 2,
    QIVCONFIG_WLC_APPROFILE_TRACE_INFO = 3,
    QIVCONFIG_WLC_APPROFILE_TRACE_DEBUG = 4,
};

#pragma pack(push, 1)
// The trace settings of one daemon of the access point.
struct QIVconfig_wlc_approfile_trace_s {
    uint8_t enable;
    // Starts at offset 1 and ends before 237. A text of 236 characters leaves no room for a NUL,
    // so a read has to stop at the field's width; otherwise it would run on into logfile_limit.
    char logfile[236];
    uint16_t logfile_limit;
};

// The same, for a daemon that has a log level.
struct QIVconfig_wlc_approfile_trace_level_s {
    uint8_t enable;
    char logfile[236];
    uint16_t logfile_limit;
    // The first three fields keep the offsets of the plain block; this one follows at 237 + 2 =
    // 239 and brings the size to 243. It is a raw integer, so a number outside the enumeration can
    // turn up here, and the stringize function answers NULL for it.
    uint32_t loglevel;  // QIVconfig_wlc_approfile_trace_loglevel_e
};

struct QIVconfig_wlc_approfile_s {
    // The number in a reserved name is the offset where the gap begins. To name a field inside a
    // gap, split the gap and keep its total: a 2-byte field at 1384 would leave reserved1386 with
    // 14 bytes, and nothing behind it moves.
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a profile
    uint8_t reserved5[8];
    char name[236];  // the profile's id
    char description[256];
    uint8_t reserved505[69];
    // Being encrypted, this text cannot be compared directly with a password that a user types in.
    char password[517];  // in the device's encrypted form
    uint8_t reserved1091[3];
    uint8_t neighbour_scan;
    // Named in the opposite sense to autolog_enable and the other enable bytes, so code that
    // reports an enabled state has to invert it.
    uint8_t syslog_disable;
    uint32_t syslog_mode;  // QIVconfig_wlc_approfile_syslog_mode_e
    uint16_t syslog_size;
    // A plain 16-bit number, unlike the telnet, SSH and web ports further down, which are
    // network_ip_port_e and take 4 bytes each.
    uint16_t syslog_port;
    char syslog_server[236];
    uint8_t autolog_enable;
    // Falls on the odd offset 1341, straight after a single byte. Read it by value through the
    // struct or with memcpy; dereferencing a plain uint32_t pointer to it is undefined behaviour,
    // because the alignment is missing.
    uint32_t autolog_period;
    uint16_t autolog_logfile_limit;
    // Takes 36 bytes: 1347 + 36 = 1383, where autolog_retry starts. The width comes from
    // network_ip.h, so a change of size there moves the later fields and trips the checks below.
    network_ip_address_s autolog_server;
    uint8_t autolog_retry;
    uint8_t reserved1384[16];
    QIVconfig_wlc_approfile_trace_level_s trace_networkd;
    QIVconfig_wlc_approfile_trace_level_s trace_monitord;
    QIVconfig_wlc_approfile_trace_level_s trace_skyloom;
    QIVconfig_wlc_approfile_trace_level_s trace_hostapd;
    uint8_t reserved2372[486];
    QIVconfig_wlc_approfile_trace_level_s trace_neighbour_scan;
    QIVconfig_wlc_approfile_trace_s trace_configd;
    QIVconfig_wlc_approfile_trace_s trace_dmesg;
    QIVconfig_wlc_approfile_trace_s trace_ftd;
    QIVconfig_wlc_approfile_trace_s trace_snmp;
    uint8_t reserved4057[239];
    QIVconfig_wlc_approfile_trace_s trace_netconf;
    QIVconfig_wlc_approfile_trace_s trace_wlc_activator;
    QIVconfig_wlc_approfile_trace_s trace_wlc_activator_server;
    QIVconfig_wlc_approfile_trace_level_s trace_bandsteer;
    network_mac_address_s bandsteer_sta_mac;
    uint8_t reserved5262[1];
    QIVconfig_wlc_approfile_trace_level_s trace_captive_portal;
    uint8_t captive_portal_redirector_debug;
    QIVconfig_wlc_approfile_trace_level_s trace_captive_portal_apbd;
    QIVconfig_wlc_approfile_trace_s trace_captive_portal_tinyproxy;
    QIVconfig_wlc_approfile_trace_level_s trace_acsd;
    uint8_t acsd_debug_chanim;
    uint8_t acsd_debug_dfsr;
    uint8_t acsd_debug_5g;
    uint8_t reserved6235[13];
    uint8_t telnet_enable;
    network_ip_port_e telnet_port;
    uint8_t ssh_enable;
    network_ip_port_e ssh_port;
    uint8_t web_configurator_enable;
    network_ip_port_e web_configurator_http_port;
    network_ip_port_e web_configurator_https_port;
    uint8_t snmp_enable;
    network_ip_address_s snmp_trapsink;
    network_ip_address_s snmp_trap2sink;
    network_ip_address_s snmp_informsink;
    char snmp_rocommunity[236];
    char snmp_rwcommunity[236];
    uint8_t reserved6848[283];
    uint8_t das_server_enable;
    network_ip_port_e das_server_port;
    uint8_t reserved7136[4];
    char das_server_key[517];  // in the device's encrypted form
    uint8_t reserved7657[16];
    char ap_ip_alias[254];
    uint8_t captive_adaptive;
    char web_redirector_original_url[256];
    char web_redirector_error_url[256];
    char web_redirector_username[256];
    char web_redirector_password[256];
    char crypto_cert[32];
    uint8_t reserved8984[4];
    char crypto_private_key_password[517];  // in the device's encrypted form
    uint8_t reserved9505[3];
    uint8_t proxy_https;
    uint8_t reserved9509[1906];
    uint16_t keepalive;
    uint8_t reserved11417[1];
    uint8_t require_time_sync;
    uint8_t reserved11419[45];
};
#pragma pack(pop)

// The record holds 17 trace blocks of these two types, so an error in one of them is repeated many
// times. When these checks fail, look here first; the offset failures further down are likely to
// follow from them.
static_assert(sizeof(QIVconfig_wlc_approfile_trace_s) == 239, "trace block is 239 bytes");
static_assert(sizeof(QIVconfig_wlc_approfile_trace_level_s) == 243, "trace block with a level is 243 bytes");
static_assert(offsetof(QIVconfig_wlc_approfile_trace_s, logfile_limit) == 237, "log file limit at 237");
static_assert(offsetof(QIVconfig_wlc_approfile_trace_level_s, loglevel) == 239, "log level at 239");

// The size is also the step between records in a reply: the third one starts at 2 * 11464 = 22928.
// Size alone would not notice two fields of equal width that changed places, which the offset
// checks do.
static_assert(sizeof(QIVconfig_wlc_approfile_s) == 11464, "AP profile record is 11464 bytes");
// For (flags, 4) the condition compares the offset of flags with 4, and the joined literals give
// the message "flags at 4". The semicolon comes from each use.
#define QIVCONFIG_WLC_APPROFILE_AT(field, offset) \
    static_assert(offsetof(QIVconfig_wlc_approfile_s, field) == (offset), #field " at " #offset)
QIVCONFIG_WLC_APPROFILE_AT(flags, 4);
QIVCONFIG_WLC_APPROFILE_AT(name, 13);
QIVCONFIG_WLC_APPROFILE_AT(description, 249);
QIVCONFIG_WLC_APPROFILE_AT(password, 574);
QIVCONFIG_WLC_APPROFILE_AT(neighbour_scan, 1094);
QIVCONFIG_WLC_APPROFILE_AT(syslog_disable, 1095);
QIVCONFIG_WLC_APPROFILE_AT(syslog_mode, 1096);
QIVCONFIG_WLC_APPROFILE_AT(syslog_size, 1100);
QIVCONFIG_WLC_APPROFILE_AT(syslog_port, 1102);
QIVCONFIG_WLC_APPROFILE_AT(syslog_server, 1104);
QIVCONFIG_WLC_APPROFILE_AT(autolog_enable, 1340);
QIVCONFIG_WLC_APPROFILE_AT(autolog_period, 1341);
QIVCONFIG_WLC_APPROFILE_AT(autolog_logfile_limit, 1345);
QIVCONFIG_WLC_APPROFILE_AT(autolog_server, 1347);
QIVCONFIG_WLC_APPROFILE_AT(autolog_retry, 1383);
QIVCONFIG_WLC_APPROFILE_AT(trace_networkd, 1400);
QIVCONFIG_WLC_APPROFILE_AT(trace_monitord, 1643);
QIVCONFIG_WLC_APPROFILE_AT(trace_skyloom, 1886);
QIVCONFIG_WLC_APPROFILE_AT(trace_hostapd, 2129);
QIVCONFIG_WLC_APPROFILE_AT(trace_neighbour_scan, 2858);
QIVCONFIG_WLC_APPROFILE_AT(trace_configd, 3101);
QIVCONFIG_WLC_APPROFILE_AT(trace_dmesg, 3340);
QIVCONFIG_WLC_APPROFILE_AT(trace_ftd, 3579);
QIVCONFIG_WLC_APPROFILE_AT(trace_snmp, 3818);
QIVCONFIG_WLC_APPROFILE_AT(trace_netconf, 4296);
QIVCONFIG_WLC_APPROFILE_AT(trace_wlc_activator, 4535);
QIVCONFIG_WLC_APPROFILE_AT(trace_wlc_activator_server, 4774);
QIVCONFIG_WLC_APPROFILE_AT(trace_bandsteer, 5013);
QIVCONFIG_WLC_APPROFILE_AT(bandsteer_sta_mac, 5256);
QIVCONFIG_WLC_APPROFILE_AT(trace_captive_portal, 5263);
QIVCONFIG_WLC_APPROFILE_AT(captive_portal_redirector_debug, 5506);
QIVCONFIG_WLC_APPROFILE_AT(trace_captive_portal_apbd, 5507);
QIVCONFIG_WLC_APPROFILE_AT(trace_captive_portal_tinyproxy, 5750);
QIVCONFIG_WLC_APPROFILE_AT(trace_acsd, 5989);
QIVCONFIG_WLC_APPROFILE_AT(acsd_debug_chanim, 6232);
QIVCONFIG_WLC_APPROFILE_AT(acsd_debug_dfsr, 6233);
QIVCONFIG_WLC_APPROFILE_AT(acsd_debug_5g, 6234);
QIVCONFIG_WLC_APPROFILE_AT(telnet_enable, 6248);
QIVCONFIG_WLC_APPROFILE_AT(telnet_port, 6249);
QIVCONFIG_WLC_APPROFILE_AT(ssh_enable, 6253);
QIVCONFIG_WLC_APPROFILE_AT(ssh_port, 6254);
QIVCONFIG_WLC_APPROFILE_AT(web_configurator_enable, 6258);
QIVCONFIG_WLC_APPROFILE_AT(web_configurator_http_port, 6259);
QIVCONFIG_WLC_APPROFILE_AT(web_configurator_https_port, 6263);
QIVCONFIG_WLC_APPROFILE_AT(snmp_enable, 6267);
QIVCONFIG_WLC_APPROFILE_AT(snmp_trapsink, 6268);
QIVCONFIG_WLC_APPROFILE_AT(snmp_trap2sink, 6304);
QIVCONFIG_WLC_APPROFILE_AT(snmp_informsink, 6340);
QIVCONFIG_WLC_APPROFILE_AT(snmp_rocommunity, 6376);
QIVCONFIG_WLC_APPROFILE_AT(snmp_rwcommunity, 6612);
QIVCONFIG_WLC_APPROFILE_AT(das_server_enable, 7131);
QIVCONFIG_WLC_APPROFILE_AT(das_server_port, 7132);
QIVCONFIG_WLC_APPROFILE_AT(das_server_key, 7140);
QIVCONFIG_WLC_APPROFILE_AT(ap_ip_alias, 7673);
QIVCONFIG_WLC_APPROFILE_AT(captive_adaptive, 7927);
QIVCONFIG_WLC_APPROFILE_AT(web_redirector_original_url, 7928);
QIVCONFIG_WLC_APPROFILE_AT(web_redirector_error_url, 8184);
QIVCONFIG_WLC_APPROFILE_AT(web_redirector_username, 8440);
QIVCONFIG_WLC_APPROFILE_AT(web_redirector_password, 8696);
QIVCONFIG_WLC_APPROFILE_AT(crypto_cert, 8952);
QIVCONFIG_WLC_APPROFILE_AT(crypto_private_key_password, 8988);
QIVCONFIG_WLC_APPROFILE_AT(proxy_https, 9508);
QIVCONFIG_WLC_APPROFILE_AT(keepalive, 11415);
QIVCONFIG_WLC_APPROFILE_AT(require_time_sync, 11418);
#undef QIVCONFIG_WLC_APPROFILE_AT

// The texts of the enumerations: the syslog modes "File", "Server",
// "ServerAndFile"; the trace levels "error", "warning", "notice", "info",
// "debug" (one function per daemon with a level). NULL for a value outside
// the enumeration.
char const* QIVconfig_wlc_approfile_syslog_mode_stringize(uint32_t value);
// Like its siblings it takes the raw number, so a block's loglevel can be passed without a cast.
// Test the result for NULL before handing it to code that expects a string.
char const* QIVconfig_wlc_approfile_trace_networkd_loglevel_stringize(uint32_t value);
char const* QIVconfig_wlc_approfile_trace_monitord_loglevel_stringize(uint32_t value);
char const* QIVconfig_wlc_approfile_trace_skyloom_loglevel_stringize(uint32_t value);
char const* QIVconfig_wlc_approfile_trace_hostapd_loglevel_stringize(uint32_t value);
char const* QIVconfig_wlc_approfile_trace_neighbour_scan_loglevel_stringize(uint32_t value);
char const* QIVconfig_wlc_approfile_trace_bandsteer_loglevel_stringize(uint32_t value);
char const* QIVconfig_wlc_approfile_trace_captive_portal_loglevel_stringize(uint32_t value);
char const* QIVconfig_wlc_approfile_trace_captive_portal_apbd_loglevel_stringize(uint32_t value);
char const* QIVconfig_wlc_approfile_trace_acsd_loglevel_stringize(uint32_t value);
