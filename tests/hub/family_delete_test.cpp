// Deletion and copy of configuration objects through the dispatcher, against a
// scripted hub that plays the configuration manager: what is sent, in which
// order, what is answered and what is audited.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "configuration/ap-location/ap-location.h"
#include "core/hub-rpc2.h"
#include "core/object-family.h"
#include "core/sock-wrapper.h"
#include "support/keyed_hub.h"
#include "syslog_lib.h"

using testing_support::texts;

namespace {

// A location record (6514 bytes) with its name and text fields at their offsets.
std::string location_record(std::string const& name, std::map<size_t, std::string> const& fields = {}) {
    // Each replace overwrites as many bytes as it inserts, so the record keeps its size, and the
    // zero bytes left behind a text terminate it. With the name "l1", bytes 13 and 14 are filled
    // and byte 15 stays zero. Records of fixed size can be joined with + to answer a read of
    // several locations.
    std::string r(6514, '\0');
    r[4] = '\x01';
    r.replace(13, name.size(), name);
    for (auto const& [offset, text] : fields) r.replace(offset, text.size(), text);
    return r;
}

// An SSID entry record (281 bytes): profile at 13, schedule at 249.
std::string ssid_record(std::string const& profile, std::string const& scheduler = "") {
    // An empty scheduler replaces nothing and leaves the field at 249 zero, which stands for an
    // entry without a schedule. For ("s2", "w1") bytes 13-14 and 249-250 are filled and the length
    // stays 281.
    std::string r(281, '\0');
    r[4] = '\x01';
    r.replace(13, profile.size(), profile);
    r.replace(249, scheduler.size(), scheduler);
    return r;
}

// Offsets in a location record at which the tests place the names of referenced profiles. They
// have to agree with the layout the code under test reads: at a wrong offset a reference would go
// unnoticed and the expected ATTR_DEFAULT commands would not be sent.
constexpr size_t kSkyloom = 506;
constexpr size_t kApProfile = 742;
constexpr size_t kRadio5g = 1214;

// Runs requests against a hub that matches commands by their text. A test scripts reads with
// answer() and refusals with refuse(), issues a request, then compares sent() for the commands and
// actions() for the audit. Both logs grow during a test, so one that makes several calls compares
// only the new tail.
class family_delete_list : public testing_support::keyed_hub {
protected:
    // The configuration manager: reads answered by their text (empty when
    // absent), refusals from refuse(), every other change accepted;
    // accounting records accepted.
    family_delete_list() { breadcrumbs = "Wireless"; }
    void SetUp() override { syslog_flags_set(93, 8, true); }

