/*
 * Places device paths under the directory named by WLC_DEVICE_ROOT and creates directory chains.
 * device_path joins by plain concatenation, so its argument needs its own leading slash.
 */
#include "device_root.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace device {

std::string root() {
    const char* r = std::getenv("WLC_DEVICE_ROOT");
    if (r == nullptr) return std::string();
    // Trailing slashes are cut so that "/tmp/dev/" plus "/mnt" gives "/tmp/dev/mnt"; a root of "/"
    // becomes empty.
    std::string s(r);
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

std::string device_path(const std::string& path) { return root() + path; }

bool make_dirs(const std::string& dir) {
    if (dir.empty()) return true;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        size_t next = dir.find('/', pos + 1);
        partial = dir.substr(0, next);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        pos = next;
    }
    // EEXIST also comes back for a plain file, hence this last check for a directory.
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace device
