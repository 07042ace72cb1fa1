// Meta paths, their Linux paths and the checks the file manager's browser
// makes on them before anything is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "administration/file-manager.h"
#include "device_root.h"
#include "fm_api.h"
#include "support/temp_root.h"
#include "support/time_zone.h"
#include "utils/file-manager.h"

namespace {

using testing_support::temp_root;

// The parent directories are made first because an ofstream creates a file but not the directories
// above it. The path must hold a slash: without one, substr would take the whole name and make a
// directory of it. Binary mode keeps the bytes exactly as given.
void write_file(std::string const& path, std::string const& content) {
    auto slash = path.find_last_of('/');
    device::make_dirs(path.substr(0, slash));
    std::ofstream(path, std::ios::binary) << content;
}

std::string to_linux(std::string const& meta) {
    char out[256] = {};
    if (path_meta_to_linux(meta.c_str(), out, 255) != 0) return "<none>";
    return out;
}

TEST(file_manager_paths, meta_paths_map_onto_the_device_tree) {
    temp_root root;
    struct row {
        char const* meta;
        char const* linux_path;  // under the root; nullptr when refused
    } const rows[] = {
        {"usb://", "/media/usb/"},
        {"usb://stick/a.cfg", "/media/usb/stick/a.cfg"},
        {"mmc://card/x", "/media/mmc/card/x"},
        {"hdd://disk1/", "/media/hdd/disk1/"},
        {"flash:data/site.cfg", "/mnt/data/data/site.cfg"},
        {"flash://data/site.cfg", "/mnt/data/data/site.cfg"},
        {"tmpsys:dump.txt", "/tmp/dump.txt"},
        {"system:candidate-config", "/mnt/data/system/candidate-config"},
        {"crypto:cert/ca.pem", "/mnt/config/etc/crypto/cert/ca.pem"},
        {"USB://stick", nullptr},
        {"/media/usb/stick", nullptr},
        {"", nullptr},
    };
    for (auto const& r : rows)
        EXPECT_EQ(to_linux(r.meta), r.linux_path ? root.dir() + r.linux_path : "<none>") << r.meta;
    // The result must fit the caller's buffer.
    std::string long_path = "usb://" + std::string(300, 'a');
    char out[256];
    // The meta path alone has 6 + 300 = 306 characters, more than the 255 offered, so the call
    // must fail rather than hand back a shortened path.
    EXPECT_NE(path_meta_to_linux(long_path.c_str(), out, 255), 0);
}

TEST(file_manager_paths, meta_roots_are_the_eight_prefixes_exactly) {
    for (char const* p : {"usb://", "hdd://", "mmc://", "flash://", "flash:", "tmpsys:", "system:", "crypto:"})
        EXPECT_FALSE(is_not_meta_root(p)) << p;
    for (char const* p : {"usb:/", "USB://", "usb:// ", "usb://stick", "flash:/", "", "crypto"})
        EXPECT_TRUE(is_not_meta_root(p)) << p;
}

TEST(file_manager_paths, paths_may_not_climb_or_leave_their_storage_through_links) {
    temp_root root;
    device::make_dirs(root.path("/media/usb/stick/sub"));
    device::make_dirs(root.path("/mnt/data/database"));
    // "out" leads off the stick into the database directory, while "in" leads to another directory
    // of the same stick. Only what lies behind "out" must be refused.
    ASSERT_EQ(::symlink(root.path("/mnt/data/database").c_str(), root.path("/media/usb/stick/out").c_str()), 0);
    ASSERT_EQ(::symlink(root.path("/media/usb/stick/sub").c_str(), root.path("/media/usb/stick/in").c_str()), 0);
    struct row {
        char const* meta;
        bool allowed;
    } const rows[] = {
        {"usb://stick/a.cfg", true},   {"usb://stick/sub/new", true},
        {"usb://stick/in/x", true},    {"usb://stick/out", true},  // the link itself lies on the stick
        {"usb://stick/out/x", false},  {"usb://stick/../../../etc/passwd", false},
        {"usb://stick/sub/..", false}, {"usb://..", false},
        {"nowhere:x", false},
    };
    for (auto const& r : rows) EXPECT_EQ(!checked_linux_path(r.meta).empty(), r.allowed) << r.meta;
}

TEST(file_manager_paths, journal_storage_is_protected_as_a_whole) {
    temp_root root;
    device::make_dirs(root.path("/media/usb/stick/journals"));
    std::string const journal = "usb://stick/journals";
    struct row {
        char const* path;
        bool is_protected;
    } const rows[] = {
        {"usb://stick/journals", true},      {"usb://stick/journals/", true}, {"usb://stick/journals/2024.log", true},
        {"usb://stick//journals", true},  // the same directory by its Linux path
        {"usb://stick/journals-old", false}, {"usb://stick/", false},         {"usb://stick/journal", false},
    };
    for (auto const& r : rows) EXPECT_EQ(is_journal_protected(r.path, journal), r.is_protected) << r.path;
    // A trailing slash on the configured journal path changes nothing, and an empty journal path
    // protects nothing.
    EXPECT_TRUE(is_journal_protected("usb://stick/journals", journal + "/"));
    EXPECT_FALSE(is_journal_protected("usb://stick/journals", ""));
}

TEST(file_manager_paths, config_files_start_with_the_shell_signature) {
    temp_root root;
    write_file(root.path("/media/usb/stick/full.cfg"), "#!/usr/bin/clish\nhostname wlc\n");
    // The signature has 16 characters. This file holds exactly those and no line break, and still
    // counts as a configuration.
    write_file(root.path("/media/usb/stick/exact.cfg"), "#!/usr/bin/clish");
    // One character short of the signature, so there is too little to compare.
    write_file(root.path("/media/usb/stick/short.cfg"), "#!/usr/bin/clis");
    write_file(root.path("/media/usb/stick/empty.cfg"), "");
    // Longer than 16 characters, so this file is refused for its content and not for its length.
    write_file(root.path("/media/usb/stick/other.txt"), "#!/bin/sh\necho hello world\n");
    struct row {
        char const* meta;
        bool config;
    } const rows[] = {
        {"usb://stick/full.cfg", true},
        {"usb://stick/exact.cfg", true},
        {"usb://stick/short.cfg", false},
        {"usb://stick/empty.cfg", false},
        {"usb://stick/other.txt", false},
        {"usb://stick/missing", false},
        {"nowhere:x", false},
    };
    for (auto const& r : rows) EXPECT_EQ(is_file_config(r.meta), r.config) << r.meta;
    // The log is searched after the loop, because the calls on the short and empty files are what
    // write this line. The test does not tell which of them wrote it.
    bool short_logged = false;
    for (auto const& line : testing_support::local_log_lines())
        if (line.find("Could not read the first line or the file is empty") != std::string::npos) short_logged = true;
    EXPECT_TRUE(short_logged);
}

TEST(file_manager_paths, datetime_of_a_record) {
    // The text is in local time, so the zone is pinned to UTC for the rest of the test; elsewhere
    // the expected hours would shift.
    testing_support::time_zone utc("UTC");
    EXPECT_EQ(get_datetime_string(1709647629), "2024-03-05 14:07:09");
    EXPECT_EQ(get_datetime_string(0), "1970-01-01 00:00:00");
    // A year that needs more than 19 characters cannot be written.
    temp_root root;
    // 400000000000000 seconds are more than 12 million years. An eight-digit year makes the text
    // 23 characters instead of 19, and "--" is returned in its place.
    EXPECT_EQ(get_datetime_string(static_cast<time_t>(400000000000000LL)), "--");
}

TEST(file_manager_paths, download_is_allowed_only_below_the_four_roots) {
    temp_root root;
    write_file(root.path("/mnt/data/data/x"), "x");
    // "/mnt/data/database" begins with the same characters as the allowed "/mnt/data/data", so a
    // plain prefix comparison would wrongly let this file through.
    write_file(root.path("/mnt/data/database/x"), "x");
    write_file(root.path("/tmp/x"), "x");
    write_file(root.path("/media/usb/stick/a.cfg"), "x");
    device::make_dirs(root.path("/media/usb/stick"));
    ASSERT_EQ(::symlink(root.path("/mnt/data/database/x").c_str(), root.path("/media/usb/stick/link").c_str()), 0);
    // Both links lie on the stick. This one points at an allowed file and passes, the one before
    // it points into the database and does not: the target decides.
    ASSERT_EQ(::symlink(root.path("/mnt/data/data/x").c_str(), root.path("/media/usb/stick/inside").c_str()), 0);
    struct row {
        std::string path;
        bool allowed;
    } const rows[] = {
        {root.path("/mnt/data/data/x"), true},
        {root.path("/media/usb/stick/a.cfg"), true},
        {root.path("/media/usb/stick/inside"), true},
        {root.path("/mnt/data/database/x"), false},
        {root.path("/mnt/data/data/../database/x"), false},
        {root.path("/mnt/data/data/../data/x"), false},
        {root.path("/tmp/x"), false},
        {root.path("/media/usb/stick/link"), false},
        {root.path("/media/usb/stick/missing"), false},
        {"/mnt/data/data/x", false},  // outside this device's tree
        {"relative/x", false},
    };
    // "/mnt/data/data/../data/x" names an allowed file but is refused for its "..", and a missing
    // file is refused as well.
    for (auto const& r : rows) {
        json resp;
        bool ok = rpc_file_manager_is_file_download_allowed(json{{"args", {{"path", r.path}}}}, resp);
        EXPECT_EQ(ok, r.allowed) << r.path;
        if (!r.allowed) {
            // Each refusal in the table gives the same message and status, whether the path
            // climbs, is missing or lies elsewhere.
            EXPECT_EQ(resp["error"], json({{"message", "not allowed to download from this path"}, {"status", 400}}))
                << r.path;
        }
    }
    json resp;
    EXPECT_FALSE(rpc_file_manager_is_file_download_allowed(json{{"args", json::object()}}, resp));
    EXPECT_EQ(resp["error"]["status"], 400);
}

TEST(file_manager_requests, copy_output_lines_and_dump_error_reasons) {
    struct lines_row {
        char const* output;
        json lines;
    } const lines_rows[] = {
        {"first\n\nsecond", {"first", "second"}},
        {"", {""}},
        {"one", {"one"}},
        {"a\n\n\nb\n", {"a", "b", ""}},
    };
    // A run of line breaks separates only once, but a break at the end still leaves an empty last
    // line: "a\n\n\nb\n" gives "a", "b" and "". Empty output gives one empty line, not an empty
    // list.
    for (auto const& r : lines_rows) EXPECT_EQ(copy_output_lines(r.output), r.lines) << r.output;

    struct reason_row {
        char const* text;
        char const* reason;
    } const reason_rows[] = {
        {"fm: disk full", "disk full"},     {"fm:disk full", "disk full"}, {"fm:  two blanks", " two blanks"},
        {"no colon here", "no colon here"}, {"a: b: c", "b: c"},           {"ends:", ""},
    };
    // The reason is what follows the first colon, less one blank: "a: b: c" gives "b: c", and of
    // two blanks the second stays. Without a colon the whole text is the reason.
    for (auto const& r : reason_rows) EXPECT_EQ(techsupport_error_reason(r.text), r.reason) << r.text;
}

}  // namespace