    // Enters through the dispatcher's public query with the program's own method table. The reply
    // is reset to an empty object first, so a test can reuse one variable without a former error
    // or data member showing through.
    bool call(json const& req, json& resp) {
        resp = json::object();
        return hubrpc2_rpc_query(&req, &resp);
    }
    // The actions of the accounting records received, in order.
    texts actions() {
        texts out;
        // Accounting records are picked out by their target, and their action text starts at
        // offset 131. The size check comes before the pointer is formed, so a shorter payload is
        // skipped and not read past its end.
        for (auto const& r : hub_.requests())
            if (r.header.target == 49 && r.payload.size() > 131) out.push_back(std::string(r.payload.c_str() + 131));
        return out;
    }
};

// The read of all locations, serving both as the key under which a test scripts the answer and as
// the text expected in sent(); one constant keeps the two the same.
std::string const kLocations = "CA|wlc|locations|#|OBJ_GET_BY_FILTER|all";

TEST_F(family_delete_list, each_method_deletes_from_its_own_list) {
    struct row {
        char const* method;
        char const* list;
        char const* area;
        char const* key;
        bool cleanup;  // the locations are read after the deletion
    } const rows[] = {
        {"configuration.wlc.radius_profiles.delete_by_ids_list", "radius-profiles", "wlc", "ids", false},
        {"configuration.wlc.ssid_profiles.delete_by_ids_list", "ssids", "wlc", "ids", true},
        {"configuration.wlc.ippool.delete_by_ids_list", "ippools", "wlc", "ids", false},
        {"configuration.wlc.skyloom_profiles.delete_by_ids_list", "skyloom-profiles", "wlc", "ids", true},
        {"configuration.wlc.ap_profiles.delete_by_ids_list", "approfiles", "wlc", "ids", true},
        {"configuration.wlc.portal_profiles.delete_by_ids_list", "portal-profiles", "wlc", "ids", false},
        {"configuration.wlc.policy_profiles.delete_by_ids_list", "policy-profiles-ap", "wlc", "ids", false},
        {"configuration.wlc.wids_profiles.delete_by_ids_list", "wids-profiles", "wlc", "ids", false},
        {"configuration.wlc.ap_personal_settings.delete_by_macs_list", "aps", "wlc", "macs", false},
        {"configuration.aaa.radius_nas.delete_by_ids_list", "nases", "radius", "ids", false},
        {"configuration.aaa.radius_server.userver_pool.delete_by_ids_list", "upstream-pools", "radius", "ids", false},
        {"configuration.aaa.radius_server.domain.delete_by_ids_list", "domains", "radius", "ids", false},
        {"configuration.aaa.radius_server.upstream_server.delete_by_ids_list", "upstream-servers", "radius", "ids",
         false},
        {"configuration.aaa.radius_server.virtual_server.delete_by_ids_list", "virtual-servers", "radius", "ids",
         false},
    };
    // The hub keeps everything it received over all rows, so these two remember how much was
    // already compared. After each row they move to the new size, and the next row checks only its
    // own commands and audit records.
    size_t seen = 0;
    size_t audited = 0;
    for (auto const& r : rows) {
        json resp;
        EXPECT_TRUE(call(request(r.method, {{r.key, {"e1"}}, {"qiv_profiles_name", r.list}}), resp)) << r.method;
        EXPECT_EQ(resp, (json{{"data", {{r.list, {"e1"}}}}})) << r.method;
        texts const all = sent();
        // For the ssids row this gives "CA|wlc|ssids|e1|#|OBJ_DEFAULT", followed by the read of
        // the locations. That read is not scripted and comes back empty, so no location is changed
        // and the deletion itself is the one action audited.
        texts expected = {std::string("CA|") + r.area + "|" + r.list + "|e1|#|OBJ_DEFAULT"};
        if (r.cleanup) expected.push_back(kLocations);
        EXPECT_EQ(texts(all.begin() + seen, all.end()), expected) << r.method;
        seen = all.size();
        texts acts = actions();
        EXPECT_EQ(texts(acts.begin() + audited, acts.end()), texts{"deleted object e1 from page Wireless"}) << r.method;
        audited = acts.size();
    }
}

TEST_F(family_delete_list, refusals_before_anything_is_sent) {
    std::string const ssids = "configuration.wlc.ssid_profiles.delete_by_ids_list";
    json no_list = request(ssids, {{"ids", {"s1"}}});
    json ru = request(ssids, {{"ids", {"s1"}}, {"qiv_profiles_name", "ssids"}});
    // request() fills in a user with edit mode CA; the two copies below replace just that member,
    // so nothing but the mode can be the cause of the refusal.
    ru["args"]["user"]["edit_mode"] = "RU";
    json bad_mode = ru;
    // The mode is the first slot of each command, and a line feed separates commands. Placed there
    // unchecked, this value would form a complete deletion of the list on a line of its own, so it
    // has to be refused before any text is built.
    bad_mode["args"]["user"]["edit_mode"] = "CA|wlc|ssids|#|OBJ_DEFAULT\nCA";
    struct row {
        char const* name;
        json req;
        std::string message;
    } const rows[] = {
        {"another family's list", request(ssids, {{"ids", {"s1"}}, {"qiv_profiles_name", "locations"}}),
         "parameter 'qiv_profiles_name' has invalid value 'locations'. Valid values: [ssids]"},
        {"a list of the same operation", request(ssids, {{"ids", {"s1"}}, {"qiv_profiles_name", "radius-profiles"}}),
         "parameter 'qiv_profiles_name' has invalid value 'radius-profiles'. Valid values: [ssids]"},
        {"a wlc list on a radius method",
         request("configuration.aaa.radius_nas.delete_by_ids_list", {{"ids", {"n1"}}, {"qiv_profiles_name", "ssids"}}),
         "parameter 'qiv_profiles_name' has invalid value 'ssids'. Valid values: [nases]"},
        {"no list name", no_list, "undefined field `args.qiv_profiles_name`"},
        {"ids not an array", request(ssids, {{"ids", "s1"}, {"qiv_profiles_name", "ssids"}}), ""},
        {"running configuration", ru, "Edit Mode not enabled"},
        {"an edit mode that is no datastore name", bad_mode, ""},
    };
    for (auto const& r : rows) {
        json resp;
        EXPECT_FALSE(call(r.req, resp)) << r.name;
        EXPECT_EQ(resp["error"]["status"], 400) << r.name << resp.dump();
        // An empty message in a row means that only the status is pinned, not the wording.
        if (!r.message.empty()) {
            EXPECT_EQ(resp["error"]["message"], r.message) << r.name;
        }
        EXPECT_FALSE(resp.contains("data")) << r.name;
    }
    // Covers accounting records as well as commands: a request refused at this stage leaves no
    // trace at the hub.
    EXPECT_TRUE(hub_.requests().empty());
}

// Elements are checked as a whole before the first deletion. In {"s1", 5} the element at index 0
// is valid, yet nothing is sent, and the single error names "ids.1". The rejected characters are
// those with a meaning in a command: "|" parts the slots, "#" ends the path and a line feed starts
// another command.
TEST_F(family_delete_list, bad_elements_delete_nothing) {
    struct row {
        char const* name;
        json ids;
        std::string field;
    } const rows[] = {
        {"a number", {"s1", 5}, "ids.1"},           {"null", {json(), "s1"}, "ids.0"},
        {"an object", {{{"id", "s1"}}}, "ids.0"},   {"empty: would address the whole list", {"s1", ""}, "ids.1"},
        {"slot separator", {"a|b"}, "ids.0"},       {"end of path", {"a#b"}, "ids.0"},
        {"line feed", {"a\nOBJ_DEFAULT"}, "ids.0"}, {"carriage return", {"a\r"}, "ids.0"},
        {"NUL", {std::string("a\0b", 3)}, "ids.0"},
    };
    for (auto const& r : rows) {
        json resp;
        EXPECT_FALSE(call(request("configuration.wlc.ssid_profiles.delete_by_ids_list",
                                  {{"ids", r.ids}, {"qiv_profiles_name", "ssids"}}),
                          resp))
            << r.name;
        EXPECT_FALSE(resp.contains("data")) << r.name;
        ASSERT_EQ(resp["error"]["status"], 400) << r.name << resp.dump();
        ASSERT_EQ(resp["error"]["errors"].size(), 1u) << r.name << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], r.field) << r.name;
    }
    // The radius lists check their elements the same way.
    json resp;
    EXPECT_FALSE(call(request("configuration.aaa.radius_server.domain.delete_by_ids_list",
                              {{"ids", {"d1", "d|2"}}, {"qiv_profiles_name", "domains"}}),
                      resp));
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "ids.1");
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(family_delete_list, empty_list_and_macs_before_ids) {
    json resp;
    EXPECT_TRUE(call(request("configuration.wlc.ssid_profiles.delete_by_ids_list",
                             {{"ids", json::array()}, {"qiv_profiles_name", "ssids"}}),
                     resp));
    // An empty list is a success with an empty result. Even the read of the locations is left out,
    // although ssids is a list that is otherwise followed by one.
    EXPECT_EQ(resp, (json{{"data", {{"ssids", json::array()}}}}));
    EXPECT_TRUE(hub_.requests().empty());

    // When both keys are present, macs supplies the elements and ids is ignored: "not-me" appears
    // neither in the reply nor in a command.
    EXPECT_TRUE(call(request("configuration.wlc.ap_personal_settings.delete_by_macs_list",
                             {{"macs", {"aa:bb:cc:dd:ee:01"}}, {"ids", {"not-me"}}, {"qiv_profiles_name", "aps"}}),
                     resp));
    EXPECT_EQ(resp, (json{{"data", {{"aps", {"aa:bb:cc:dd:ee:01"}}}}}));
    EXPECT_EQ(sent(), texts{"CA|wlc|aps|aa:bb:cc:dd:ee:01|#|OBJ_DEFAULT"});
}

