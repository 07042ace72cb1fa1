// Configuration files end to end: the plug-in's methods against the simulated
// device's files, its file manager, its configuration manager and clish.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/hub-rpc2.h"
#include "support/plugin_device.h"

namespace {

namespace fs = std::filesystem;

// These are paths as the device knows them. The tests pass them through root.path() before
// touching a file, so the work is done in the tree of the test and not on the host.
constexpr char kRunning[] = "/mnt/data/system/running_config";
constexpr char kCandidate[] = "/mnt/data/system/candidate_config";
constexpr char kFactory[] = "/mnt/data/system/factory_config";
// The final slash is needed: file names are appended to this directly, and the delete test builds
// the paths it expects in an error message the same way.
constexpr char kBackup[] = "/mnt/data/backup/";

// A configuration as the device writes it: one sample element.
std::string config_with(std::string const& element) {
    // The final line feed counts. The reset test writes a factory file without one and still
    // expects the candidate to equal this text byte for byte.
    return "#!/usr/bin/clish\ndevsim-test|samples|#|OBJ_CREATE|" + element + "\n";
}

// Replies are compared with this as a whole, so an extra member in the error object fails a test
// just as a wrong status does.
json error_of(int status, std::string const& message) {
    return {{"error", {{"message", message}, {"status", status}}}};
}

class cfgfiles : public testing_support::plugin_device {
protected:
    // The page name that the log lines are expected to carry, as in "on page 'files' copied
    // config".
    cfgfiles() { breadcrumbs = "files"; }
    void SetUp() override {
        plugin_device::SetUp();
        // diff.txt is written in the current directory: each test has its own.
        old_dir_ = fs::current_path();
        // The current directory belongs to the whole process, so the relative name diff.txt means
        // the same file to the plug-in and to the test.
        fs::current_path(root.path(""));
    }
    // Without the way back, the next test would record this test's tree as its old directory.
    void TearDown() override { fs::current_path(old_dir_); }

