// Syslog library and local logger (stand-ins): lines with their level go to
// files under the device root so that tests and people can read them.
#include "syslog_lib.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "device_root.h"

namespace {

// Appends formatted messages to two log files and keeps on/off flags per facility and level in a
// small text file. Both message functions expand their arguments with format_v and hand the text
// to append_line, differing only in the target file. The flag functions share kFlagsFile, whose
// lines hold three integers: facility, level and open. This mutex is held while a line is appended
// and while the flag file is rewritten.
std::mutex g_log_mutex;

std::string format_v(const char* format, va_list args) {
    va_list copy;
    // Measuring consumes a va_list, so it runs on a copy and args stays usable for the second
    // pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // One byte more for the NUL that vsnprintf writes; the returned string leaves it out.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

void append_line(const std::string& device_file, int level, const std::string& text) {
    std::string path = device::device_path(device_file);
    std::lock_guard<std::mutex> lock(g_log_mutex);
    FILE* f = std::fopen(path.c_str(), "a");
    // A failed open may only mean that the directory is missing, so it is created and the open
    // tried once more. If that fails too, the message is dropped silently.
    if (f == nullptr) {
        auto slash = path.rfind('/');
        if (slash == std::string::npos || !device::make_dirs(path.substr(0, slash))) return;
        f = std::fopen(path.c_str(), "a");
        if (f == nullptr) return;
    }
    // Trailing newlines go, so "x\n" and "x" give the same single line; newlines inside the text
    // stay.
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(f, "%d %s\n", level, line.c_str());
    std::fclose(f);
}

const char* kFlagsFile = "/var/run/syslog_flags";

}  // namespace

bool SYSLOG_flag_get(int facility, int level) {
    std::ifstream in(device::device_path(kFlagsFile));
    int f = 0, l = 0, open = 0;
    bool found = false, result = false;
    // Reads to the end, so the last matching line wins; a line that does not parse ends the loop.
    while (in >> f >> l >> open) {
        if (f == facility && l == level) {
            found = true;
            result = open != 0;
        }
    }
    if (found) return result;
    // Only the variable's presence counts, so even "0" opens flags that have no entry.
    return std::getenv("SYSLOG_FLAGS_DEFAULT_OPEN") != nullptr;
}

void syslog_flags_set(int facility, int level, bool open) {
    std::string path = device::device_path(kFlagsFile);
    std::lock_guard<std::mutex> lock(g_log_mutex);
    // The other entries must be in memory before the file is truncated below.
    std::vector<std::string> kept;
    {
        std::ifstream in(path);
        int f = 0, l = 0, o = 0;
        while (in >> f >> l >> o) {
            if (f == facility && l == level) continue;
            std::ostringstream line;
            line << f << ' ' << l << ' ' << o;
            kept.push_back(line.str());
        }
    }
    auto slash = path.rfind('/');
    if (slash != std::string::npos) device::make_dirs(path.substr(0, slash));
    std::ofstream out(path, std::ios::trunc);
    for (const auto& line : kept) out << line << '\n';
    out << facility << ' ' << level << ' ' << (open ? 1 : 0) << '\n';
}

void SYSLOG_message(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_v(format, args);
    va_end(args);
    append_line("/var/log/syslog", level, text);
}

struct hv_logger {
    int unused;
};

hv_logger* hv_default_logger() {
    static hv_logger logger{0};
    return &logger;
}

void logger_print(hv_logger* logger, int level, const char* format, ...) {
    if (logger == nullptr) return;
    va_list args;
    va_start(args, format);
    std::string text = format_v(format, args);
    va_end(args);
    append_line("/var/log/local.log", level, text);
}
