// File-manager requests against a scripted hub: what the request blocks put
// on the wire, how replies and records are read back, and what is pushed.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "administration/file-manager.h"
#include "classes/hub-rpc-ws.h"
#include "core/reply.h"
#include "device_root.h"
#include "fm_api.h"
#include "support/push_reader.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"
#include "support/time_zone.h"
#include "utils/file-manager.h"

namespace {

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::push_reader;
using testing_support::scripted_hub;
using testing_support::temp_root;

constexpr uint8_t kFm = 22;
// Codes under target kFm, as the tests script them: kDir answers directory records, kStart an
// operation id, kPoll that operation's state, kHistory history records, and kRequest takes a
// cancel.
constexpr uint16_t kDir = 0x2201, kStart = 0x2202, kPoll = 0x2203, kHistory = 0x2204, kRequest = 0x2205;

std::string hex(std::string const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    // The bytes are read as unsigned so that values from 0x80 up do not become negative indexes.
    // "stick" with its NUL gives 737469636b00.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// The type of the value decides how many bytes are written, in the host's byte order. Copying
// bytes allows unaligned offsets such as 279 for a double. The caller must keep offset plus size
// within the record, as nothing here checks it.
template <typename T>
void put(std::string& record, size_t offset, T value) {
    std::memcpy(&record[offset], &value, sizeof value);
}
// Writes no NUL of its own; the end of the text comes from the zero filling of the record, so a
// text must be shorter than its field to be terminated.
void put_text(std::string& record, size_t offset, std::string const& text) {
    std::memcpy(&record[offset], text.data(), text.size());
}

// A directory record, laid out by hand: name 0, type 256, unit 260,
// file system 263, size 279, free 287, time 295; 303 bytes.
std::string dir_record(std::string const& name, uint32_t type, std::string const& unit, double size, int64_t mtime = 0,
                       std::string const& fs = "", double free_space = 0) {
    // The last field ends the record: 295 + 8 = 303. The unit has 3 bytes (260 to 262) and the
    // file system 16 (263 to 278).
    std::string r(303, '\0');
    put_text(r, 0, name);
    put(r, 256, type);
    put_text(r, 260, unit);
    put_text(r, 263, fs);
    put(r, 279, size);
    put(r, 287, free_space);
    put(r, 295, mtime);
    return r;
}

// A history entry: id 0, operation 4, state 12, text 20; 1071 bytes.
std::string history_entry(uint32_t id, uint32_t op, uint32_t state, std::string const& text = "") {
    // Bytes 8 to 11 and 16 to 19 are not set and stay zero.
    std::string r(1071, '\0');
    put(r, 0, id);
    put(r, 4, op);
    put(r, 12, state);
    put_text(r, 20, text);
    return r;
}

hub_reply ok(std::string payload) { return hub_reply{0, std::move(payload), -1, false}; }
hub_reply refused(std::string text) { return hub_reply{1, std::move(text), -1, false}; }

// Routes frames by (target, code); a frame nobody answers gets status 8.
class fm_hub : public ::testing::Test {
protected:
    fm_hub() {
        hub.set_responder([this](hub_request const& r) {
            // Routes are looked up for each frame, so a test can change an answer between two
            // calls.
            auto it = routes.find({r.header.target, r.header.code});
            if (it == routes.end()) return hub_reply{8, "", -1, false};
            return it->second(r);
        });
    }
    // Closing on both sides of a test keeps a push connection from being carried into the next
    // one, which has a root of its own and so another socket path.
    void SetUp() override { hub_rpc_ws_close(); }
    void TearDown() override { hub_rpc_ws_close(); }

    // A second call for the same pair replaces the first answer, which is how the tables of rows
    // below script one case after another.
    void route(uint8_t target, uint16_t code, std::function<hub_reply(hub_request const&)> fn) {
        routes[{target, code}] = std::move(fn);
    }
    // An operation that starts as id 5 and ends as the given poll answer says.
    void operation_ends(json poll_answer) {
        // The poll answer does not depend on the id asked for; the copy test checks separately
        // that the poll names id 5. The answer is captured by value because it is used after this
        // method has returned.
        route(kFm, kStart, [](hub_request const&) { return ok(json{{"id", 5}}.dump()); });
        route(kFm, kPoll, [poll_answer](hub_request const&) { return ok(poll_answer.dump()); });
    }
    // Scripts the journal path, which is asked for as text from target 3 and not from the file
    // manager. The answer is the path without a NUL.
    void journal_is(std::string const& path) {
        route(3, 0x1400, [path](hub_request const& r) {
            EXPECT_EQ(r.text(), "CA|wlc-journals|#|ATTR_GET|storage");
            return ok(path);
        });
    }
    // Gives the matching frames in the order they came since the start of the test, so the first
    // is at index 0 and the newest at the back.
    std::vector<hub_request> frames(uint8_t target, uint16_t code) const {
        std::vector<hub_request> out;
        for (auto const& r : hub.requests())
            if (r.header.target == target && r.header.code == code) out.push_back(r);
        return out;
    }
    bool local_log_has(std::string const& text) const {
        for (auto const& line : testing_support::local_log_lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // The order of these members matters: they are destroyed in reverse, so the hub goes before
    // the routes that its responder reads, and the root goes last.
    temp_root root;
    std::map<std::pair<uint8_t, uint16_t>, std::function<hub_reply(hub_request const&)>> routes;
    scripted_hub hub;
};

TEST_F(fm_hub, copy_sends_its_text_with_the_nul_and_answers_by_the_output) {
    // State 2 is a success and state 3 a failure. A success with text answers "ok" with status
    // 200, one with only a result answers that result without a status. A failure's text is split
    // into one error per line with blank lines dropped, and an empty text gives a fixed message.
    struct row {
        json poll;
        bool result;
        json reply;
    } const rows[] = {
        {{{"state", 2}, {"text", "copied"}}, true, {{"data", {{"message", "ok"}, {"status", 200}}}}},
        {{{"state", 2}, {"text", ""}, {"result", "3 lines"}}, true, {{"data", {{"message", "3 lines"}}}}},
        {{{"state", 3}, {"text", "bad line 1\n\nbad line 2"}},
         false,
         {{"error", {{"errors", {"bad line 1", "bad line 2"}}, {"status", 400}}}}},
        {{{"state", 3}, {"text", ""}}, false, {{"error", {{"errors", {"fm_api: operation failed"}}, {"status", 400}}}}},
    };
    for (auto const& r : rows) {
        operation_ends(r.poll);
        json resp;
        EXPECT_EQ(cfg_mgr_copy_file("flash:data/a.cfg system:candidate-config", resp), r.result) << r.poll;
        EXPECT_EQ(resp, r.reply) << r.poll;
    }
    auto starts = frames(kFm, kStart);
    // One start for each of the four rows, the failing ones included.
    ASSERT_EQ(starts.size(), 4u);
    json start = json::parse(starts[0].text());
    EXPECT_EQ(start["op"], 0);
    // The NUL is part of the argument, so its hex form ends in 00.
    EXPECT_EQ(start["arg"], hex(std::string("flash:data/a.cfg system:candidate-config") + '\0'));
    EXPECT_EQ(json::parse(frames(kFm, kPoll)[0].text())["id"], 5);
}

TEST_F(fm_hub, copy_the_file_manager_refuses_to_start_answers_its_reason) {
    // Only the start is scripted, and its refusal text becomes the single error, in the same form
    // as a failure found by polling.
    route(kFm, kStart, [](hub_request const&) { return refused("no such file flash:data/a.cfg"); });
    json resp;
    EXPECT_FALSE(cfg_mgr_copy_file("flash:data/a.cfg system:candidate-config", resp));
    EXPECT_EQ(resp, json({{"error", {{"errors", {"no such file flash:data/a.cfg"}}, {"status", 400}}}}));
}

TEST_F(fm_hub, copy_text_that_is_not_two_paths_never_reaches_the_file_manager) {
    // The text must be two non-empty parts around a single space. "a  b" fails on the doubled
    // space, and "a\tb c" on the tab although it has just one space.
    for (char const* text : {"", "one", "a b c", " b", "a ", "a  b", "a\tb c"}) {
        json resp;
        EXPECT_FALSE(cfg_mgr_copy_file(text, resp)) << text;
        EXPECT_EQ(resp["error"]["status"], 400) << text;
    }
    // Covers every target, so the text is turned down before anything goes to the hub at all.
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(fm_hub, unmount_names_the_device_and_the_session) {
    operation_ends({{"state", 2}, {"text", ""}});
    EXPECT_TRUE(unmount_storage_device("stick", 5));
    json start = json::parse(frames(kFm, kStart).at(0).text());
    // The operation number differs from the copy's 0, and the session travels as sid beside the
    // hex argument.
    EXPECT_EQ(start["op"], 10);
    EXPECT_EQ(start["sid"], 5);
    EXPECT_EQ(start["arg"], hex(std::string("stick") + '\0'));

    // Replaces the routes set above, so the same call now ends in state 3. The caller gets only
    // false; the failure is noted in the local log.
    operation_ends({{"state", 3}, {"text", "device stick is not mounted"}});
    EXPECT_FALSE(unmount_storage_device("stick", 5));
    EXPECT_TRUE(local_log_has("unmount device stick failed"));
}

TEST_F(fm_hub, cancel_picks_the_latest_running_operation_of_its_kind) {
    // The entries are id, operation, state. In the first row 9 wins: 3 is older, 12 is another
    // operation and 13 is no longer running. The second row has no running operation of kind 5,
    // and the third has one whose id is 0, which is not cancelled.
    struct row {
        std::vector<std::string> history;
        bool cancelled;
        uint32_t id;
    } const rows[] = {
        {{history_entry(3, 5, 1), history_entry(9, 5, 1), history_entry(12, 0, 1), history_entry(13, 5, 2)}, true, 9},
        {{history_entry(3, 5, 2), history_entry(4, 0, 1)}, false, 0},
        {{history_entry(0, 5, 1)}, false, 0},
        {{}, false, 0},
    };
    for (auto const& r : rows) {
        std::string payload;
        for (auto const& e : r.history) payload += e;
        // Requests add up over the rows, so each row is judged by the growth since this count.
        size_t before = frames(kFm, kRequest).size();
        route(kFm, kHistory, [payload](hub_request const&) { return ok(payload); });
        route(kFm, kRequest, [](hub_request const&) { return ok(""); });
        EXPECT_EQ(cancel_file_mgr_operation(4, FM_OP_TECH_SUPPORT), r.cancelled);
        auto requests = frames(kFm, kRequest);
        if (!r.cancelled) {
            EXPECT_EQ(requests.size(), before);
            continue;
        }
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(json::parse(requests.back().text()), json({{"req", 17}, {"id", r.id}, {"sid", 4}}));
    }
    EXPECT_EQ(json::parse(frames(kFm, kHistory).at(0).text())["sid"], 4);

    // Either step can fail the cancel: here the history is refused, and further down the history
    // is read but the cancel request itself is refused.
    route(kFm, kHistory, [](hub_request const&) { return refused("busy"); });
    EXPECT_FALSE(cancel_file_mgr_operation(4, FM_OP_TECH_SUPPORT));
    route(kFm, kHistory, [](hub_request const&) { return ok(history_entry(7, 5, 1)); });
    route(kFm, kRequest, [](hub_request const&) { return refused("gone"); });
    EXPECT_FALSE(cancel_file_mgr_operation(4, FM_OP_TECH_SUPPORT));
}

TEST_F(fm_hub, tech_support_pushes_progress_result_and_errors_to_its_session) {
    // Listens at the socket path under this test's root, and is set up before the first push so
    // that no message is missed.
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    // Checks session and key on each message it unwraps, so the comparisons below need only look
    // at the data.
    auto data_of = [](std::string const& message) {
        json envelope = json::parse(message);
        EXPECT_EQ(envelope["sid"], 9);
        EXPECT_EQ(envelope["info"]["key"], "qiv-techsupport");
        return envelope["info"]["data"];
    };

    // A single poll answer carries both the progress and the final state, yet two messages are
    // expected: progress first, then the result.
    operation_ends({{"state", 2},
                    {"progress", {{{"percent", 40}, {"desc", "collecting logs"}}}},
                    {"text", ""},
                    {"result", "/mnt/data/data/ts.tgz"}});
    file_mgr_show_tech_support(9);
    auto messages = reader.read_messages(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(data_of(messages[0]),
              json({{"type", "progress"}, {"message", {{"progress_percent", 40}, {"state_desc", "collecting logs"}}}}));
    EXPECT_EQ(data_of(messages[1]),
              json({{"type", "result"}, {"message", {{"archive_path", "/mnt/data/data/ts.tgz"}}}}));

    // A success without a result has no archive to name and is pushed as an error. From a
    // failure's text only the first prefix, "fm: ", is dropped; the later "dump: " stays.
    struct row {
        json poll;
        std::string error;
    } const rows[] = {
        {{{"state", 2}, {"text", ""}}, "Internal Error"},
        {{{"state", 3}, {"text", "fm: dump: no space left"}}, "dump: no space left"},
    };
    for (auto const& r : rows) {
        operation_ends(r.poll);
        file_mgr_show_tech_support(9);
        auto got = reader.read_messages(1);
        ASSERT_EQ(got.size(), 1u) << r.poll;
        EXPECT_EQ(data_of(got[0]), json({{"type", "error"}, {"message", {{"error", r.error}}}}));
    }
}

TEST_F(fm_hub, callbacks_refuse_missing_arguments) {
    // A zeroed entry is enough, because the missing argument is refused whatever the entry holds.
    fm_history_entry_t entry{};
    std::string output;
    EXPECT_EQ(file_mgr_callback_finished(nullptr, &output, "x"), -1);
    EXPECT_EQ(file_mgr_callback_finished(&entry, nullptr, "x"), -1);
    EXPECT_EQ(qiv_techsupport_progress_print_callback(nullptr, &output), -1);
    EXPECT_TRUE(local_log_has("history_entry_data is NULL"));
    EXPECT_TRUE(local_log_has("arg is NULL"));
    // A session id that is not a number is pushed as -127.
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    send_qiv_techsupport_error_to_ws("x", "abc");
    auto got = reader.read_messages(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(json::parse(got[0])["sid"], -127);
    EXPECT_TRUE(local_log_has("failed to convert sid from str to int"));
}

TEST_F(fm_hub, listing_reads_records_and_hides_only_the_journal_directory) {
    // The expected times are written in UTC: 1709647629 is 2024-03-05 14:07:09 there, and a time
    // of 0 is the start of 1970.
    testing_support::time_zone utc("UTC");
    device::make_dirs(root.path("/media/usb/stick"));
    // site.cfg exists on disk as well as in the records and is expected as "Config". The entry of
    // type 7 has no file behind it and is expected as "File".
    std::ofstream(root.path("/media/usb/stick/site.cfg")) << "#!/usr/bin/clish\nhostname wlc\n";
    // Two entries share the name journals: the first is a directory (type 0) and must be hidden,
    // the second is of type 7 and must stay. The name alone is therefore not enough to hide an
    // entry.
    std::string records = dir_record("journals", 0, "B", 0) + dir_record("logs", 0, "B", 0, 1709647629) +
                          dir_record("site.cfg", 1, "KB", 1.5, 1709647629) + dir_record("journals", 7, "B", 12);
    route(kFm, kDir, [records](hub_request const& r) {
        EXPECT_EQ(r.text(), "usb://stick/");
        return ok(records);
    });
    journal_is("usb://stick/journals");
    json resp;
    ASSERT_TRUE(rpc_file_manager_directory_get(json{{"args", {{"path", "usb://stick/"}}}}, resp)) << resp;
    std::string base = root.path("/media/usb/stick/");
    json expected = {
        {{"name", "logs"},
         {"download_path", base + "logs"},
         {"type", "Directory"},
         {"size", 0.0},
         {"size_type", "B"},
         {"last_modified", "2024-03-05 14:07:09"}},
        {{"name", "site.cfg"},
         {"download_path", base + "site.cfg"},
         {"type", "Config"},
         {"size", 1.5},
         {"size_type", "KB"},
         {"last_modified", "2024-03-05 14:07:09"}},
        {{"name", "journals"},
         {"download_path", base + "journals"},
         {"type", "File"},
         {"size", 12.0},
         {"size_type", "B"},
         {"last_modified", "1970-01-01 00:00:00"}},
    };
    EXPECT_EQ(resp["data"], expected);
}

TEST_F(fm_hub, empty_or_failed_listing_is_an_empty_array) {
    route(kFm, kDir, [](hub_request const&) { return ok(""); });
    journal_is("usb://stick/journals");
    json resp;
    ASSERT_TRUE(rpc_file_manager_directory_get(json{{"args", {{"path", "usb://stick/"}}}}, resp));
    EXPECT_EQ(resp["data"], json::array());
    EXPECT_EQ(frames(3, 0x1400).size(), 1u);  // read once, for the path itself

    route(kFm, kDir, [](hub_request const&) { return refused("no such directory"); });
    // Cleared so that the array left by the first call cannot pass for the answer of the second.
    resp = json();
    // A refused listing still returns true with an empty array. What sets it apart from an empty
    // directory is the line in the local log.
    ASSERT_TRUE(rpc_file_manager_directory_get(json{{"args", {{"path", "usb://stick/"}}}}, resp));
    EXPECT_EQ(resp["data"], json::array());
    EXPECT_TRUE(local_log_has("error getting contents of usb://stick/"));
}

TEST_F(fm_hub, usage_of_the_removable_devices_from_partition_records) {
    std::vector<std::string> asked;
    route(kFm, kDir, [&asked](hub_request const& r) {
        asked.push_back(r.text());
        // Only usb has partitions; the other two devices answer with no records.
        if (r.text() != "usb://") return ok("");
        // Used is the size less the free space: 1000 - 250 = 750 for the stick and 64 - 64 = 0 for
        // the disk. The disk's empty file system name is shown as "--".
        return ok(dir_record("stick", 0, "B", 1000, 0, "vfat", 250) + dir_record("disk", 0, "B", 64, 0, "", 64));
    });
    json resp;
    ASSERT_TRUE(rpc_file_manager_supported_filesystems_get(json::object(), resp));
    // Each kind of device is asked for once, in this order.
    EXPECT_EQ(asked, (std::vector<std::string>{"usb://", "mmc://", "hdd://"}));
    // A kind without partitions still gets an empty object, and its count is 1, while usb with its
    // two records has 2.
    json expected = {
        {"usb",
         {{"stick", {{"Filesystem", "vfat"}, {"TotalSize", 1000.0}, {"Used", 750.0}, {"Free", 250.0}}},
          {"disk", {{"Filesystem", "--"}, {"TotalSize", 64.0}, {"Used", 0.0}, {"Free", 64.0}}}}},
        {"mmc", json::object()},
        {"hdd", json::object()},
        {"supported_filesystems", {{"hdd", 1}, {"mmc", 1}, {"usb", 2}}},
    };
    EXPECT_EQ(resp["data"], expected);
}

}  // namespace
