// Configuration commands end to end: the plug-in's builder, setters, readers
// and guard against the simulated device's configuration manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "core/command-guard.h"
#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/sock-wrapper.h"
#include "qiv_secret.h"
#include "support/plugin_device.h"
#include "utils/utils.h"

namespace {

// The sample family's record, read offset by offset (851 bytes).
constexpr size_t kSampleSize = 851;

// The fields lie back to back: the id at 5 takes 64 bytes up to 69, the description 256 up to 325,
// then the enable byte, four bytes of vlan at 326, the mode byte at 330, and the key at 331 with
// 520 bytes, ending at 851, which is kSampleSize. strnlen stops at the width, so a field filled
// without a terminating zero does not run into the next one. The vlan is copied out because offset
// 326 is not aligned for an int32_t.
json sample_record(unsigned char const* r) {
    auto text = [r](size_t at, size_t width) {
        auto p = reinterpret_cast<char const*>(r + at);
        return std::string(p, strnlen(p, width));
    };
    int32_t vlan = 0;
    std::memcpy(&vlan, r + 326, sizeof vlan);
    return json{{"id", text(5, 64)},
                {"description", text(69, 256)},
                {"enable", r[325] != 0},
                {"vlan", vlan},
                {"mode", r[330] == 1 ? "manual" : "auto"},
                {"key", text(331, 520)}};
}

// The command guard lives in the test process, not in the simulated device, so it is reset on both
// sides of a test to keep one test's state from reaching the next. The helpers that talk through
// the plug-in's socket lock its mutex themselves. A test must not hold that mutex when it calls
// them, since a std::mutex cannot be locked twice by one thread.
class cfg_manager : public testing_support::plugin_device {
protected:
    void SetUp() override {
        plugin_device::SetUp();
        command_guard_reset();
    }
    void TearDown() override { command_guard_reset(); }

    bool apply(std::string const& text, json& resp) {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        return apply_command(text, resp);
    }
    // The assertion returns from this helper only, so a refused command marks the test as failed
    // but the test body goes on.
    void apply_ok(std::string const& text) {
        json resp;
        ASSERT_TRUE(apply(text, resp)) << text << " " << resp.dump();
    }
    // Reads the binary form: fixed-size records, at most 400 of them, each decoded by
    // sample_record. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    json read_list(std::string const& mode = "CA") {
        json out;
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        attr_params p;
        p.mode = mode;
        p.area = "devsim-test";
        p.object = "samples";
        p.value2 = "all";
        EXPECT_TRUE(query_record_list(p.perform_operation(OBJ_GET_BY_FILTER), kSampleSize, 400, out, sample_record))
            << out.dump();
        return out;
    }
    // Reads the same elements in the JSON text form. Plain fields arrive as strings, so a vlan of
    // 9 is "9" here but the number 9 in read_list, while the list fields become arrays.
    json read_json() {
        json out;
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        attr_params p;
        p.mode = json_reflection("CA");
        p.area = "devsim-test";
        p.object = "samples";
        p.value2 = "all";
        p.parser.list_fields = {"members", "bands"};
        p.parser.plain_fields = {"description", "vlan", "key"};
        EXPECT_TRUE(get_all_json(out, p, OBJ_GET_BY_FILTER));
        return out;
    }
    json names() {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        return get_objects_names_list("CA|devsim-test|samples|", "#|OBJ_GET_ELEM_NAMES");
    }
    // Goes over the control channel instead of the plug-in's socket, so a store can be compared
    // without relying on the readers under test.
    std::string dump(char const* store = "CA") {
        return device.control({{"cmd", "cfg_dump"}, {"datastore", store}})["text"].get<std::string>();
    }
    json commands() { return device.control({{"cmd", "cfg_commands"}})["commands"]; }
    // The commit through the transport: the device's status.
    int commit() {
        // Starts at -1 so that a reply that never arrives cannot pass for status 0. The callback
        // uses the comma operator to store the status and then return true.
        int status = -1;
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        hubrpc2_query_cfg_commit("alice", 7, [&status](message_s* reply) { return status = reply->status, true; });
        return status;
    }
    std::string file(char const* name) { return testing_support::read_file(root.path(std::string("/mnt/data/system/") + name)); }
    void disk_full(bool value) { ASSERT_EQ(device.control({{"cmd", "disk_full"}, {"value", value}}).value("ok", false), true); }
};

