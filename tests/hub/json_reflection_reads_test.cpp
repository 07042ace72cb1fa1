// Configuration reads against a scripted hub: JSON reads, names lists, the
// acceptance rule of record replies and the command guard on the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "core/command-guard.h"
#include "core/hub-rpc2.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"

using testing_support::hub_reply;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

class CfgReads : public ::testing::Test {
protected:
    // The guard's state outlives a single test, so it is cleared on both sides; a refusal left
    // behind could otherwise spill into the next case.
    void SetUp() override { command_guard_reset(); }
    void TearDown() override { command_guard_reset(); }

    template <typename F>
    auto locked(F f) {
        // Holds the shared socket wrapper's mutex for the whole of f, and the result is built
        // before the lock is released. The mutex is not recursive, so f must not take it again.
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        return f();
    }
    // Command texts sent to target 3, in the order of the hub's request list. Frames for other
    // targets are left out, so a test that needs total silence has to look at hub_.requests()
    // itself.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto const& r : hub_.requests())
            if (r.header.target == 3) out.push_back(r.text());
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the temporary root is there
    // before the hub starts and until it is gone.
    temp_root root_;
    scripted_hub hub_;
};

// A record of S bytes built by hand: byte 4 the valid flag, byte 5 on a tag.
std::string record(size_t size, bool valid, char tag) {
    // The size must be at least 6, because bytes 4 and 5 are written without a check.
    std::string r(size, '\0');
    r[4] = valid ? 0x01 : 0x02;  // bit 1 alone is not the valid flag
    r[5] = tag;
    return r;
}

// Turns byte 5 into a one-character JSON string, which lets the expected lists show which records
// were converted and in what order.
json tag_of(unsigned char const* rec) { return json(std::string(1, static_cast<char>(rec[5]))); }

TEST_F(CfgReads, JsonReadSendsTheCommandAndParses) {
    // The JSON text ends at the NUL; the junk behind it would make the parse fail if the whole
    // payload were read.
    hub_.push_ok(std::string(R"({"g1": {"apps": {"a": {}, "b": {}}, "description": "d"}})") + '\0' + "junk");
    attr_params p;
    p.mode = json_reflection("CA");
    p.area = "object-group";
    p.object = "application";
    p.value2 = "all";
    // A list field is reduced to the keys of its object, so {"a": {}, "b": {}} comes out as ["a",
    // "b"]. A plain field is copied as it is, and the outer key g1 becomes the id.
    p.parser.list_fields = {"apps"};
    p.parser.plain_fields = {"description"};
    json out;
    ASSERT_TRUE(locked([&] { return get_all_json(out, p, OBJ_GET); }));
    EXPECT_EQ(out, json::parse(R"([{"id": "g1", "apps": ["a", "b"], "description": "d"}])"));
    // The mode from json_reflection supplies the leading "@JSON|CA". No object_id was set, so the
    // object is followed directly by the # marker.
    EXPECT_EQ(texts(), (std::vector<std::string>{"@JSON|CA|object-group|application|#|OBJ_GET|all"}));

    // other operations send nothing and leave out alone
    json kept = "kept";
    EXPECT_FALSE(locked([&] { return get_all_json(kept, p, ATTR_GET); }));
    EXPECT_FALSE(locked([&] { return is_object_exists("g1", p, OBJ_DEFAULT); }));
    EXPECT_EQ(kept, "kept");
    EXPECT_EQ(hub_.requests().size(), 1u);

    // an error reply is logged, fails to parse, and the read fails whatever its status
    hub_.push(hub_reply{1, std::string("unknown path 'x'\0", 17), -1, false});
    // The operation itself is an accepted one here, so the failure comes from the reply, and kept
    // must still hold its old value.
    EXPECT_FALSE(locked([&] { return get_all_json(kept, p, OBJ_GET_BY_FILTER); }));
    EXPECT_EQ(kept, "kept");

    // Existence is decided by looking for the name among the keys of the reply: g2 is found in the
    // first answer and missing from the second, though both reads succeed.
    hub_.push_ok(R"({"g1": {}, "g2": {}})");
    EXPECT_TRUE(locked([&] { return is_object_exists("g2", p, OBJ_GET_BY_FILTER); }));
    hub_.push_ok(R"({"g1": {}})");
    EXPECT_FALSE(locked([&] { return is_object_exists("g2", p, OBJ_GET_BY_FILTER); }));
}