TEST_F(family_delete_list, a_refused_element_does_not_stop_the_others) {
    // Refusals are matched by the full command text, so p1, p3 and n1 are accepted. The second one
    // has an empty text to bring out the substitute message checked at the end.
    refuse("CA|wlc|radius-profiles|p2|#|OBJ_DEFAULT", "profile is in use");
    refuse("CA|radius|nases|n2|#|OBJ_DEFAULT", "");
    json resp;
    EXPECT_FALSE(call(request("configuration.wlc.radius_profiles.delete_by_ids_list",
                              {{"ids", {"p1", "p2", "p3"}}, {"qiv_profiles_name", "radius-profiles"}}),
                      resp));
    // A partial failure returns false but still reports both sides: data lists what was really
    // deleted, p1 and p3, and errors holds the hub's text for p2. A caller must not take the error
    // to mean that nothing changed.
    EXPECT_EQ(resp, (json{{"data", {{"radius-profiles", {"p1", "p3"}}}},
                          {"error", {{"status", 400}, {"errors", {"profile is in use"}}}}}));
    EXPECT_EQ(sent(), (texts{"CA|wlc|radius-profiles|p1|#|OBJ_DEFAULT", "CA|wlc|radius-profiles|p2|#|OBJ_DEFAULT",
                             "CA|wlc|radius-profiles|p3|#|OBJ_DEFAULT"}));
    // The two that went are audited although the reply holds an error.
    EXPECT_EQ(actions(), (texts{"deleted object p1 from page Wireless", "deleted object p3 from page Wireless"}));
    bool logged = false;
    for (auto const& line : testing_support::local_log_lines())
        logged |= line.rfind("4 removing radius-profiles \"p2\" is failed", 0) == 0;
    EXPECT_TRUE(logged);

    // A refusal without a text.
    EXPECT_FALSE(call(request("configuration.aaa.radius_nas.delete_by_ids_list",
                              {{"ids", {"n1", "n2"}}, {"qiv_profiles_name", "nases"}}),
                      resp));
    EXPECT_EQ(resp["data"], (json{{"nases", {"n1"}}}));
    EXPECT_EQ(resp["error"]["errors"], json::array({"unknown payload"}));
}