TEST_F(cfg_manager, SetterTransactionIsAppliedAsOneUnitAndReadBack) {
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p1");
    json args = {
        {"description", "Lab | 1\n"},          {"enable", true}, {"vlan", 42}, {"mode", "manual"}, {"key", "s3cret"},
        {"key_input_mode", "ascii-text none"}, {"unused", "x"}};
    // Runs before the setters, because the arguments hold a bool and a number while the setters
    // build command text.
    stringify_nodes(args);
    attr_params t;
    t.area = "devsim-test";
    t.object = "samples";
    t.object_id = "p1";
    std::vector<std::string> cmds;
    // The description contains a bar and a newline, which are separators in the command language.
    // Sent as hex it cannot break the command apart.
    set_hex_string_params(cmds, args, {"description"}, t);
    set_string_params(cmds, args, {"vlan", "mode"}, t);
    attr_params b = t;
    b.name = "enable";
    set_bool_param(cmds, args, b);
    attr_params k = t;
    k.name = "key";
    set_password(cmds, args, k, false);
    // One command each for description, vlan, mode, enable and key. The "unused" argument adds
    // none, and key_input_mode only steers set_password.
    ASSERT_EQ(cmds.size(), 5u);
    apply_ok(stringize_transaction(cmds));
    // The device's last logged command equals the whole text, which shows that the five commands
    // travelled as one and not one by one.
    EXPECT_EQ(commands().back(), stringize_transaction(cmds));

    json list = read_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], "p1");
    EXPECT_EQ(list[0]["description"], "Lab | 1\n");
    EXPECT_EQ(list[0]["enable"], true);
    EXPECT_EQ(list[0]["vlan"], 42);
    EXPECT_EQ(list[0]["mode"], "manual");
    // the secret is kept only in the encrypted form, which the stand-in reverses
    std::string key = list[0]["key"].get<std::string>();
    EXPECT_EQ(key.find("s3cret"), std::string::npos);
    std::string clear;
    ASSERT_TRUE(qiv_secret::decrypt(key, clear));
    EXPECT_EQ(clear, "s3cret");
    EXPECT_EQ(testing_support::read_file(root.path("/mnt/data/system/candidate_config")).find("s3cret"),
              std::string::npos);

    // the encrypted form sent back unchanged is accepted as it is
    json again = {{"key", key}, {"key_input_mode", "ascii-text encrypted"}};
    // Without this the first five commands would be sent again along with the new key command.
    cmds.clear();
    set_password(cmds, again, k, false);
    apply_ok(stringize_transaction(cmds));
    EXPECT_EQ(read_list()[0]["key"], key);
}

TEST_F(cfg_manager, RefusedTransactionChangesNothing) {
    // The vlan of 7 is the value that must survive. Only the first line of a transaction carries
    // the @A and datastore prefix; the lines after it start at the path.
    apply_ok("@A|CA|devsim-test|samples|#|OBJ_CREATE|p1\ndevsim-test|samples|p1|#|ATTR_SET|vlan|7");
    std::string before = dump();
    // The first four cases open with a line that is valid by itself, such as vlan 8 or the
    // creation of p2, and fail on the second. They therefore test that work already accepted is
    // undone, and not just that the bad line is skipped.
    struct {
        char const* what;
        std::string text;
        char const* error;
    } cases[] = {
        {"value refused by its type",
         "@A|CA|devsim-test|samples|p1|#|ATTR_SET|vlan|8\ndevsim-test|samples|p1|#|ATTR_SET|vlan|5000", "out of range"},
        {"unknown attribute",
         "@A|CA|devsim-test|samples|p1|#|ATTR_SET|vlan|8\ndevsim-test|samples|p1|#|ATTR_SET|nope|1",
         "unknown attribute 'nope'"},
        {"missing element", "@A|CA|devsim-test|samples|#|OBJ_CREATE|p2\ndevsim-test|samples|p3|#|ATTR_SET|vlan|1",
         "element 'p3' not found"},
        {"unknown path", "@A|CA|devsim-test|samples|p1|#|ATTR_SET|vlan|8\ndevsim-test|nothing|#|OBJ_CREATE|x",
         "unknown path 'devsim-test|nothing'"},
        {"a word outside the list", "@A|CA|devsim-test|samples|p1|#|ATTR_SET|mode|fast", "invalid value 'fast'"},
        {"a secret that is not encrypted", "@A|CA|devsim-test|samples|p1|#|ATTR_SET|key|ascii-text encrypted plain",
         "invalid value for attribute 'key'"},
    };
    for (auto const& c : cases) {
        json resp;
        EXPECT_FALSE(apply(c.text, resp)) << c.what;
        EXPECT_EQ(resp["error"]["status"], 500) << c.what;
        EXPECT_NE(resp["error"]["message"].get<std::string>().find(c.error), std::string::npos)
            << c.what << ": " << resp.dump();
        // Compares the full text of the store, so a stray p2 or a changed vlan would show up
        // whichever case left it behind.
        EXPECT_EQ(dump(), before) << c.what;
    }
    EXPECT_EQ(read_list()[0]["vlan"], 7);
}

