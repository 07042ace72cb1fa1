// VLANs listed, created, renamed and deleted end to end: the plug-in against
// the simulated device, checking the texts the configuration manager
// received, the replies and the audit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "syslog_lib.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// The query for all VLANs. Create and edit send it after their transaction to build the reply, so
// it is the last text expected from them.
std::string const kRead = "CA|vlans|#|OBJ_GET_BY_FILTER|all";

// One VLAN as the replies show it: the id is a number even when the request gave it as text.
json vlan(int id, std::string const& name, bool force_up) {
    return {{"id", id}, {"name", name}, {"force_up", force_up}};
}

// The whole reply to a refused id. Tests compare it for equality, so a second error entry or an
// extra member would fail them.
json id_error(std::string const& msg) {
    return {
        {"error",
         {{"status", 400}, {"errors", {{{"name", "id"}, {"desc", {{"msg", msg}, {"type", "TYPE_VLAN_ID_1_4094"}}}}}}}}};
}

// Each test begins with VLAN 10 named "old", and then compares three things: the reply, the texts
// sent to the configuration manager and the audit lines.
class vlans_e2e : public testing_support::plugin_device {
protected:
    void SetUp() override {
        plugin_device::SetUp();
        breadcrumbs = "VLAN";
        syslog_flags_set(93, 8, true);  // accounting records of the audit
        // Names travel as hexadecimal text, so "old" is written as 6f6c64. Both datastores get the
        // VLAN, which lets the test of the running configuration read it too.
        control({{"cmd", "cfg_seed"},
                 {"datastore", "both"},
                 {"lines", {"vlans|#|OBJ_CREATE|vlan 10", "vlans|vlan 10|#|ATTR_SET|name|6f6c64"}}});
        // Drops the frames recorded so far, so that the first sent() of a test shows that test's
        // own calls.
        control({{"cmd", "frames_clear"}});
    }
    // Tests rely on getting just the texts since the previous call, and a bare sent() is used to
    // throw away what came before.
    texts sent() { return configuration_texts(); }
    // The accounting records' actions since the last call.
    texts audited() {
        // The device returns its full list of records each time, so those already handed out are
        // cut from the front. With two records seen and three on the list, the first two are
        // erased, one is returned and seen_ becomes 3. The min keeps the erase within the list if
        // it is shorter than seen_.
        texts out;
        json const records = control({{"cmd", "accounting"}})["records"];
        for (auto const& r : records) out.push_back(r["action"]);
        out.erase(out.begin(), out.begin() + static_cast<long>(std::min(seen_, out.size())));
        seen_ += out.size();
        return out;
    }
    // How many accounting records audited() has already returned in this test.
    size_t seen_ = 0;
};

TEST_F(vlans_e2e, ids_and_params_are_checked_before_anything_is_sent) {
    json const name_too_long = std::string(256, 'n');
    struct row {
        json ids;
        json params;
        json expected;
    };
    // A value outside the allowed range, text that is not wholly a number, and a number too large
    // to read each have their own message. 1 is already outside the range, and "12abc" is not read
    // as 12. An id that is an object counts as not a number.
    std::vector<row> const rows = {
        {{"1"}, json::object(), id_error("Incorrect vlan number")},
        {{"4095"}, json::object(), id_error("Incorrect vlan number")},
        {{"abc"}, json::object(), id_error("Not a valid number")},
        {{"12abc"}, json::object(), id_error("Not a valid number")},
        {{""}, json::object(), id_error("Not a valid number")},
        {{"99999999999"}, json::object(), id_error("Number out of range")},
        {{{{"n", 1}}}, json::object(), id_error("Not a valid number")},
        // Only the first bad id, and the name only once every id passed.
        {{"5", "1", "abc"}, {{"name", name_too_long}}, id_error("Incorrect vlan number")},
    };
    for (char const* method : {"configuration.network.vlans.create", "configuration.network.vlans.edit"})
        for (auto const& r : rows)
            EXPECT_EQ(call(method, {{"ids", r.ids}, {"params", r.params}}), r.expected) << method << r.ids;

    // With a valid id the settings are checked in turn: a name of 256 characters and a force_up
    // that is not a boolean each give one error, filed under the member's name.
    for (char const* method : {"configuration.network.vlans.create", "configuration.network.vlans.edit"}) {
        json resp = call(method, {{"ids", {"5"}}, {"params", {{"name", name_too_long}}}});
        ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], "name") << resp.dump();
        resp = call(method, {{"ids", {"5"}}, {"params", {{"force_up", "maybe"}}}});
        ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], "force_up") << resp.dump();
        // Both members are required, of their own types.
        EXPECT_EQ(call(method, {{"ids", {"5"}}})["error"]["status"], 400);
        // A single id outside a list is refused, even though the id itself is valid.
        EXPECT_EQ(call(method, {{"ids", "5"}, {"params", json::object()}})["error"]["status"], 400);
        EXPECT_EQ(call(method, {{"ids", {"5"}}, {"params", "x"}})["error"]["status"], 400);
    }
    // Nothing was read from sent() or audited() before, so these two checks cover all the calls
    // above.
    EXPECT_EQ(sent(), texts{});
    EXPECT_EQ(audited(), texts{});
}

