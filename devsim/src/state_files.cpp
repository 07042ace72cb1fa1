// The device's saved state written whole and checked end to end (devsim.h:
// write_state_files).
//
// Control verb:
//   disk_full {value}   while value is true, every write of saved state fails
//                       as on a full disk (the old files stay)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device_root.h"
#include "devsim.h"

namespace devsim {
namespace {

bool g_disk_full = false;  // guarded by state_mutex()

bool write_whole(int fd, std::string const& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes and syncs the temporary file beside `f.file`; false with errno set.
bool write_temporary(state_file const& f, std::string const& tmp) {
    if (g_disk_full) {
        errno = ENOSPC;
        return false;
    }
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, f.mode);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, f.mode) == 0 && write_whole(fd, f.text) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    errno = saved;
    return ok;
}

module const state_files_module("state files", [] {
    register_control("disk_full", [](json const& req) {
        g_disk_full = req.at("value").get<bool>();
        return json{{"ok", true}};
    });
});

}  // namespace

bool write_state_files(std::vector<state_file> const& files, std::string& error) {
    std::vector<std::string> written;
    auto remove_written = [&] {
        for (auto const& tmp : written) ::unlink(tmp.c_str());
    };
    for (auto const& f : files) {
        device::make_dirs(f.file.substr(0, f.file.rfind('/')));
        std::string tmp = f.file + ".tmp";
        written.push_back(tmp);
        if (!write_temporary(f, tmp)) {
            error = std::strerror(errno);
            remove_written();
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (std::rename(written[i].c_str(), files[i].file.c_str()) != 0) {
            error = std::strerror(errno);
            remove_written();
            return false;
        }
    }
    return true;
}

}  // namespace devsim