TEST_F(cfg_manager, CreateCopyAndDeleteChangeTheStore) {
    // One command can chain operations: the element is created and its vlan set without a second
    // path.
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p1|ATTR_SET|vlan|9");
    apply_ok("CA|devsim-test|samples|p1|members|#|OBJ_CREATE|m1");
    apply_ok("CA|devsim-test|samples|p1|members|m1|#|ATTR_SET|weight|30");
    // 5g is set before 2g, yet the read below expects "2g" first, so the order of the bands does
    // not depend on the order of setting them.
    apply_ok("CA|devsim-test|samples|p1|#|ATTR_SET_BF|bands|5g");
    apply_ok("CA|devsim-test|samples|p1|#|ATTR_SET_BF|bands|2g");
    // a plain create of an existing element keeps its attributes
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p1");
    apply_ok("CA|devsim-test|samples|#|OBJ_COPY|p1|p2");
    EXPECT_EQ(names(), json::array({"p1", "p2"}));

    json j = read_json();
    ASSERT_EQ(j.size(), 2u);
    // The same expectations hold for p1 and p2, which shows that the copy took the vlan, the
    // members and the bands along. The description was never set and reads as empty text.
    for (auto const& e : j) {
        EXPECT_EQ(e["vlan"], "9") << e.dump();
        EXPECT_EQ(e["members"], json::array({"m1"})) << e.dump();
        EXPECT_EQ(e["bands"], json::array({"2g", "5g"})) << e.dump();
        EXPECT_EQ(e["description"], "") << e.dump();
    }
    // the copy is deep: changing it leaves the source alone
    apply_ok("CA|devsim-test|samples|p2|members|#|OBJ_DEFAULT");
    // Clears a single band and leaves the other, so p2 keeps "2g". The source p1 is checked
    // through its members, which must still hold m1.
    apply_ok("CA|devsim-test|samples|p2|#|ATTR_CLEAR_BF|bands|5g");
    j = read_json();
    EXPECT_EQ(j[0]["members"], json::array({"m1"}));
    EXPECT_EQ(j[1]["members"], json::array());
    EXPECT_EQ(j[1]["bands"], json::array({"2g"}));

    // With the element itself in the path, OBJ_DEFAULT removes it. With a list in the path, as for
    // the members above, it empties the list.
    apply_ok("CA|devsim-test|samples|p1|#|OBJ_DEFAULT");
    EXPECT_EQ(names(), json::array({"p2"}));
    json resp;
    // p1 has just been removed, so there is nothing to copy from. The next line has a source, but
    // copying an element onto itself is refused as well.
    EXPECT_FALSE(apply("CA|devsim-test|samples|#|OBJ_COPY|p1|p3", resp));
    EXPECT_FALSE(apply("CA|devsim-test|samples|#|OBJ_COPY|p2|p2", resp));

    // a name given as the JSON text of a string is taken whole and kept as its text
    apply_ok("CA|devsim-test|samples|p2|members|#|OBJ_CREATE|\"a|b#\"");
    EXPECT_EQ(read_json()[0]["members"], json::array({"a|b#"}));
    apply_ok("CA|devsim-test|samples|p2|members|#|OBJ_DEFAULT");

    // the element anew, with its defaults; then reset by filter
    apply_ok("CA|devsim-test|samples|#|OBJ_DEFAULT|OBJ_CREATE|p2");
    // p2 had inherited vlan 9 from p1. Reading 1 shows that it was built anew from the defaults
    // and not merely kept, as a plain create would have done.
    EXPECT_EQ(read_list()[0]["vlan"], 1);
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p4|ATTR_SET|vlan|4");
    // The filter is an attribute name and a value. It matches p4 with vlan 4 and leaves p2 with
    // vlan 1 in place.
    apply_ok("CA|devsim-test|samples|#|OBJ_DEFAULT_BY_FILTER|vlan 4");
    EXPECT_EQ(names(), json::array({"p2"}));
}

