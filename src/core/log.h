// The logging convention of the plug-in.
//
// Every line goes to syslog (when the syslog library's gate for facility 93 and
// the line's level is open) and to the local logger:
//   error    syslog level 3 "%WEB-E-ERR: text",     local level 4; followed by its debug line
//   warning  syslog level 4 "%WEB-W-WARNING: text", local level 3
//   debug    syslog level 7 "%WEB-D-DEBUG: file:line: text", local level 1
//   audit    gate 8, syslog level 6 "%WEB-I-CMD: text",  local level 2
//   critical gate 2, syslog level 7 "%WEB-D-CRIT: text", local level 2
// Local lines are the text followed by " [file:line:function]".
// Texts are always passed as data, never as a format string.
#pragma once

#include <string>

namespace weblog {

constexpr int kFacility = 93;

struct where {
    const char* file;
    int line;
    const char* func;
};

void error_text(where w, const std::string& text);
void error_text_alone(where w, const std::string& text);
void warning_text(where w, const std::string& text);
void debug_text(where w, const std::string& text);
void audit_text(where w, const std::string& text);
void critical_text(where w, const std::string& text);

// printf-style formatting into a string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace weblog

#define WEB_LOG_WHERE \
    ::weblog::where { __FILE__, __LINE__, __func__ }
// An error line followed by its debug line.
#define WEB_LOG_ERROR(...) ::weblog::error_text(WEB_LOG_WHERE, ::weblog::format(__VA_ARGS__))
// An error line without its debug line (the interface-descriptor conversion error).
#define WEB_LOG_ERROR_ALONE(...) ::weblog::error_text_alone(WEB_LOG_WHERE, ::weblog::format(__VA_ARGS__))
#define WEB_LOG_WARNING(...) ::weblog::warning_text(WEB_LOG_WHERE, ::weblog::format(__VA_ARGS__))
#define WEB_LOG_DEBUG(...) ::weblog::debug_text(WEB_LOG_WHERE, ::weblog::format(__VA_ARGS__))
#define WEB_LOG_AUDIT(text) ::weblog::audit_text(WEB_LOG_WHERE, (text))
#define WEB_LOG_CRITICAL(text) ::weblog::critical_text(WEB_LOG_WHERE, (text))
