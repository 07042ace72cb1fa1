// AP locations through the dispatcher against a scripted hub that plays the
// configuration manager. Records are laid out here byte by byte from the
// record tables: the two forms of a location, the length rules of the list
// and of a location's SSID entries, and what each reading method sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration/ap-location/ap-location.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/keyed_hub.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::ok_reply;
using testing_support::repeat_record;
using testing_support::texts;

namespace {

// Both sizes end with the last field: 5701 + 813 = 6514 for a location and 249 + 32 = 281 for an
// entry.
constexpr size_t kLocation = 6514;
constexpr size_t kSsid = 281;
// The two list queries differ only in the leading configuration name; the tests expect the first
// from the dispatcher's methods and reach the second through the exported reader.
std::string const kList = "CA|wlc|locations|#|OBJ_GET_BY_FILTER|all";
std::string const kRunningList = "RU|wlc|locations|#|OBJ_GET_BY_FILTER|all";
// The entries are queried per location, with its name as part of the path.
std::string ssids_query(std::string const& id) { return "CA|wlc|locations|" + id + "|ssids|#|OBJ_GET_BY_FILTER|all"; }

// Field widths are not checked here: a name of more than 236 bytes would run from 13 into the
// description at 249.
void put(std::string& record, size_t offset, std::string const& bytes) { record.replace(offset, bytes.size(), bytes); }

// What is left out stays empty or false, and the record counts as valid unless told otherwise.
struct location_fields {
    std::string name, description, skyloom, ap, radio_2g, radio_5g, radio_6g, timezone, key, wids, white, black;
    bool tunnel = false, wids_off = false, valid = true;
};

std::string location_record(location_fields const& f) {
    // Zero filled, so a text shorter than its field is terminated by the bytes after it.
    std::string r(kLocation, '\0');
    // Bytes the reader must not look at hold noise.
    put(r, 0, "\x7f\x7f\x7f\x7f");
    put(r, 5, std::string(8, 'Z'));
    // This noise starts right behind the four-byte timezone at 1686. A reader that looked for a
    // terminator instead of stopping at the width would return "+030ZZZ" and more.
    put(r, 1690, std::string(3190, 'Z'));
    put(r, 5397, "ZZZ");
    put(r, 5701, std::string(813, 'Z'));
    // The invalid record has 2 here, not 0, so only a test of the low bit tells the two apart.
    r[4] = f.valid ? '\x01' : '\x02';
    put(r, 13, f.name);
    put(r, 249, f.description);
    // 5 and not 1, to show that the member does not depend on the byte being exactly 1.
    r[505] = f.tunnel ? '\x05' : '\0';
    put(r, 506, f.skyloom);
    put(r, 742, f.ap);
    put(r, 978, f.radio_2g);
    put(r, 1214, f.radio_5g);
    put(r, 1450, f.radio_6g);
    put(r, 1686, f.timezone);
    put(r, 4880, f.key);
    put(r, 5400, f.wids);
    r[5636] = f.wids_off ? '\x01' : '\0';
    put(r, 5637, f.white);
    put(r, 5669, f.black);
    return r;
}

// A location with nothing but a name, for tests that only count or look up records.
std::string named(std::string const& name, bool valid = true) {
    location_fields f;
    f.name = name;
    f.valid = valid;
    return location_record(f);
}

// The scheduler is the last field. More than 32 bytes there would lengthen the record and turn a
// good reply into one of the wrong length.
std::string ssid_record(std::string const& profile, std::string const& scheduler, bool valid = true) {
    std::string r(kSsid, '\0');
    put(r, 0, "ZZZZ");
    put(r, 5, std::string(8, 'Z'));
    r[4] = valid ? '\x03' : '\0';
    put(r, 13, profile);
    put(r, 249, scheduler);
    return r;
}

// The connection is closed without a reply, which is answered differently from a refusal that
// carries a text.
hub_reply dropped() { return hub_reply{0, "", -1, true}; }

// These are the bare error objects. The dispatcher's replies hold them under "error", while the
// exported reader returns them as they are.
json const kBadLength = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};
json const kNoReply = {{"message", "no reply from the configuration manager"}, {"status", 500}};

