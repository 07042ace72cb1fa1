/*
 * Looks up an account by login name, in the system's own database when the device root is empty
 * and otherwise in the etc/passwd file under that root. A match from the file is copied into
 * per-thread storage, which the same thread's next match overwrites. Null means a null name, an
 * unopened file or no match.
 */
#include "device_accounts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "device_root.h"

namespace {

struct account_storage {
    passwd entry{};
    std::string name, password, gecos, dir, shell;
};

thread_local account_storage t_account;

}  // namespace

struct passwd* device_getpwnam(const char* name) {
    if (name == nullptr) return nullptr;
    if (device::root().empty()) return ::getpwnam(name);

    std::FILE* file = std::fopen(device::device_path("/etc/passwd").c_str(), "re");
    if (file == nullptr) return nullptr;
    passwd entry{};
    passwd* found = nullptr;
    char buf[4096];
    while (::fgetpwent_r(file, &entry, buf, sizeof buf, &found) == 0 && found != nullptr) {
        if (std::strcmp(entry.pw_name, name) == 0) break;
        found = nullptr;
    }
    if (found != nullptr) {
        // The entry's texts live in buf, which ends with this call. Copy them first, then take the
        // pointers, since assigning a string may move its characters.
        account_storage& s = t_account;
        s.name = entry.pw_name;
        s.password = entry.pw_passwd != nullptr ? entry.pw_passwd : "";
        s.gecos = entry.pw_gecos != nullptr ? entry.pw_gecos : "";
        s.dir = entry.pw_dir != nullptr ? entry.pw_dir : "";
        s.shell = entry.pw_shell != nullptr ? entry.pw_shell : "";
        s.entry.pw_name = &s.name[0];
        s.entry.pw_passwd = &s.password[0];
        s.entry.pw_uid = entry.pw_uid;
        s.entry.pw_gid = entry.pw_gid;
        s.entry.pw_gecos = &s.gecos[0];
        s.entry.pw_dir = &s.dir[0];
        s.entry.pw_shell = &s.shell[0];
        std::fclose(file);
        return &s.entry;
    }
    std::fclose(file);
    return nullptr;
}
