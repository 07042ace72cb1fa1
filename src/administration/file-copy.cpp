/*
 * Copies one file at a time on a detached thread and reports its course as pushed messages. A
 * start request checks both paths, the file and the free space, then lists a task and starts the
 * thread. The thread copies chunk by chunk, writes the audit entry after a success and removes the
 * task as its last step. The task list and its mutex are shared by the start, cancel and list
 * requests and the thread; a listed task is what blocks a second copy. Cancelling only sets a
 * flag, which the thread reads between chunks.
 */
#include "administration/file-copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "administration/file-manager.h"
#include "classes/hub-rpc-ws.h"
#include "core/checks.h"
#include "core/log.h"
#include "core/reply.h"
#include "fm_api.h"
#include "web-log/web-log.h"

namespace {

constexpr char kCopyKey[] = "qiv-file-copy";
char const* const kMetaPrefixes[] = {"usb://", "hdd://",  "mmc://",  "flash://",
                                     "flash:", "tmpsys:", "system:", "crypto:"};

// Counts up for the life of the process, so a late cancel for a finished copy does not hit the
// next one.
std::atomic<int> g_next_id{0};

// The chunk buffer of every copy, created on the first one. Only the copy
// thread uses it, and one copy runs at a time: a new copy starts only once
// the previous thread has removed its task from the list.
std::unique_ptr<char[]> g_chunk;

std::string after_last_separator(std::string const& path) {
    size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string up_to_last_separator(std::string const& path) {
    size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

// A file-system failure of the start's checks; the dispatcher answers it with
// status 500 and this text.
[[noreturn]] void fs_failure(std::string const& what, std::string const& meta_path, int error) {
    throw std::runtime_error(what + " " + meta_path + ": " + std::strerror(error));
}

// realpath follows every link and needs an existing file, so a missing one gives an empty text.
std::string resolved(std::string const& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// Whether the file a meta path names, with every link followed, lies inside
// the storage of the meta path's prefix.
bool resolves_inside_storage(std::string const& meta_path, std::string const& linux_path) {
    std::string prefix;
    for (char const* p : kMetaPrefixes)
        if (meta_path.compare(0, std::strlen(p), p) == 0 && std::strlen(p) > prefix.size()) prefix = p;
    if (prefix.empty()) return true;
    // The buffer starts zeroed and its last byte is withheld from the call, so the text stays
    // terminated.
    char root_buffer[256] = {};
    if (path_meta_to_linux(prefix.c_str(), root_buffer, sizeof root_buffer - 1) != 0) return false;
    std::string root = resolved(root_buffer);
    std::string file = resolved(linux_path);
    // What cannot be resolved counts as outside.
    if (root.empty() || file.empty()) return false;
    // Needed on its own, because the test below would look for a path that begins with two
    // slashes.
    if (root == "/") return true;
    // The added slash keeps neighbours apart: with the root /mnt/usb, the file /mnt/usb2/x does
    // not match.
    return file == root || file.compare(0, root.size() + 1, root + "/") == 0;
}

// /mnt/usb/a gives /mnt/usb, /a gives / and a bare name gives the current directory. Trailing
// slashes are removed first, or they would end an empty last name.
std::string parent_directory(std::string const& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

// Reads until the buffer is full or the file ends; -1 on a read error.
ssize_t read_chunk(int fd, char* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, buffer + got, size - got);
        // A signal that interrupts the call is not an error; the read is repeated with the count
        // unchanged.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// write may take only part of the data, so the pointer and the size advance until nothing is left.
bool write_all(int fd, char const* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure, since repeating it might never end.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Owns one file descriptor and closes it on every way out of execute, exceptions included.
class descriptor {
public:
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor number a second time.
    descriptor(descriptor const&) = delete;
    descriptor& operator=(descriptor const&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the close reported an error (data not written).
    bool close() {
        // The member is cleared before the close, so the destructor does not close the number
        // again after it may have been given to another file.
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

}  // namespace

// The file name and directory are taken from the members, as the parameters have been moved from
// by then. Members are initialised in the order of their declaration, so the two meta paths must
// be declared before them.
web_copy_task::web_copy_task(int id_, std::string src_meta, std::string dst_meta, std::string src_linux,
                             std::string dst_linux)
    : id(id_),
      src_meta_path(std::move(src_meta)),
      dst_meta_path(std::move(dst_meta)),
      src_linux_path(std::move(src_linux)),
      dst_linux_path(std::move(dst_linux)),
      src_filename(after_last_separator(src_meta_path)),
      dst_directory(up_to_last_separator(dst_meta_path)) {}

// Every event goes out under the same key; the type tells its kind and the id in the message tells
// which copy it belongs to.
void web_copy_task::push(json data) const {
    hub_rpc_ws_ctx ctx;
    ctx.sid = -1;
    ctx.key = kCopyKey;
    ctx.data = std::move(data);
    send_message_to_ws(ctx);
}

// Called from a request while the copy thread may be storing progress, hence the atomic load. The
// field dst_meta_path carries only the directory part.
json web_copy_task::task2json() const {
    return json{{"src_filename", src_filename},
                {"dst_meta_path", dst_directory},
                {"progress_percent", progress.load()},
                {"id", id}};
}

// Returns 0 when complete, 1 when cancelled and 2 when failed. Each of these pushes one closing
// message; run_copy_task writes the audit entry for 0 alone.
int web_copy_task::execute() {
    bool created = false;
    auto fail = [&](char const* why) {
        WEB_LOG_ERROR("file copy %d of %s to %s failed: %s", id, src_meta_path.c_str(), dst_meta_path.c_str(), why);
        // Removes the destination only if this run created it, so a failed open leaves a file that
        // belongs to someone else in place.
        if (created) ::unlink(dst_linux_path.c_str());
        push(
            json{{"type", "error"}, {"message", {{"error", "internalError"}, {"filename", src_filename}, {"id", id}}}});
        return 2;
    };
    try {
        descriptor src(::open(src_linux_path.c_str(), O_RDONLY | O_CLOEXEC));
        if (src.get() < 0) return fail(std::strerror(errno));
        // The destination is new: a file that appeared since the start's check
        // is neither overwritten nor removed.
        descriptor dst(::open(dst_linux_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (dst.get() < 0) return fail(std::strerror(errno));
        created = true;

        struct stat st {};
        if (::fstat(src.get(), &st) != 0) return fail(std::strerror(errno));
        // The size at the start serves only for the percentage; whether the copy is complete is
        // decided by a fresh look at both files at the end.
        uint64_t const total = static_cast<uint64_t>(st.st_size);
        if (!g_chunk) g_chunk.reset(new char[kCopyChunkSize]());
        uint64_t copied = 0;
        // Starts outside the range of percentages so that a first value of 0 is also reported.
        int last_percent = -1;
        for (;;) {
            ssize_t n = read_chunk(src.get(), g_chunk.get(), kCopyChunkSize);
            if (n < 0) return fail(std::strerror(errno));
            if (n == 0) break;
            // Looked at once per chunk, before it is written. A cancel that arrives after the last
            // chunk has passed this point no longer has an effect, and the copy ends as a success.
            if (cancel.load()) {
                dst.close();
                src.close();
                ::unlink(dst_linux_path.c_str());
                push(json{{"type", "canceled"}, {"message", {{"filename", src_filename}, {"id", id}}}});
                return 1;
            }
            if (!write_all(dst.get(), g_chunk.get(), static_cast<size_t>(n))) return fail(std::strerror(errno));
            copied += static_cast<uint64_t>(n);
            // Rounded down: 512 of 2048 bytes give 25, and 2047 of 2048 still give 99.
            int percent = total == 0 ? 0 : static_cast<int>(copied * 100 / total);
            progress.store(percent);
            // Many chunks can fall within one percent of a large file; a message goes out only
            // when the whole number changes.
            if (percent != last_percent) {
                push(json{{"type", "progress"},
                          {"message",
                           {{"progress_percent", percent},
                            {"filename", src_filename},
                            {"dst_path", dst_directory},
                            {"id", id}}}});
                last_percent = percent;
            }
        }
        // Complete means every byte of the source is in the closed destination.
        struct stat written {};
        if (::fstat(dst.get(), &written) != 0) return fail(std::strerror(errno));
        if (::fstat(src.get(), &st) != 0) return fail(std::strerror(errno));
        // The first comparison finds a destination that is not as long as what was written, the
        // second a source that grew or shrank during the copy.
        if (static_cast<uint64_t>(written.st_size) != copied || static_cast<uint64_t>(st.st_size) != copied)
            return fail("size differs from the source");
        // Closed before success is announced, because a file system may report a failed write only
        // at this point.
        if (!dst.close()) return fail(std::strerror(errno));
        push(json{{"type", "success"}, {"message", {{"filename", src_filename}, {"id", id}}}});
        return 0;
    } catch (std::exception const& e) {
        return fail(e.what());
    } catch (...) {
        return fail("unknown exception");
    }
}

// A local static is built on first use, so the mutex exists whenever it is asked for, whatever the
// order of initialisation between source files.
std::mutex& copy_tasks_mutex() {
    static std::mutex m;
    return m;
}

std::vector<std::shared_ptr<web_copy_task>>& copy_tasks() {
    static std::vector<std::shared_ptr<web_copy_task>> tasks;
    return tasks;
}

namespace {

void remove_task(int id) {
    std::lock_guard<std::mutex> lock(copy_tasks_mutex());
    auto& tasks = copy_tasks();
    for (auto it = tasks.begin(); it != tasks.end(); ++it) {
        if ((*it)->id == id) {
            tasks.erase(it);
            return;
        }
    }
}

}  // namespace

// Body of the detached thread. It holds its own reference to the task and its own copy of the
// request, as the request that started it may be answered long before it ends.
void run_copy_task(std::shared_ptr<web_copy_task> task, json request) noexcept {
    try {
        // The audit writer takes the main socket's lock for its exchange; no
        // other lock is held here.
        if (task->execute() == 0) log_file_mgr_copy_file(request);
    } catch (...) {
    }
    // A block of its own, so that the task is removed even when the audit entry throws. It has to
    // come last: once the list is empty a new copy may start and use the shared chunk buffer.
    try {
        remove_task(task->id);
    } catch (...) {
    }
}

bool rpc_file_manager_path_copy(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.from", ""}, {"args.to", ""}})) return false;
    std::string const from = req["args"]["from"].get<std::string>();
    std::string const to = req["args"]["to"].get<std::string>();

    // Nothing is copied out of the journal storage or into it, whichever name
    // the path gives it.
    std::string const journal = get_journal_storage_path();
    // Tested on the names as given, before they are converted and before the disk is touched.
    if (is_journal_protected(from, journal) || is_journal_protected(to, journal))
        return rpc_generic_error(resp, "forbidden directory");

    std::string const src = checked_linux_path(from);
    if (src.empty()) return rpc_generic_error(resp, "invalid path " + from);
    std::string const dst = checked_linux_path(to);
    if (dst.empty()) return rpc_generic_error(resp, "invalid path " + to);

    struct stat src_st {};
    if (::stat(src.c_str(), &src_st) != 0) fs_failure("cannot read", from, errno);
    if (!S_ISREG(src_st.st_mode)) fs_failure("cannot copy", from, S_ISDIR(src_st.st_mode) ? EISDIR : EINVAL);
    // Placed after stat, since only an existing file can be resolved. A link that leads out of its
    // storage is refused here.
    if (!resolves_inside_storage(from, src)) return rpc_generic_error(resp, "invalid path " + from);

    struct stat dst_st {};
    // Equal device and inode numbers mean one file, even under two names or through a link. This
    // precedes the next test, which would otherwise answer that the file already exists.
    if (::stat(dst.c_str(), &dst_st) == 0 && dst_st.st_dev == src_st.st_dev && dst_st.st_ino == src_st.st_ino)
        return rpc_generic_error(resp, "paths are identical");
    // lstat does not follow links, so a link that points nowhere also counts as an existing file.
    if (::lstat(dst.c_str(), &dst_st) == 0) return rpc_generic_error(resp, "file already exists");
    // Only a missing name is acceptable; any other error leaves open whether the destination is
    // free.
    if (errno != ENOENT) fs_failure("cannot write", to, errno);

    // The destination does not exist yet, so the free space is asked of its directory.
    std::string const parent = parent_directory(dst);
    struct stat parent_st {};
    if (::stat(parent.c_str(), &parent_st) != 0) fs_failure("cannot write", to, errno);
    if (!S_ISDIR(parent_st.st_mode)) fs_failure("cannot write", to, ENOTDIR);
    struct statvfs vfs {};
    if (::statvfs(parent.c_str(), &vfs) != 0) fs_failure("cannot write", to, errno);
    // Blocks open to ordinary users times the block size: 1000 blocks of 4096 bytes are 4096000
    // bytes. Widening both factors first avoids an overflow where those types are narrower.
    uint64_t const available = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
    if (static_cast<uint64_t>(src_st.st_size) > available) return rpc_generic_error(resp, "not enough disk space");

    // Held from the test for a running copy until the thread is started, so two requests cannot
    // both find the list empty. A thread that finishes at once waits in remove_task until this
    // request lets go.
    std::lock_guard<std::mutex> lock(copy_tasks_mutex());
    auto& tasks = copy_tasks();
    if (!tasks.empty()) return rpc_generic_error(resp, "copy already running");
    auto task = std::make_shared<web_copy_task>(g_next_id.fetch_add(1), from, to, src, dst);
    tasks.push_back(task);
    try {
        std::thread(run_copy_task, task, req).detach();
    } catch (...) {
        // A task without a thread would block every later copy.
        tasks.pop_back();
        throw;
    }
    // Says only that the copy has started; its outcome arrives as a pushed message.
    return rpc_generic_success(resp);
}

bool rpc_file_manager_cancel_copy(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.ids", json::array()}})) return false;
    json cancelled = json::array();
    std::lock_guard<std::mutex> lock(copy_tasks_mutex());
    for (auto const& element : req["args"]["ids"]) {
        // Elements that are not integers are passed over and do not fail the request.
        if (!element.is_number_integer()) continue;
        int id = element.is_number_unsigned() ? static_cast<int>(element.get<uint64_t>())
                                              : static_cast<int>(element.get<int64_t>());
        for (auto const& task : copy_tasks()) {
            if (task->id != id) continue;
            // Only sets the flag. The copy thread notices it, removes the partial file and pushes
            // the canceled message.
            task->cancel.store(true);
            // The answer holds the ids that were still listed; one that has already finished is
            // simply absent.
            cancelled.push_back(id);
            break;
        }
    }
    return rpc_success(resp, cancelled);
}

// An empty array means that no copy is running. The lock keeps the copy thread from removing a
// task while the list is read.
bool rpc_file_manager_copy_operations_get_all(json const& /*req*/, json& resp) {
    json list = json::array();
    std::lock_guard<std::mutex> lock(copy_tasks_mutex());
    for (auto const& task : copy_tasks()) list.push_back(task->task2json());
    return rpc_success(resp, list);
}