    // Creates missing parent directories and truncates an existing file in place, so its inode
    // stays the same; the test of a candidate rewritten in place depends on that. The stream is a
    // temporary, closed at the end of its statement, so the content is in the file before the next
    // call. Returns the host path.
    std::string write(std::string const& device_path, std::string const& content) {
        std::string p = root.path(device_path);
        fs::create_directories(fs::path(p).parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
        return p;
    }
    // A file that cannot be opened reads as an empty string, so compare with some content where
    // the file's existence matters.
    std::string read(std::string const& device_path) const {
        std::ifstream in(root.path(device_path), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The sample elements of the candidate, asked of the configuration manager.
    std::string candidate_elements() {
        // Each name in the reply is followed by a space: one element reads "old ", and an empty
        // candidate reads "".
        std::string names;
        bool ok = hubrpc2_query_cfg("CA|devsim-test|samples|#|OBJ_GET_ELEM_NAMES", [&names](message_s* reply) {
            names = reply_payload_text(reply);
            return true;
        });
        // Tells a failed query from an empty candidate, since both would leave names empty.
        EXPECT_TRUE(ok);
        return names;
    }
    // Goes through the simulator's control command, not through the file. The ASSERT leaves only
    // this helper: after a failed seed the test is marked as failed, but its body runs on.
    void seed_candidate(std::string const& element) {
        json r = device.control({{"cmd", "cfg_seed"}, {"lines", {"devsim-test|samples|#|OBJ_CREATE|" + element}}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
    }
    // A clish that fails, in place of the device's.
    void break_clish(std::string const& script = "#!/bin/sh\nexit 3\n") {
        // The old entry is removed before the script is written. If it is a symbolic link, opening
        // it for writing would overwrite the program it points to.
        std::string link = root.path("/usr/bin/clish");
        fs::remove(link);
        std::ofstream(link) << script;
        // The execute bit is needed for the script to start and exit with 3. Without it the test
        // would meet the other failure, a clish that cannot start.
        fs::permissions(link, fs::perms::owner_all);
    }

    fs::path old_dir_;
};

// A line feed is added only where the last line lacks one: "a\nb" becomes "a\nb\n", while an empty
// file stays empty and a blank line in the middle is kept.
TEST_F(cfgfiles, download_ends_every_line) {
    struct row {
        char const* type;
        char const* file;
        std::string content;
        std::string text;
    };
    std::vector<row> const rows = {
        {"running", kRunning, "a\nb", "a\nb\n"},
        {"running", kRunning, "", ""},
        {"candidate", kCandidate, "x\n\ny\n", "x\n\ny\n"},
    };
    for (auto const& r : rows) {
        write(r.file, r.content);
        EXPECT_EQ(call("administration.file_management.download_config", {{"type_file", r.type}}),
                  json({{"data", r.text}}))
            << r.type << " " << r.content;
    }
    EXPECT_EQ(call("administration.file_management.download_config", {{"type_file", "startup"}}),
              error_of(500, "error unknown argument"));
    // A missing file is an error, unlike the empty file in the rows above, which gives empty data.
    fs::remove(root.path(kRunning));
    EXPECT_EQ(call("administration.file_management.download_config", {{"type_file", "running"}}),
              error_of(500, "error reading file"));
}

TEST_F(cfgfiles, reset_replaces_the_candidate_the_device_loads) {
    seed_candidate("old");
    // Makes sure the manager already holds the old candidate, so the later "factory " can only
    // come from a reload.
    ASSERT_EQ(candidate_elements(), "old ");
    write(kFactory, "#!/usr/bin/clish\ndevsim-test|samples|#|OBJ_CREATE|factory");  // no final line feed
    EXPECT_EQ(call("administration.file_management.reset_to_factory"),
              json({{"data", {{"message", "ok"}, {"status", 200}}}}));
    // Both views are checked: the file, now with its final line feed, and the configuration
    // manager's own answer.
    EXPECT_EQ(read(kCandidate), config_with("factory"));
    EXPECT_EQ(candidate_elements(), "factory ");
    EXPECT_EQ(logged("on page 'files' copied config \"factory-config\" to \"candidate\""), 1u);
    // Nothing is left beside the candidate.
    for (auto const& e : fs::directory_iterator(root.path("/mnt/data/system")))
        EXPECT_EQ(e.path().filename().string().find("candidate_config."), std::string::npos) << e.path();
}

// A candidate file rewritten behind the configuration manager's back is what
// its very next frame sees, whatever the frame's code.
TEST_F(cfgfiles, candidate_rewritten_behind_the_manager_is_seen_at_once) {
    struct row {
        char const* what;
        // Runs after the seeding in the loop below, so each row starts from the same state
        // whatever the row before it did.
        std::function<void()> rewrite;
        char const* elements;  // of the candidate afterwards
    };
    std::vector<row> const rows = {
        {"reset to factory",
         [&] {
             write(kFactory, config_with("fac"));
             ASSERT_TRUE(call("administration.file_management.reset_to_factory").contains("data"));
         },
         "fac "},
        // Same inode, same size, within the tick of the device's own write.
        {"rewritten in place", [&] { write(kCandidate, config_with("new")); }, "new "},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.what);
        // Both datastores get the same line, so a later is_changed of true comes from the rewrite
        // alone. The names "old" and "new" have three letters each, which keeps the file size
        // equal in the second row.
        json seeded = device.control(
            {{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", {"devsim-test|samples|#|OBJ_CREATE|old"}}});
        ASSERT_FALSE(seeded.contains("error")) << seeded.dump();
        r.rewrite();
        // This must be the first request after the rewrite. If the element names were asked first,
        // that query could do the reload and hide a stale answer here.
        EXPECT_EQ(call("configuration.is_changed"), json({{"data", {{"is_changed", true}}}}));
        EXPECT_EQ(candidate_elements(), r.elements);
    }
}

TEST_F(cfgfiles, reset_or_copy_refused_keeps_the_candidate) {
    seed_candidate("kept");
    std::string before = read(kCandidate);
    ASSERT_EQ(before, config_with("kept"));
    write(kFactory, config_with("factory"));
    // The factory file is in place at this point, so the edit mode is the only reason left for the
    // refusal.
    EXPECT_EQ(call_as(in_mode("RU"), "administration.file_management.reset_to_factory"),
              error_of(400, "Edit Mode not enabled"));
    EXPECT_EQ(read(kCandidate), before);
    write(std::string(kBackup) + "saved.cfg", config_with("saved"));
    EXPECT_EQ(call_as(in_mode("RU"), "administration.file_management.archive_config.copy", {{"id", "saved.cfg"}}),
              error_of(400, "Edit Mode not enabled"));
    EXPECT_EQ(read(kCandidate), before);
    // Now the edit mode is right and the source is missing. The candidate must survive this too,
    // so the source has to be read before the candidate is touched.
    fs::remove(root.path(kFactory));
    EXPECT_EQ(call("administration.file_management.reset_to_factory"), error_of(500, "error reading file"));
    EXPECT_EQ(read(kCandidate), before);
    EXPECT_EQ(candidate_elements(), "kept ");
    EXPECT_EQ(logged("copied config \"factory-config\""), 0u);
}

TEST_F(cfgfiles, reset_that_cannot_replace_the_candidate_leaves_nothing_behind) {
    write(kFactory, config_with("factory"));
    // A directory in the candidate's place cannot be replaced by a file.
    fs::remove(root.path(kCandidate));
    // Creates a directory named candidate_config with one file in it, because write() makes the
    // parents of the path it is given.
    write(std::string(kCandidate) + "/keep", "x");
    EXPECT_EQ(call("administration.file_management.reset_to_factory"), error_of(500, "error reading file"));
    EXPECT_EQ(read(std::string(kCandidate) + "/keep"), "x");
    size_t files = 0;
    for (auto const& e : fs::directory_iterator(root.path("/mnt/data/system")))
        if (e.path().filename().string().rfind("candidate_config", 0) == 0) ++files;
    // The one match is the directory itself; a temporary file left next to it would share the
    // prefix and make the count 2.
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(logged("copied config \"factory-config\""), 0u);
}

// The files are created out of order and with one upper-case name: B.cfg has to come before a.cfg.
// The subdirectory must not be listed, which leaves three entries.
TEST_F(cfgfiles, archive_list_in_alphasort_order_with_dates) {
    write(std::string(kBackup) + "b.cfg", "bb");
    write(std::string(kBackup) + "a.cfg", "aaa");
    write(std::string(kBackup) + "B.cfg", "");
    fs::create_directories(root.path(std::string(kBackup) + "dir"));
    time_t when = 1767225600;  // 2026-01-01 00:00:00 UTC
    utimbuf times{when, when};
    ASSERT_EQ(::utime(root.path(std::string(kBackup) + "a.cfg").c_str(), &times), 0);
    char local[32];
    struct tm tm_local {};
    // The expected date is formatted in the local time zone, as the reply's is, so the test does
    // not depend on the zone of the host.
    localtime_r(&when, &tm_local);
    std::strftime(local, sizeof local, "%Y-%m-%d %H:%M:%S", &tm_local);

    json r = call("administration.file_management.archive_config.get");
    ASSERT_TRUE(r.contains("data")) << r.dump();
    ASSERT_EQ(r["data"].size(), 3u) << r.dump();
    EXPECT_EQ(r["data"][0]["id"], "B.cfg");
    EXPECT_EQ(r["data"][1], json({{"id", "a.cfg"}, {"size", 3}, {"modification_date", local}}));
    EXPECT_EQ(r["data"][2]["id"], "b.cfg");
    EXPECT_EQ(r["data"][2]["size"], 2);

    fs::remove_all(root.path(kBackup));
    // A backup directory that does not exist gives an empty list, not an error.
    EXPECT_EQ(call("administration.file_management.archive_config.get"), json({{"data", json::array()}}));
}

TEST_F(cfgfiles, archive_copy_loads_the_candidate) {
    write(std::string(kBackup) + "saved.cfg", config_with("saved"));
    json r = call("administration.file_management.archive_config.copy", {{"id", "saved.cfg"}});
    EXPECT_EQ(r, json({{"data", {{"fileName", "saved.cfg"}}}}));
    EXPECT_EQ(candidate_elements(), "saved ");
    EXPECT_EQ(logged("on page 'files' copied config saved.cfg to \"candidate\""), 1u);

    // The running configuration (empty here) replaces the candidate.
    r = call("administration.file_management.archive_config.copy", {{"id", "running-config"}});
    // The name running-config is accepted although no such file is in the backup directory. The
    // element "saved" is gone afterwards, so the copy replaces the candidate and does not merge
    // into it.
    EXPECT_EQ(r, json({{"data", {{"fileName", "running-config"}}}}));
    EXPECT_EQ(candidate_elements(), "");
}

TEST_F(cfgfiles, archive_copy_of_an_unknown_name_runs_nothing) {
    write(std::string(kBackup) + "saved.cfg", config_with("saved"));
    // A valid configuration outside the backup directory: if a name or link reached it, the
    // candidate would visibly change from "kept ".
    write("/mnt/data/outside.cfg", config_with("outside"));
    fs::create_directories(root.path(std::string(kBackup) + "dir"));
    fs::create_symlink(root.path("/mnt/data/outside.cfg"), root.path(std::string(kBackup) + "link.cfg"));
    seed_candidate("kept");
    // Names that resolve to a real file are refused as well: dir/../saved.cfg leads back to an
    // existing backup, and link.cfg is a link to a readable file. The reserved name is
    // case-sensitive, so Running-config is unknown.
    for (std::string id :
         {"../outside.cfg", "dir", "missing.cfg", "dir/../saved.cfg", "link.cfg", "saved.cfg x", "Running-config"}) {
        EXPECT_EQ(call("administration.file_management.archive_config.copy", {{"id", id}}),
                  error_of(400, "config " + id + " not found"))
            << id;
    }
    EXPECT_EQ(candidate_elements(), "kept ");
    EXPECT_EQ(logged("to \"candidate\""), 0u);
}

TEST_F(cfgfiles, failing_clish_is_an_error) {
    write(std::string(kBackup) + "saved.cfg", config_with("saved"));
    // A backup the configuration manager refuses: clish exits non-zero.
    write(std::string(kBackup) + "bad.cfg", "#!/usr/bin/clish\nno-such-area|#|OBJ_CREATE|x\n");
    EXPECT_EQ(call("administration.file_management.archive_config.copy", {{"id", "bad.cfg"}}),
              error_of(500, "error copying config bad.cfg"));

    // From here on even the valid saved.cfg has to fail, and the comparison with it, as both
    // depend on the exit status of clish.
    break_clish();
    EXPECT_EQ(call("administration.file_management.archive_config.copy", {{"id", "saved.cfg"}}),
              error_of(500, "error copying config saved.cfg"));
    EXPECT_EQ(call("administration.file_management.compare_configs",
                   {{"config1", "running-config"}, {"config2", "saved.cfg"}}),
              error_of(500, "error comparing configs"));
    fs::remove(root.path("/usr/bin/clish"));  // cannot start at all
    EXPECT_EQ(call("administration.file_management.archive_config.copy", {{"id", "saved.cfg"}}),
              error_of(500, "error copying config saved.cfg"));
    EXPECT_EQ(candidate_elements(), "");
    EXPECT_EQ(logged("to \"candidate\""), 0u);
}

TEST_F(cfgfiles, delete_reports_what_it_could_not_remove) {
    write(std::string(kBackup) + "one.cfg", "1");
    write(std::string(kBackup) + "two.cfg", "2");
    std::string const dir = root.path(kBackup);

    // The deletion is not all or nothing: one.cfg is removed although the reply is an error, and
    // the message lists only the path that failed.
    json r = call("administration.file_management.archive_config.delete", {{"ids", {"one.cfg", "missing.cfg"}}});
    EXPECT_EQ(r, error_of(500, "error deleting files: [\"" + dir + "missing.cfg\"]"));
    EXPECT_FALSE(fs::exists(dir + "one.cfg"));

    write("/mnt/data/victim.cfg", "v");
    r = call("administration.file_management.archive_config.delete", {{"ids", {"../victim.cfg", ".."}}});
    EXPECT_EQ(r, error_of(500, "error deleting files: [\"" + dir + "../victim.cfg\",\"" + dir + "..\"]"));
    EXPECT_TRUE(fs::exists(root.path("/mnt/data/victim.cfg")));

    // A list with an element that is not a name removes nothing.
    // A NUL would cut the path short at "two.cfg".
    r = call("administration.file_management.archive_config.delete", {{"ids", {std::string("two.cfg\0x", 9)}}});
    // The name sent is 9 bytes long: seven for two.cfg, then the NUL and an x. The length is
    // passed explicitly because a plain C string would end at the NUL.
    EXPECT_EQ(r["error"]["status"], 500) << r.dump();
    EXPECT_TRUE(fs::exists(dir + "two.cfg"));

    // The whole list is checked before the first removal: two.cfg stands ahead of the number 7 and
    // still survives.
    r = call("administration.file_management.archive_config.delete", {{"ids", json::array({"two.cfg", 7})}});
    EXPECT_EQ(r["error"]["status"], 400) << r.dump();
    EXPECT_TRUE(fs::exists(dir + "two.cfg"));

    r = call("administration.file_management.archive_config.delete", {{"ids", {"two.cfg"}}});
    EXPECT_EQ(r, json({{"data", {{"configs", {"two.cfg"}}}}}));
    EXPECT_FALSE(fs::exists(dir + "two.cfg"));
    EXPECT_EQ(logged("on page 'files' deleted config two.cfg"), 1u);
    // The first call did remove one.cfg, but its reply was an error, and no line was logged for
    // it.
    EXPECT_EQ(logged("deleted config one.cfg"), 0u);
}

TEST_F(cfgfiles, compare_skips_the_coloured_header) {
    write(std::string(kBackup) + "b.cfg", config_with("added"));
    json r =
        call("administration.file_management.compare_configs", {{"config1", "running-config"}, {"config2", "b.cfg"}});
    // Only the changed line is left, with its colour codes: green for an added line, then the
    // reset.
    EXPECT_EQ(r, json({{"data", {"\x1b[32m+devsim-test|samples|#|OBJ_CREATE|added\x1b[0m"}}})) << r.dump();
    // The output stays in diff.txt, readable by its owner only.
    struct stat st {};
    // Uses lstat so that a link in place of the file would be examined itself and not followed.
    ASSERT_EQ(::lstat("diff.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    r = call("administration.file_management.compare_configs",
             {{"config1", "running-config"}, {"config2", "default-config"}});
    EXPECT_EQ(r, json({{"data", json::array()}}));
    // Both names are bad here, and the error names config1, so the first argument is checked
    // first. The next call has a good config1 and gets the error for config2.
    EXPECT_EQ(
        call("administration.file_management.compare_configs", {{"config1", "nope.cfg"}, {"config2", "../b.cfg"}}),
        error_of(400, "config nope.cfg not found"));
    EXPECT_EQ(call("administration.file_management.compare_configs", {{"config1", "b.cfg"}, {"config2", "../b.cfg"}}),
              error_of(400, "config ../b.cfg not found"));
}

TEST_F(cfgfiles, compare_does_not_follow_a_link_at_diff_txt) {
    write(std::string(kBackup) + "b.cfg", config_with("added"));
    std::string target = write("/mnt/data/precious", "keep");
    fs::remove("diff.txt");
    fs::create_symlink(target, "diff.txt");
    // The output file must be refused when opened. Following the link would truncate the target,
    // whose content is checked next.
    EXPECT_EQ(
        call("administration.file_management.compare_configs", {{"config1", "running-config"}, {"config2", "b.cfg"}}),
        error_of(500, "error opening file diff.txt"));
    EXPECT_EQ(read("/mnt/data/precious"), "keep");
}

TEST_F(cfgfiles, uploaded_file_copied_into_the_candidate) {
    write("/mnt/data/data/up.cfg", config_with("uploaded"));
    json r = call("administration.file_management.copy", {{"fileName", "up.cfg"}});
    EXPECT_EQ(r, json({{"data", {{"fileName", "up.cfg"}}}}));
    EXPECT_EQ(candidate_elements(), "uploaded ");
    EXPECT_EQ(logged("with IP 10.0.0.5 on page 'files' uploaded config up.cfg"), 1u);

    write("/mnt/data/backup/other.cfg", config_with("other"));
    // A path with a directory part, a name with a space, the parent directory and an empty name
    // are all refused, although the first one leads to an existing configuration.
    for (std::string name : {"../backup/other.cfg", "a b", "..", ""}) {
        r = call("administration.file_management.copy", {{"fileName", name}});
        EXPECT_EQ(r["error"]["status"], 400) << name << r.dump();
    }
    EXPECT_EQ(candidate_elements(), "uploaded ");
    // The count is still the one from the successful copy, so the four refusals logged no upload.
    EXPECT_EQ(logged("uploaded config"), 1u);
}

}  // namespace