class ap_locations_hub : public testing_support::keyed_hub {
protected:
    // With the prefix set, the tests name the methods by their last part, such as get_all.
    ap_locations_hub() { prefix = "configuration.wlc.ap_locations."; }
    void SetUp() override { syslog_flags_set(93, 8, true); }

    // One reply serves both configurations, so the exported reader sees the same records as the
    // methods.
    void answer_list(hub_reply const& reply) {
        answer(kList, reply);
        answer(kRunningList, reply);
    }
};

TEST_F(ap_locations_hub, full_and_relationships_forms_by_method_and_flag) {
    location_fields l1;
    l1.name = "l1";
    l1.description = "first floor";
    l1.tunnel = true;
    l1.skyloom = "sky";
    l1.ap = "ap1";
    l1.radio_2g = "r2";
    l1.radio_5g = "r5";
    l1.radio_6g = "r6";
    l1.timezone = "+030";  // fills its field: no terminator inside the width
    l1.key = "0a1b2c";
    l1.wids = "w";
    l1.white = std::string(32, 'W');  // fills its field too
    l1.black = "bl";
    l1.wids_off = true;
    std::string const wide(236, 'n');  // a name as wide as its field
    // Three records are sent and two are expected back, as the middle one has its flag clear.
    answer_list(ok_reply(location_record(l1) + named("gone", false) + named(wide)));
    // Only l1 in the first configuration gets entries. The wide name and the running configuration
    // have no answer of their own and are expected to read as empty lists.
    answer(ssids_query("l1"),
           ok_reply(ssid_record("s1", "w1") + ssid_record("skip", "x", false) + ssid_record("s2", "")));

    json const entries = {{{"ssid_profile", "s1"}, {"scheduler", "w1"}}, {{"ssid_profile", "s2"}, {"scheduler", ""}}};
    json const full = {
        {"id", "l1"},
        {"description", "first floor"},
        {"mode_tunnel", true},
        {"skyloom_profile", "sky"},
        {"ap_profile", "ap1"},
        {"radio_2g_profile", "r2"},
        {"radio_5g_profile", "r5"},
        {"radio_6g_profile", "r6"},
        {"timezone", "+030"},
        {"ssids", entries},
        {"wids",
         {{"wids_disable", true},
          {"wids_profile", "w"},
          {"whitelist_objgroup", std::string(32, 'W')},
          {"blacklist_objgroup", "bl"},
          {"shared_key", "0a1b2c"},
          {"shared_key_input_mode", "ascii-text encrypted"}}},
    };
    // The reduced form drops mode_tunnel and timezone and keeps only the profile under wids, so
    // neither the shared key nor the object groups appear in it.
    json const references = {{"id", "l1"},
                             {"description", "first floor"},
                             {"skyloom_profile", "sky"},
                             {"ap_profile", "ap1"},
                             {"radio_2g_profile", "r2"},
                             {"radio_5g_profile", "r5"},
                             {"radio_6g_profile", "r6"},
                             {"ssids", entries},
                             {"wids", {{"wids_profile", "w"}}}};

    // The presence of only_relationships decides, not its value: false and null both select the
    // reduced form. The relationships methods give it without the argument.
    struct row {
        char const* method;
        json args;
        json expected;
    } const rows[] = {
        {"get_all", json::object(), full},
        {"get_all", {{"only_relationships", false}}, references},
        {"relationships.all", json::object(), references},
        {"get_one", {{"id", "l1"}}, full},
        {"get_one", {{"id", "l1"}, {"only_relationships", nullptr}}, references},
        {"relationships.get_by_id", {{"id", "l1"}}, references},
    };
    for (auto const& r : rows) {
        std::string const what = std::string(r.method) + " " + r.args.dump();
        bool const one = r.args.contains("id");
        // Remembers how many requests were made before the call, so that sent() looks only at
        // those of this row.
        size_t const first = hub_.requests().size();
        json resp = call(r.method, r.args);
        ASSERT_TRUE(resp.contains("data")) << what << ": " << resp.dump();
        if (one) {
            EXPECT_EQ(resp["data"], r.expected) << what;
            // The list, then the entries of the asked location only.
            EXPECT_EQ(sent(3, first), (texts{kList, ssids_query("l1")})) << what;
        } else {
            ASSERT_EQ(resp["data"].size(), 2u) << what;
            EXPECT_EQ(resp["data"][0], r.expected) << what;
            EXPECT_EQ(resp["data"][1]["id"], wide) << what;
            // The second location is compared by its number of members, which is enough to show
            // that it has the same form as the first.
            EXPECT_EQ(resp["data"][1].size(), r.expected.size()) << what;
            // One entries query for each valid location, in list order, and none for the record
            // whose flag is clear.
            EXPECT_EQ(sent(3, first), (texts{kList, ssids_query("l1"), ssids_query(wide)})) << what;
        }
    }

    // The exported reader, on the running configuration (whose l1 has no entries).
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    json out;
    // The last argument selects the reduced form. The function reports failure by returning false
    // and leaving the error in `out`, hence the dump.
    ASSERT_TRUE(get_all_locations(out, "RU", true)) << out.dump();
    json without_entries = references;
    without_entries["ssids"] = json::array();
    EXPECT_EQ(out[0], without_entries);
}