// The reader that hands the error back: the device's refusal with its own
// text, an answer that is not JSON, no reply at all; out stays as it was.
TEST_F(CfgReads, JsonReadHandsBackTheReadsError) {
    attr_params p{json_reflection("CA"), "object-group", "macs"};
    p.value2 = "all";
    struct {
        char const* what;
        hub_reply reply;
        json error;
        int pushes = 1;  // a dropped read is sent once more
    } cases[] = {
        {"a refusal",
         hub_reply{1, std::string("unknown path 'x'\0", 17), -1, false},
         {{"status", 500}, {"message", "invalid response from qiv ref mgr: unknown path 'x'"}}},
        {"a refusal that reads as JSON",
         hub_reply{1, "{}", -1, false},
         {{"status", 500}, {"message", "invalid response from qiv ref mgr: {}"}}},
        {"a refusal without text",
         hub_reply{1, "", -1, false},
         {{"status", 500}, {"message", "invalid response from qiv ref mgr: unknown payload"}}},
        {"an answer that is not JSON",
         hub_reply{0, "busy", -1, false},
         {{"status", 500}, {"message", "invalid response from qiv ref mgr: failed to parse json"}}},
        {"no reply",
         hub_reply{0, "", -1, true},
         {{"status", 500}, {"message", "no reply from the configuration manager"}},
         2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each attempt uses up one scripted reply, so the dropped case queues two, one for the
        // first send and one for the repeat.
        for (int i = 0; i < c.pushes; ++i) hub_.push(c.reply);
        json out = "kept";
        json error;
        EXPECT_FALSE(locked([&] { return get_all_json(out, p, OBJ_GET, error); }));
        // The status byte is judged before the text: a refusal whose text is "{}" is still
        // reported as a refusal and not parsed as an empty answer.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out, "kept");
    }
    hub_.push_ok(R"({"g1": {}})");
    json out;
    json error;
    // On success the error argument stays null, so a caller can tell the outcomes apart by either
    // value.
    EXPECT_TRUE(locked([&] { return get_all_json(out, p, OBJ_GET, error); }));
    EXPECT_EQ(out, json::parse(R"([{"id": "g1"}])"));
    EXPECT_TRUE(error.is_null());
}

TEST_F(CfgReads, NamesList) {
    // Runs of spaces and tabs count as one separator, leading and trailing ones add no empty
    // names, and a NUL ends the text: "x\0y z" gives x alone. Names cannot contain blanks, so
    // "bridge 1" comes back as two entries.
    struct {
        std::string payload;
        json names;
    } cases[] = {
        {std::string("a b c \0", 7), json::array({"a", "b", "c"})},
        {"a  b", json::array({"a", "b"})},
        {"a\tb \t c\t", json::array({"a", "b", "c"})},
        {"bridge 1  bridge 2 ", json::array({"bridge", "1", "bridge", "2"})},
        {"   ", json::array()},
        {"only", json::array({"only"})},
        {"", json::array()},
        {std::string("x\0y z", 5), json::array({"x"})},
    };
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        EXPECT_EQ(locked([] { return get_objects_names_list("CA|wlc|ssids|", "#|OBJ_GET_ELEM_NAMES"); }), c.names)
            << c.payload;
    }
    // The two arguments are joined with nothing in between, so the first has to bring its own
    // trailing bar.
    EXPECT_EQ(texts().back(), "CA|wlc|ssids|#|OBJ_GET_ELEM_NAMES");
    // no reply at all: an empty list
    hub_.push(hub_reply{0, "", -1, true});
    EXPECT_EQ(locked([] { return get_objects_names_list("a|", "#|OBJ_GET_ELEM_NAMES"); }), json::array());
}

