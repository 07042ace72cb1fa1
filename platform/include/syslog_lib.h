// The device's syslog library and local logger.
//
// The stand-in writes to files under the device root:
//   /var/log/syslog     one line per message: "<level> <text>"
//   /var/log/local.log  one line per message: "<level> <text>"
// Syslog gates are read from /var/run/syslog_flags ("<facility> <level> <0|1>"
// lines; a level without a line is closed, except that SYSLOG_FLAGS_DEFAULT_OPEN
// in the environment opens every gate). Tests set gates with syslog_flags_set().
#pragma once

#include <cstdarg>

// Whether messages of `level` from `facility` go to syslog.
bool SYSLOG_flag_get(int facility, int level);

// Writes one syslog line at `level`.
void SYSLOG_message(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Stand-in helper: sets one gate (persisted under the device root).
void syslog_flags_set(int facility, int level, bool open);

struct hv_logger;
hv_logger* hv_default_logger();

// Writes one local-log line at `level` (4 error, 3 warning, 2 audit and critical, 1 debug).
void logger_print(hv_logger* logger, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
