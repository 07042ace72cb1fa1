// Per-AP SSID overrides through the dispatcher against a scripted hub that
// plays the configuration manager: override and band records built byte by
// byte from their layouts (offsets written out here, not taken from the
// reader's header), the length rules of both reads, the commands set_one
// sends and the errors it answers instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/keyed_hub.h"

using testing_support::repeat_record;

namespace {

using texts = std::vector<std::string>;

// A list reply must be a whole number of these records, so 347 bytes are refused. The last field
// the tests write is the number at 305; the bytes from 309 on stay zero.
constexpr size_t kSize = 346;
// The name starts at 13 here too, which leaves 18 - 13 = 5 bytes for it.
constexpr size_t kBandSize = 18;
std::string const kMac = "e0:d9:e3:10:00:01";
std::string const kList = "wlc|aps|" + kMac + "|ssid-profiles-override";
// Serves both as a key of the scripted hub's table and as the expected request text. A key
// differing by one character would match no read, and the hub would answer with an empty list.
std::string const kRead = "CA|" + kList + "|#|OBJ_GET_BY_FILTER|all";
std::string const kSchedules = "CA|schedulers|#|OBJ_GET_BY_FILTER|all";
std::string const kPrefix = "configuration.wlc.ap_personal_settings.ssid_override.";

// The bands hang under the override's id, so a list read costs one further request for each valid
// override in it.
std::string bands_query(std::string const& id) { return "CA|" + kList + "|" + id + "|bands|#|OBJ_GET_BY_FILTER|all"; }

// Overwrites in place, so the record keeps its length while at + text.size() stays within it. Text
// running past the end would lengthen the record and change what the length rules see.
void put(std::string& r, size_t at, std::string const& text) { r.replace(at, text.size(), text); }
// Stores the low byte first. The cast to unsigned makes the shifts work on the two's complement
// bits: -75 is 0xffffffb5 and is written as b5 ff ff ff.
void put_i32(std::string& r, size_t at, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

// A valid override of profile `id`: every optional boolean unset, numbers 0.
std::string override_record(std::string const& id, char flags = '\x01') {
    std::string r(kSize, '\0');
    // Bit 0 marks a valid record. The value '\x02' leaves it clear, and the reader then skips the
    // record.
    r[4] = flags;
    put(r, 13, id);
    // -1 means unset and is shown as "". Left at 0, these four would be shown as "false". The one
    // at 249 is enable.
    for (size_t at : {249, 285, 289, 293}) put_i32(r, at, -1);
    return r;
}

// Shares the start of the override layout: flags at 4, name at 13. With flags '\x00' the band is
// dropped from the object.
std::string band(std::string const& name, char flags = '\x01') {
    std::string r(kBandSize, '\0');
    r[4] = flags;
    put(r, 13, name);
    return r;
}

// Answers the schedule lookup of set_one, which needs to find the id before it accepts a
// scheduler.
std::string schedule(std::string const& id) {
    std::string r(258, '\0');
    r[4] = '\x01';
    put(r, 13, id);
    return r;
}

// The plain error shape, without the errors list that refused arguments produce.
json error(std::string const& message, int status) { return {{"error", {{"message", message}, {"status", status}}}}; }

// Reads are answered from the table (a query not there: an empty list);
// changes are accepted.
class ssid_overrides_hub : public testing_support::keyed_hub {
protected:
    ssid_overrides_hub() { prefix = kPrefix; }

    json call(std::string const& op, json args, bool with_mac = true) {
        // The arguments arrive by value, so the caller's row is not changed. A MAC given by the
        // test is kept, which lets a row supply a malformed one.
        if (with_mac && !args.contains("mac")) args["mac"] = kMac;
        return keyed_hub::call(op, std::move(args));
    }

    // The texts sent since the last call of this function.
    texts sent() {
        texts out;
        auto const all = hub_.requests();
        // Requests with target 49 are left out of the result but still counted in seen_, so they
        // are not looked at again.
        for (size_t i = seen_; i < all.size(); ++i)
            if (all[i].header.target != 49) out.push_back(all[i].text());
        // Moving the mark to the end is why a bare sent() works as a reset: it discards the
        // traffic so far, and the next call reports just what follows.
        seen_ = all.size();
        return out;
    }
    // The commands of the one transaction sent since the last call ({} when none).
    texts transaction() {
        // Takes its input from sent(), so it moves the same mark; a test can ask for the texts or
        // for the transaction of one call, not for both in turn.
        texts out;
        for (auto const& text : sent()) {
            // rfind with position 0 tests for a prefix. Plain reads start with "CA|" and are
            // passed over here.
            if (text.rfind("@A|CA|", 0) != 0) continue;
            // 6 is the length of "@A|CA|".
            std::string rest = text.substr(6);
            size_t start = 0;
            // Commands are separated by newlines: "a\nb" yields "a" in this loop, which then stops
            // with start at "b".
            for (size_t end; (end = rest.find('\n', start)) != std::string::npos; start = end + 1)
                out.push_back(rest.substr(start, end - start));
            // The last command has no newline after it, so the loop leaves it to be added here.
            out.push_back(rest.substr(start));
        }
        return out;
    }

    // Index of the first hub request not yet reported by sent().
    size_t seen_ = 0;
};

TEST_F(ssid_overrides_hub, records_become_override_objects) {
    struct row {
        int32_t stored;
        char const* shown;
    } const opt_bools[] = {{-1, ""}, {0, "false"}, {1, "true"}, {7, ""}};
    // Just 0 and 1 have words. The stored 7 is shown as "", the same as -1, so an unknown number
    // does not turn into "true".
    for (auto const& b : opt_bools) {
        SCOPED_TRACE(b.stored);
        std::string r = override_record("corp");
        for (size_t at : {249, 285, 289, 293}) put_i32(r, at, b.stored);
        answer(kRead, r);
        json const data = call("get_one", {{"id", "corp"}})["data"];
        for (char const* key : {"enable", "check_signal", "w802_11r", "w802_11kv"})
            EXPECT_EQ(data[key], b.shown) << key;
    }

    // Fills the fields at their offsets: scheduler at 253, minimal_signal at 297,
    // check_signal_timeout at 301, roaming_signal at 305. The other three booleans stay unset and
    // show as "".
    std::string full = override_record("corp");
    put(full, 253, "night");
    put_i32(full, 297, -75);
    put_i32(full, 301, 30);
    put_i32(full, 305, -80);
    put_i32(full, 249, 1);
    // The id field runs from 13 to 249, hence 236 characters. A full one has no zero after it, and
    // the next byte belongs to enable, here 0xff, so a reader looking for a terminator would run
    // on into it.
    answer(kRead, override_record("ghost", '\x02') + full + override_record(std::string(236, 'x')));
    // The middle band is invalid, so the object lists 2g and 6g. The 236-character override has no
    // entry in the table and gets an empty list.
    answer(bands_query("corp"), band("2g") + band("5g", '\x00') + band("6g"));
    json const expected = {
        {"id", "corp"},          {"enable", "true"},      {"scheduler", "night"},  {"check_signal", ""},
        {"w802_11r", ""},        {"w802_11kv", ""},       {"minimal_signal", -75}, {"check_signal_timeout", 30},
        {"roaming_signal", -80}, {"bands", {"2g", "6g"}},
    };
    // Drops the requests made by the loop above, so that the next comparison sees those of get_all
    // alone.
    sent();
    json const all = call("get_all", json::object());
    // An assertion that stops the test, because the lines below index both elements.
    ASSERT_EQ(all["data"].size(), 2u) << all.dump();
    EXPECT_EQ(all["data"][0], expected);
    // An id filling its whole width is cut at the width.
    EXPECT_EQ(all["data"][1]["id"], std::string(236, 'x'));
    // The list, then the bands of each valid override.
    EXPECT_EQ(sent(), (texts{kRead, bands_query("corp"), bands_query(std::string(236, 'x'))}));
    EXPECT_EQ(call("get_one", {{"id", "corp"}}), (json{{"data", expected}}));
    // get_one reads the whole list too, but asks for the bands of the wanted override alone.
    EXPECT_EQ(sent(), (texts{kRead, bands_query("corp")}));
    // The ghost record is in the reply but not valid, and is answered as if it were absent.
    EXPECT_EQ(call("get_one", {{"id", "ghost"}}), error("ssid profile not found", 400));
}

TEST_F(ssid_overrides_hub, length_rules_of_both_reads) {
    std::string const bad = "invalid response from qiv ref mgr: invalid header len";
    // A hundred overrides is the most a reply may hold: 34600 bytes pass and 34946 do not. All
    // share the id "p", so one bands entry in the table answers each of their reads.
    std::string const hundred = repeat_record(override_record("p"), 100);
    struct row {
        char const* name;
        std::string list;
        std::string bands;
        size_t shown;  // objects listed; 0 with `fails` set: the read fails
        bool fails;
    } const rows[] = {
        {"empty", "", "", 0, false},
        {"100 overrides", hundred, "", 100, false},
        {"101 overrides", hundred + override_record("q"), "", 0, true},
        {"347 bytes", override_record("p") + std::string(1, '\0'), "", 0, true},
        {"3 bands", override_record("p"), band("2g") + band("5g") + band("6g"), 1, false},
        {"4 bands", override_record("p"), repeat_record(band("2g"), 4), 0, true},
        {"19 band bytes", override_record("p"), band("2g") + "x", 0, true},
    };
    // A bad bands reply fails the whole get_all rather than just that override: 4 bands (72 bytes)
    // exceed the limit of 3, and 19 bytes are not a multiple of 18.
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        answer(kRead, r.list);
        answer(bands_query("p"), r.bands);
        json const all = call("get_all", json::object());
        if (r.fails) {
            // get_all answers a failed read with 400, get_one with the read's own status.
            EXPECT_EQ(all, error(bad, 400));
            EXPECT_EQ(call("get_one", {{"id", "p"}}), error(bad, 500));
        } else {
            ASSERT_TRUE(all.contains("data")) << all.dump();
            EXPECT_EQ(all["data"].size(), r.shown);
        }
    }
    answer(kRead, override_record("p"));
    drop(bands_query("p"));
    // A missing reply keeps status 500 even through get_all, unlike the malformed replies above,
    // which it turns into 400.
    EXPECT_EQ(call("get_all", json::object()), error("no reply from the configuration manager", 500));
}

TEST_F(ssid_overrides_hub, set_one_commands) {
    // set_one looks the override up first; without this record each row would end in "ssid profile
    // not found".
    answer(kRead, override_record("corp"));
    answer(kSchedules, schedule("night"));
    // Attributes are set on the override's own path, while bands have a path below it. A new
    // scheduler uses neither: it goes out as OBJ_CREATE on the list with the id as argument.
    std::string const at = kList + "|corp|#|";
    std::string const bands = kList + "|corp|bands|#|";
    // An empty value resets the attribute with ATTR_DEFAULT, but "0" is a value and is sent. Bands
    // are replaced as a whole: OBJ_DEFAULT first, then one OBJ_CREATE for each name in the order
    // given, so an empty list is the OBJ_DEFAULT alone.
    struct row {
        json args;
        texts commands;
    } const rows[] = {
        {{{"enable", ""}}, {at + "ATTR_DEFAULT|enable"}},
        {{{"enable", "true"}}, {at + "ATTR_SET|enable|true"}},
        {{{"enable", true}}, {at + "ATTR_SET|enable|true"}},
        {{{"minimal_signal", "0"}}, {at + "ATTR_SET|minimal-signal|0"}},
        {{{"bands", json::array()}}, {bands + "OBJ_DEFAULT"}},
        {{{"bands", {"2g", "6g"}}}, {bands + "OBJ_DEFAULT", bands + "OBJ_CREATE|2g", bands + "OBJ_CREATE|6g"}},
        // Repeats pass.
        {{{"bands", {"5g", "5g"}}}, {bands + "OBJ_DEFAULT", bands + "OBJ_CREATE|5g", bands + "OBJ_CREATE|5g"}},
        {{{"scheduler", "night"}}, {kList + "|#|OBJ_CREATE|corp|ATTR_SET|scheduler|night"}},
        // Every member: the schedule first, then the seven in their order, the bands last.
        {{{"bands", {"2g"}},
          {"check_signal_timeout", 30},
          {"check_signal", "false"},
          {"roaming_signal", "-80"},
          {"minimal_signal", -75},
          {"w802_11kv", ""},
          {"w802_11r", "true"},
          {"enable", "false"},
          {"scheduler", "night"}},
         {kList + "|#|OBJ_CREATE|corp|ATTR_SET|scheduler|night", at + "ATTR_SET|enable|false",
          at + "ATTR_SET|w802-11r|true", at + "ATTR_DEFAULT|w802-11kv", at + "ATTR_SET|minimal-signal|-75",
          at + "ATTR_SET|roaming-signal|-80", at + "ATTR_SET|check-signal|false",
          at + "ATTR_SET|check-signal-timeout|30", bands + "OBJ_DEFAULT", bands + "OBJ_CREATE|2g"}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        json args = r.args;
        args["id"] = "corp";
        sent();
        json const resp = call("set_one", args);
        EXPECT_TRUE(resp.contains("data")) << resp.dump();
        // Compares the order as well. With every member given, it is fixed by the handler and does
        // not follow the order in which the row writes them.
        EXPECT_EQ(transaction(), r.commands);
    }
}

TEST_F(ssid_overrides_hub, set_one_errors_send_nothing) {
    answer(kRead, override_record("corp"));
    answer(kSchedules, schedule("night"));
    // Sits as an element inside the errors list, so it carries an error object of its own rather
    // than a name and desc.
    json const not_found = {{"error", {{"message", "schedule not found"}, {"status", 400}}}};
    // The band limit counts elements, not distinct names: 2g, 2g, 5g, 6g are four and refused,
    // although a repeat within three passes.
    struct row {
        json args;
        json errors;  // the whole list, or null: only its names are compared
        texts names;
    } const rows[] = {
        {{{"bands", {"2g", "2g", "5g", "6g"}}},
         {{{"name", "bands"}, {"desc", "There can't be more than 3 bands, but 4 bands were given"}}},
         {}},
        {{{"bands", {"7g"}}},
         {{{"name", "bands"}, {"desc", "Illegal value, 'bands' can only be '2g'or '5g' or '6g', but \"7g\" is given"}}},
         {}},
        {{{"bands", "2g"}},
         {{{"message", "invalid type of field `args.bands`. Type should be [string, ...]"}, {"status", 400}}},
         {}},
        {{{"scheduler", "nope"}}, json::array({not_found}), {}},
        {{{"enable", "yes"}, {"check_signal", "no"}, {"check_signal_timeout", "301"}, {"minimal_signal", "-101"}},
         nullptr,
         {"enable", "check_signal", "check_signal_timeout", "minimal_signal"}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        json args = r.args;
        args["id"] = "corp";
        sent();
        json const resp = call("set_one", args);
        ASSERT_TRUE(resp.contains("error")) << resp.dump();
        EXPECT_EQ(resp["error"]["status"], 400);
        json const& errors = resp["error"]["errors"];
        if (!r.errors.is_null()) {
            EXPECT_EQ(errors, r.errors);
        } else {
            texts names;
            for (auto const& e : errors) names.push_back(e.value("name", ""));
            // The order differs from that of the commands: check_signal_timeout is reported before
            // minimal_signal, while set_one sends minimal-signal first.
            EXPECT_EQ(names, r.names) << errors.dump();
        }
        // Looks at transactions only, since the lookups of overrides and schedules may already
        // have gone out as reads.
        EXPECT_EQ(transaction(), texts{});
    }
    // "" (as a read shows an override without one) names no schedule: it is
    // not looked up, and clears the override's schedule.
    sent();
    json const empty = call("set_one", {{"id", "corp"}, {"scheduler", ""}});
    ASSERT_TRUE(empty.contains("data")) << empty.dump();
    // Clearing goes through the override's own path with ATTR_DEFAULT, not through the OBJ_CREATE
    // that sets a schedule.
    EXPECT_EQ(transaction(), texts{kList + "|corp|#|ATTR_DEFAULT|scheduler"});
    EXPECT_EQ(call("set_one", {{"id", "ghost"}, {"enable", "true"}}), error("ssid profile not found", 400));
    EXPECT_EQ(transaction(), texts{});
}

TEST_F(ssid_overrides_hub, separators_refused_before_anything_is_sent) {
    answer(kRead, override_record("corp"));
    sent();
    // The "|" separates the parts of a path, so this value would add one more part to each path
    // built from the MAC.
    std::string const bad_mac = kMac + "|x";
    // The id "a\nb" matters because a newline separates the commands of a transaction: the rest of
    // the id would start a command of its own.
    struct row {
        char const* op;
        json args;
        char const* field;
    } const rows[] = {
        {"get_all", {{"mac", bad_mac}}, "mac"},
        {"get_one", {{"mac", bad_mac}, {"id", "corp"}}, "mac"},
        {"create", {{"mac", bad_mac}, {"id", "corp"}}, "mac"},
        {"create", {{"id", "a\nb"}}, "id"},
        {"set_one", {{"mac", bad_mac}, {"id", "corp"}, {"enable", "true"}}, "mac"},
        {"delete_by_ids_list", {{"mac", bad_mac}, {"ids", {"corp"}}, {"qiv_profiles_name", "o"}}, "mac"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(std::string(r.op) + " " + r.args.dump());
        json const resp = call(r.op, r.args);
        ASSERT_TRUE(resp.contains("error")) << resp.dump();
        EXPECT_EQ(resp["error"]["status"], 400);
        ASSERT_FALSE(resp["error"]["errors"].empty()) << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], r.field);
        // Uses sent() rather than transaction(), so not even a read may go out before the
        // arguments are checked.
        EXPECT_EQ(sent(), texts{});
    }
    // Every handler but max_count requires the MAC.
    for (char const* op : {"get_all", "get_one", "create", "set_one", "delete_by_ids_list"})
        EXPECT_EQ(call(op, {{"id", "corp"}, {"ids", json::array()}, {"qiv_profiles_name", "o"}}, false),
                  error("undefined field `args.mac`", 400))
            << op;
    // The same 100 that limits the list read.
    EXPECT_EQ(call("max_count", json::object(), false), (json{{"data", {{"max_count", 100}}}}));
    // max_count names no access point and reads nothing: a separator changes nothing.
    EXPECT_EQ(call("max_count", {{"mac", bad_mac}}, false), (json{{"data", {{"max_count", 100}}}}));
    // Also covers the calls without a MAC above, as the mark was last moved in the loop over the
    // rows.
    EXPECT_EQ(sent(), texts{});
}

}  // namespace
