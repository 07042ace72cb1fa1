/*
 * Makes a new temporary directory on each call, exports its path and lays out the device's
 * directories under it.
 */
#include "fuzz_support.h"

#include <cstdlib>

#include "device_root.h"

namespace fuzz {

std::string make_device_root() {
    char const* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/wlc-fuzz-XXXXXX";
    // mkdtemp overwrites the six X's in place, so pattern holds the real path from here on.
    if (::mkdtemp(&pattern[0]) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    ::setenv("WLC_DEVICE_ROOT", pattern.c_str(), 1);
    for (char const* dir : {"/var/sockets", "/var/log", "/var/run", "/mnt/data/system", "/mnt/data/backup",
                            "/mnt/data/data", "/mnt/critlog", "/mnt/config/etc/crypto/cert", "/etc", "/tmp"})
        device::make_dirs(pattern + dir);
    return pattern;
}

}  // namespace fuzz
