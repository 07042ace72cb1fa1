/*
 * Turns device record fields and broken-down times into text, in two layers. The global functions
 * write into a caller's buffer and report success as a bool, while those in nweb::utils return
 * strings or JSON and, for IP and MAC addresses, call the global ones on a stack buffer. The
 * address, MAC and configuration-date formatters empty the buffer before converting and again when
 * the library call fails, so a half-written text does not reach the caller. Nothing is kept here
 * between calls.
 */
#include "utils/conversions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "lh.h"
#include "syslog_lib.h"

namespace {

constexpr size_t kMacTextSize = NETWORK_MAC_ADDRESS_STR_LEN;              // 18
constexpr size_t kIpTextSize = NETWORK_IP_ADDRESS_STR_LEN;                // 46
constexpr size_t kRangeTextSize = NETWORK_IP_ADDRESS_RANGE_STR_LEN;       // 92
constexpr size_t kAddressPortTextSize = NETWORK_IP_ADDRESS_PORT_STR_LEN;  // 57
constexpr size_t kPortRangeTextSize = NETWORK_IP_PORT_RANGE_STR_LEN;      // 22
// This size and the next are set here, unlike those above, which come from the network library's
// own constants.
constexpr size_t kProtocolTextSize = 10;
constexpr size_t kIfaceTextSize = 48;

// Accepts a null or zero-length buffer, so the formatters can call it before they check their
// arguments.
void clear(char* buf, size_t len) {
    if (buf != nullptr && len > 0) buf[0] = '\0';
}

// A null argument of the time formatters goes straight to syslog.
void log_null_pointer(char const* function, int line, char const* which) {
    SYSLOG_message(3, "<%s(%lu):%s:%d> PTR_IS_NULL: %s", lh_process_self_name_get(), lh_process_self_pid_get(),
                   function, line, which);
}

// The callers pass their own __func__ and __LINE__, so the syslog entry names the public formatter
// and not this helper. With a zero len nothing is written and the result is still true.
bool format_time(char const* function, int line, void const* time, char* buf, size_t len, char const* format) {
    if (time == nullptr) {
        log_null_pointer(function, line, "in");
        clear(buf, len);
        return false;
    }
    if (buf == nullptr) {
        log_null_pointer(function, line, "out");
        return false;
    }
    clear(buf, len);
    if (len > 0) std::strftime(buf, len, format, static_cast<struct tm const*>(time));
    return true;
}

// Pads to at least two characters and never cuts: 7 gives "07", 12 gives "12", 2024 stays "2024".
std::string two_digits(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

bool stringize_mac(void const* mac, char* buf, size_t len) {
    clear(buf, len);
    if (mac == nullptr || buf == nullptr || len == 0) return false;
    auto const* m = static_cast<network_mac_address_s const*>(mac);
    // The all-zero test has to come before the validity test: an unset MAC is a success with empty
    // text, whatever the validity test would say of it.
    if (network_mac_address_is_null(m)) return true;
    if (!network_mac_address_is_valid(m) || network_mac_address_stringize(m, buf, len) == -1) {
        clear(buf, len);
        return false;
    }
    return true;
}

bool stringize_ip(void const* address, char* buf, size_t len) {
    clear(buf, len);
    if (address == nullptr || buf == nullptr || len == 0) return false;
    auto const* a = static_cast<network_ip_address_s const*>(address);
    // The version is read from the first four bytes of the record, so this relies on
    // network_ip_address_s starting with it. It is checked before the address as a whole, and
    // failing either check counts as an unset field, not as an error.
    uint32_t version = 0;
    std::memcpy(&version, address, sizeof version);
    if (!network_ip_version_is_valid(version) || !network_ip_address_is_valid(a)) return true;
    if (network_ip_stringize_address(a, buf, len) == -1) {
        clear(buf, len);
        return false;
    }
    return true;
}

bool stringize_datetime(void const* rec, char* buf, size_t len) {
    clear(buf, len);
    if (rec == nullptr || buf == nullptr || len == 0) return false;
    if (QIVconfig_date_time_stringize(static_cast<QIVconfig_date_time_s const*>(rec), buf, len) == -1) {
        clear(buf, len);
        return false;
    }
    return true;
}

bool stringize_datetime_with_secs(void const* time, char* buf, size_t len) {
    return format_time(__func__, __LINE__, time, buf, len, "%d.%m.%Y %H:%M:%S");
}

bool stringize_time(void const* time, char* buf, size_t len) {
    return format_time(__func__, __LINE__, time, buf, len, "%H:%M:%S");
}

namespace nweb {
namespace utils {

// The largest value, 65535, gives "FFFF", four digits and a NUL, so the buffer cannot overflow.
std::string uint16_to_hex_str(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

// Here and in the other library calls compared with 0, any non-zero result is a failure; the
// address, MAC and date calls above fail with -1 only. Keep each test with its call.
std::string stringize_ip_range(network_ip_address_range_s const& range) {
    char buf[kRangeTextSize] = {};
    if (network_ip_address_range_stringize(&range, buf, sizeof buf) != 0) return std::string();
    return buf;
}

std::string stringize_address_port(network_ip_address_port_s const& record) {
    char buf[kAddressPortTextSize] = {};
    if (network_ip_stringize_address_port(buf, sizeof buf, &record) != 0) return std::string();
    return buf;
}

std::string stringize_port_range(network_ip_port_range_s const& range) {
    char buf[kPortRangeTextSize] = {};
    if (network_ip_port_range_stringize(&range, buf, sizeof buf) != 0) return std::string();
    return buf;
}

std::string stringize_protocol(network_ip_protocol_e protocol) {
    char buf[kProtocolTextSize] = {};
    if (QIVconfig_stringize_ip_protocol(protocol, buf, sizeof buf) != 0) return std::string();
    // The library's text stays inside its buffer even if it forgot the NUL.
    return std::string(buf, strnlen(buf, sizeof buf));
}

// "HH:MM" takes five characters and the NUL fills the sixth byte. The strnlen keeps the read
// inside the buffer even if the NUL is absent.
std::string stringize_time_of_day(QIVconfig_time_s const& time) {
    char buf[6] = {};
    if (QIVconfig_time_stringize(&time, buf, sizeof buf) != 0) return std::string();
    return std::string(buf, strnlen(buf, sizeof buf));
}

std::string stringize_ip(network_ip_address_s const& address) { return stringize_ip(address, "stringize ip error"); }

std::string stringize_ip(network_ip_address_s const& address, char const* failure) {
    char buf[kIpTextSize] = {};
    // The leading :: selects the buffer formatter above. An unset address returns true there, so
    // it yields "" without a log line; only a failed conversion is logged.
    if (!::stringize_ip(&address, buf, sizeof buf)) {
        WEB_LOG_ERROR("%s", failure);
        return std::string();
    }
    return buf;
}

std::string stringize_mac(network_mac_address_s const& mac) {
    char buf[kMacTextSize] = {};
    if (!::stringize_mac(&mac, buf, sizeof buf)) {
        WEB_LOG_ERROR("stringize mac error");
        return std::string();
    }
    return buf;
}

std::string stringize_prefix(network_ip_prefix_s const& prefix) {
    // Tested before the address, so a prefix without length gives "" even when its address is set.
    // Length 0 is a real prefix and prints as "/0".
    if (prefix.length == -1) return std::string();
    char buf[kIpTextSize] = {};
    if (!::stringize_ip(&prefix.address, buf, sizeof buf)) {
        WEB_LOG_ERROR("stringize prefix error");
        return std::string();
    }
    return std::string(buf) + "/" + std::to_string(prefix.length);
}

std::string stringize_iface_desc(QIVconfig_iface_desc_s const& desc, bool full) {
    // Having no interface is a normal state, so it returns before the library call and leaves no
    // error in the log.
    if (desc.type == QIVCONFIG_IFACE_TYPE_NONE) return std::string();
    char buf[kIfaceTextSize] = {};
    if (QIVconfig_iface_stringize_desc(&desc, full ? 1 : 0, buf, sizeof buf) != 0) {
        WEB_LOG_ERROR_ALONE("stringize iface desc error");
        return std::string();
    }
    return std::string(buf, strnlen(buf, sizeof buf));
}

// struct tm counts years from 1900 and months from 0: tm_year 124, tm_mon 0 and tm_mday 5 give
// "2024-01-05".
std::string stringize_date(struct tm const& time) {
    return std::to_string(time.tm_year + 1900) + "-" + two_digits(time.tm_mon + 1) + "-" + two_digits(time.tm_mday) +
           " " + two_digits(time.tm_hour) + ":" + two_digits(time.tm_min) + ":" + two_digits(time.tm_sec);
}

// The sign comes from the offset itself and not from the hour quotient, which is 0 for offsets
// under an hour: -1800 gives "GMT-0:30". For 19800 the hours are 5 and the rest 1800, hence
// "GMT+5:30"; for -18000 the rest is 0 and the text ends at "GMT-5".
std::string timezone_text(long offset_seconds) {
    long absolute = offset_seconds < 0 ? -offset_seconds : offset_seconds;
    std::string text = "GMT";
    text += offset_seconds < 0 ? "-" : "+";
    text += std::to_string(absolute / 3600);
    long rest = absolute % 3600;
    // Whole minutes, always two digits, so that 5 h 5 min reads 5:05 and not 5:5.
    if (rest > 59) text += ":" + two_digits(static_cast<int>(rest / 60));
    return text;
}

json get_time_at(time_t when) {
    struct tm local {};
    // localtime_r fills the local struct instead of the static one localtime shares between
    // threads. It also sets tm_gmtoff to the offset in force at that moment, so daylight saving
    // time shows up in the zone text.
    localtime_r(&when, &local);
    return json{
        {"seconds", two_digits(local.tm_sec)},        {"minutes", two_digits(local.tm_min)},
        {"hours", two_digits(local.tm_hour)},         {"day", two_digits(local.tm_mday)},
        {"month", two_digits(local.tm_mon + 1)},      {"year", std::to_string(local.tm_year + 1900)},
        {"timezone", timezone_text(local.tm_gmtoff)},
    };
}

json get_time() { return get_time_at(std::time(nullptr)); }

}  // namespace utils
}  // namespace nweb