TEST_F(cfg_manager, RunningIsReadOnlyAndFilesFollowTheStores) {
    json r =
        device.control({{"cmd", "cfg_seed"},
                        {"datastore", "both"},
                        {"lines", {"devsim-test|samples|#|OBJ_CREATE|r1", "devsim-test|settings|#|ATTR_SET|port|99"}}});
    ASSERT_EQ(r.value("ok", false), true) << r.dump();
    EXPECT_EQ(read_list("RU")[0]["id"], "r1");
    json resp;
    // The seeding above could write to this store because it came over the control channel. The
    // same kind of create sent as an ordinary command is refused.
    EXPECT_FALSE(apply("RU|devsim-test|samples|#|OBJ_CREATE|r2", resp));
    EXPECT_NE(resp["error"]["message"].get<std::string>().find("read-only"), std::string::npos);

    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|c1");
    auto running = testing_support::read_lines(root.path("/mnt/data/system/running_config"));
    auto cand = testing_support::read_lines(root.path("/mnt/data/system/candidate_config"));
    ASSERT_FALSE(running.empty());
    ASSERT_FALSE(cand.empty());
    EXPECT_EQ(running[0], "#!/usr/bin/clish");
    EXPECT_EQ(cand[0], "#!/usr/bin/clish");
    EXPECT_NE(testing_support::read_file(root.path("/mnt/data/system/candidate_config")).find("OBJ_CREATE|c1"),
              std::string::npos);
    // Together with the check before it, this shows that an edit reaches the candidate file and
    // stays out of the running one until a commit.
    EXPECT_EQ(testing_support::read_file(root.path("/mnt/data/system/running_config")).find("c1"), std::string::npos);
    EXPECT_FALSE(device.control({{"cmd", "cfg_dump"}})["same"].get<bool>());

    // a singleton: one record of its size
    json out;
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        // The record is 41 bytes: the port sits at offset 37 and its four bytes end exactly there.
        // The name starts at offset 5, as the id does in a sample record.
        ASSERT_TRUE(query_record_single("RU|devsim-test|settings|#|OBJ_GET", 41, out, [](unsigned char const* rec) {
            int32_t port = 0;
            std::memcpy(&port, rec + 37, sizeof port);
            return json{{"name", std::string(reinterpret_cast<char const*>(rec + 5))}, {"port", port}};
        }));
    }
    EXPECT_EQ(out, json::parse(R"({"name": "device", "port": 99})"));
}

TEST_F(cfg_manager, FaultsOfTheControlSocket) {
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p1");
    // Counting starts after this call: p2 is the first command and passes, p3 is the second and is
    // refused. The refusal is then used up, so p3 succeeds when it is sent again.
    ASSERT_EQ(device.control({{"cmd", "cfg_refuse"}, {"nth", 2}, {"text", "second refused"}}).value("ok", false), true);
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p2");
    json resp;
    EXPECT_FALSE(apply("CA|devsim-test|samples|#|OBJ_CREATE|p3", resp));
    EXPECT_EQ(resp["error"]["message"], "second refused");
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p3");

    // Unlike the counted refusal, a pattern stays in force until it is cleared. It stops copies
    // whose source is p1, while the copy from p2 still goes through.
    device.control({{"cmd", "cfg_refuse"}, {"pattern", "*|OBJ_COPY|p1|*"}, {"text", "no copies of p1"}});
    EXPECT_FALSE(apply("CA|devsim-test|samples|#|OBJ_COPY|p1|p9", resp));
    EXPECT_EQ(resp["error"]["message"], "no copies of p1");
    apply_ok("CA|devsim-test|samples|#|OBJ_COPY|p2|p9");
    device.control({{"cmd", "cfg_refuse"}, {"clear", true}});
    apply_ok("CA|devsim-test|samples|#|OBJ_COPY|p1|p8");

    // a crafted length makes the record reader refuse the reply
    device.control({{"cmd", "cfg_length"}, {"length", 2 * kSampleSize + 1}});
    json out;
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        attr_params p;
        p.mode = "CA";
        p.area = "devsim-test";
        p.object = "samples";
        p.value2 = "all";
        // The announced length is 2 * 851 + 1 = 1703 bytes, which is not a whole number of
        // records, so the reader must give up instead of decoding a partial one.
        EXPECT_FALSE(query_record_list(p.perform_operation(OBJ_GET_BY_FILTER), kSampleSize, 400, out, sample_record));
    }
    EXPECT_EQ(out, rpc_error_invalid_header_len());
    apply_ok("CA|devsim-test|samples|#|OBJ_COPY|p1|p7");  // the connection is still in step

    // Refused commands are counted too. The creates are p1, p2, p3 refused and p3 again, which
    // makes 4. The copies are the refused one to p9, then those to p9, p8 and p7, again 4. The
    // single filter read is the one with the bad length.
    json counts = device.control({{"cmd", "cfg_counts"}})["counts"];
    EXPECT_EQ(counts["OBJ_CREATE"], 4);
    EXPECT_EQ(counts["OBJ_COPY"], 4);
    EXPECT_EQ(counts["OBJ_GET_BY_FILTER"], 1);
}

