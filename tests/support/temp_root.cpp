/*
 * Gives a test its own device root and reads back the logs written under it. The constructor
 * creates the directory, points WLC_DEVICE_ROOT at it and drops cached plug-in connections; the
 * destructor undoes this in reverse. The log readers resolve their paths through device_path at
 * each call. The variable belongs to the whole process, so nested roots must end in reverse order
 * of creation.
 */
#include "support/temp_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/command-guard.h"
#include "core/sock-wrapper.h"
#include "device_root.h"

namespace testing_support {

temp_root::temp_root() {
    char const* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/wlc-root-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, NUL-terminated
    // copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = buf.data();
    if (char const* prev = std::getenv("WLC_DEVICE_ROOT")) {
        had_previous_ = true;
        previous_ = prev;
    }
    ::setenv("WLC_DEVICE_ROOT", dir_.c_str(), 1);
    device::make_dirs(dir_ + "/var/sockets");
    device::make_dirs(dir_ + "/var/log");
    device::make_dirs(dir_ + "/var/run");
    // A socket cached before this point may be connected to a hub under the previous root.
    reset_plugin_sockets();
}

temp_root::~temp_root() {
    reset_plugin_sockets();
    if (had_previous_)
        ::setenv("WLC_DEVICE_ROOT", previous_.c_str(), 1);
    else
        ::unsetenv("WLC_DEVICE_ROOT");
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> read_lines(std::string const& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string read_file(std::string const& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> syslog_lines() { return read_lines(device::device_path("/var/log/syslog")); }

std::vector<std::string> audit_command_lines() {
    std::string const prefix = "6 %WEB-I-CMD: ";
    std::vector<std::string> out;
    // The prefix counts only at the start of a line: "6 %WEB-I-CMD: show" yields "show".
    for (auto const& line : syslog_lines())
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}
std::vector<std::string> local_log_lines() { return read_lines(device::device_path("/var/log/local.log")); }

void reset_plugin_sockets() {
    auto& main_socket = get_sock_wrapper();
    if (main_socket.fd >= 0) main_socket.close();
    auto& ts = get_sock_wrapper_show_techsupport();
    if (ts.fd >= 0) ts.close();
    // A command text refused in an earlier test must not block this one's queries.
    command_guard_reset();
}

}  // namespace testing_support
