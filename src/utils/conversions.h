// Conversions of device record fields and request texts: addresses, MAC
// addresses, prefixes, ranges, ports, protocols, interface descriptors, dates
// and times. The text forms are the device libraries'; these functions only
// decide what an empty or failed result becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "core/json.h"
#include "network_ip.h"
#include "qivconfig_iface.h"
#include "qivconfig_text.h"

// Record-field formatters. Each writes a NUL-terminated text into buf (len
// bytes) and returns whether the conversion succeeded; whenever no text is
// produced, buf holds the empty text.

// network_mac_address_s: an all-zero MAC gives "" and true; an invalid MAC or a
// failed conversion gives "" and false. 18 bytes hold every MAC.
bool stringize_mac(void const* mac, char* buf, size_t len);

// network_ip_address_s: an address without a valid version or value gives ""
// and true (unset fields show as empty); a failed conversion gives "" and
// false. 46 bytes hold every address.
bool stringize_ip(void const* address, char* buf, size_t len);

// QIVconfig_date_time_s: a failed conversion gives "" and false.
bool stringize_datetime(void const* rec, char* buf, size_t len);

// struct tm: "%d.%m.%Y %H:%M:%S" (32 bytes suffice) and "%H:%M:%S". A null
// time or buffer is written to syslog as PTR_IS_NULL and gives false.
bool stringize_datetime_with_secs(void const* time, char* buf, size_t len);
bool stringize_time(void const* time, char* buf, size_t len);

namespace nweb {
namespace utils {

// Upper-case hexadecimal without leading zeros: 0 "0", 10 "A", 4096 "1000".
std::string uint16_to_hex_str(uint16_t value);

// Text forms; "" when the library cannot print the value.
std::string stringize_ip_range(network_ip_address_range_s const& range);
std::string stringize_address_port(network_ip_address_port_s const& record);
std::string stringize_port_range(network_ip_port_range_s const& range);
std::string stringize_protocol(network_ip_protocol_e protocol);
// A 2-byte time of day of the configuration as "HH:MM" (a 6-byte buffer).
std::string stringize_time_of_day(QIVconfig_time_s const& time);

// As the record-field formatters; a failure is logged ("stringize ip error",
// "stringize mac error", or the caller's `failure`) and gives "".
std::string stringize_ip(network_ip_address_s const& address);
std::string stringize_ip(network_ip_address_s const& address, char const* failure);
std::string stringize_mac(network_mac_address_s const& mac);

// "<address>/<length>"; "" for a prefix without length (-1). An address
// without a valid version prints as "", so such a prefix gives "/<length>".
std::string stringize_prefix(network_ip_prefix_s const& prefix);

// The interface's name ("" for no interface); `full` is handed to the
// configuration library (long form with a blank when true). A failure is
// logged as an error line alone ("stringize iface desc error").
std::string stringize_iface_desc(QIVconfig_iface_desc_s const& desc, bool full);

// "YYYY-MM-DD HH:MM:SS" of a broken-down time, fields below 10 with a leading 0.
std::string stringize_date(struct tm const& time);

// The local time now: {"seconds", "minutes", "hours", "day", "month", "year",
// "timezone"}, all strings; two digits except the year; the time zone as
// "GMT+3", "GMT-5", "GMT+5:30", "GMT+0".
json get_time();

// get_time() for a given moment (local time zone of the process).
json get_time_at(time_t when);

// The zone text of get_time for a UTC offset in seconds.
std::string timezone_text(long offset_seconds);

}  // namespace utils
}  // namespace nweb