TEST_F(vlans_e2e, create_sends_the_vlans_with_their_settings_in_one_transaction) {
    json resp = call("configuration.network.vlans.create",
                     {{"ids", {"20", 30}}, {"params", {{"name", "lab"}, {"force_up", true}}}});
    // Ids may be texts or numbers in one list. The reply holds all VLANs of the device, so VLAN 10
    // from the seed comes first.
    EXPECT_EQ(resp, (json{{"data", {vlan(10, "old", false), vlan(20, "lab", true), vlan(30, "lab", true)}}}));
    // One text carries the whole transaction, with the mode written once in front. Both creations
    // come before any setting, then the settings follow VLAN by VLAN, and 6c6162 is "lab" in
    // hexadecimal.
    EXPECT_EQ(sent(), (texts{"@A|CA|vlans|#|OBJ_CREATE|vlan 20\n"
                             "vlans|#|OBJ_CREATE|vlan 30\n"
                             "vlans|vlan 20|#|ATTR_SET|force-up|true\n"
                             "vlans|vlan 20|#|ATTR_SET|name|6c6162\n"
                             "vlans|vlan 30|#|ATTR_SET|force-up|true\n"
                             "vlans|vlan 30|#|ATTR_SET|name|6c6162",
                             kRead}));
    // One audit line for each VLAN, although they were created in one transaction.
    EXPECT_EQ(audited(), (texts{"created object 20 from page VLAN", "created object 30 from page VLAN"}));

    // The number read from the text is what is sent and audited.
    resp = call("configuration.network.vlans.create", {{"ids", {"040"}}, {"params", json::object()}});
    // "040" is read as decimal 40, where an octal reading would give 32. The four VLANs are 10,
    // 20, 30 and the new 40.
    EXPECT_EQ(resp["data"].size(), 4u) << resp.dump();
    EXPECT_EQ(sent(), (texts{"@A|CA|vlans|#|OBJ_CREATE|vlan 40", kRead}));
    EXPECT_EQ(audited(), (texts{"created object 40 from page VLAN"}));
}

TEST_F(vlans_e2e, edit_sets_or_resets_the_settings) {
    struct row {
        json ids;
        json params;
        texts commands;
        json shown;  // VLAN 10 afterwards
    };
    // The rows build on each other without a new seed: the last one turns off the force_up that
    // the second turned on. An empty name resets the attribute with ATTR_DEFAULT, while a false
    // force_up is set explicitly.
    std::vector<row> const rows = {
        {{"10"}, json::object(), {}, vlan(10, "old", false)},
        {{10}, {{"force_up", "true"}}, {"vlans|vlan 10|#|ATTR_SET|force-up|true"}, vlan(10, "old", true)},
        {{"10"},
         {{"name", ""}, {"force_up", false}},
         {"vlans|vlan 10|#|ATTR_SET|force-up|false", "vlans|vlan 10|#|ATTR_DEFAULT|name"},
         vlan(10, "", false)},
    };
    for (auto const& r : rows) {
        json resp = call("configuration.network.vlans.edit", {{"ids", r.ids}, {"params", r.params}});
        EXPECT_EQ(resp, (json{{"data", {r.shown}}})) << r.params;
        // An edit without settings still sends a transaction, which is then just this prefix with
        // no command after it, and it is still audited.
        std::string transaction = "@A|CA|";
        for (size_t i = 0; i < r.commands.size(); ++i) transaction += (i ? "\n" : "") + r.commands[i];
        EXPECT_EQ(sent(), (texts{transaction, kRead})) << r.params;
        EXPECT_EQ(audited(), (texts{"edited vlan 10 on page VLAN"})) << r.params;
    }
    // A VLAN the device does not have: its refusal, nothing changed.
    json resp = call("configuration.network.vlans.edit", {{"ids", {"10", "11"}}, {"params", {{"name", "x"}}}});
    EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
    EXPECT_NE(resp["error"]["message"].get<std::string>().find("'vlan 11' not found"), std::string::npos)
        << resp.dump();
    // VLAN 10 was in the same request and exists, yet it keeps its empty name: the refusal of VLAN
    // 11 undoes the whole transaction.
    EXPECT_EQ(call("configuration.network.vlans.get")["data"], json::array({vlan(10, "", false)}));
}

