// The controller addresses of AP profiles end to end: the plug-in against the
// simulated device, whose configuration manager keeps at most four addresses
// in the "wlc-connections" object of each AP profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plugin_device.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// Manages the controller addresses of one AP profile and checks both the replies and the exact
// texts sent to the configuration manager. SetUp seeds the profile "branch", and the connections
// helper sends each command for it unless a test names another profile. The texts and transactions
// are collected as calls are made, and fetching them empties the collection. For that reason tests
// fetch them once and drop the result before the step they want to measure.
std::string const kList = "wlc|approfiles|branch|wlc-connections|wlc-connections-addresses";
// The one read behind listing, lookup and the check for an existing address. The datastore stands
// in front of the path here, while the texts inside a transaction come without it.
std::string const kRead = "CA|" + kList + "|#|OBJ_GET_BY_FILTER|all";

class wlc_connections_e2e : public testing_support::plugin_device {
protected:
    wlc_connections_e2e() { breadcrumbs = "AP profiles"; }
    void SetUp() override {
        plugin_device::SetUp();
        control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", texts{"wlc|approfiles|#|OBJ_CREATE|branch"}}});
        // Drops what has been recorded so far, so that each test starts counting from zero.
        configuration_texts();
    }
    // Fills in the profile only when the test has not given one, which lets tests pass refused or
    // unknown profiles through the same helper.
    json connections(std::string const& method, json args = json::object()) {
        if (!args.contains("profile_id")) args["profile_id"] = "branch";
        return call("configuration.wlc.ap_profiles.wlc_connections." + method, std::move(args));
    }
    static json error(std::string const& message, int status = 400) {
        return json{{"error", {{"message", message}, {"status", status}}}};
    }
    // The reply form of an address: priority and port are numbers here, even where a request gave
    // them as text.
    static json entry(std::string const& id, unsigned priority, unsigned port, bool tunnel, std::string description) {
        return {{"id", id},
                {"priority", priority},
                {"port", port},
                {"mode_tunnel", tunnel},
                {"description", std::move(description)}};
    }
};

TEST_F(wlc_connections_e2e, created_with_its_fields_in_one_transaction_and_read_back) {
    // The port goes in as the text "8080" and is expected back as the number 8080.
    json const created = connections(
        "create",
        {{"id", "192.0.2.10"}, {"priority", 2}, {"port", "8080"}, {"mode_tunnel", true}, {"description", "main site"}});
    EXPECT_EQ(created, (json{{"data", entry("192.0.2.10", 2, 8080, true, "main site")}}));
    std::string const at = kList + "|192.0.2.10|#|";
    // The outer list has a single element, so the create and its four fields form one transaction.
    // The fields follow a fixed order, not that of the request, and the description is sent as the
    // hex digits of its bytes.
    EXPECT_EQ(transactions(),
              (std::vector<texts>{{kList + "|#|OBJ_CREATE|192.0.2.10", at + "ATTR_SET|description|6d61696e2073697465",
                                   at + "ATTR_SET|priority|2", at + "ATTR_SET|port|8080",
                                   at + "ATTR_SET|mode-tunnel|true"}}));
    configuration_texts();
    EXPECT_EQ(logged("created object 192.0.2.10"), 1u);

    // Without fields: the create alone, the device's defaults.
    EXPECT_EQ(connections("create", {{"id", "10.1.1.1"}}), (json{{"data", entry("10.1.1.1", 0, 0, false, "")}}));
    // The first read looks for an existing address, and the second fetches the new entry with the
    // device's defaults for the reply.
    EXPECT_EQ(configuration_texts(), (texts{kRead, "CA|" + kList + "|#|OBJ_CREATE|10.1.1.1", kRead}));
    EXPECT_EQ(connections("get_all")["data"],
              (json{entry("192.0.2.10", 2, 8080, true, "main site"), entry("10.1.1.1", 0, 0, false, "")}));
    EXPECT_EQ(connections("get_one", {{"id", "10.1.1.1"}})["data"], entry("10.1.1.1", 0, 0, false, ""));
    EXPECT_EQ(connections("max_count"), (json{{"data", {{"max_count", 4}}}}));
}