TEST_F(family_delete_list, ssid_entries_rewritten_in_one_transaction) {
    // Location l1 holds s1 twice, once with a schedule, beside s2 and s3; l2 holds no s1. Deleting
    // s1 must therefore rewrite l1 and leave l2 alone after reading it.
    answer(kLocations, location_record("l1") + location_record("l2"));
    answer("CA|wlc|locations|l1|ssids|#|OBJ_GET_BY_FILTER|all",
           ssid_record("s1") + ssid_record("s2", "w1") + ssid_record("s1", "w2") + ssid_record("s3"));
    answer("CA|wlc|locations|l2|ssids|#|OBJ_GET_BY_FILTER|all", ssid_record("s2"));
    json resp;
    EXPECT_TRUE(call(request("configuration.wlc.ssid_profiles.delete_by_ids_list",
                             {{"ids", {"s1"}}, {"qiv_profiles_name", "ssids"}}),
                     resp));
    EXPECT_EQ(resp, (json{{"data", {{"ssids", {"s1"}}}}}));
    // The list of l1 is emptied and the remaining entries are created again, all in one command
    // text, so a refusal cannot leave it half built. An entry with a schedule takes two lines,
    // first with the schedule and then without, and s3 takes one. The prefix and the datastore
    // stand on the first line only.
    EXPECT_EQ(sent(),
              (texts{"CA|wlc|ssids|s1|#|OBJ_DEFAULT", kLocations, "CA|wlc|locations|l1|ssids|#|OBJ_GET_BY_FILTER|all",
                     "CA|wlc|locations|l2|ssids|#|OBJ_GET_BY_FILTER|all",
                     "@A|CA|wlc|locations|l1|ssids|#|OBJ_DEFAULT\n"
                     "wlc|locations|l1|ssids|#|OBJ_CREATE|s2|ATTR_SET|scheduler|w1\n"
                     "wlc|locations|l1|ssids|#|OBJ_CREATE|s2\n"
                     "wlc|locations|l1|ssids|#|OBJ_CREATE|s3"}));
    // Two removals are audited because s1 stood in l1 twice, one record for each entry taken out.
    // The deletion of the profile itself is audited last, although its command was sent first.
    EXPECT_EQ(actions(), (texts{"deleted profile s1 from location \"l1\" on page Wireless",
                                "deleted profile s1 from location \"l1\" on page Wireless",
                                "deleted object s1 from page Wireless"}));
    texts const audit = testing_support::audit_command_lines();
    EXPECT_EQ(audit.size(), 3u);
    EXPECT_EQ(audit[0],
              "user 'alice' with IP '198.51.100.7' from page Wireless deleted profile s1 from location \"l1\"");
}