TEST_F(cfg_manager, ReadsOfOneObjectAndTheTextForm) {
    // One transaction fills the element and a value outside the samples. The description 4c6162 is
    // hex for "Lab", and the key is given as the hex byte 6b in its unencrypted form.
    apply_ok(
        "@A|CA|devsim-test|samples|#|OBJ_CREATE|p1\ndevsim-test|samples|p1|#|ATTR_SET|description|4c6162\n"
        "devsim-test|samples|p1|#|ATTR_SET|key|ascii-text none 6b\ndevsim-test|#|ATTR_SET|label|main\n"
        "devsim-test|samples|p1|members|#|OBJ_CREATE|m1\ndevsim-test|samples|p1|#|ATTR_SET_BF|bands|6g");
    // Sends the text as it stands and returns the device's status with the payload, so refusals
    // can be checked without the error object that apply_command builds.
    auto query = [](std::string const& text) {
        std::string payload;
        int status = -1;
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        hubrpc2_query_cfg(text.c_str(), [&](message_s* reply) {
            status = reply->status;
            payload = reply_payload_text(reply);
            return true;
        });
        return std::make_pair(status, payload);
    };
    EXPECT_EQ(query("CA|devsim-test|samples|p1|#|ATTR_GET|description"), std::make_pair(0, std::string("Lab")));
    EXPECT_EQ(query("CA|devsim-test|#|ATTR_GET|label"), std::make_pair(0, std::string("main")));
    // A band list is read as words each followed by a space, so the trailing space belongs to the
    // expected value.
    EXPECT_EQ(query("CA|devsim-test|samples|p1|#|ATTR_GET|bands"), std::make_pair(0, std::string("6g ")));
    EXPECT_EQ(query("CA|devsim-test|samples|p1|#|ATTR_GET|nope").first, 1);
    EXPECT_EQ(query("CA|devsim-test|samples|p9|#|OBJ_GET").first, 1);

    json one;
    parser_params pp;
    pp.plain_fields = {"description", "vlan"};
    pp.list_fields = {"members"};
    // Only the fields named in pp are expected, next to the id, so the key set above is absent
    // from the result. The vlan was never set and shows its default as the text "1".
    ASSERT_TRUE(parse_json_reflection_output(query("@JSON|CA|devsim-test|samples|p1|#|OBJ_GET").second, pp, one));
    EXPECT_EQ(one, json::parse(R"([{"id": "p1", "description": "Lab", "vlan": "1", "members": ["m1"]}])"));
    json settings = json::parse(query("@JSON|CA|devsim-test|settings|#|OBJ_GET").second);
    EXPECT_EQ(settings, json::parse(R"({"name": "device", "port": "8443"})"));

    // the text form loads back into the same configuration
    std::string text = dump();
    // Loading the candidate's dump into RU must make both stores equal. The dump of RU and the
    // running file are then compared with the same text, so the form survives a full round trip.
    json r = device.control({{"cmd", "cfg_seed"}, {"datastore", "RU"}, {"text", text}});
    ASSERT_EQ(r.value("ok", false), true) << r.dump();
    EXPECT_TRUE(device.control({{"cmd", "cfg_dump"}})["same"].get<bool>());
    EXPECT_EQ(dump("RU"), text);
    EXPECT_EQ(testing_support::read_file(root.path("/mnt/data/system/running_config")), text);
    r = device.control({{"cmd", "cfg_seed"}, {"datastore", "RU"}, {"text", "#!/usr/bin/clish\nnope|#|OBJ_DO\n"}});
    EXPECT_NE(r.value("error", std::string()).find("line 2"), std::string::npos) << r.dump();
}