TEST_F(wlc_connections_e2e, refused_creates_create_nothing) {
    ASSERT_TRUE(connections("create", {{"id", "192.0.2.10"}}).contains("data"));
    configuration_texts();
    // Refused fields and addresses the type refuses: nothing is sent.
    for (json const& args :
         {json{{"id", "192.0.2.11"}, {"port", "70000"}}, json{{"id", "192.0.2.11"}, {"priority", "256"}},
          json{{"id", "192.0.2.11"}, {"mode_tunnel", "yes"}}, json{{"id", "192.0.2.300"}},
          json{{"id", "controller"}}}) {
        json const resp = connections("create", args);
        ASSERT_TRUE(resp.contains("error")) << args.dump();
        EXPECT_EQ(resp["error"]["status"], 400) << args.dump();
        EXPECT_EQ(configuration_texts(), texts{}) << args.dump();
    }
    // An address already listed: only the read.
    EXPECT_EQ(connections("create", {{"id", "192.0.2.10"}}), error("wlc connection already created"));
    EXPECT_EQ(configuration_texts(), texts{kRead});
    EXPECT_EQ(connections("get_all")["data"].size(), 1u);

    // The device holds four at most: the fifth is its refusal.
    for (char const* id : {"192.0.2.12", "192.0.2.13", "192.0.2.14"})
        ASSERT_TRUE(connections("create", {{"id", id}}).contains("data")) << id;
    // The values are valid, so this passes the plug-in's own checks and fails only at the device,
    // hence 500 and not 400. The port makes it a create with a field, and no part of it may
    // remain.
    json const fifth = connections("create", {{"id", "192.0.2.15"}, {"port", "80"}});
    ASSERT_TRUE(fifth.contains("error")) << fifth.dump();
    EXPECT_EQ(fifth["error"]["status"], 500) << fifth.dump();
    EXPECT_FALSE(fifth.contains("data"));
    EXPECT_EQ(connections("get_all")["data"].size(), 4u);
}

TEST_F(wlc_connections_e2e, changed_and_reset) {
    ASSERT_TRUE(connections("create", {{"id", "192.0.2.10"}, {"description", "old"}, {"port", "80"}}).contains("data"));
    // Texts and transactions are collected separately, so both have to be emptied before the
    // change.
    configuration_texts();
    transactions();
    std::string const at = kList + "|192.0.2.10|#|";
    json const changed = connections("set_one", {{"id", "192.0.2.10"}, {"mode_tunnel", true}, {"priority", 7}});
    EXPECT_EQ(changed, (json{{"data", entry("192.0.2.10", 7, 80, true, "old")}}));
    // Only the two fields in the request are sent; the port and the old description stay as they
    // were without being written again.
    EXPECT_EQ(transactions(), (std::vector<texts>{{at + "ATTR_SET|priority|7", at + "ATTR_SET|mode-tunnel|true"}}));
    EXPECT_EQ(logged("set attr mode_tunnel from false to true"), 1u);

    // An empty description goes back to its default; an empty port is no port.
    json const reset = connections("set_one", {{"id", "192.0.2.10"}, {"description", ""}});
    EXPECT_EQ(reset, (json{{"data", entry("192.0.2.10", 7, 80, true, "")}}));
    // An empty text is sent as a reset of the attribute, not as a set with an empty value.
    EXPECT_EQ(transactions(), (std::vector<texts>{{at + "ATTR_DEFAULT|description"}}));
    json const no_port = connections("set_one", {{"id", "192.0.2.10"}, {"port", ""}});
    ASSERT_TRUE(no_port.contains("error")) << no_port.dump();
    EXPECT_EQ(no_port["error"]["errors"][0]["name"], "port");

    // Every refused field in one reply, nothing sent.
    json const bad = connections(
        "set_one",
        {{"id", "192.0.2.10"}, {"priority", "x"}, {"port", "-1"}, {"description", "a\nb"}, {"mode_tunnel", ""}});
    ASSERT_TRUE(bad.contains("error")) << bad.dump();
    // The id is valid, so the four errors are one for each of the other fields.
    EXPECT_EQ(bad["error"]["errors"].size(), 4u) << bad.dump();
    configuration_texts();

    // The port is valid so that set_one gets past its field checks and fails on the unknown
    // address.
    for (char const* op : {"get_one", "set_one"})
        EXPECT_EQ(connections(op, {{"id", "192.0.2.99"}, {"port", "1"}}), error("wlc connection not found")) << op;
    // Reads only, each request's list read once (set_one's old value is read
    // by the dispatcher first, and set_one's own read is answered from it).
    EXPECT_EQ(configuration_texts(), (texts{kRead, kRead}));
}