TEST_F(family_delete_list, refused_rewrite_keeps_the_deletion_and_audits_no_removal) {
    answer(kLocations, location_record("l1"));
    answer("CA|wlc|locations|l1|ssids|#|OBJ_GET_BY_FILTER|all", ssid_record("s1") + ssid_record("s2", "w1"));
    // The refusal is keyed by the whole multi-line text, which must match what is sent byte for
    // byte; otherwise the rewrite would be accepted and the audit check below would fail.
    refuse(
        "@A|CA|wlc|locations|l1|ssids|#|OBJ_DEFAULT\n"
        "wlc|locations|l1|ssids|#|OBJ_CREATE|s2|ATTR_SET|scheduler|w1\n"
        "wlc|locations|l1|ssids|#|OBJ_CREATE|s2",
        "command 2: no such schedule");
    json resp;
    // The profile is already gone when the rewrite is refused, so the request still counts as a
    // success. The failed clean-up shows in the local log alone, and no removal from l1 is audited
    // because none took place.
    EXPECT_TRUE(call(request("configuration.wlc.ssid_profiles.delete_by_ids_list",
                             {{"ids", {"s1"}}, {"qiv_profiles_name", "ssids"}}),
                     resp));
    EXPECT_EQ(resp, (json{{"data", {{"ssids", {"s1"}}}}}));
    EXPECT_EQ(actions(), texts{"deleted object s1 from page Wireless"});
    bool logged = false;
    for (auto const& line : testing_support::local_log_lines())
        logged |= line.rfind("4 failed to delete ssids from location \"l1\"", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(family_delete_list, single_references_return_to_their_default) {
    // Each list finds a different set of locations naming k1: l1 and l3 for skyloom-profiles, l1
    // for radio-5g-profiles, l2 for approfiles and none for radio-6g-profiles. In l2 the skyloom
    // field holds another name and must be left as it is.
    answer(kLocations, location_record("l1", {{kSkyloom, "k1"}, {kRadio5g, "k1"}}) +
                           location_record("l2", {{kSkyloom, "other"}, {kApProfile, "k1"}}) +
                           location_record("l3", {{kSkyloom, "k1"}}));
    // l3 refuses its change, so the skyloom row expects two commands but one audited removal, and
    // the deletion still returns true.
    refuse("CA|wlc|locations|l3|#|ATTR_DEFAULT|skyloom-profile", "locked");
    struct row {
        char const* list;
        char const* member;  // the location member that names a profile of the list
        texts changes;       // after the deletion and the reads
        texts audited;
    } const rows[] = {
        {"skyloom-profiles",
         "skyloom_profile",
         {"CA|wlc|locations|l1|#|ATTR_DEFAULT|skyloom-profile", "CA|wlc|locations|l3|#|ATTR_DEFAULT|skyloom-profile"},
         {"deleted profile k1 from location \"l1\" on page Page"}},
        {"radio-5g-profiles",
         "radio_5g_profile",
         {"CA|wlc|locations|l1|#|ATTR_DEFAULT|radio-5g-profile"},
         {"deleted profile k1 from location \"l1\" on page Page"}},
        {"approfiles",
         "ap_profile",
         {"CA|wlc|locations|l2|#|ATTR_DEFAULT|ap-profile"},
         {"deleted profile k1 from location \"l2\" on page Page"}},
        {"radio-6g-profiles", "radio_6g_profile", {}, {}},
    };
    json const user = {{"name", "bob"}, {"hostname", "192.0.2.1"}, {"edit_mode", "CA"}};
    for (auto const& r : rows) {
        size_t first = sent().size();
        size_t audited = actions().size();
        json out;
        {
            // delete_entry_by_id is called directly here and not through the dispatcher, so the
            // test takes the socket mutex itself for the length of the call.
            std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
            EXPECT_TRUE(delete_entry_by_id(r.list, user, "k1", out, "Page", remove_from_locations(r.member))) << r.list;
        }
        EXPECT_EQ(out, "ok");
        texts all = sent();
        // Five texts come before the changes: the deletion, the read of all locations, and three
        // more that are not compared, as many as there are locations. The assertion also keeps the
        // iterator at first + 5 from running past the end of the list.
        ASSERT_GE(all.size(), first + 5) << r.list;
        EXPECT_EQ(all[first], std::string("CA|wlc|") + r.list + "|k1|#|OBJ_DEFAULT");
        EXPECT_EQ(all[first + 1], kLocations);
        EXPECT_EQ(texts(all.begin() + first + 5, all.end()), r.changes) << r.list;
        texts acts = actions();
        EXPECT_EQ(texts(acts.begin() + audited, acts.end()), r.audited) << r.list;
    }
}

TEST_F(family_delete_list, lists_no_location_refers_to_are_not_looked_up) {
    json out;
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    // With nullptr in place of a remover no location is read, so the deletion is the only command.
    // An empty page name is accepted too.
    EXPECT_TRUE(delete_entry_by_id("portal-profiles", json{{"edit_mode", "CA"}}, "p1", out, "", nullptr));
    EXPECT_EQ(sent(), texts{"CA|wlc|portal-profiles|p1|#|OBJ_DEFAULT"});
    // Names that cannot stand in a command are not sent.
    for (std::string bad : {"", "a|b", "a#", "x\n"}) {
        EXPECT_FALSE(
            delete_entry_by_id("ssids", json{{"edit_mode", "CA"}}, bad, out, "", remove_from_locations("ssids")));
        EXPECT_EQ(out, "invalid value");
        EXPECT_FALSE(radius_delete_included_object_by_id("virtual-servers", "v1", "ssid-profiles", bad + "|",
                                                         json{{"edit_mode", "CA"}}, out));
        EXPECT_EQ(out, "invalid value");
    }
    EXPECT_EQ(sent().size(), 1u);
    // An object inside another is addressed by a longer path: container list, container, inner
    // list, inner object, and only then the end of the path.
    EXPECT_TRUE(radius_delete_included_object_by_id("virtual-servers", "v1", "ssid-profiles", "s1",
                                                    json{{"edit_mode", "CA"}}, out));
    EXPECT_EQ(sent().back(), "CA|radius|virtual-servers|v1|ssid-profiles|s1|#|OBJ_DEFAULT");
}

TEST_F(family_delete_list, object_list_with_its_own_builder_keeps_what_was_deleted_beside_the_error) {
    refuse("CA|schedulers|b|#|OBJ_DEFAULT", "in use by a location");
    json req = request("x", {{"ids", {"a", "b", "c"}}});
    json resp = json::object();
    attr_params p;
    // With no area set, the path goes straight from the datastore to the list, as in
    // "CA|schedulers|a". The second half sets an area and gets "CA|object-group|macs|d". In both
    // cases the reply is keyed by the object name alone.
    p.object = "schedulers";
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        EXPECT_FALSE(delete_object_by_ids_list(req, resp, p));
    }
    EXPECT_EQ(resp, (json{{"data", {{"schedulers", {"a", "c"}}}},
                          {"error", {{"status", 400}, {"errors", {"in use by a location"}}}}}));
    EXPECT_EQ(sent(), (texts{"CA|schedulers|a|#|OBJ_DEFAULT", "CA|schedulers|b|#|OBJ_DEFAULT",
                             "CA|schedulers|c|#|OBJ_DEFAULT"}));

    json ok_req = request("x", {{"ids", {"d"}}});
    ok_req["args"]["user"]["edit_mode"] = "CA";
    // Called directly, the function gets the reply as it stands, so the data and error of the
    // first half have to be cleared by hand.
    resp = json::object();
    attr_params group;
    group.area = "object-group";
    group.object = "macs";
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        EXPECT_TRUE(delete_object_by_ids_list(ok_req, resp, group));
    }
    EXPECT_EQ(resp, (json{{"data", {{"macs", {"d"}}}}}));
    EXPECT_EQ(sent().back(), "CA|object-group|macs|d|#|OBJ_DEFAULT");
}

