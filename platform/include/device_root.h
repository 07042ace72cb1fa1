// Every fixed path of the device ("/var/sockets/...", "/mnt/...") goes through
// device_path(). On the device WLC_DEVICE_ROOT is unset and paths are used as
// they are; the simulated device, the harness and the tests set it to a
// private directory so that nothing touches the machine's own /var or /mnt.
#pragma once

#include <string>

namespace device {

// The root named by WLC_DEVICE_ROOT, without a trailing "/"; "" when unset.
std::string root();

// The absolute device path `path` (starting with "/") under the root.
std::string device_path(const std::string& path);

// Creates every missing directory of `dir` (like "mkdir -p"); true on success.
bool make_dirs(const std::string& dir);

}  // namespace device
