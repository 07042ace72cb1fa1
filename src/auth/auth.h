// Login records of web sessions, in the system's login-record file.
#pragma once

#include <utmp.h>

#include <string>

// Session numbers that a login record can stand for: every one of them has an
// id of its own (see fill_utmp_record).
constexpr int kMaxUtmpSessionNumber = 255 * 255 * 255 - 1;

// The record of web session n: terminal "web<n>", the user (cut to its field),
// the client's address text and its parsed address, this process's id, the time.
// The record id is "w<n>" for n below 100; above, "w" followed by n in three
// base-255 digits 1..255, so that no two session numbers share an id.
// False when n is outside 0..kMaxUtmpSessionNumber.
bool fill_utmp_record(struct utmp& record, std::string const& user, std::string const& host, int n, short type);

// Writes the record of web session n (type USER_PROCESS) to the device's
// login-record file; false when n is out of range.
bool write_utmp_record(std::string const& user, std::string const& host, int n);

// Marks the record of web session n dead (type DEAD_PROCESS, no user, no host).
bool clear_utmp_record(int n);