TEST_F(CfgReads, RecordListAcceptanceRule) {
    // With 7-byte records and a limit of 3, up to 21 bytes are accepted. Four records make 28 and
    // are refused, as are 10 and 3 bytes, which are no multiple of 7.
    constexpr size_t S = 7;
    constexpr size_t N = 3;
    struct {
        char const* what;
        std::string payload;
        int64_t length;
        bool ok;
        json data;
    } cases[] = {
        {"empty", "", -1, true, json::array()},
        {"one", record(S, true, 'a'), -1, true, json::array({"a"})},
        {"N records", record(S, true, 'a') + record(S, false, 'b') + record(S, true, 'c'), -1, true,
         json::array({"a", "c"})},
        {"N + 1 records", testing_support::repeat_record(record(S, true, 'a'), N + 1), -1, false,
         rpc_error_invalid_header_len()},
        {"ragged", record(S, true, 'a') + "xyz", -1, false, rpc_error_invalid_header_len()},
        {"shorter than one", "xyz", -1, false, rpc_error_invalid_header_len()},
    };
    for (auto const& c : cases) {
        hub_.push(hub_reply{0, c.payload, c.length, false});
        // Unlike the JSON reads, this one writes out in each case: the list on success, the error
        // object on failure. The old value "before" would show up if a path forgot to.
        json out = "before";
        // The converter's results are kept for records with the valid flag, so "b" is missing from
        // the second list without making the read fail.
        bool ok = locked([&] { return query_record_list("CA|x|#|OBJ_GET_BY_FILTER|all", S, N, out, tag_of); });
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(out, c.data) << c.what;
    }
    // the device's refusal is passed on with its own text
    hub_.push(hub_reply{1, std::string("unknown path 'x'\0", 17), -1, false});
    json out;
    EXPECT_FALSE(locked([&] { return query_record_list("CA|x|#|OBJ_GET_BY_FILTER|all", S, N, out, tag_of); }));
    // The payload is 17 bytes with its NUL; the message carries the 16 characters before it.
    EXPECT_EQ(out, rpc_error_response_from_qiv("unknown path 'x'"));
    EXPECT_EQ(hub_.requests().back().header.target, 3);
}

TEST_F(CfgReads, SingletonAndOperationalReads) {
    constexpr size_t S = 5 + 2;
    hub_.push_ok(record(S, false, 'z'));  // the valid flag is not consulted for a singleton
    json out;
    EXPECT_TRUE(locked([&] { return query_record_single("CA|x|#|OBJ_GET", S, out, tag_of); }));
    EXPECT_EQ(out, "z");
    // A singleton must be exactly S bytes. Nothing at all is refused, where a list would accept it
    // as empty, and so are two records of 14 bytes together.
    for (std::string payload : {std::string(), record(S, true, 'a') + record(S, true, 'b')}) {
        hub_.push_ok(payload);
        EXPECT_FALSE(locked([&] { return query_record_single("CA|x|#|OBJ_GET", S, out, tag_of); }));
        EXPECT_EQ(out, rpc_error_invalid_header_len());
    }
    hub_.push_ok("");
    // The last argument picks the hub target: 18 here, against 3 when it is left out as in the
    // test above.
    EXPECT_TRUE(locked([&] { return query_record_list("wlc|x|#|OBJ_GET", S, 1, out, tag_of, HUB_TARGET_OI); }));
    EXPECT_EQ(hub_.requests().back().header.target, 18);
}

// Typed view: offsets of a packed layout, walked with EntryArrayWrapper.
#pragma pack(push, 1)
struct sample_record {
    // index and flags fill bytes 0 to 4, which puts flags on the valid-flag byte; name starts at 5
    // and value at 8.
    uint32_t index;
    uint8_t flags;
    char name[3];
    int16_t value;
};
#pragma pack(pop)
// 4 + 1 + 3 + 2 = 10. Without the packing the 4-byte alignment of index would normally round the
// size up to 12, and a walk over the payload would drift from the second record on.
static_assert(sizeof(sample_record) == 10, "sample record is 10 bytes");

