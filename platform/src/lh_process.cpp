#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "lh.h"

const char* lh_process_self_name_get() {
    // The command name of the process, read once; "unknown" when /proc is not there.
    static char name[32] = "unknown";
    static std::once_flag once;
    std::call_once(once, [] {
        FILE* f = std::fopen("/proc/self/comm", "r");
        if (f == nullptr) return;
        char buf[sizeof name] = {};
        if (std::fgets(buf, sizeof buf, f) != nullptr) {
            buf[std::strcspn(buf, "\n")] = '\0';
            if (buf[0] != '\0') std::memcpy(name, buf, sizeof name);
        }
        std::fclose(f);
    });
    return name;
}

unsigned long lh_process_self_pid_get() { return static_cast<unsigned long>(getpid()); }
