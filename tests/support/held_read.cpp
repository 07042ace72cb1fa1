/*
 * Replaces read() in the test binary so that reads of one file, known by device and inode, stop
 * after a set number of bytes. The constructor sets the file and the limit and then turns the
 * check on; read() counts what it delivers and waits at the limit until release() wakes it. The
 * globals hold one file at a time.
 */
#include "support/held_read.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

std::atomic<bool> g_active{false};
std::mutex g_mutex;
std::condition_variable g_released;
dev_t g_dev = 0;
ino_t g_ino = 0;
bool g_held = false;
size_t g_after = 0;
size_t g_seen = 0;

using read_fn = ssize_t (*)(int, void*, size_t);

read_fn real_read() {
    static read_fn const next = reinterpret_cast<read_fn>(::dlsym(RTLD_NEXT, "read"));
    return next;
}

bool is_held_file(int fd) {
    struct stat st {};
    std::lock_guard<std::mutex> lock(g_mutex);
    return ::fstat(fd, &st) == 0 && st.st_dev == g_dev && st.st_ino == g_ino;
}

}  // namespace

// The test binary's read() comes before the C library's for the plug-in too.
extern "C" ssize_t read(int fd, void* buf, size_t size) {
    // The flag is tested first, so reads cost no fstat and no lock while no file is held.
    if (!g_active.load(std::memory_order_acquire) || !is_held_file(fd)) return real_read()(fd, buf, size);
    std::unique_lock<std::mutex> lock(g_mutex);
    g_released.wait(lock, [] { return !g_held || g_seen < g_after; });
    // Cut to what is left before the limit: with after = 100 and reads of 64, the first gets 64,
    // the second 36, and the third waits.
    if (g_held) size = std::min(size, g_after - g_seen);
    lock.unlock();
    ssize_t n = real_read()(fd, buf, size);
    // End of file and errors count nothing, and errno is left as the real read set it.
    if (n > 0) {
        lock.lock();
        g_seen += static_cast<size_t>(n);
    }
    return n;
}

namespace testing_support {

held_read::held_read(std::string const& path, size_t after) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("held_read: no file " + path);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_dev = st.st_dev;
    g_ino = st.st_ino;
    g_held = true;
    g_after = after;
    g_seen = 0;
    g_active.store(true, std::memory_order_release);
}

void held_read::release() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_held = false;
    }
    g_released.notify_all();
}

held_read::~held_read() {
    // Readers still waiting are woken before the check is turned off.
    release();
    g_active.store(false, std::memory_order_release);
}

}  // namespace testing_support