// The whole road: a handler on the dispatcher refuses unsafe ids before sending.
TEST_F(cfg_manager, UnsafeIdsAreRefusedBeforeSending) {
    // A table with one method lets the test go through the real dispatcher without registering
    // anything for the other tests.
    method_table table;
    table["test.samples.create"] = [](json const& req, json& resp) {
        attr_params p;
        p.mode = req["args"]["user"]["edit_mode"].get<std::string>();
        p.area = "devsim-test";
        p.object = "samples";
        p.value2 = req["args"]["id"].get<std::string>();
        return apply_command(p.perform_operation(OBJ_CREATE), resp);
    };
    // Empties the device's log, so that whatever commands() returns later was sent by the calls
    // below.
    device.control({{"cmd", "cfg_log_clear"}});
    // Each id carries a character with a meaning in the command language: the bar separates
    // fields, the newline separates the lines of a transaction, and # divides the path from the
    // operation.
    for (std::string id : {"a|b", "a\nb", "#"}) {
        json req = {{"method", "test.samples.create"}, {"args", {{"id", id}, {"user", {{"edit_mode", "CA"}}}}}};
        json resp;
        EXPECT_FALSE(hubrpc2_dispatch(&req, &resp, table));
        EXPECT_EQ(resp["error"]["status"], 400) << id;
        EXPECT_EQ(resp["error"]["errors"][0]["name"], "id") << id;
    }
    // Checked before names(), because that helper sends a command of its own.
    EXPECT_EQ(commands(), json::array());
    EXPECT_EQ(names(), json::array());
}

// A name that is empty once unquoted would be stored as an empty slot that no
// configuration file can name again (the input kept in the cfg_grammar corpus).
TEST_F(cfg_manager, NamesEmptyOnceUnquotedAreRefused) {
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p1");
    std::string const before = dump();
    // Covers the ways a name can enter the store: a plain create, a create after a reset, the
    // target of a copy, and a create inside a transaction.
    for (std::string text : {"devsim-test|samples|#|OBJ_CREATE|\"\"", "devsim-test|samples|#|OBJ_DEFAULT|OBJ_CREATE|\"\"",
                             "devsim-test|samples|#|OBJ_COPY|p1|\"\"", "@A|CA|devsim-test|samples|#|OBJ_CREATE|\"\""}) {
        // The text goes in over the control channel, so it is the device's own check that is
        // tested and not one in the plug-in. The fallback value of true makes a reply without "ok"
        // fail the test.
        json r = device.control({{"cmd", "cfg_apply"}, {"text", text}});
        EXPECT_EQ(r.value("ok", true), false) << text;
        EXPECT_NE(r.value("payload", std::string()).find("empty element name"), std::string::npos) << r.dump();
    }
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(names(), json::array({"p1"}));
}

// A restart takes up the running configuration the device saved; the
// candidate's uncommitted edits are dropped, and the device says so once.
TEST_F(cfg_manager, RestartKeepsTheCommittedConfiguration) {
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|kept");
    ASSERT_EQ(commit(), 0);
    std::string const committed = dump("RU");
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|edit");
    std::string const dropped = "uncommitted edits of the candidate configuration dropped";
    // The order of the rounds matters. The first restart finds the uncommitted "edit" and must
    // report it; the second finds the stores already equal and must stay silent.
    for (bool edits : {true, false}) {
        SCOPED_TRACE(edits ? "with uncommitted edits" : "without");
        device.stop();
        ASSERT_TRUE(device.start()) << device.output();
        EXPECT_EQ(dump("RU"), committed);
        EXPECT_EQ(dump("CA"), dump("RU"));
        // The candidate file is rewritten as well, so the dropped edit cannot come back from disk
        // at the next start.
        EXPECT_EQ(file("candidate_config"), dump("RU"));
        EXPECT_EQ(device.output().find(dropped) != std::string::npos, edits) << device.output();
    }
    EXPECT_EQ(names(), json::array({"kept"}));
}

