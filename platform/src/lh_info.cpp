// Reload reason of the local host.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "device_root.h"
#include "lh.h"

namespace {

bool write_all(int fd, std::string const& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// The reason is written to a file beside the target and renamed over it, so
// that a reboot in the middle leaves the old reason or the new one, never a
// part of one.
int lh_reload_reason_write(const char* reason, const char* path, int flags) {
    (void)flags;  // the stand-in keeps one reason: every write replaces it
    if (reason == nullptr || path == nullptr || path[0] != '/') return -1;
    if (std::strpbrk(reason, "\r\n") != nullptr) return -1;
    std::string target = device::device_path(path);
    std::string dir = target.substr(0, target.rfind('/'));
    if (!dir.empty() && !device::make_dirs(dir)) return -1;
    std::string temp = target + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    std::string line = std::string(reason) + "\n";
    bool ok = write_all(fd, line) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return -1;
    }
    return 0;
}
