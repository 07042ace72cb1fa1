// Each text is written as one line: a line end at its end is dropped, and
// every other control character in it (a client's path, a device's answer)
// is written as a visible escape (log-escape.h).
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/log-escape.h"
#include "syslog_lib.h"

namespace weblog {

namespace {

// Passed on as the level of logger_print. Critical lines have no value of their own and go out as
// kLocalAudit.
enum local_level { kLocalDebug = 1, kLocalAudit = 2, kLocalWarning = 3, kLocalError = 4 };

// The text as one line of the log.
std::string one_line(const std::string& text) {
    // Drops the whole run of line ends, so "done\r\n" becomes "done" and a text of nothing but
    // line ends becomes empty. Line ends further inside stay and are escaped.
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    return escape_controls(text.substr(0, end));
}

// The gate decides whether the line is sent and the level is what it is sent with; they differ for
// audit lines (gate 8, level 6).
void to_syslog(int gate, int level, const char* letter, const char* mnemonic, const std::string& text) {
    if (SYSLOG_flag_get(kFacility, gate))
        SYSLOG_message(level, "%%%s-%s-%s: %s", "WEB", letter, mnemonic, one_line(text).c_str());
}

void to_local(int level, where w, const std::string& text) {
    logger_print(hv_default_logger(), level, "%s [%s:%d:%s]\n", one_line(text).c_str(), w.file, w.line, w.func);
}

}  // namespace

std::string escape_controls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would compare as below 0x20 and be escaped; as
        // unsigned it passes through, which keeps UTF-8 text intact.
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) {
            out.push_back(c);
            continue;
        }
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                // An escape such as "\x1b" takes four characters and the terminator.
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", u);
                out += buf;
            }
        }
    }
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The text is formatted twice, first to measure and then to write. vsnprintf uses up its
    // va_list, so the measuring pass gets a copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // n leaves out the terminator, hence the extra byte. An empty result or a formatting error
        // (n of 0 or less) gives "".
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, args);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

void error_text_alone(where w, const std::string& text) {
    to_syslog(3, 3, "E", "ERR", text);
    to_local(kLocalError, w, text);
}

void error_text(where w, const std::string& text) {
    error_text_alone(w, text);
    debug_text(w, text);
}

void warning_text(where w, const std::string& text) {
    to_syslog(4, 4, "W", "WARNING", text);
    to_local(kLocalWarning, w, text);
}

void debug_text(where w, const std::string& text) {
    // Does not go through to_syslog, because file and line stand between the mnemonic and the
    // text.
    if (SYSLOG_flag_get(kFacility, 7))
        SYSLOG_message(7, "%%%s-%s-%s: %s:%d: %s", "WEB", "D", "DEBUG", w.file, w.line, one_line(text).c_str());
    to_local(kLocalDebug, w, text);
}

void audit_text(where w, const std::string& text) {
    to_syslog(8, 6, "I", "CMD", text);
    to_local(kLocalAudit, w, text);
}

void critical_text(where w, const std::string& text) {
    to_syslog(2, 7, "D", "CRIT", text);
    to_local(kLocalAudit, w, text);
}

}  // namespace weblog