// A change the disk cannot take is refused with the reason and loses nothing:
// neither the files nor the datastores change, and it is taken once there is
// room again.
TEST_F(cfg_manager, FullDiskRefusesAChangeAndLosesNothing) {
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p1");
    ASSERT_EQ(commit(), 0);
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p2");
    // Taken while p2 is in the candidate but not in the running store, so the two differ and a
    // mix-up between them would be noticed.
    std::string const running = file("running_config"), candidate = file("candidate_config");
    std::string const ru = dump("RU"), ca = dump("CA");
    disk_full(true);
    for (std::string text : {"CA|devsim-test|samples|#|OBJ_CREATE|p3", "@A|CA|devsim-test|samples|#|OBJ_DEFAULT"}) {
        json resp;
        EXPECT_FALSE(apply(text, resp)) << text;
        EXPECT_EQ(resp["error"]["status"], 500) << resp;
        EXPECT_NE(resp["error"]["message"].get<std::string>().find("No space left on device"), std::string::npos)
            << resp;
    }
    // A commit has to write files too, so it fails on the full disk and the running store stays
    // without p2.
    EXPECT_NE(commit(), 0);
    json seeded = device.control({{"cmd", "cfg_seed"}, {"lines", {"devsim-test|samples|#|OBJ_CREATE|p9"}}});
    EXPECT_NE(seeded.value("error", std::string()).find("No space left on device"), std::string::npos) << seeded;
    EXPECT_EQ(file("running_config"), running);
    EXPECT_EQ(file("candidate_config"), candidate);
    EXPECT_EQ(dump("RU"), ru);
    EXPECT_EQ(dump("CA"), ca);
    // A refused write must not leave its temporary file behind in the configuration directory.
    for (auto const& e : std::filesystem::directory_iterator(root.path("/mnt/data/system")))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();

    // A candidate file cut to nothing behind the device's back is no configuration.
    std::ofstream(root.path("/mnt/data/system/candidate_config"), std::ios::trunc).close();
    // Both elements are still listed although the candidate file is now empty, so the device keeps
    // the configuration it holds and does not take the empty file for a cleared one.
    EXPECT_EQ(names(), json::array({"p1", "p2"}));
    // The device's log reaches the test through a reader thread: wait for the line.
    auto logged = [&](std::string const& text) {
        // Up to 200 tries 10 ms apart, which is about two seconds, ending as soon as the line
        // appears.
        for (int i = 0; i < 200; ++i) {
            if (device.output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    EXPECT_TRUE(logged("candidate file not loaded: empty file")) << device.output();

    disk_full(false);
    // The same create that was refused on the full disk. It passes now, which shows that the
    // failure left nothing in its way.
    apply_ok("CA|devsim-test|samples|#|OBJ_CREATE|p3");
    ASSERT_EQ(commit(), 0);
    EXPECT_EQ(names(), json::array({"p1", "p2", "p3"}));
    EXPECT_EQ(file("running_config"), dump("RU"));
    // After the commit the candidate has no edits of its own, so its file must equal the running
    // dump.
    EXPECT_EQ(file("candidate_config"), dump("RU"));
}

TEST_F(cfg_manager, FullListOfFourHundredRecords) {
    std::vector<std::string> cmds;
    // 400 is both the number created and the limit that read_list passes to the reader, so the
    // reply is as long as it may get: 400 * 851 = 340400 bytes of records.
    for (int i = 0; i < 400; ++i) cmds.push_back("devsim-test|samples|#|OBJ_CREATE|s" + std::to_string(i));
    apply_ok(stringize_transaction(cmds));
    json list = read_list();
    ASSERT_EQ(list.size(), 400u);
    // The last record is the last one created. Sorted as text, the list would end with s99.
    EXPECT_EQ(list[399]["id"], "s399");
    json resp;
    // The 401st element is turned away by the device when it is created, so the list cannot
    // outgrow what the reader accepts.
    EXPECT_FALSE(apply("CA|devsim-test|samples|#|OBJ_CREATE|one-more", resp));
    EXPECT_NE(resp["error"]["message"].get<std::string>().find("maximum"), std::string::npos);
}

}  // namespace
