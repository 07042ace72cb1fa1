// Background file copies end to end: the copy methods through the dispatcher
// against the simulated device, the copy thread's pushes, its audit line and
// the task list.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "administration/file-copy.h"
#include "administration/file-manager.h"
#include "classes/hub-rpc-ws.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/held_read.h"
#include "support/plugin_device.h"
#include "support/push_reader.h"
#include "support/replies.h"

namespace {

using testing_support::push_reader;

using testing_support::kOk;

using testing_support::error_400;

class file_copy : public testing_support::plugin_device {
protected:
    // The expected audit lines carry this value: "on page files".
    file_copy() { breadcrumbs = "files"; }
    void SetUp() override {
        plugin_device::SetUp();
        // The push connection is shared by the whole process, so it is dropped here to let this
        // test's pushes reach the reader that the test opens itself.
        hub_rpc_ws_close();
        device.control({{"cmd", "fm_media"}, {"storage", "usb"}, {"name", "stick"}});
    }
    void TearDown() override {
        // No copy thread outlives the test's device root.
        EXPECT_TRUE(wait_idle());
        // Closed only after the wait, since a running copy thread could still push. The wait is an
        // EXPECT, so this line runs even when it times out.
        hub_rpc_ws_close();
    }

    // Builds the request by hand for the test that calls the rpc functions directly instead of
    // through call. The arguments are taken by value because the user and the breadcrumbs are
    // added to them.
    json request(std::string const& method, json args) const {
        args["user"] = as->to_json();
        args["breadcrumbs"] = breadcrumbs;
        return {{"method", method}, {"args", args}};
    }
    // The reply comes once the copy is accepted, not when it is done. Its outcome has to be read
    // from the pushes or from the files after wait_idle.
    json start(std::string const& from, std::string const& to) {
        return call("administration.file_manager.file.copy.start", {{"from", from}, {"to", to}});
    }
    std::string file(std::string const& device_path, size_t size) {
        std::string p = root.path(device_path);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream out(p, std::ios::binary);
        // Byte i is 'a' + i % 23, so byte 22 is 'w' and byte 23 is 'a' again. Data shifted by
        // anything but a multiple of 23 would differ from the source.
        for (size_t i = 0; i < size; ++i) out.put(static_cast<char>('a' + i % 23));
        return p;
    }
    // A sparse file: its size costs no disk space.
    std::string sparse(std::string const& device_path, uint64_t size) {
        std::string p = file(device_path, 0);
        // Growing the empty file leaves a gap that reads as zeros.
        std::filesystem::resize_file(p, size);
        return p;
    }
    bool exists(std::string const& device_path) const {
        std::error_code ec;
        // symlink_status does not follow a link, so even a dangling link counts as existing. The
        // error code keeps a missing path from throwing.
        return std::filesystem::exists(std::filesystem::symlink_status(root.path(device_path), ec));
    }
    // Polls up to 1500 times at 10 ms, about 15 seconds in all. A task leaves the list only after
    // its audit line is written, so an empty list also means that the log can be checked.
    static bool wait_idle() {
        for (int i = 0; i < 1500; ++i) {
            {
                // Held for the check alone and released before the sleep, or the copy thread could
                // hardly get in to remove its task.
                std::lock_guard<std::mutex> lock(copy_tasks_mutex());
                if (copy_tasks().empty()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Checks the envelope shared by the copy's pushes and returns what is inside it. A wrong
    // envelope is reported but does not stop the test.
    static json data_of(std::string const& message) {
        json envelope = json::parse(message);
        EXPECT_EQ(envelope["sid"], -1);
        EXPECT_EQ(envelope["info"]["key"], "qiv-file-copy");
        return envelope["info"]["data"];
    }
};

TEST_F(file_copy, chunked_copy_pushes_progress_then_success_and_audits_from_its_thread) {
    // One byte more than a chunk makes two steps. After the first, the share copied is just below
    // 100 percent and is rounded down to 99; the last byte brings it to 100.
    std::string source = file("/mnt/data/data/big.bin", kCopyChunkSize + 1);
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    {
        // Another request holds the main socket while the copy ends: the copy
        // finishes and waits for the socket only to write its audit line.
        std::lock_guard<std::mutex> busy(get_sock_wrapper().mutex);
        json resp = json::object();
        // The method is called directly because this thread holds the socket's mutex. A std::mutex
        // is not recursive, so a call that locked it again from here would never return.
        json copy = request("administration.file_manager.file.copy.start",
                            {{"from", "flash:data/big.bin"}, {"to", "usb://stick/big.bin"}});
        ASSERT_TRUE(rpc_file_manager_path_copy(copy, resp));
        ASSERT_EQ(resp, kOk);
        auto messages = reader.read_messages(3);
        ASSERT_EQ(messages.size(), 3u);
        json first = data_of(messages[0]);
        // The start's reply does not carry the task's id; the first push is where a client learns
        // it.
        int id = first["message"]["id"];
        EXPECT_EQ(
            first,
            json({{"type", "progress"},
                  {"message",
                   {{"progress_percent", 99}, {"filename", "big.bin"}, {"dst_path", "usb://stick/"}, {"id", id}}}}));
        EXPECT_EQ(data_of(messages[1])["message"]["progress_percent"], 100);
        EXPECT_EQ(data_of(messages[2]),
                  json({{"type", "success"}, {"message", {{"filename", "big.bin"}, {"id", id}}}}));

        // The finished task stays listed until its audit line is written.
        resp = json::object();
        json all = request("administration.file_manager.file.copy.get_all", json::object());
        ASSERT_TRUE(rpc_file_manager_copy_operations_get_all(all, resp));
        // The destination is listed as its directory only; the file's name appears as
        // src_filename.
        EXPECT_EQ(resp["data"], json::array({{{"src_filename", "big.bin"},
                                              {"dst_meta_path", "usb://stick/"},
                                              {"progress_percent", 100},
                                              {"id", id}}}));
        // A task that has finished but is still listed blocks a new start, even one to another
        // destination.
        json again = request("administration.file_manager.file.copy.start",
                             {{"from", "flash:data/big.bin"}, {"to", "usb://stick/other.bin"}});
        resp = json::object();
        EXPECT_FALSE(rpc_file_manager_path_copy(again, resp));
        EXPECT_EQ(resp, error_400("copy already running"));
        // Checked while the mutex is still held, when the audit line cannot have been written yet.
        // The same search after the wait must find it once.
        EXPECT_EQ(logged("copied \"flash:data/big.bin\""), 0u);
    }
    // The mutex was released at the end of the block, so the copy thread can now write its line
    // and leave the list.
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(logged("user 'admin' with IP '10.0.0.5' on page files copied \"flash:data/big.bin\" to "
                     "\"usb://stick/big.bin\""),
              1u);
    // Comparing the whole content also covers the boundary between the two chunks.
    EXPECT_EQ(testing_support::read_file(root.path("/media/usb/stick/big.bin")), testing_support::read_file(source));
    EXPECT_EQ(call("administration.file_manager.file.copy.get_all"), json({{"data", json::array()}}));
}

// With no bytes to copy there is no progress to report, so the very first push must be the
// success. The destination still has to be created, with size 0.
TEST_F(file_copy, empty_source_pushes_success_at_once) {
    file("/mnt/data/data/empty.bin", 0);
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    ASSERT_EQ(start("flash:data/empty.bin", "usb://stick/empty.bin"), kOk);
    auto messages = reader.read_messages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(data_of(messages[0])["type"], "success");
    ASSERT_TRUE(wait_idle());
    EXPECT_TRUE(exists("/media/usb/stick/empty.bin"));
    EXPECT_EQ(std::filesystem::file_size(root.path("/media/usb/stick/empty.bin")), 0u);
}

TEST_F(file_copy, cancel_flags_integer_ids_and_leaves_no_destination) {
    // The copy is held after its first chunk until the cancel has arrived,
    // so that it is still running then: a few MiB are enough.
    sparse("/mnt/data/data/huge.bin", 2ull << 20);
    // Set up before the start, so that the first read already meets it.
    testing_support::held_read hold(root.path("/mnt/data/data/huge.bin"), kCopyChunkSize);
    file("/mnt/data/data/a.txt", 10);
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    ASSERT_EQ(start("flash:data/huge.bin", "usb://stick/huge.bin"), kOk);
    // This push shows that the first chunk is through and the copy is running, and it supplies the
    // id to cancel.
    auto first = reader.read_messages(1);
    ASSERT_EQ(first.size(), 1u);
    int id = data_of(first[0])["message"]["id"];

    json all = call("administration.file_manager.file.copy.get_all")["data"];
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["id"], id);
    EXPECT_EQ(all[0]["src_filename"], "huge.bin");
    EXPECT_EQ(all[0]["dst_meta_path"], "usb://stick/");
    // The source exists and the destination is free, so the running copy is the only reason left
    // to refuse.
    EXPECT_EQ(start("flash:data/a.txt", "usb://stick/x.bin"), error_400("copy already running"));

    // Only the first entry names a running task. The string, the fraction and the unknown id are
    // passed over without failing the request, and the reply lists just the ids that were flagged.
    json ids = json::array({id, "x", 1.5, id + 1000});
    EXPECT_EQ(call("administration.file_manager.file.copy.cancel", {{"ids", ids}}), json({{"data", {id}}}));
    // Released only after the cancel has been answered, so the flag is set before the copy reads
    // on.
    hold.release();
    json last = json::object();
    // Progress pushes may still come before the final one, so they are skipped, up to 200
    // messages. On the first pass the object is empty and value() supplies "".
    for (int i = 0; i < 200 && last.value("type", "") != "canceled"; ++i) {
        auto more = reader.read_messages(1);
        ASSERT_EQ(more.size(), 1u);
        last = data_of(more[0]);
    }
    EXPECT_EQ(last, json({{"type", "canceled"}, {"message", {{"filename", "huge.bin"}, {"id", id}}}}));
    ASSERT_TRUE(wait_idle());
    EXPECT_FALSE(exists("/media/usb/stick/huge.bin"));
    // Once the task is gone the same ids match nothing, which gives an empty list and not an
    // error.
    EXPECT_EQ(call("administration.file_manager.file.copy.cancel", {{"ids", ids}}), json({{"data", json::array()}}));
    EXPECT_EQ(logged("copied \"flash:data/huge.bin\""), 0u);
}

TEST_F(file_copy, refusals_of_the_start) {
    file("/mnt/data/data/a.txt", 10);
    file("/media/usb/stick/taken.txt", 3);
    std::filesystem::create_directories(root.path("/media/usb/stick/dir"));
    // The link leads to the source itself, so its row expects "paths are identical" and not "file
    // already exists": links are resolved before the two paths are compared.
    std::filesystem::create_symlink(root.path("/mnt/data/data/a.txt"), root.path("/media/usb/stick/link.txt"));
    // The name lies inside the flash storage but its target lies outside the device root, so the
    // path must be refused by where it leads.
    std::filesystem::create_symlink("/etc/passwd", root.path("/mnt/data/data/outside.txt"));
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(root.path("/media/usb/stick").c_str(), &vfs), 0);
    // The size is the free space plus 1 GiB. With 1,000,000 free blocks of 4096 bytes that is
    // 4,096,000,000 + 1,073,741,824 = 5,169,741,824 bytes. The margin keeps the file too large
    // even if some space is freed meanwhile, and the cast keeps the product in 64 bits.
    sparse("/mnt/data/data/vast.bin", static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize + (1ull << 30));

    struct row {
        char const* from;
        char const* to;
        json reply;
    } const rows[] = {
        {"flash:data/a.txt", "usb://stick/taken.txt", error_400("file already exists")},
        {"flash:data/a.txt", "usb://stick/dir", error_400("file already exists")},
        {"flash:data/a.txt", "flash://data/a.txt", error_400("paths are identical")},
        {"flash:data/a.txt", "usb://stick/link.txt", error_400("paths are identical")},
        {"flash:data/../../x", "usb://stick/x", error_400("invalid path flash:data/../../x")},
        {"flash:data/a.txt", "usb://stick/../../y", error_400("invalid path usb://stick/../../y")},
        {"nowhere:a.txt", "usb://stick/y", error_400("invalid path nowhere:a.txt")},
        {"flash:data/outside.txt", "usb://stick/y", error_400("invalid path flash:data/outside.txt")},
        {"flash:data/vast.bin", "usb://stick/vast.bin", error_400("not enough disk space")},
    };
    // Each whole reply is compared, and a mismatch does not keep the other rows from running.
    for (auto const& r : rows) EXPECT_EQ(start(r.from, r.to), r.reply) << r.from << " -> " << r.to;

    // What the file system refuses fails the request with its reason.
    struct failing {
        char const* from;
        char const* to;
    } const failures[] = {
        {"flash:data/missing.txt", "usb://stick/y"},
        {"flash:data", "usb://stick/y"},
        {"flash:data/a.txt", "usb://stick/nodir/y"},
    };
    // Only the status is checked, as the message is the system's own text. The cases are a missing
    // source, a directory as the source and a destination in a directory that does not exist,
    // which the copy does not create.
    for (auto const& f : failures) {
        json resp = start(f.from, f.to);
        EXPECT_EQ(resp["error"]["status"], 500) << f.from << " -> " << f.to << ": " << resp;
    }
    // A missing argument is the client's error, so the status is 400 and not 500.
    EXPECT_EQ(call("administration.file_manager.file.copy.start", {{"from", "flash:data/a.txt"}})["error"]["status"],
              400);
    EXPECT_EQ(call("administration.file_manager.file.copy.get_all"), json({{"data", json::array()}}));
    // Several rows above name this destination, and none of them may have created it.
    EXPECT_FALSE(exists("/media/usb/stick/y"));
    // The source has 10 bytes and this file 3, so an overwrite would show in the size.
    EXPECT_EQ(testing_support::read_file(root.path("/media/usb/stick/taken.txt")).size(), 3u);
}

TEST_F(file_copy, nothing_is_copied_out_of_or_into_the_journal_storage) {
    device.control({{"cmd", "cfg_seed"}, {"lines", {"wlc-journals|#|ATTR_SET|storage|flash:journals/"}}});
    file("/mnt/data/journals/j1.log", 10);
    file("/mnt/data/data/a.txt", 10);
    // A link that leads into the journal storage from outside it.
    std::filesystem::create_directory_symlink(root.path("/mnt/data/journals"), root.path("/mnt/data/data/jl"));
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    struct copy_case {
        char const* from;
        char const* to;
        char const* written;  // the destination's device path, when it names a file
    };
    // The first four rows read from the journal storage: the directory with and without its slash,
    // a file in it, and that file through the link. The last three write into it. For the link,
    // the file to look for is the one behind the link, in the journal directory.
    copy_case const cases[] = {
        {"flash:journals/", "usb://stick/j", "/media/usb/stick/j"},
        {"flash:journals", "usb://stick/j", "/media/usb/stick/j"},
        {"flash:journals/j1.log", "usb://stick/j1.log", "/media/usb/stick/j1.log"},
        {"flash:data/jl/j1.log", "usb://stick/j1.log", "/media/usb/stick/j1.log"},
        {"flash:data/a.txt", "flash:journals/a.txt", "/mnt/data/journals/a.txt"},
        {"flash:data/a.txt", "flash:journals/", nullptr},
        {"flash:data/a.txt", "flash:data/jl/a.txt", "/mnt/data/journals/a.txt"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        // A directory as the source also gets this answer, where other directories give status
        // 500. The journal check therefore comes before the file system is asked to open anything.
        EXPECT_EQ(start(c.from, c.to), error_400("forbidden directory"));
        EXPECT_EQ(call("administration.file_manager.file.copy.get_all"), json({{"data", json::array()}}));
        if (c.written != nullptr) {
            EXPECT_FALSE(exists(c.written));
        }
    }
    // One reader serves all the cases, so a push from any refused start would turn up here.
    EXPECT_TRUE(reader.read_messages(1, 300).empty());
    // A file beside the journal storage is copied.
    EXPECT_EQ(start("flash:data/a.txt", "usb://stick/a.txt"), kOk);
}

// Writes beyond the file-size limit fail, as on a full storage.
class file_size_limit {
public:
    // The limit applies to the whole process and so reaches the copy thread too. SIGXFSZ has to be
    // ignored first: by default it ends the process, while with the signal ignored the write just
    // fails with EFBIG.
    explicit file_size_limit(rlim_t bytes) {
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse order. The limit goes back first, so the low limit is
    // never in force together with the signal's default action.
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST_F(file_copy, failed_write_pushes_error_and_removes_the_partial_destination) {
    // The limit below lies 100 bytes into the second of three chunks, so a partial destination
    // exists when the write fails.
    file("/mnt/data/data/big.bin", 3 * kCopyChunkSize);
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    std::vector<std::string> messages;
    {
        file_size_limit limit(kCopyChunkSize + 100);
        ASSERT_EQ(start("flash:data/big.bin", "usb://stick/big.bin"), kOk);
        // Waiting inside the block keeps the limit in force for the whole copy.
        ASSERT_TRUE(wait_idle());
    }
    // The number of progress pushes is not fixed, so messages are read until a read comes back
    // empty.
    for (auto more = reader.read_messages(1); !more.empty(); more = reader.read_messages(1, 500))
        messages.push_back(more[0]);
    ASSERT_FALSE(messages.empty());
    json last = data_of(messages.back());
    EXPECT_EQ(last["type"], "error");
    EXPECT_EQ(last["message"]["error"], "internalError");
    EXPECT_EQ(last["message"]["filename"], "big.bin");
    for (auto const& m : messages) EXPECT_NE(data_of(m)["type"], "success");
    EXPECT_FALSE(exists("/media/usb/stick/big.bin"));
    EXPECT_EQ(logged("copied \"flash:data/big.bin\""), 0u);
}

TEST_F(file_copy, read_error_is_told_from_end_of_file) {
    // A directory opens for reading but every read of it fails.
    std::filesystem::create_directories(root.path("/mnt/data/data/d"));
    // Built directly, because a start refuses a directory as its source before any task exists.
    // Execute then runs in the test's own thread.
    web_copy_task task(900, "flash:data/d", "usb://stick/d", root.path("/mnt/data/data/d"),
                       root.path("/media/usb/stick/d"));
    // If the failed read were taken for the end of the file, this would pass as a complete copy of
    // an empty file.
    EXPECT_EQ(task.execute(), 2);
    EXPECT_FALSE(exists("/media/usb/stick/d"));

    // A destination that appeared meanwhile is neither overwritten nor removed.
    file("/mnt/data/data/a.txt", 10);
    file("/media/usb/stick/late.txt", 3);
    // Here the start's check for an existing destination is bypassed, as if the file had appeared
    // just after it. The task must refuse by itself, and its cleanup may remove only a file that
    // it created.
    web_copy_task late(901, "flash:data/a.txt", "usb://stick/late.txt", root.path("/mnt/data/data/a.txt"),
                       root.path("/media/usb/stick/late.txt"));
    EXPECT_EQ(late.execute(), 2);
    EXPECT_EQ(testing_support::read_file(root.path("/media/usb/stick/late.txt")).size(), 3u);
}

}  // namespace
