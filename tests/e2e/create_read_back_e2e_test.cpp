// Creates, copies and changes the device accepted whose read back then
// fails: the reply says the change was applied, the change is audited as a
// successful one is, and it is there afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/plugin_device.h"
#include "syslog_lib.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// Fixture for changes whose read back the simulated device refuses. A test runs each change twice
// from the same seeded configuration: the first pass succeeds and supplies the expected queries,
// audit lines and reply, the second has one query refused and is compared with them. The
// expectations are therefore mostly measured, not written out, and hold only while both passes
// start alike.
class create_read_back_e2e : public testing_support::plugin_device {
protected:
    void SetUp() override {
        plugin_device::SetUp();
        breadcrumbs = "Objects";
        syslog_flags_set(93, 8, true);  // accounting records of the audit
    }
    // The audit actions since the last call.
    texts audited() {
        // The device hands back the whole list of actions, so the part already reported is cut off
        // here: with 2 seen and 3 listed, the third is returned. The min keeps the start within
        // the list should it be shorter than before, which then gives an empty result.
        texts const all = testing_support::accounting_actions(device);
        texts out(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return out;
    }
    // Length of the action list at the last audited() call, not the number of actions that call
    // returned.
    size_t seen_ = 0;
};

TEST_F(create_read_back_e2e, a_create_or_copy_whose_read_back_fails_stands_and_is_audited) {
    std::string const applied_prefix = "the change was applied, but reading it back failed: ";
    // One change and the read whose answer its reply must equal. The configuration lines in seeded
    // are put in place before both passes; a copy needs its source object there.
    struct row {
        char const* name;
        texts seeded;
        std::string method;
        json args;
        std::string audit_line;
        // Reads what the successful change answers.
        std::string read;
        json read_args;
    };
    // The rows differ in which method answers the change: get_one, get_all or a list. For a list
    // the reply holds more than the new object, so the read takes no arguments.
    std::vector<row> const rows = {
        {"engine create (answered by get_one)",
         {},
         "configuration.wlc.schedulers_ssid.create",
         {{"id", "night"}},
         "created object night from page Objects",
         "configuration.wlc.schedulers_ssid.get_one",
         {{"id", "night"}}},
        {"engine copy (answered by get_all)",
         {"schedulers|#|OBJ_CREATE|night"},
         "configuration.wlc.schedulers_ssid.copy",
         {{"id", "night"}, {"new_id", "late"}},
         "copied object night to late from page Objects",
         "configuration.wlc.schedulers_ssid.get_all",
         json::object()},
        {"radio-profile copy (answered by the list)",
         {"wlc|radio-2g-profiles|#|OBJ_CREATE|two"},
         "configuration.wlc.radio_profiles.copy",
         {{"id", "two"}, {"new_id", "late"}, {"radio_band", "2g"}},
         "copied object two to late from page Objects",
         "configuration.wlc.radio_profiles.get_all",
         json::object()},
        {"VLAN create (answered by the list)",
         {},
         "configuration.network.vlans.create",
         {{"ids", {"20"}}, {"params", {{"name", "lab"}}}},
         "created object 20 from page Objects",
         "configuration.network.vlans.get",
         json::object()},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        // The same change accepted and read back: its queries, reply and audit.
        seed(r.seeded);
        // Called for their effect, with the results dropped: what is collected after the change
        // then belongs to the change alone.
        configuration_texts();
        audited();
        // Kept whole, because the final read is compared with this complete reply and not just
        // with its data.
        json const applied = call(r.method, r.args);
        ASSERT_TRUE(applied.contains("data")) << applied.dump();
        texts const queries = configuration_texts();
        texts const lines = audited();
        // Exactly one audit line is required here, so the later comparison with lines also rules
        // out a second or a missing record.
        ASSERT_EQ(lines, texts{r.audit_line});

        // Again with the last query, the read back, refused.
        seed(r.seeded);
        // The object made by the first pass must not be there for the second, or the queries and
        // the audit could differ; hence the seeding before this.
        configuration_texts();
        // The count starts at one: if the first pass sent 4 queries, nth is 4 and the last is
        // refused. This works because the read back in these rows is a single final query.
        control({{"cmd", "cfg_refuse"}, {"nth", static_cast<long>(queries.size())}, {"text", "busy"}});
        json const failed = call(r.method, r.args);
        // The call reports failure although the change stands, so a caller has to read the message
        // to tell this from a change that was refused.
        EXPECT_FALSE(last_result);
        ASSERT_TRUE(failed.contains("error")) << failed.dump();
        EXPECT_FALSE(failed.contains("data")) << failed.dump();
        std::string const message = failed["error"].value("message", "");
        // rfind with position 0 tests whether the message starts with the prefix, without
        // searching further.
        EXPECT_EQ(message.rfind(applied_prefix, 0), 0u) << message;
        EXPECT_GT(message.size(), applied_prefix.size()) << "the read's own error follows";
        EXPECT_EQ(configuration_texts(), queries) << "the same queries, the read back refused";
        EXPECT_EQ(audited(), lines);
        // Read without a refusal, the device must now answer just what the successful change
        // answered.
        EXPECT_EQ(call(r.read, r.read_args), applied) << "the object is there";
    }
}

// The changes of handlers outside the family engine, answered by their
// get_one: a failed read back is answered and audited as the engine's are.
TEST_F(create_read_back_e2e, a_change_whose_read_back_fails_stands_and_is_audited) {
    std::string const applied_prefix = "the change was applied, but reading it back failed: ";
    // Shared by the rows, and seeded anew for both passes. The stored values 20 and 3 differ from
    // the 10 and 5 sent below, so those rows really change something.
    texts const seeded = {
        "access-lists|#|OBJ_CREATE|web",
        "bridges|#|OBJ_CREATE|bridge 2",
        "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 2",
        "ip-interfaces|ifaces|bridge 2|dhcp-client|#|ATTR_SET|reboot|20",
        "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 7 bridge 2",
        "ip-interfaces|vrrps|ipv4 7 bridge 2|#|ATTR_SET|garp-delay|3",
    };
    // No audit text here, unlike the rows of the test above: the first pass supplies it.
    struct row {
        std::string method;
        json args;
        std::string read;
        json read_args;
    };
    std::vector<row> const rows = {
        {"configuration.acl.set_one", {{"id", "web"}, {"description", "lab"}}, "configuration.acl.get_one",
         {{"id", "web"}}},
        // Numbers as the web pages send them: the audit sees them converted.
        {"configuration.bridges.dhcp.set_one", {{"id", "bridge 2"}, {"reboot", 10}},
         "configuration.bridges.dhcp.get_one", {{"id", "bridge 2"}}},
        {"configuration.bridges.vrrp.set_one", {{"id", "bridge 2"}, {"vrrp_id", "7"}, {"garp_delay", 5}},
         "configuration.bridges.vrrp.get_one", {{"id", "bridge 2"}, {"vrrp_id", "7"}}},
        {"configuration.bridges.vrrp.common.set_one", {{"id", "bridge 2"}, {"vrrp_forward_disable", true}},
         "configuration.bridges.vrrp.common.get_one", {{"id", "bridge 2"}}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.method);
        seed(seeded);
        configuration_texts();
        audited();
        json const applied = call(r.method, r.args);
        ASSERT_TRUE(applied.contains("data")) << applied.dump();
        texts const queries = configuration_texts();
        texts const lines = audited();
        // The number of audit lines is left open, but an empty list would make the comparison
        // after the second pass prove nothing.
        ASSERT_FALSE(lines.empty());
        call(r.read, r.read_args);
        // A read back may take several queries here, so the read is run by itself to count them.
        size_t const read_queries = configuration_texts().size();
        // The change must have sent more than its read back, otherwise the refusal below would hit
        // no query after a write.
        ASSERT_LT(read_queries, queries.size());

        // Again with the first query of the read back refused.
        seed(seeded);
        configuration_texts();
        // The read back is the tail of the queries. With 5 in total and 2 for the read, the
        // refused one is 5 - 2 + 1 = 4, the first after the change itself.
        control({{"cmd", "cfg_refuse"},
                 {"nth", static_cast<long>(queries.size() - read_queries + 1)},
                 {"text", "busy"}});
        json const failed = call(r.method, r.args);
        EXPECT_FALSE(last_result);
        ASSERT_TRUE(failed.contains("error")) << failed.dump();
        EXPECT_FALSE(failed.contains("data")) << failed.dump();
        std::string const message = failed["error"].value("message", "");
        EXPECT_EQ(message.rfind(applied_prefix, 0), 0u) << message;
        // Everything up to and including the refused query: with 5 and 2 again, the first 4.
        // Equality with it shows that the read back stops at the refusal.
        texts const until_refused(queries.begin(), queries.end() - static_cast<long>(read_queries) + 1);
        EXPECT_EQ(configuration_texts(), until_refused) << "the same queries, the read back refused";
        EXPECT_EQ(audited(), lines);
        EXPECT_EQ(call(r.read, r.read_args), applied) << "the change is there";
    }
}

}  // namespace
