// Creates and copies the device accepted whose read back then fails: the
// reply says the object was made, the create or copy is audited as a
// successful one is, and the object is there afterwards.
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

class create_read_back_e2e : public testing_support::plugin_device {
protected:
    void SetUp() override {
        plugin_device::SetUp();
        breadcrumbs = "Objects";
        syslog_flags_set(93, 8, true);  // accounting records of the audit
    }
    // The audit actions since the last call.
    texts audited() {
        texts const all = testing_support::accounting_actions(device);
        texts out(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return out;
    }
    size_t seen_ = 0;
};

TEST_F(create_read_back_e2e, a_create_or_copy_whose_read_back_fails_stands_and_is_audited) {
    std::string const applied_prefix = "the change was applied, but reading it back failed: ";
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
        configuration_texts();
        audited();
        json const applied = call(r.method, r.args);
        ASSERT_TRUE(applied.contains("data")) << applied.dump();
        texts const queries = configuration_texts();
        texts const lines = audited();
        ASSERT_EQ(lines, texts{r.audit_line});

        // Again with the last query, the read back, refused.
        seed(r.seeded);
        configuration_texts();
        control({{"cmd", "cfg_refuse"}, {"nth", static_cast<long>(queries.size())}, {"text", "busy"}});
        json const failed = call(r.method, r.args);
        EXPECT_FALSE(last_result);
        ASSERT_TRUE(failed.contains("error")) << failed.dump();
        EXPECT_FALSE(failed.contains("data")) << failed.dump();
        std::string const message = failed["error"].value("message", "");
        EXPECT_EQ(message.rfind(applied_prefix, 0), 0u) << message;
        EXPECT_GT(message.size(), applied_prefix.size()) << "the read's own error follows";
        EXPECT_EQ(configuration_texts(), queries) << "the same queries, the read back refused";
        EXPECT_EQ(audited(), lines);
        EXPECT_EQ(call(r.read, r.read_args), applied) << "the object is there";
    }
}

}  // namespace
