// The file manager's browser end to end: the plug-in's methods against the
// simulated device's file manager and configuration manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "classes/hub-rpc-ws.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "device_root.h"
#include "support/plugin_device.h"
#include "support/push_reader.h"
#include "support/replies.h"
#include "administration/file-manager.h"
#include "utils/file-manager.h"

namespace {

using testing_support::push_reader;

using testing_support::kOk;
// The answer to a delete that touches the journal storage or a storage's root. The whole request
// fails with it, while a path that merely can't be deleted is listed in an "errors" array with
// status 400.
json const kExecutingFailed = {{"error", {{"message", "executing failed"}, {"status", 500}}}};

using testing_support::error_400;

class file_manager : public testing_support::plugin_device {
protected:
    file_manager() { breadcrumbs = "files"; }
    void SetUp() override {
        plugin_device::SetUp();
        // Drops a push connection left in the process, so that a test's pushes go to the reader it
        // opens itself.
        hub_rpc_ws_close();
    }
    void TearDown() override { hub_rpc_ws_close(); }

    // The sizes are fixed so that the usage can be checked: 4096 in total and 1024 free.
    void stick(std::string const& fs = "vfat") {
        control({{"cmd", "fm_media"},
                 {"storage", "usb"},
                 {"name", "stick"},
                 {"fs", fs},
                 {"total", 4096.0},
                 {"free", 1024.0}});
    }
    // Makes the given meta path the journal storage by seeding the device's configuration. The
    // directory itself is not created here.
    void journal_on(std::string const& meta_path) {
        control({{"cmd", "cfg_seed"}, {"lines", {"wlc-journals|#|ATTR_SET|storage|" + meta_path}}});
    }
    // Creates missing parent directories and replaces an existing file. The default content "x" is
    // no configuration, so such a file is listed as "File" even when its name ends in .cfg.
    std::string file(std::string const& device_path, std::string const& content = "x") {
        std::string p = root.path(device_path);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    // Follows links, so a link whose target is missing counts as absent.
    bool exists(std::string const& device_path) const { return std::filesystem::exists(root.path(device_path)); }
};

// Reduces a listing to [name, type] pairs in the listing's order, so a comparison checks the order
// as well. Starting from an explicit array makes an empty listing compare as [] and not as null.
json names_and_types(json const& entries) {
    json out = json::array();
    for (auto const& e : entries) out.push_back({e["name"], e["type"]});
    return out;
}

TEST_F(file_manager, a_storage_alone_is_not_a_directory) {
    for (char const* root_path : {"usb://", "flash:", "system:"})
        EXPECT_EQ(call("administration.file_manager.directory.get", {{"path", root_path}}), error_400("invalid path"));
    // Climbing above the storage with ".." gets the same answer as naming no directory at all.
    EXPECT_EQ(call("administration.file_manager.directory.get", {{"path", "usb://stick/../../../"}}),
              error_400("invalid path"));
    // A request without a path also gets status 400.
    EXPECT_EQ(call("administration.file_manager.directory.get", json::object())["error"]["status"], 400);
}

TEST_F(file_manager, listing_hides_the_journal_and_marks_configuration_files) {
    stick();
    journal_on("usb://stick/journals");
    std::filesystem::create_directories(root.path("/media/usb/stick/journals"));
    std::filesystem::create_directories(root.path("/media/usb/stick/backups"));
    // The first line holds 17 bytes and the second 13, newlines included, which gives the size of
    // 30 expected below. The content makes this a "Config" entry, not the name.
    file("/media/usb/stick/site.cfg", "#!/usr/bin/clish\nhostname wlc\n");
    file("/media/usb/stick/notes.txt", "not a configuration");

    json resp = call("administration.file_manager.directory.get", {{"path", "usb://stick/"}});
    ASSERT_TRUE(resp.contains("data")) << resp;
    // The journals directory exists on the stick but must be missing here. The expected value
    // needs json::array, because a plain list of pairs that start with a string would turn into an
    // object.
    EXPECT_EQ(names_and_types(resp["data"]),
              json::array({{"backups", "Directory"}, {"notes.txt", "File"}, {"site.cfg", "Config"}}));
    // The listing gives the Linux path for the download, not the meta path. The download check
    // further down takes that kind of path.
    EXPECT_EQ(resp["data"][2]["download_path"], root.path("/media/usb/stick/site.cfg"));
    EXPECT_EQ(resp["data"][2]["size_type"], "B");
    EXPECT_EQ(resp["data"][2]["size"], 30.0);
    EXPECT_EQ(logged("user 'admin' with IP '10.0.0.5' on page files opened directory usb://stick/"), 1u);
    // A path the file manager does not know lists nothing; the audit line names a storage.
    EXPECT_EQ(call("administration.file_manager.directory.get", {{"path", "usb:/"}}), json({{"data", json::array()}}));
    EXPECT_EQ(logged("on page files opened storage usb:/"), 1u);

    // The journal storage can't be opened by any of its names.
    for (char const* p : {"usb://stick/journals", "usb://stick/journals/", "usb://stick//journals/"})
        EXPECT_EQ(call("administration.file_manager.directory.get", {{"path", p}}), error_400("forbidden directory"))
            << p;
}

TEST_F(file_manager, listing_through_a_link_out_of_the_storage_is_refused) {
    stick();
    std::filesystem::create_directories(root.path("/media/usb/stick/backups"));
    file("/media/usb/stick/backups/a.cfg");
    // This link and the next lead to the root of the file system, outside any storage. The third
    // leads to a directory on the same stick and must keep working.
    ASSERT_EQ(::symlink("/", root.path("/media/usb/stick/out").c_str()), 0);
    ASSERT_EQ(::symlink("/", root.path("/mnt/data/out").c_str()), 0);
    ASSERT_EQ(::symlink(root.path("/media/usb/stick/backups").c_str(), root.path("/media/usb/stick/in").c_str()), 0);
    // The link is tried as the last part of the path, with a closing slash, with a directory
    // behind it, and on the flash storage.
    for (char const* p : {"usb://stick/out", "usb://stick/out/", "usb://stick/out/etc/", "flash:out/"}) {
        EXPECT_EQ(call("administration.file_manager.directory.get", {{"path", p}}), error_400("invalid path")) << p;
        // The device's file manager refuses it too, asked directly.
        std::pair<uint64_t, fm_dir_record_t*> listed = get_directory_data(p);
        EXPECT_EQ(listed.second, nullptr) << p;
        // The caller owns the returned records. Freeing a null pointer does nothing, so this line
        // matters only when the expectation above has failed.
        std::free(listed.second);
    }
    // A link that stays on its storage is listed.
    json inside = call("administration.file_manager.directory.get", {{"path", "usb://stick/in/"}});
    ASSERT_TRUE(inside.contains("data")) << inside;
    // The entry comes from the backups directory, so the link was followed.
    EXPECT_EQ(names_and_types(inside["data"]), json::array({{"a.cfg", "File"}}));
}

// A client's text in an error line is escaped: CR and LF cannot end the line
// and start one of the client's own, in syslog or in the local log.
TEST_F(file_manager, a_path_cannot_start_a_log_line) {
    stick();
    // This text would pass for a log entry of its own if it ever stood at the start of a line.
    std::string const forged = "forged %WEB-I-CMD: user 'admin' logged out";
    EXPECT_EQ(call("administration.file_manager.directory.get", {{"path", "usb://stick/none\r\n" + forged}}),
              json({{"data", json::array()}}));
    // Only the log is escaped. The reply repeats the client's text unchanged, with its CR and LF.
    EXPECT_EQ(call("administration.file_manager.device.unmount", {{"deviceName", "none\r\n" + forged}}),
              error_400("unmount device none\r\n" + forged + " failed"));
    // Both logs are searched, because each is written as lines that a raw LF could break.
    for (auto const& lines : {testing_support::local_log_lines(), testing_support::syslog_lines()})
        for (auto const& line : lines) {
            EXPECT_EQ(line.find('\r'), std::string::npos) << line;
            if (line.find("forged") != std::string::npos) {
                // A raw LF would have split the entry, leaving a line with the forged text but
                // without "none" before it. In an escaped entry the two stand on one line, joined
                // by a backslash and r, then a backslash and n.
                EXPECT_NE(line.find("none\\r\\n" + forged), std::string::npos) << line;
            }
        }
    // Shows that the error lines were really written; without them the loop above would pass with
    // nothing to check.
    EXPECT_GE(logged("error getting contents of usb://stick/none\\r\\n" + forged), 1u);
    EXPECT_GE(logged("unmount device none\\r\\n" + forged + " failed"), 1u);
}

TEST_F(file_manager, usage_of_the_removable_devices) {
    json none = call("administration.file_manager.supported_filesystems.get");
    // A storage with no device is an empty object and not a missing key, so a client can go
    // through all three.
    EXPECT_EQ(none, json({{"data",
                           {{"hdd", json::object()},
                            {"mmc", json::object()},
                            {"usb", json::object()},
                            {"supported_filesystems", {{"hdd", 1}, {"mmc", 1}, {"usb", 2}}}}}}));
    stick();
    json one = call("administration.file_manager.supported_filesystems.get");
    // The devices are keyed by name. Used is worked out as the total less the free space: 4096 -
    // 1024 = 3072.
    EXPECT_EQ(one["data"]["usb"],
              json({{"stick", {{"Filesystem", "vfat"}, {"TotalSize", 4096.0}, {"Used", 3072.0}, {"Free", 1024.0}}}}));
}

TEST_F(file_manager, delete_reports_missing_paths_and_keeps_the_rest) {
    stick();
    file("/media/usb/stick/old.cfg");
    // The missing path does not stop the request: the other file is deleted, and the reply names
    // only the path that failed.
    json resp = call("administration.file_manager.directory.delete_by_paths_list",
                     {{"paths", {"usb://stick/old.cfg", "usb://stick/missing.cfg"}}});
    EXPECT_EQ(
        resp,
        json({{"error",
               {{"errors", json::array({{"error deleting file", "usb://stick/missing.cfg"}})}, {"status", 400}}}}));
    EXPECT_FALSE(exists("/media/usb/stick/old.cfg"));

    file("/media/usb/stick/a.cfg");
    file("/media/usb/stick/b.cfg");
    resp = call("administration.file_manager.directory.delete_by_paths_list",
                {{"paths", {"usb://stick/a.cfg", "usb://stick/b.cfg"}}});
    // When every path succeeds, the reply lists the deleted paths as they were given.
    EXPECT_EQ(resp, json({{"data", {{"files", {"usb://stick/a.cfg", "usb://stick/b.cfg"}}}}}));
    EXPECT_EQ(logged("on page files deleted file \"usb://stick/a.cfg\""), 1u);

    // A removal the file system refuses fails the request with its reason.
    file("/media/usb/stick/full/inside.cfg");
    // The directory still has a file in it. The delete is not recursive, so the file system
    // refuses it and the request ends with that reason.
    resp = call("administration.file_manager.directory.delete_by_paths_list", {{"paths", {"usb://stick/full"}}});
    EXPECT_EQ(resp["error"]["status"], 500) << resp;
    EXPECT_NE(resp["error"]["message"].get<std::string>().find("not empty"), std::string::npos) << resp;
    EXPECT_TRUE(exists("/media/usb/stick/full/inside.cfg"));
    // Each deleted file has an audit line of its own; the one for a.cfg was checked above.
    EXPECT_EQ(logged("on page files deleted file \"usb://stick/b.cfg\""), 1u);
}

TEST_F(file_manager, delete_refuses_climbing_storages_and_the_journal) {
    stick();
    journal_on("usb://stick/journals");
    file("/mnt/data/data/keep.cfg");
    file("/media/usb/stick/journals/j1.log");
    file("/media/usb/stick/first.cfg");

    // The path leads from the stick to a file that exists on the flash storage. It is reported
    // like a missing one, and the file must survive.
    json resp = call("administration.file_manager.directory.delete_by_paths_list",
                     {{"paths", {"usb://stick/../../../mnt/data/data/keep.cfg"}}});
    EXPECT_EQ(resp["error"]["errors"],
              json::array({{"error deleting file", "usb://stick/../../../mnt/data/data/keep.cfg"}}));
    EXPECT_TRUE(exists("/mnt/data/data/keep.cfg"));

    // The journal directory is protected in both spellings, and so is a file inside it.
    for (char const* p : {"usb://stick/journals", "usb://stick/journals/", "usb://stick/journals/j1.log"}) {
        EXPECT_EQ(call("administration.file_manager.directory.delete_by_paths_list", {{"paths", {p}}}),
                  kExecutingFailed)
            << p;
    }
    EXPECT_TRUE(exists("/media/usb/stick/journals/j1.log"));

    // Paths before a storage root stay deleted.
    EXPECT_EQ(call("administration.file_manager.directory.delete_by_paths_list",
                   {{"paths", {"usb://stick/first.cfg", "usb://"}}}),
              kExecutingFailed);
    // The list is worked through in order, and an earlier deletion is not undone when a later path
    // fails the request.
    EXPECT_FALSE(exists("/media/usb/stick/first.cfg"));
    EXPECT_EQ(call("administration.file_manager.directory.delete_by_paths_list", json::object())["error"]["status"],
              400);
}

TEST_F(file_manager, downloads_only_from_the_download_roots) {
    stick();
    file("/mnt/data/data/x");
    file("/mnt/data/database/x");
    file("/tmp/x");
    // The link lies on the stick, where downloads are allowed, but its target does not. The
    // decision must rest on the resolved path.
    ASSERT_EQ(::symlink(root.path("/mnt/data/database/x").c_str(), root.path("/media/usb/stick/link").c_str()), 0);
    // The paths are Linux paths inside the test's root, not meta paths. The files they name exist,
    // so a refusal cannot come from a missing file.
    struct row {
        std::string path;
        bool allowed;
    } const rows[] = {
        {root.path("/mnt/data/data/x"), true},
        {root.path("/mnt/data/database/x"), false},
        {root.path("/mnt/data/data/../database/x"), false},
        {root.path("/tmp/x"), false},
        {root.path("/media/usb/stick/link"), false},
    };
    // "/mnt/data/database" begins with the same characters as the allowed "/mnt/data/data", so
    // comparing text alone would let it through. The roots have to match by whole directory names,
    // after ".." has been resolved.
    for (auto const& r : rows) {
        json resp = call("administration.file_manager.is_file_download_allowed", {{"path", r.path}});
        EXPECT_EQ(resp, r.allowed ? kOk : error_400("not allowed to download from this path")) << r.path;
    }
}

TEST_F(file_manager, unmount_success_and_failure) {
    stick();
    // A file on the stick does not keep it from being unmounted.
    file("/media/usb/stick/data.bin");
    EXPECT_EQ(call("administration.file_manager.device.unmount", {{"deviceName", "stick"}}), kOk);
    // The stick is gone from the usage at once, with no further step by the client.
    EXPECT_EQ(call("administration.file_manager.supported_filesystems.get")["data"]["usb"], json::object());
    EXPECT_EQ(logged("on page files unmount storage \"stick\""), 1u);

    // The same request again finds nothing mounted and fails.
    EXPECT_EQ(call("administration.file_manager.device.unmount", {{"deviceName", "stick"}}),
              error_400("unmount device stick failed"));
    // A name that climbs out of the directory of mounted devices is refused with the same message
    // as an unknown one.
    EXPECT_EQ(call("administration.file_manager.device.unmount", {{"deviceName", "../.."}}),
              error_400("unmount device ../.. failed"));
    EXPECT_EQ(logged("4 unmount device stick failed"), 1u);  // the error line (its debug line follows)
}

TEST_F(file_manager, a_restarted_device_is_reached_again) {
    stick();
    EXPECT_EQ(call("administration.file_manager.supported_filesystems.get")["data"]["usb"].size(), 1u);
    // Restarting the device breaks the connection that the call above was using.
    device.stop();
    ASSERT_TRUE(device.start()) << device.output();
    // Mounted again so that the failure below comes from the broken connection and not from a
    // missing stick.
    stick();
    // The broken connection fails one call and is replaced for the next.
    EXPECT_EQ(call("administration.file_manager.device.unmount", {{"deviceName", "stick"}}),
              error_400("unmount device stick failed"));
    // Succeeds with the same name, which also shows that the failed attempt did not unmount the
    // stick.
    EXPECT_EQ(call("administration.file_manager.device.unmount", {{"deviceName", "stick"}}), kOk);
}

TEST_F(file_manager, copy_to_candidate_loads_the_file) {
    file("/mnt/data/data/site.cfg", "#!/usr/bin/clish\nwlc-journals|#|ATTR_SET|storage|flash:journals\n");
    // The starting point: without it, the check after the load would prove nothing.
    EXPECT_FALSE(call("configuration.is_changed")["data"]["is_changed"].get<bool>());
    EXPECT_EQ(call("administration.file_manager.copy_to_candidate", {{"id", "flash:data/site.cfg"}}),
              json({{"data", {{"id", "flash:data/site.cfg"}}}}));
    EXPECT_TRUE(call("configuration.is_changed")["data"]["is_changed"].get<bool>());
    // The flag alone would not show what was loaded, so the candidate's text is read from the
    // device and searched for the file's setting.
    std::string candidate = control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"];
    EXPECT_NE(candidate.find("storage|flash:journals"), std::string::npos) << candidate;
}

TEST_F(file_manager, copy_to_candidate_refusals) {
    journal_on("flash:journals");
    file("/mnt/data/journals/j.cfg", "#!/usr/bin/clish\n");
    file("/mnt/data/data/broken.cfg", "#!/usr/bin/clish\nno-such-area|#|ATTR_SET|x|1\n");
    // Taken after the journal storage is seeded, so that the seeding does not count as a
    // difference. The last line of the test compares against this text.
    std::string before = control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"];

    // Replacing the candidate is a change: not without edit mode.
    file("/mnt/data/data/site.cfg", "#!/usr/bin/clish\nwlc-journals|#|ATTR_SET|storage|flash:elsewhere\n");
    // The file is a proper configuration, so the session's mode is the only reason to refuse it.
    EXPECT_EQ(call_as(in_mode("RU"), "administration.file_manager.copy_to_candidate", {{"id", "flash:data/site.cfg"}}),
              error_400("Edit Mode not enabled"));
    // The file exists and starts like a configuration, but it lies in the journal storage.
    EXPECT_EQ(call("administration.file_manager.copy_to_candidate", {{"id", "flash:journals/j.cfg"}}),
              error_400("forbidden directory"));
    // The file opens and starts correctly, but its second line names an unknown area. The device's
    // complaints come back in the "errors" array.
    json resp = call("administration.file_manager.copy_to_candidate", {{"id", "flash:data/broken.cfg"}});
    EXPECT_EQ(resp["error"]["status"], 400) << resp;
    EXPECT_FALSE(resp["error"]["errors"].empty()) << resp;
    resp = call("administration.file_manager.copy_to_candidate", {{"id", "flash:data/missing.cfg"}});
    EXPECT_EQ(resp["error"]["status"], 400) << resp;
    EXPECT_EQ(call("administration.file_manager.copy_to_candidate", {{"id", "flash:data/a b.cfg"}})["error"]["status"],
              400);
    // A link on removable media that names a file of another storage.
    stick();
    // The content starts like a configuration, so it would not be turned away for its form. Only
    // where the link leads can refuse it.
    file("/mnt/config/etc/crypto/private-key", "#!/usr/bin/clish\n");
    ASSERT_EQ(::symlink(root.path("/mnt/config/etc/crypto/private-key").c_str(),
                        root.path("/media/usb/stick/key.cfg").c_str()),
              0);
    EXPECT_EQ(call("administration.file_manager.copy_to_candidate", {{"id", "usb://stick/key.cfg"}}),
              error_400("invalid path"));
    // No refusal above may have changed the candidate, not even the broken file that was read
    // before it failed.
    EXPECT_EQ(control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"], before);
}

TEST_F(file_manager, tech_support_dump_pushes_its_steps_and_archive) {
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    // Called directly with session 4, which must come back as the sid of every push.
    file_mgr_show_tech_support(4);
    // A successful run is read as four messages: the first must be progress and the fourth the
    // result that names the archive.
    auto messages = reader.read_messages(4);
    ASSERT_EQ(messages.size(), 4u);
    for (auto const& m : messages) {
        json envelope = json::parse(m);
        EXPECT_EQ(envelope["sid"], 4);
        EXPECT_EQ(envelope["info"]["key"], "qiv-techsupport");
    }
    EXPECT_EQ(json::parse(messages[0])["info"]["data"]["type"], "progress");
    json result = json::parse(messages[3])["info"]["data"];
    // Stops the test here on any other type, because the archive's path is read from this message
    // next.
    ASSERT_EQ(result["type"], "result") << result;
    EXPECT_EQ(result["type"], "result");
    // The archive is named by its meta path.
    char archive[256] = {};
    // The length passed is one less than the buffer's, and the buffer starts zeroed, so the path
    // stays terminated. A return of 0 means that the meta path could be translated.
    ASSERT_EQ(path_meta_to_linux(result["message"]["archive_path"].get<std::string>().c_str(), archive, 255), 0);
    EXPECT_TRUE(std::filesystem::exists(archive));

    // Makes the device's next run of operation 5, the tech-support dump, fail with this text. The
    // push below carries it without the "tech-support: " in front.
    control({{"cmd", "fm_fail"}, {"op", 5}, {"text", "tech-support: no space left"}});
    file_mgr_show_tech_support(4);
    // With the failure set, the first message is already the error, with no progress before it.
    auto failed = reader.read_messages(1);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(json::parse(failed[0])["info"]["data"],
              json({{"type", "error"}, {"message", {{"error", "no space left"}}}}));
}

TEST_F(file_manager, cancel_reaches_the_running_operation_of_the_session) {
    // Session 4 gets two running operations of the same kind and session 8 gets one, so the cancel
    // has to choose among them.
    uint32_t first = control({{"cmd", "fm_history_add"}, {"sid", 4}, {"op", 5}, {"state", 1}})["id"];
    uint32_t second = control({{"cmd", "fm_history_add"}, {"sid", 4}, {"op", 5}, {"state", 1}})["id"];
    control({{"cmd", "fm_history_add"}, {"sid", 8}, {"op", 5}, {"state", 1}});
    {
        // The caller holds the socket's mutex around both calls, so cancel_file_mgr_operation must
        // not lock it itself.
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        EXPECT_TRUE(cancel_file_mgr_operation(4, FM_OP_TECH_SUPPORT));
        // Session 4 has no copy running. The tech-support entries do not count for another kind of
        // operation, so the result is false.
        EXPECT_FALSE(cancel_file_mgr_operation(4, FM_OP_COPY));
    }
    json entries = control({{"cmd", "fm_history"}, {"sid", 4}})["entries"];
    ASSERT_EQ(entries.size(), 2u);
    // The older operation is still in state 1. Only the newest one of the session was canceled,
    // which shows as state 3 in the second entry.
    EXPECT_EQ(entries[0]["id"], first);
    EXPECT_EQ(entries[0]["state"], 1);
    EXPECT_EQ(entries[1]["id"], second);
    EXPECT_EQ(entries[1]["state"], 3);
}

}  // namespace
