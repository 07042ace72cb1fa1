// A private device root for one test: a fresh directory, named in
// WLC_DEVICE_ROOT while the object lives, removed afterwards.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class temp_root {
public:
    temp_root();
    ~temp_root();
    temp_root(temp_root const&) = delete;
    temp_root& operator=(temp_root const&) = delete;

    std::string const& dir() const { return dir_; }
    // The absolute path of a device path under the root.
    std::string path(std::string const& device_path) const { return dir_ + device_path; }

private:
    std::string dir_;
    std::string previous_;
    bool had_previous_ = false;
};

// The lines of a file, without their line ends ({} when it does not exist).
std::vector<std::string> read_lines(std::string const& file);
std::string read_file(std::string const& file);

// Syslog and local-log lines written under the current device root, "<level> <text>".
std::vector<std::string> syslog_lines();
std::vector<std::string> local_log_lines();
// The texts of the audit log's command lines in syslog ("%WEB-I-CMD: " at level 6).
std::vector<std::string> audit_command_lines();

// Closes the plug-in's cached hub socket so the next query connects anew
// (under the current root).
void reset_plugin_sockets();

}  // namespace testing_support