TEST_F(wlc_connections_e2e, deleted_one_by_one_in_the_candidate) {
    for (char const* id : {"192.0.2.10", "192.0.2.11", "192.0.2.12"})
        ASSERT_TRUE(connections("create", {{"id", id}}).contains("data")) << id;
    configuration_texts();
    // Nothing to delete counts as success and answers an empty list.
    EXPECT_EQ(connections("delete_by_ids_list", {{"ids", json::array()}}),
              (json{{"data", {{"wlc-connections-addresses", json::array()}}}}));
    EXPECT_TRUE(last_result);

    // Refuses the deletion of the first address only, so the two after it show whether the work
    // goes on past a failure.
    control({{"cmd", "cfg_refuse"}, {"pattern", "CA|" + kList + "|192.0.2.10|#|OBJ_DEFAULT"}, {"text", "in use"}});
    json const resp = connections("delete_by_ids_list", {{"ids", {"192.0.2.10", "192.0.2.11", "192.0.2.12"}}});
    EXPECT_FALSE(last_result);
    // A partly failed request answers both parts: the data lists the addresses that were deleted,
    // the error those that were not, and the call as a whole counts as failed.
    EXPECT_EQ(resp["data"], (json{{"wlc-connections-addresses", {"192.0.2.11", "192.0.2.12"}}})) << resp.dump();
    ASSERT_TRUE(resp.contains("error")) << resp.dump();
    EXPECT_EQ(resp["error"]["status"], 400);
    EXPECT_EQ(resp["error"]["errors"].size(), 1u);
    EXPECT_EQ(configuration_texts(),
              (texts{"CA|" + kList + "|192.0.2.10|#|OBJ_DEFAULT", "CA|" + kList + "|192.0.2.11|#|OBJ_DEFAULT",
                     "CA|" + kList + "|192.0.2.12|#|OBJ_DEFAULT"}));
    EXPECT_EQ(logged("deleted object 192.0.2.11"), 1u);
    EXPECT_EQ(logged("deleted object 192.0.2.12"), 1u);
    EXPECT_EQ(logged("deleted object 192.0.2.10"), 0u);
    // The error line and its debug line.
    EXPECT_EQ(logged("removing wlc-connections-addresses \"192.0.2.10\" is failed"), 2u);
    control({{"cmd", "cfg_refuse"}, {"clear", true}});

    // Every element is checked before the first deletion.
    json const bad = connections("delete_by_ids_list", {{"ids", json{"192.0.2.10", 5}}});
    ASSERT_TRUE(bad.contains("error")) << bad.dump();
    // Elements are counted from zero, so the number 5 in second place is reported as "ids.1".
    EXPECT_EQ(bad["error"]["errors"][0]["name"], "ids.1");
    EXPECT_EQ(configuration_texts(), texts{});
    // The address left is the one whose deletion was refused earlier. The call to json::array is
    // needed because braces around a single json value may copy it instead of making a list of
    // one.
    EXPECT_EQ(connections("get_all")["data"], json::array({entry("192.0.2.10", 0, 0, false, "")}));
}

TEST_F(wlc_connections_e2e, refusals_before_anything_is_sent) {
    for (char const* op : {"get_all", "get_one", "create", "set_one", "delete_by_ids_list"}) {
        // The bar separates the parts of a configuration path, so "branch|x" would name something
        // below the profile. One set of arguments serves all five commands, and each must object
        // to the profile first.
        for (std::string const profile : {"branch|x", "branch\nx", ""}) {
            json const resp = connections(op, {{"profile_id", profile}, {"id", "192.0.2.10"}, {"ids", {"192.0.2.10"}}});
            ASSERT_TRUE(resp.contains("error")) << op;
            EXPECT_EQ(resp["error"]["status"], 400) << op;
            EXPECT_EQ(resp["error"]["errors"][0]["name"], "profile_id") << op << resp.dump();
        }
    }
    for (char const* op : {"create", "set_one", "delete_by_ids_list"}) {
        // Commands that write need a caller in CA mode. This call does not go through the helper,
        // which has no way to choose the caller, so it names the profile itself.
        json const resp = call_as(in_mode("RU"), "configuration.wlc.ap_profiles.wlc_connections." + std::string(op),
                                  {{"profile_id", "branch"}, {"id", "192.0.2.10"}, {"ids", {"192.0.2.10"}}});
        EXPECT_EQ(resp, error("Edit Mode not enabled")) << op;
    }
    // max_count names no profile and reads nothing: a separator changes nothing.
    EXPECT_EQ(connections("max_count", {{"profile_id", "branch|x"}}), (json{{"data", {{"max_count", 4}}}}));
    // The dispatcher's read of set_one's old value, nothing else.
    EXPECT_EQ(configuration_texts(), texts{kRead});

    // A profile that does not exist holds no addresses; no answer at all.
    json const none = connections("create", {{"profile_id", "nowhere"}, {"id", "192.0.2.10"}});
    // The profile name is well formed, so this is not answered as a bad argument with 400.
    EXPECT_EQ(none["error"]["status"], 500) << none.dump();
    // This comes last because the test does not bring the target back, and later calls would get
    // no reply either.
    control({{"cmd", "offline"}, {"target", 3}, {"value", true}});
    EXPECT_EQ(connections("get_all"), error("no reply from the configuration manager", 500));
}

}  // namespace
