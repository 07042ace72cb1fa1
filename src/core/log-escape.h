// The escaping of the logging module (log.h): every text it writes goes
// through it, and the audit lines use it for the request texts they quote.
#pragma once

#include <string>

namespace weblog {

// Control characters written as visible escapes ("\n", "\r", "\t", "\x1b"),
// so that no text can end a log line and start a forged one.
std::string escape_controls(const std::string& text);

}  // namespace weblog