TEST_F(ap_locations_hub, list_length_rule_holds_for_every_method_that_reads_it) {
    // The limit applies to the records sent, not to those that survive the flag: 400 records with
    // one clear are accepted and give 399 objects, while 401 are refused. The length must also be
    // a whole multiple of 6514; zero is one, so an empty reply is an empty list.
    struct row {
        char const* name;
        hub_reply reply;
        json error;  // null: accepted
        size_t objects;
    } const rows[] = {
        {"empty", ok_reply(""), json(), 0},
        {"400 records, one with its flag clear", ok_reply(repeat_record(named("x"), 399) + named("gone", false)),
         json(), 399},
        {"401 records", ok_reply(repeat_record(named("x"), 401)), kBadLength, 0},
        {"not a whole record", ok_reply(std::string(kLocation - 1, '\0')), kBadLength, 0},
        {"one byte over a record", ok_reply(named("x") + "\x01"), kBadLength, 0},
        {"no reply", dropped(), kNoReply, 0},
        {"refused",
         hub_reply{1, std::string("no such path\0", 13), -1, false},
         {{"message", "invalid response from qiv ref mgr: no such path"}, {"status", 500}},
         0},
    };
    for (auto const& r : rows) {
        answer_list(r.reply);
        json const all = call("get_all", json::object());
        if (r.error.is_null()) {
            // The dump is cut to 200 characters because a reply may hold 399 locations.
            ASSERT_TRUE(all.contains("data")) << r.name << ": " << all.dump().substr(0, 200);
            EXPECT_EQ(all["data"].size(), r.objects) << r.name;
            // A name missing from a list that was read is a 400, which keeps it apart from the 500
            // of a failed read.
            EXPECT_EQ(call("get_one", {{"id", "y"}}),
                      (json{{"error", {{"message", "location not found"}, {"status", 400}}}}))
                << r.name;
            continue;
        }
        EXPECT_EQ(all, (json{{"error", r.error}})) << r.name;
        // create and copy belong here too: when the list cannot be read they answer the read's
        // error and do not treat the name as free.
        for (auto const& [method, args] : std::vector<std::pair<char const*, json>>{
                 {"get_one", {{"id", "x"}}},
                 {"relationships.all", json::object()},
                 {"relationships.get_by_id", {{"id", "x"}}},
                 {"create", {{"id", "x"}}},
                 {"copy", {{"id", "x"}, {"new_id", "z"}}},
             })
            EXPECT_EQ(call(method, args), (json{{"error", r.error}})) << r.name << " " << method;
    }
}