// An edit the device accepted whose read back (its last query) is refused:
// the reply is the read's error saying that the edit stands, and the edit is
// audited and kept as a successful one is.
TEST_F(vlans_e2e, an_edit_whose_read_back_fails_still_stands_and_is_audited) {
    // Refusing the next query of a plain get yields the error that a failed read gives. The edit's
    // expected error is then built from it by putting a sentence in front of the message.
    control({{"cmd", "cfg_refuse"}, {"nth", 1}, {"text", "busy"}});
    json read_error = call("configuration.network.vlans.get")["error"];
    ASSERT_TRUE(read_error.is_object());
    read_error["message"] =
        "the change was applied, but reading it back failed: " + read_error["message"].get<std::string>();
    struct row {
        json ids;
        json params;
    };
    std::vector<row> const rows = {
        {{"10"}, {{"name", "lab"}}},
        {{"10"}, {{"force_up", true}, {"name", ""}}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.params.dump());
        // The same state as SetUp gives. It is seeded before both runs of a row, so that the two
        // runs differ in the refusal alone.
        json const seeded = {"vlans|#|OBJ_CREATE|vlan 10", "vlans|vlan 10|#|ATTR_SET|name|6f6c64"};
        control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", seeded}});
        sent();
        audited();
        json const args = {{"ids", r.ids}, {"params", r.params}};
        // A first run without a refusal records the reply, the queries and the audit lines, which
        // are the standard for the second run.
        json const applied = call("configuration.network.vlans.edit", args);
        ASSERT_TRUE(applied.contains("data")) << applied.dump();
        texts const queries = sent();
        texts const lines = audited();

        control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", seeded}});
        sent();
        // The read back is the last query, so its position is the number of queries recorded: a
        // transaction and one read make 2, and the second query is refused.
        control({{"cmd", "cfg_refuse"}, {"nth", static_cast<long>(queries.size())}, {"text", "busy"}});
        EXPECT_EQ(call("configuration.network.vlans.edit", args), (json{{"error", read_error}}));
        // The call counts as failed although the change stands, so a caller cannot take this
        // result to mean that nothing was changed.
        EXPECT_FALSE(last_result);
        EXPECT_EQ(sent(), queries) << "the same queries, the read back refused";
        EXPECT_EQ(audited(), lines);
        // A later read shows what the successful run replied, which proves that the second edit
        // was kept.
        EXPECT_EQ(call("configuration.network.vlans.get"), applied);
    }
}

TEST_F(vlans_e2e, delete_keeps_what_was_deleted_and_names_what_failed) {
    control({{"cmd", "cfg_seed"},
             {"datastore", "CA"},
             {"lines", {"vlans|#|OBJ_CREATE|vlan 10", "vlans|#|OBJ_CREATE|vlan 20"}}});
    control({{"cmd", "frames_clear"}});

    // An element that is not a text: nothing is deleted.
    json resp = call("configuration.network.vlans.delete", {{"ids", {"20", 10}}});
    EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
    // All ids are checked before the first deletion: "20" comes before the bad one and is still
    // there to be deleted at the end of this test.
    EXPECT_EQ(call("configuration.network.vlans.delete", {{"ids", {"20", "x"}}}), id_error("Not a valid number"));
    EXPECT_EQ(sent(), texts{});

    resp = call("configuration.network.vlans.delete", {{"ids", {"010", "30"}}});
    // VLAN 30 does not exist. As soon as one deletion fails the reply is an error naming the
    // failures, and that VLAN 10 was deleted shows only in the audit.
    EXPECT_EQ(resp, (json{{"error", {{"status", 400}, {"errors", {"removing vlan 30 is failed"}}}}}));
    // Each VLAN goes in a text of its own instead of a shared transaction, which is why the
    // refusal of 30 leaves the deletion of 10 in force. "010" is sent as 10.
    EXPECT_EQ(sent(), (texts{"CA|vlans|vlan 10|#|OBJ_DEFAULT", "CA|vlans|vlan 30|#|OBJ_DEFAULT"}));
    EXPECT_EQ(audited(), (texts{"deleted object 10 from page VLAN"}));

    resp = call("configuration.network.vlans.delete", {{"ids", {"20"}}});
    // When every deletion succeeds the data is an empty list, not the VLANs that remain.
    EXPECT_EQ(resp, (json{{"data", json::array()}}));
    EXPECT_EQ(audited(), (texts{"deleted object 20 from page VLAN"}));
}

TEST_F(vlans_e2e, running_configuration_is_not_changed) {
    for (char const* method : {"configuration.network.vlans.create", "configuration.network.vlans.edit",
                               "configuration.network.vlans.delete"})
        EXPECT_EQ(call_as(in_mode("RU"), method, {{"ids", {"10"}}, {"params", json::object()}}),
                  testing_support::error_400("Edit Mode not enabled"))
            << method;
    // The mode is refused before any text goes to the device, so not even a read is sent.
    EXPECT_EQ(sent(), texts{});
    // Reading is allowed in this mode, and the VLAN is unchanged.
    EXPECT_EQ(call_as(in_mode("RU"), "configuration.network.vlans.get")["data"], json::array({vlan(10, "old", false)}));
}

TEST_F(vlans_e2e, create_through_the_harness) {
    testing_support::webd_process web;
    // A failed ASSERT inside the helper would merely return from it. The wrapper ends the test
    // here, before a request is posted without a login.
    ASSERT_NO_FATAL_FAILURE(testing_support::log_in_admin(web, true));
    auto r = web.post(json{{"method", "configuration.network.vlans.create"},
                           {"args", {{"ids", {"100"}}, {"params", {{"name", "guests"}}}}}});
    // The same reply as a direct call gives, now taken from the body of the web server's answer.
    EXPECT_EQ(r.json()["data"], (json{vlan(10, "old", false), vlan(100, "guests", false)})) << r.body;
}

}  // namespace
