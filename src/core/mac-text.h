// MAC address texts: a record's 6-byte MAC as text, and two typed MAC texts
// compared. Whether a MAC text may stand in a command is the command guard's
// value rule (value_text_plain, core/command-guard.h).
#pragma once

#include <string>

// How a failed conversion of a record's MAC is logged.
enum class mac_failure_log {
    error,  // an error line (and its debug line)
    debug,  // a debug line only
    none,
};

// The 6-byte MAC of a record (network_mac_address_s) as text: an all-zero
// MAC gives ""; an invalid one or a failed conversion logs `failure` as
// `how` says and gives "".
std::string record_mac_text(void const* mac, char const* failure, mac_failure_log how = mac_failure_log::error);

// Whether two MAC address texts are the same address as typed: letter case
// does not count ("A4:83:E7:00:00:01" is "a4:83:e7:00:00:01").
bool same_mac_text(std::string const& a, std::string const& b);