// ------------------------------------------------------------------ copy

class family_delete_copy : public family_delete_list {
protected:
    // with_wlc decides whether the path has the "wlc" slot: without it, schedulers becomes
    // "CA|schedulers|#|OBJ_COPY|s1|s9".
    bool copy(json const& args, std::string const& list, bool with_wlc = true) {
        json req = request("x.copy", args);
        resp_ = json::object();
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        return copy_profiles(req, resp_, list, reader_, with_wlc);
    }
    bool copy_location(json const& args) {
        json req = request("x.copy", args);
        resp_ = json::object();
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        return copy_profiles(req, resp_, "locations", location_reader_, true);
    }

    std::vector<std::string> reads_seen_;
    // Stands in for the read of an existing list and returns the same three entries for whichever
    // list is copied: two known by id and one by mac. It notes the mode it was called with, so a
    // test can also prove that no read happened.
    std::function<bool(json&, char const*)> reader_ = [this](json& out, char const* mode) {
        reads_seen_.push_back(mode);
        out = json::array({{{"id", "s1"}}, {{"id", "s2"}}, {{"mac", "aa:bb:cc:dd:ee:01"}}});
        return true;
    };
    // Locations are read through a reader with an extra flag, which the copy is expected to pass
    // as true. Its parameter list differs from reader_, hence the separate helper.
    std::function<bool(json&, char const*, bool)> location_reader_ = [](json& out, char const*, bool flag) {
        EXPECT_TRUE(flag);
        out = json::array({{{"id", "l1"}}, {{"id", "l2"}}});
        return true;
    };
    json resp_;
};