TEST_F(CfgReads, TypedRecordsAndWrapper) {
    std::string payload;
    for (int i = 0; i < 3; ++i) {
        std::string r(10, '\0');
        // The middle record is marked invalid, so the converted list goes from "a" to "c" and the
        // values from 0 to 20.
        r[4] = i == 1 ? 0 : 1;
        r[5] = static_cast<char>('a' + i);
        r[8] = static_cast<char>(i * 10);  // value, little-endian
        payload += r;
    }
    hub_.push_ok(payload);
    json out;
    std::function<json(sample_record const&)> convert = [](sample_record const& r) {
        // name has room for three characters and need not end in a NUL, so the length is bounded
        // by the field.
        return json{{"name", std::string(r.name, strnlen(r.name, sizeof r.name))}, {"value", r.value}};
    };
    ASSERT_TRUE(
        locked([&] { return get_record_list<sample_record>("CA|x|#|OBJ_GET_BY_FILTER|all", 3, out, convert); }));
    EXPECT_EQ(out, json::parse(R"([{"name": "a", "value": 0}, {"name": "c", "value": 20}])"));

    // The count is in records, 3 and not 30 bytes. The wrapper does not filter: the walk still
    // meets the invalid "b", and checking validity is left to the caller through record_is_valid
    // on the raw bytes.
    EntryArrayWrapper<sample_record> view(payload.data(), 3);
    ASSERT_EQ(view.size(), 3u);
    EXPECT_EQ(view[2].value, 20);
    int n = 0;
    for (auto const& r : view) n += r.name[0] == 'b';
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(record_is_valid(view.raw(1)));
}

// The dispatcher answers a refused text with 400 on its field and sends nothing.
TEST_F(CfgReads, RefusedTextsNeverReachTheHub) {
    method_table table;
    // The two handlers place the id differently, create behind the operation as value2 and read in
    // front of the marker as object_id, so both routes into a command text are covered.
    table["test.create"] = [](json const& req, json& resp) {
        attr_params p;
        p.mode = req["args"]["user"]["edit_mode"].get<std::string>();
        p.area = "wlc";
        p.object = "radius-profiles";
        p.value2 = req["args"]["id"].get<std::string>();
        return apply_command(p.perform_operation(OBJ_CREATE), resp);
    };
    table["test.read"] = [](json const& req, json& resp) {
        attr_params p;
        p.mode = "CA";
        p.area = "wlc";
        p.object = "radius-profiles";
        p.object_id = req["args"]["id"].get<std::string>();
        json out;
        // For the refused rows this message must not be what the caller sees: the expected answer
        // is the 400 that names the field.
        if (!get_all_json(out, p, OBJ_GET)) return rpc_generic_error(resp, "profile not found");
        return rpc_success(resp, out);
    };
    struct {
        char const* method;
        std::string id;
        std::string mode;
        // The path of the refused argument below args, with dots between levels, as in
        // user.edit_mode.
        char const* field;
    } cases[] = {
        {"test.create", "a|b", "CA", "id"}, {"test.create", "a\nb", "CA", "id"},
        {"test.create", "#", "CA", "id"},   {"test.create", "ok", "CA|RU", "user.edit_mode"},
        {"test.read", "#", "CA", "id"},     {"test.read", std::string("a\0b", 3), "CA", "id"},
    };
    // Each refused text could change how a command is read: the bar separates fields, # marks
    // where the operation begins, and a NUL would end the text early.
    for (auto const& c : cases) {
        json req = {{"method", c.method}, {"args", {{"id", c.id}, {"user", {{"edit_mode", c.mode}}}}}};
        json resp;
        EXPECT_FALSE(hubrpc2_dispatch(&req, &resp, table)) << c.id;
        EXPECT_EQ(resp["error"]["status"], 400) << c.id;
        EXPECT_EQ(resp["error"]["errors"][0]["name"], c.field) << c.id;
        EXPECT_FALSE(resp.contains("data")) << c.id;
    }
    // Looks at frames for any target, so nothing at all went out for the six rows.
    EXPECT_TRUE(hub_.requests().empty());

    // a clean request afterwards goes through: the refusal does not outlive its request
    json req = {{"method", "test.create"}, {"args", {{"id", "p1"}, {"user", {{"edit_mode", "CA"}}}}}};
    json resp;
    hub_.push_ok();
    EXPECT_TRUE(hubrpc2_dispatch(&req, &resp, table));
    EXPECT_EQ(texts(), (std::vector<std::string>{"CA|wlc|radius-profiles|#|OBJ_CREATE|p1"}));
}

}  // namespace
