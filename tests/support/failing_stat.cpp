/*
 * Puts a stat() in the test binary that fails for one chosen path and passes other calls to the
 * next definition, found with dlsym. A failing_stat sets path and error in globals under a mutex,
 * and its destructor clears them.
 */
#include "support/failing_stat.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
std::string g_path;
int g_error = 0;

using stat_fn = int (*)(char const*, struct stat*);

stat_fn real_stat() {
    static stat_fn const next = reinterpret_cast<stat_fn>(::dlsym(RTLD_NEXT, "stat"));
    return next;
}

}  // namespace

// The test binary's stat() comes before the C library's for the plug-in too.
extern "C" int stat(char const* __restrict path, struct stat* __restrict buf) __THROW {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // An error of 0 means no fault is set. The path is compared as spelled, so with "/a/b" set
        // a stat of "/a//b" goes through.
        if (g_error != 0 && g_path == path) {
            errno = g_error;
            return -1;
        }
    }
    return real_stat()(path, buf);
}

namespace testing_support {

failing_stat::failing_stat(std::string path, int error) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_path = std::move(path);
    g_error = error;
}

failing_stat::~failing_stat() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_path.clear();
    g_error = 0;
}

}  // namespace testing_support