TEST_F(family_delete_copy, conflicts_and_missing_sources) {
    struct row {
        char const* name;
        bool locations;
        char const* list;
        json args;
        std::string message;
    } const rows[] = {
        {"new name taken, source missing",
         false,
         "ssids",
         {{"id", "nope"}, {"new_id", "s2"}},
         "profile already created"},
        {"source missing", false, "ssids", {{"id", "nope"}, {"new_id", "s9"}}, "profile being copied does not exist"},
        {"per-AP settings taken",
         false,
         "aps",
         {{"mac", "aa:bb:cc:dd:ee:02"}, {"new_id", "aa:bb:cc:dd:ee:01"}},
         "ap personal settings already created"},
        {"per-AP settings missing",
         false,
         "aps",
         {{"mac", "aa:bb:cc:dd:ee:02"}, {"new_id", "aa:bb:cc:dd:ee:03"}},
         "ap personal settings being copied does not exist"},
        {"location taken", true, "locations", {{"id", "nope"}, {"new_id", "l2"}}, "location already created"},
        {"location missing",
         true,
         "locations",
         {{"id", "nope"}, {"new_id", "l9"}},
         "location being copied does not exist"},
    };
    for (auto const& r : rows) {
        EXPECT_FALSE(r.locations ? copy_location(r.args) : copy(r.args, r.list)) << r.name;
        EXPECT_EQ(resp_, (json{{"error", {{"status", 400}, {"message", r.message}}}})) << r.name;
    }
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(family_delete_copy, copy_command_and_its_reply) {
    EXPECT_TRUE(copy({{"id", "s1"}, {"new_id", "s9"}}, "ssids"));
    EXPECT_EQ(resp_, (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    EXPECT_TRUE(copy({{"id", "s1"}, {"new_id", "s9"}}, "schedulers", false));
    // Given both a mac and an id, the mac names the source: the command expected below carries the
    // address and not "s1".
    EXPECT_TRUE(copy({{"mac", "aa:bb:cc:dd:ee:01"}, {"id", "s1"}, {"new_id", "aa:bb:cc:dd:ee:05"}}, "aps"));
    EXPECT_TRUE(copy_location({{"id", "l1"}, {"new_id", "l3"}}));
    refuse("CA|wlc|ssids|#|OBJ_COPY|s2|s8", "list full");
    EXPECT_FALSE(copy({{"id", "s2"}, {"new_id", "s8"}}, "ssids"));
    // A refusal by the hub is answered with 500 and the hub's text, while conflicts found in the
    // list beforehand give 400.
    EXPECT_EQ(resp_, (json{{"error", {{"status", 500}, {"message", "list full"}}}}));
    EXPECT_EQ(sent(), (texts{"CA|wlc|ssids|#|OBJ_COPY|s1|s9", "CA|schedulers|#|OBJ_COPY|s1|s9",
                             "CA|wlc|aps|#|OBJ_COPY|aa:bb:cc:dd:ee:01|aa:bb:cc:dd:ee:05",
                             "CA|wlc|locations|#|OBJ_COPY|l1|l3", "CA|wlc|ssids|#|OBJ_COPY|s2|s8"}));
    EXPECT_EQ(reads_seen_.front(), "CA");
}

TEST_F(family_delete_copy, bad_arguments_send_nothing) {
    struct row {
        char const* name;
        json args;
        int status;
    } const rows[] = {
        {"no new name", {{"id", "s1"}}, 400},
        {"new name not a string", {{"id", "s1"}, {"new_id", 3}}, 400},
        {"separator in the new name", {{"id", "s1"}, {"new_id", "s|9"}}, 400},
        {"end of path in the source", {{"id", "s#1"}, {"new_id", "s9"}}, 400},
        {"line feed", {{"id", "s1"}, {"new_id", "s9\nOBJ_DEFAULT"}}, 400},
        {"a MAC key that is no MAC address", {{"mac", "s1"}, {"new_id", "aa:bb:cc:dd:ee:05"}}, 400},
    };
    for (auto const& r : rows) {
        EXPECT_FALSE(copy(r.args, "ssids")) << r.name;
        EXPECT_EQ(resp_["error"]["status"], r.status) << r.name << resp_.dump();
    }
    json ru = {{"id", "s1"}, {"new_id", "s9"}};
    // Built by hand because copy() offers no way to change the edit mode. RU is a known mode that
    // cannot be changed, and the later "CA|" is no mode at all; the first gets a plain message,
    // the second an error naming the field.
    json req = request("x.copy", ru);
    req["args"]["user"]["edit_mode"] = "RU";
    resp_ = json::object();
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        EXPECT_FALSE(copy_profiles(req, resp_, "ssids", reader_, true));
    }
    EXPECT_EQ(resp_["error"]["message"], "Edit Mode not enabled");
    req["args"]["user"]["edit_mode"] = "CA|";
    resp_ = json::object();
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        EXPECT_FALSE(copy_profiles(req, resp_, "ssids", reader_, true));
    }
    EXPECT_EQ(resp_["error"]["errors"][0]["name"], "user.edit_mode");
    EXPECT_TRUE(hub_.requests().empty());
    // The arguments and the mode are checked before the existing list is fetched, so in none of
    // these cases is the reader called.
    EXPECT_TRUE(reads_seen_.empty());
}

}  // namespace