// A location whose entries cannot be read fails the read: shown without
// them, it would be taken for one that has none.
TEST_F(ap_locations_hub, ssid_entries_length_rule_and_failed_entries_fail_the_read) {
    // l1 takes the reply under test in each row, while l2 keeps a good one throughout and serves
    // as the control.
    answer_list(ok_reply(named("l1") + named("l2")));
    answer(ssids_query("l2"), ok_reply(ssid_record("s9", "")));
    // The limit is 100 entries, or 28100 bytes, and the length must be a multiple of 281.
    struct row {
        char const* name;
        hub_reply reply;
        json error;  // null: accepted
    } const rows[] = {
        {"100 entries", ok_reply(repeat_record(ssid_record("s", "w"), 100)), json()},
        {"101 entries", ok_reply(repeat_record(ssid_record("s", "w"), 101)), kBadLength},
        {"ragged", ok_reply(ssid_record("s", "w") + "\x01\x02"), kBadLength},
        {"no reply", dropped(), kNoReply},
    };
    for (auto const& r : rows) {
        answer(ssids_query("l1"), r.reply);
        // Log lines from earlier rows are still there, so only those added after this point are
        // examined.
        size_t const lines = testing_support::local_log_lines().size();
        json const all = call("get_all", json::object());
        if (r.error.is_null()) {
            ASSERT_TRUE(all.contains("data")) << r.name << ": " << all.dump().substr(0, 200);
            EXPECT_EQ(all["data"][0]["ssids"].size(), 100u) << r.name;
            continue;
        }
        EXPECT_EQ(all, (json{{"error", r.error}})) << r.name;
        EXPECT_EQ(call("relationships.all", json::object()), (json{{"error", r.error}})) << r.name;
        // Asking for l1 alone fails just as the whole list does.
        EXPECT_EQ(call("get_one", {{"id", "l1"}}), (json{{"error", r.error}})) << r.name;
        // Another location's own read is not concerned.
        EXPECT_EQ(call("get_one", {{"id", "l2"}})["data"]["ssids"], (json{{{"ssid_profile", "s9"}, {"scheduler", ""}}}))
            << r.name;
        json out;
        {
            std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
            EXPECT_FALSE(get_all_locations(out, "CA", false)) << r.name;
        }
        // After a failure `out` is the error object itself, without the "error" member around it.
        EXPECT_EQ(out, r.error) << r.name;
        // Picks the new lines that start with "4 " and concern the entries, then strips that start
        // and everything from " [" on, leaving the bare message.
        texts errors;
        auto const log = testing_support::local_log_lines();
        for (size_t i = lines; i < log.size(); ++i)
            if (log[i].rfind("4 ", 0) == 0 && log[i].find("getting ssids") != std::string::npos)
                errors.push_back(log[i].substr(2, log[i].find(" [") - 2));
        // Four failed reads leave one line each: get_all, relationships.all, get_one for l1 and
        // the direct call. The read of l2 adds none.
        EXPECT_EQ(errors, texts(4, "getting ssids for location 'l1' failed")) << r.name;
    }
}

TEST_F(ap_locations_hub, relationships_methods_mark_the_request_and_check_their_arguments) {
    answer_list(ok_reply(named("l1")));
    EXPECT_EQ(call("relationships.get_by_id", json::object()),
              (json{{"error", {{"message", "undefined field `args.id`"}, {"status", 400}}}}));
    // The argument is checked before the lookup: a missing id is named as an undefined field, an
    // unknown one is "location not found". Both are 400.
    EXPECT_EQ(call("relationships.get_by_id", {{"id", "l9"}}),
              (json{{"error", {{"message", "location not found"}, {"status", 400}}}}));

    // Called directly by another family, the caller sees the flag afterwards.
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    json req = {{"args", {{"user", {{"edit_mode", "CA"}}}}}};
    json resp = json::object();
    EXPECT_TRUE(rpc_wlc_configuration_ap_locations_relationship_all(req, resp)) << resp.dump();
    // The handler writes the flag into the request it was given, so a caller who reused `req` for
    // the full form would get the reduced one.
    EXPECT_EQ(req["args"]["only_relationships"], true);
    ASSERT_EQ(resp["data"].size(), 1u);
    EXPECT_EQ(resp["data"][0]["wids"], (json{{"wids_profile", ""}}));
    json bare = {{"args", "none"}};
    // Cleared so that the data of the first call cannot be mistaken for part of the second reply.
    resp = json::object();
    // Arguments that are not an object make the handler return false with the type error as its
    // message; nothing is thrown at the caller.
    EXPECT_FALSE(rpc_wlc_configuration_ap_locations_relationship_all(bare, resp));
    EXPECT_EQ(resp["error"]["message"], "Type object expected, actual type: string");
}

}  // namespace
