// Object groups changed end to end: the plug-in against the simulated
// device, checking the one transaction each change sends, the replies and
// the groups read afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "support/webd_device.h"
#include "syslog_lib.h"
#include "wlcbt.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// Changes object groups through the plug-in's set_one methods and compares the exact commands the
// simulated device received, the reply and the state read afterwards. The fixture seeds the
// configuration below before each test, and run seeds it again for each row, so expected removals
// can be written against known contents. Most cases are tables of change_row; errors that need a
// closer look are repeated after the table. The seed lists a group before its contents, since an
// entry needs its parent. The name dn exists as a domain-names and as a macs group, for the case
// that names the wrong type.
texts const kConfiguration = {
    "object-group|domain-names|#|OBJ_CREATE|dn",
    "object-group|domain-names|dn|#|ATTR_SET|description|6f6c64",  // "old"
    "object-group|domain-names|dn|entries|#|OBJ_CREATE|a.example",
    "object-group|domain-names|dn|entries|#|OBJ_CREATE|b.example",
    "object-group|macs|#|OBJ_CREATE|dn",
    "object-group|macs|#|OBJ_CREATE|m",
    "object-group|macs|m|addresses|#|OBJ_CREATE|00:11:22:33:44:55 ff:ff:ff:00:00:00",
    "object-group|networks|#|OBJ_CREATE|net",
    "object-group|networks|net|prefixes|#|OBJ_CREATE|u0 192.168.1.0/24",
    "object-group|networks|net|ipranges|#|OBJ_CREATE|u1 10.0.0.1-10.0.0.9",
    "object-group|address-ports|#|OBJ_CREATE|ap",
    "object-group|address-ports|ap|pairs|#|OBJ_CREATE|10.0.0.1:80",
    "object-group|address-ports|ap|pairs|#|OBJ_CREATE|[2001:db8::1]:443",
    "object-group|urls|#|OBJ_CREATE|u",
    "object-group|urls|u|urls|#|OBJ_CREATE|http://a.example",
    "object-group|urls|u|regexps|#|OBJ_CREATE|^a",
    "object-group|services|#|OBJ_CREATE|s",
    "object-group|services|s|portranges|#|OBJ_CREATE|80",
    "object-group|applications|#|OBJ_CREATE|ag",
    "object-group|applications|ag|apps|#|OBJ_CREATE|web",
    "object-group|content-filters|#|OBJ_CREATE|cf",
    "object-group|cf-vendors|#|OBJ_CREATE|cf acme",
    "object-group|cf-categories|#|OBJ_CREATE|cf acme news",
    "object-group|ap-board-types|#|OBJ_CREATE|apm",
    "object-group|ap-board-types|apm|#|ATTR_SET_BF|ap-board-types|wap-tri",
    "object-group|ap-board-types|apm|#|ATTR_SET_BF|ap-board-types|wap-dual",
};

// The message expected for a host name with characters outside ASCII.
std::string const kLatin = "String can contain latin letters (A-Z,a-z), numeric and symbols";

// One change: the arguments (id, group_type and user added), the commands
// of the one transaction sent (nullopt: none sent) and the reply's data or
// error.
struct change_row {
    // Shown through SCOPED_TRACE when a row fails, so it says what the row proves.
    char const* name;
    json args;
    // Not the same as an empty list: nullopt means the change was refused before any transaction,
    // while an empty list means one transaction without commands was sent.
    std::optional<texts> commands;
    // Also decides whether the call has to succeed. A row may leave both data and error null; it
    // then checks just that the change failed, and the test examines the error separately.
    json data;   // null: the reply is an error
    json error;  // compared when not null
};

// Wraps the plug-in fixture with a fixed starting configuration and a table runner. The type
// passed to the helpers picks the method, while the arguments can state another type or id, which
// is how mismatches are tested.
class object_groups_change_e2e : public testing_support::plugin_device {
protected:
    void SetUp() override {
        // The base has to be set up first, because seeding talks to its device. The breadcrumbs
        // text ends up in the audit lines as the page a change came from.
        plugin_device::SetUp();
        breadcrumbs = "Objects";
        seed();
    }
    // Hides the base's seed, hence the qualified call. Planted refusals are cleared first; one
    // left over from an earlier step could otherwise refuse the seeding commands themselves.
    void seed() {
        control({{"cmd", "cfg_refuse"}, {"clear", true}});
        plugin_device::seed(kConfiguration);
    }
    // Takes args by value because it fills in members and the rows are const. An id or group_type
    // already given is kept, so a row can send "u|x" as id or "macs" to the domain-names method.
    json set_one(std::string const& type, std::string const& id, json args) {
        if (!args.contains("id")) args["id"] = id;
        if (!args.contains("group_type")) args["group_type"] = type;
        return call("configuration.object_groups." + type + ".set_one", args);
    }
    std::vector<texts> transactions() { return device.transactions(); }
    // Seeds before each row, so rows do not depend on one another and can be reordered. The
    // commands are compared as whole transactions: a change split over two transactions fails even
    // if its commands are right.
    void run(std::string const& type, std::string const& id, std::vector<change_row> const& rows) {
        for (auto const& r : rows) {
            SCOPED_TRACE(r.name);
            seed();
            json const reply = set_one(type, id, r.args);
            // Turns the optional into the expected list of transactions: nullopt gives no
            // transaction, an empty list gives one transaction with nothing in it.
            std::vector<texts> const sent = r.commands ? std::vector<texts>{*r.commands} : std::vector<texts>{};
            EXPECT_EQ(transactions(), sent);
            if (!r.data.is_null()) {
                // Compares the whole reply, so an error or another member next to the data fails
                // too.
                EXPECT_EQ(reply, (json{{"data", r.data}}));
            }
            if (!r.error.is_null()) {
                EXPECT_EQ(reply["error"], r.error) << reply.dump();
            }
            // The method's return value has to agree with the reply: true with data, false with an
            // error.
            EXPECT_EQ(last_result, !r.data.is_null());
        }
    }
};

// Builds the usual refusal with a single entry in errors. The desc is a json because some checks
// give an object with msg, type and value and others a plain text. The extra pair of braces around
// the entry makes errors an array rather than an object.
json one_error(char const* name, json desc) {
    return {{"status", 400}, {"errors", {{{"name", name}, {"desc", desc}}}}};
}

// Covers a list that is replaced entry by entry. The rows check commands and replies, the block
// after them the order of several errors, and the last loop the refusals that depend on the user's
// mode or on a missing group.
TEST_F(object_groups_change_e2e, domain_names_are_replaced_in_one_transaction) {
    std::string const dn = "object-group|domain-names|dn";
    // The seeded group as a read returns it; the description is stored as hex, so 6f6c64 comes
    // back as "old".
    json const unchanged = {{"id", "dn"}, {"description", "old"}, {"entries", {"a.example", "b.example"}}};
    // In the first row the request z, c, z, a is sorted and stripped of its repeat to a, c, z.
    // a.example is in both the old and the new list and is still removed and created again:
    // removals take no account of the new list, and come before the creations so that the same
    // name does not collide with itself. "lan" is sent as 6c616e.
    std::vector<change_row> const rows = {
        {"description set, every entry removed, the new ones created once in byte order",
         {{"description", "lan"}, {"entries", {"z.example", "c.example", "z.example", "a.example"}}},
         texts{dn + "|#|ATTR_SET|description|6c616e", dn + "|entries|a.example|#|OBJ_DEFAULT",
               dn + "|entries|b.example|#|OBJ_DEFAULT", dn + "|entries|#|OBJ_CREATE|a.example",
               dn + "|entries|#|OBJ_CREATE|c.example", dn + "|entries|#|OBJ_CREATE|z.example"},
         {{"id", "dn"}, {"description", "lan"}, {"entries", {"a.example", "c.example", "z.example"}}},
         nullptr},
        {"neither description nor list: an empty transaction", json::object(), texts{}, unchanged, nullptr},
        {"a list that is not an array is left alone", {{"entries", "c.example"}}, texts{}, unchanged, nullptr},
        {"an empty list removes every entry, the description stays",
         {{"entries", json::array()}},
         texts{dn + "|entries|a.example|#|OBJ_DEFAULT", dn + "|entries|b.example|#|OBJ_DEFAULT"},
         {{"id", "dn"}, {"description", "old"}, {"entries", json::array()}},
         nullptr},
        {"an empty description is reset",
         {{"description", ""}},
         texts{dn + "|#|ATTR_DEFAULT|description"},
         {{"id", "dn"}, {"description", ""}, {"entries", {"a.example", "b.example"}}},
         nullptr},
        {"a number is checked and stored as its text",
         {{"entries", {12}}},
         texts{dn + "|entries|a.example|#|OBJ_DEFAULT", dn + "|entries|b.example|#|OBJ_DEFAULT",
               dn + "|entries|#|OBJ_CREATE|12"},
         {{"id", "dn"}, {"description", "old"}, {"entries", {"12"}}},
         nullptr},
        {"several errors in one reply, the description's first",
         {{"description", "a\x01"}, {"entries", {"ok.example", "bad..name", "сайт.example"}}},
         std::nullopt,
         nullptr,
         nullptr},
        {"an element that is an object",
         {{"entries", {{{"a", "b"}}}}},
         std::nullopt,
         nullptr,
         one_error("domain", {{"msg", "must be a string"}, {"type", "TYPE_STRING"}, {"value", R"({"a":"b"})"}})},
        {"a description that is an array",
         {{"description", {"x"}}},
         std::nullopt,
         nullptr,
         one_error("description", {{"msg", "must be a text"}, {"type", "TYPE_STRING"}, {"value", R"(["x"])"}})},
        {"another type named than the method's: the macs group of that name is not touched",
         {{"group_type", "macs"}, {"entries", json::array()}},
         std::nullopt,
         nullptr,
         one_error("group_type", {{"msg", "group type of this method is 'domain-names'"},
                                  {"type", "WEB_TYPE_INVALID_GROUP_TYPE"},
                                  {"value", "macs"}})},
    };
    run("domain-names", "dn", rows);

    // The errors of the row above, in order.
    seed();
    // Sent again because the row could state just one error to compare. Of the three entries
    // ok.example passes, so with the description there are three errors, and the entries keep
    // their request order.
    json const reply = set_one("domain-names", "dn",
                               {{"description", "a\x01"}, {"entries", {"ok.example", "bad..name", "сайт.example"}}});
    // Fatal, because the lines below index into the array and a shorter one would not hold those
    // elements.
    ASSERT_EQ(reply["error"]["errors"].size(), 3u) << reply.dump();
    EXPECT_EQ(reply["error"]["errors"][0]["name"], "description");
    EXPECT_EQ(reply["error"]["errors"][1]["desc"]["value"], "bad..name");
    EXPECT_EQ(reply["error"]["errors"][1]["desc"]["type"], "TYPE_HOSTNAME_LONG");
    EXPECT_EQ(reply["error"]["errors"][2]["desc"],
              (json{{"msg", kLatin}, {"type", "TYPE_HOSTNAME_LONG"}, {"value", "сайт.example"}}));

    // These go through call_as instead of run, since the user's edit mode has to vary. "RU" is
    // refused for a group that exists, so the mode alone is the reason; "CA" gets as far as the
    // lookup and fails there.
    struct refusal {
        char const* name;
        char const* id;
        std::string mode;
        json error;
    } const refusals[] = {
        {"the running configuration", "dn", "RU", {{"status", 400}, {"message", "Edit Mode not enabled"}}},
        {"a group that does not exist",
         "nope",
         "CA",
         {{"status", 400}, {"message", "object group domain name nope not found"}}},
    };
    for (auto const& r : refusals) {
        SCOPED_TRACE(r.name);
        seed();
        json args = {{"id", r.id}, {"group_type", "domain-names"}, {"entries", json::array()}};
        json const out = call_as(in_mode(r.mode), "configuration.object_groups.domain-names.set_one", args);
        EXPECT_EQ(out["error"], r.error);
        EXPECT_TRUE(transactions().empty());
    }
}

// The request leaves out entries, so the audit line has to mention the description alone. It gives
// the old and new values as readable text although the command carries hex.
TEST_F(object_groups_change_e2e, a_change_is_audited_with_its_difference) {
    // Has to come before the change, because the records are read back from what was logged while
    // it ran.
    syslog_flags_set(93, 8, true);  // accounting records of the audit
    json const reply = set_one("domain-names", "dn", {{"description", "lan"}});
    ASSERT_TRUE(reply.contains("data")) << reply.dump();
    EXPECT_EQ(testing_support::accounting_actions(device),
              texts{"set attr description from \"old\" to \"lan\" from page Objects"});
}

// A change the device accepted whose read back (the last query of the
// change) is refused: the reply says the change stands, and it is audited
// and left on the device as a successful change would be.
TEST_F(object_groups_change_e2e, a_change_whose_read_back_fails_still_stands_and_is_audited) {
    syslog_flags_set(93, 8, true);  // accounting records of the audit
    struct row {
        char const* type;
        char const* id;
        json args;
    };
    // The three types differ in what they send before the read back, so its position is measured
    // for each instead of being written down here.
    std::vector<row> const rows = {
        {"domain-names", "dn", {{"description", "lan"}, {"entries", {"c.example"}}}},  // the group read before it
        {"urls", "u", {{"urls", {"http://c.example"}}}},                               // none read before it
        {"services", "s", {{"description", "web"}, {"portranges", {"443"}}}},
    };
    // The read back's own error, the device's refusal.
    json const failed = {
        {"status", 500},
        {"message", "the change was applied, but reading it back failed: invalid response from qiv ref mgr: busy"}};
    for (auto const& r : rows) {
        SCOPED_TRACE(r.type);
        // The same change accepted and read back: what it sends, shows and audits.
        seed();
        // Takes the queries logged so far, seeding included, and drops them, so the next call
        // returns just those of the change.
        configuration_texts();
        // The audit lines are not dropped by reading them, so the count before the change marks
        // where its own lines begin.
        size_t audited = testing_support::accounting_actions(device).size();
        json const applied = set_one(r.type, r.id, r.args);
        ASSERT_TRUE(applied.contains("data")) << applied.dump();
        texts const sent = configuration_texts();
        texts lines = testing_support::accounting_actions(device);
        texts const expected_lines(lines.begin() + static_cast<long>(audited), lines.end());
        // Without this check, two empty lists would compare equal below and the audit would go
        // untested.
        ASSERT_FALSE(expected_lines.empty());

        seed();
        configuration_texts();
        audited = testing_support::accounting_actions(device).size();
        // The read back is the last query, so its number equals the number of queries the first
        // pass sent; with 5 queries the fifth is refused. The measured pass has to come first for
        // that reason, and both passes have to start from the same seed.
        control({{"cmd", "cfg_refuse"}, {"nth", static_cast<long>(sent.size())}, {"text", "busy"}});
        EXPECT_EQ(set_one(r.type, r.id, r.args), (json{{"error", failed}}));
        EXPECT_FALSE(last_result);
        EXPECT_EQ(configuration_texts(), sent) << "the same queries, the read back refused";
        lines = testing_support::accounting_actions(device);
        EXPECT_EQ(texts(lines.begin() + static_cast<long>(audited), lines.end()), expected_lines);
        // Reads the group with a separate request. It equals the first pass's reply in full, which
        // shows that the change was neither undone nor half applied.
        EXPECT_EQ(call("configuration.object_groups.get_one", {{"group_type", r.type}, {"id", r.id}}), applied);
    }
}

// A read of the lookup that fails ends the change with that read's error:
// the group is neither taken for missing nor, by a create, for absent.
TEST_F(object_groups_change_e2e, a_failed_lookup_ends_the_change_with_the_reads_error) {
    struct row {
        char const* name;
        std::string method;
        json args;
        std::string refused;  // the reads refused (a shell pattern); a failed read is never kept for the request
    };
    std::string const og = "configuration.object_groups.";
    std::vector<row> const rows = {
        {"a change: the group read",
         og + "domain-names.set_one",
         {{"group_type", "domain-names"}, {"id", "dn"}, {"entries", json::array()}},
         "*|object-group|domain-names|#|OBJ_GET*"},
        {"a change of content filters: the vendors read",
         og + "content-filters.set_one",
         {{"group_type", "content-filters"}, {"id", "cf"}, {"vendors", json::array()}},
         "*|object-group|cf-vendors|#|OBJ_GET*"},
        {"a create: the groups read", og + "create", {{"group_type", "macs"}, {"id", "new"}}, "*|object-group|macs|#|OBJ_GET*"},
    };
    json const error = {{"status", 500}, {"message", "invalid response from qiv ref mgr: busy"}};
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        seed();
        // Drops the seeding's queries from the log, since those contain creations and would fail
        // the check that nothing but reads was sent.
        configuration_texts();
        control({{"cmd", "cfg_refuse"}, {"pattern", r.refused}, {"text", "busy"}});
        EXPECT_EQ(call(r.method, r.args), (json{{"error", error}}));
        EXPECT_FALSE(last_result);
        // Lifted before the next step, so the read after the loop sees the true state; its pattern
        // for macs would refuse that read as well.
        control({{"cmd", "cfg_refuse"}, {"clear", true}});
        for (auto const& sent : configuration_texts())
            EXPECT_NE(sent.find("OBJ_GET"), std::string::npos) << "nothing but reads: " << sent;
        EXPECT_TRUE(transactions().empty());
    }
    // The refused create left no group behind: this read is answered, and says the group is not
    // there.
    EXPECT_EQ(call("configuration.object_groups.get_one", {{"group_type", "macs"}, {"id", "new"}})["error"],
              (json{{"status", 400}, {"message", "object group not found"}}));
}

// A change refuses an edit mode that is empty or cannot stand in a command
// before it reads anything (the audit's read of the candidate goes first).
TEST_F(object_groups_change_e2e, an_edit_mode_that_names_no_datastore_is_refused_before_any_read) {
    for (std::string const mode : {"", "C|A"}) {
        SCOPED_TRACE("mode '" + mode + "'");
        configuration_texts();
        json const reply = call_as(in_mode(mode), "configuration.object_groups.macs.set_one",
                                   {{"group_type", "macs"}, {"id", "m"}, {"addresses", json::array()}});
        EXPECT_FALSE(last_result);
        ASSERT_EQ(reply["error"]["errors"].size(), 1u) << reply.dump();
        EXPECT_EQ(reply["error"]["errors"][0]["name"], "user.edit_mode");
        // The single query is the audit's, and it reads CA whatever the user's mode says. A lookup
        // by the change itself would add a second text here.
        EXPECT_EQ(configuration_texts(), texts{"@JSON|CA|object-group|macs|#|OBJ_GET|all"});
    }
}

// A macs entry is keyed by address and wildcard together, joined by a space. The same address with
// two wildcards is therefore two entries, and just the exact repeat of a pair is dropped.
TEST_F(object_groups_change_e2e, mac_addresses_are_keyed_with_their_wildcards) {
    std::string const m = "object-group|macs|m|addresses";
    // In the first row three elements give two keys. They are created in text order, so the
    // wildcard ff:ff:ff:00:00:00 precedes ff:ff:ff:ff:ff:00 although the request has them the
    // other way round.
    std::vector<change_row> const rows = {
        {"one MAC with two wildcards gives two keys in order, a repeat is created once",
         {{"addresses",
           {{{"mac", "aa:bb:cc:dd:ee:01"}, {"wildcard", "ff:ff:ff:ff:ff:00"}},
            {{"mac", "aa:bb:cc:dd:ee:01"}, {"wildcard", "ff:ff:ff:00:00:00"}},
            {{"mac", "aa:bb:cc:dd:ee:01"}, {"wildcard", "ff:ff:ff:ff:ff:00"}}}}},
         texts{m + "|00:11:22:33:44:55 ff:ff:ff:00:00:00|#|OBJ_DEFAULT",
               m + "|#|OBJ_CREATE|aa:bb:cc:dd:ee:01 ff:ff:ff:00:00:00",
               m + "|#|OBJ_CREATE|aa:bb:cc:dd:ee:01 ff:ff:ff:ff:ff:00"},
         {{"id", "m"},
          {"description", ""},
          {"addresses",
           {{{"mac", "aa:bb:cc:dd:ee:01"}, {"wildcard", "ff:ff:ff:00:00:00"}},
            {{"mac", "aa:bb:cc:dd:ee:01"}, {"wildcard", "ff:ff:ff:ff:ff:00"}}}}},
         nullptr},
        {"a MAC without wildcard is checked with the empty text",
         {{"addresses", {{{"mac", "aa:bb:cc:dd:ee:01"}}}}},
         std::nullopt,
         nullptr,
         nullptr},
        {"an element that is not an object",
         {{"addresses", {"aa:bb:cc:dd:ee:01"}}},
         std::nullopt,
         nullptr,
         one_error("addresses",
                   {{"msg", "must be an object"}, {"type", "TYPE_OBJECT"}, {"value", R"("aa:bb:cc:dd:ee:01")"}})},
    };
    run("macs", "m", rows);

    // The reply to the missing wildcard. It is reported under the field's own name with an empty
    // value, not as a fault of the addresses list.
    seed();
    json const reply = set_one("macs", "m", {{"addresses", {{{"mac", "aa:bb:cc:dd:ee:01"}}}}});
    ASSERT_EQ(reply["error"]["errors"].size(), 1u) << reply.dump();
    EXPECT_EQ(reply["error"]["errors"][0]["name"], "wildcard");
    EXPECT_EQ(reply["error"]["errors"][0]["desc"]["type"], "TYPE_MAC_ADDR");
    EXPECT_EQ(reply["error"]["errors"][0]["desc"]["value"], "");
}

// Both lists of a networks group carry a unit in their key. An old element has to be removed under
// the unit it was stored with, as with the seeded u1 range, while new ones go to u0. Overlaps are
// left to the device to find, and its message is turned into an error on the field that was sent.
TEST_F(object_groups_change_e2e, networks_are_checked_keyed_by_unit_and_overlaps_shown_on_their_field) {
    std::string const net = "object-group|networks|net";
    // The expected msg is the device's message as JSON text, so it carries its own quotes. The
    // value is the address taken out of that message.
    auto intersects = [](char const* field, std::string const& message, char const* value) {
        return one_error(field,
                         {{"msg", json(message).dump()}, {"type", "WEB_TYPE_ADDR_INTERSECTS_WITH"}, {"value", value}});
    };
    std::vector<change_row> const rows = {
        {"both lists replaced: a unit-1 element removed under its unit, new ones in unit 0",
         {{"prefixes", {{{"ip_addr", "172.16.0.0"}, {"prefix", "16"}}}},
          {"ipranges", {{{"range", "10.9.9.9"}}, {{"range_start", "10.1.0.1"}, {"range_end", "10.1.0.9"}}}}},
         texts{net + "|prefixes|u0 192.168.1.0/24|#|OBJ_DEFAULT", net + "|prefixes|#|OBJ_CREATE|u0 172.16.0.0/16",
               net + "|ipranges|u1 10.0.0.1-10.0.0.9|#|OBJ_DEFAULT",
               net + "|ipranges|#|OBJ_CREATE|u0 10.1.0.1-10.1.0.9", net + "|ipranges|#|OBJ_CREATE|u0 10.9.9.9"},
         {{"id", "net"},
          {"description", ""},
          {"prefixes", {{{"unit", 0}, {"ip_addr", "172.16.0.0"}, {"prefix", "16"}}}},
          {"ipranges",
           {{{"unit", 0}, {"range_start", "10.1.0.1"}, {"range_end", "10.1.0.9"}},
            {{"unit", 0}, {"range", "10.9.9.9"}}}}},
         nullptr},
        {"an empty prefix length: the bare address as value",
         {{"prefixes", {{{"ip_addr", "10.0.0.1"}, {"prefix", ""}}}}},
         std::nullopt,
         nullptr,
         one_error("ip_addr",
                   {{"msg", "unknown type of addr"}, {"type", "UNKNOWN_TYPE_ADDR_WEB"}, {"value", "10.0.0.1"}})},
        {"host bits set",
         {{"prefixes", {{{"ip_addr", "10.0.0.1"}, {"prefix", "24"}}}}},
         std::nullopt,
         nullptr,
         one_error("ip_addr",
                   {{"msg", "not subnet"}, {"type", "WEB_IP_ADDR_IS_NOT_SUBNET"}, {"value", "10.0.0.1/24"}})},
        {"a range start without its end",
         {{"ipranges", {{{"range_start", "10.0.0.1"}}}}},
         std::nullopt,
         nullptr,
         one_error("range", {{"msg", "invalid format of address range"},
                             {"type", "WEB_INVALID_ADDRESS_RANGE"},
                             {"value", "10.0.0.1-"}})},
        {"a single address that is none",
         {{"ipranges", {{{"range", "10.0.0"}}}}},
         std::nullopt,
         nullptr,
         one_error("range", {{"msg", "unknown type of addr"}, {"type", "UNKNOWN_TYPE_ADDR_WEB"}, {"value", "10.0.0"}})},
        {"a prefix element that is not an object",
         {{"prefixes", {"10.0.0.0/8"}}},
         std::nullopt,
         nullptr,
         one_error("prefixes", {{"msg", "must be an object"}, {"type", "TYPE_OBJECT"}, {"value", R"("10.0.0.0/8")"}})},
        {"a prefix overlapping a range of the group",
         {{"prefixes", {{{"ip_addr", "10.0.0.0"}, {"prefix", "8"}}}}},
         texts{net + "|prefixes|u0 192.168.1.0/24|#|OBJ_DEFAULT", net + "|prefixes|#|OBJ_CREATE|u0 10.0.0.0/8"},
         nullptr,
         intersects("ip_addr",
                    "command 2: cannot create prefix 10.0.0.0/8, it intersects with address-range 10.0.0.1-10.0.0.9",
                    "10.0.0.0/8")},
        {"a range overlapping a prefix of the group",
         {{"ipranges", {{{"range_start", "192.168.1.5"}, {"range_end", "192.168.1.9"}}}}},
         texts{net + "|ipranges|u1 10.0.0.1-10.0.0.9|#|OBJ_DEFAULT",
               net + "|ipranges|#|OBJ_CREATE|u0 192.168.1.5-192.168.1.9"},
         nullptr,
         intersects("range",
                    "command 2: cannot create address-range 192.168.1.5-192.168.1.9, it intersects with prefix "
                    "192.168.1.0/24",
                    "192.168.1.5-192.168.1.9")},
    };
    run("networks", "net", rows);

    // Refusals the device words otherwise.
    struct refusal {
        char const* text;
        json error;
    } const refusals[] = {
        {"it intersects with another group", intersects("ip_addr", "it intersects with another group", "")},
        // Without a comma the capture runs to the end of the JSON text, its closing quote included.
        {"cannot create prefix 10.0.0.0/8 as it intersects with u1",
         intersects("ip_addr", "cannot create prefix 10.0.0.0/8 as it intersects with u1",
                    "10.0.0.0/8 as it intersects with u1\"")},
        {"device busy", {{"status", 500}, {"message", "device busy"}}},
    };
    // The same request is sent each time, an empty list of prefixes, so the differences in the
    // replies come from the planted text alone. A text without "intersects" stays a plain 500 with
    // the device's words.
    for (auto const& r : refusals) {
        SCOPED_TRACE(r.text);
        seed();
        // The pattern matches the transaction and not the reads, so the change passes its lookup
        // and fails where the device would refuse it.
        control({{"cmd", "cfg_refuse"}, {"pattern", "@A|CA|*"}, {"text", r.text}});
        json const reply = set_one("networks", "net", {{"prefixes", json::array()}});
        EXPECT_EQ(reply["error"], r.error);
    }
}

// A pair is stored as address:port, with the address in brackets for IPv6. The checks on address
// and port run separately and can both report; the joined text serves as the value in their
// errors.
TEST_F(object_groups_change_e2e, address_port_pairs_are_checked_and_created_by_family) {
    std::string const ap = "object-group|address-ports|ap|pairs";
    // Builds a pair in the form used by requests and replies alike, so the same helper states both
    // sides of a row.
    auto pair = [](char const* version, char const* address, char const* port) {
        return json{{"ip_version", version}, {"ip_addr", address}, {"port", port}};
    };
    // The three port cases differ in message and value alone: the empty port is told apart from
    // one out of range, and 0 and 70000 share the range message.
    auto port_error = [](char const* msg, std::string const& value) {
        return one_error("pairs", {{"msg", msg}, {"type", "WEB_TYPE_INVALID_PORT"}, {"value", value}});
    };
    std::vector<change_row> const rows = {
        {"IPv4 pairs created before IPv6 ones, a repeat once, an incomplete pair ignored",
         {{"pairs",
           {pair("v6", "2001:db8::2", "8443"),
            pair("v4", "10.0.0.9", "80"),
            pair("v4", "10.0.0.2", "80"),
            pair("v4", "10.0.0.2", "80"),
            {{"ip_addr", "10.0.0.3"}, {"port", "nonsense"}}}}},
         texts{ap + "|10.0.0.1:80|#|OBJ_DEFAULT", ap + "|[2001:db8::1]:443|#|OBJ_DEFAULT",
               ap + "|#|OBJ_CREATE|10.0.0.2:80", ap + "|#|OBJ_CREATE|10.0.0.9:80",
               ap + "|#|OBJ_CREATE|[2001:db8::2]:8443"},
         {{"id", "ap"},
          {"description", ""},
          {"pairs", {pair("v4", "10.0.0.2", "80"), pair("v4", "10.0.0.9", "80"), pair("v6", "2001:db8::2", "8443")}}},
         nullptr},
        {"another version",
         {{"pairs", {pair("v5", "10.0.0.1", "80")}}},
         std::nullopt,
         nullptr,
         {{"status", 400}, {"errors", {{{"name", "pairs"}, {"desc", "not valid ip protocol version"}}}}}},
        {"an address and a port both bad, the address first",
         {{"pairs", {pair("v6", "2001:db8::zz", "8o")}}},
         std::nullopt,
         nullptr,
         {{"status", 400},
          {"errors",
           {{{"name", "pairs"},
             {"desc",
              {{"msg", "invalid format of address"},
               {"type", "WEB_TYPE_INVALID_IP_V6"},
               {"value", "[2001:db8::zz]:8o"}}}},
            {{"name", "pairs"},
             {"desc",
              {{"msg", "port must be a numeric value"},
               {"type", "WEB_TYPE_INVALID_PORT_V6"},
               {"value", "[2001:db8::zz]:8o"}}}}}}}},
        {"an empty port",
         {{"pairs", {pair("v4", "10.0.0.1", "")}}},
         std::nullopt,
         nullptr,
         port_error("port cannot be empty", "10.0.0.1:")},
        {"port 0",
         {{"pairs", {pair("v4", "10.0.0.1", "0")}}},
         std::nullopt,
         nullptr,
         port_error("port must be in range 1-65535", "10.0.0.1:0")},
        {"port 70000",
         {{"pairs", {pair("v4", "10.0.0.1", "70000")}}},
         std::nullopt,
         nullptr,
         port_error("port must be in range 1-65535", "10.0.0.1:70000")},
        {"a member that is an object",
         {{"pairs", {{{"ip_version", "v4"}, {"ip_addr", json::object()}, {"port", "80"}}}}},
         std::nullopt,
         nullptr,
         one_error("pairs", {{"msg", "must be a string"}, {"type", "TYPE_STRING"}, {"value", "{}"}})},
    };
    run("address-ports", "ap", rows);

    // An IPv4 address given as "v6" passes the address check; only the
    // catalogue's IPv6 address-and-port type refuses it.
    seed();
    // This request goes through two checks in turn, and the error type shows that the second one
    // caught it. The value has brackets because the version, not the look of the address, decides
    // how the pair is joined.
    json const reply = set_one("address-ports", "ap", {{"pairs", {pair("v6", "10.0.0.1", "80")}}});
    ASSERT_EQ(reply["error"]["errors"].size(), 1u) << reply.dump();
    EXPECT_EQ(reply["error"]["errors"][0]["desc"]["type"], "TYPE_IPV6_ADDRESS_PORT");
    EXPECT_EQ(reply["error"]["errors"][0]["desc"]["value"], "[10.0.0.1]:80");
}

// These lists are cleared with one OBJ_DEFAULT on the whole list, not one per entry, so the
// commands do not depend on what the group held. The values are written as quoted JSON texts,
// which lets a pattern such as (a|b) hold the character that separates the parts of a command.
TEST_F(object_groups_change_e2e, url_and_service_lists_are_replaced_whole_as_json_texts) {
    std::string const u = "object-group|urls|u";
    std::string const s = "object-group|services|s";
    // One entry stands for the whole list however many of its elements are bad, and it has no
    // value member to tell which one it was.
    auto range_error =
        json{{"status", 400},
             {"errors", {{{"name", "portranges"}, {"desc", {{"msg", "RANGE"}, {"type", "TYPE_PORT_RANGE_MANY"}}}}}}};
    // The patterns come before the URLs whatever the order in the request. In byte order "(" is
    // lower than "^", so (a|b) precedes ^c, and the second ^c is dropped. The quoting covers the
    // values and not the id, so u|x is not looked up as a group but answered as not found.
    std::vector<change_row> const url_rows = {
        {"both lists removed whole, then each distinct value created as its JSON text in byte order",
         {{"regexps", {"^c", "(a|b)", "^c"}}, {"urls", {"http://b.example", "http://a.example"}}},
         texts{u + "|regexps|#|OBJ_DEFAULT", u + "|regexps|#|OBJ_CREATE|\"(a|b)\"", u + "|regexps|#|OBJ_CREATE|\"^c\"",
               u + "|urls|#|OBJ_DEFAULT", u + "|urls|#|OBJ_CREATE|\"http://a.example\"",
               u + "|urls|#|OBJ_CREATE|\"http://b.example\""},
         {{"id", "u"},
          {"description", ""},
          {"regexps", {"(a|b)", "^c"}},
          {"urls", {"http://a.example", "http://b.example"}}},
         nullptr},
        {"only the URLs: the patterns are left alone",
         {{"urls", {"http://a.example"}}},
         texts{u + "|urls|#|OBJ_DEFAULT", u + "|urls|#|OBJ_CREATE|\"http://a.example\""},
         {{"id", "u"}, {"description", ""}, {"regexps", {"^a"}}, {"urls", {"http://a.example"}}},
         nullptr},
        {"a pattern the catalogue takes and PCRE cannot compile: nothing sent, not even the URLs",
         {{"regexps", {"^ok", "(a"}}, {"urls", {"http://c.example"}}},
         std::nullopt,
         nullptr,
         nullptr},
        {"a raw separator in the group id is still refused",
         {{"id", "u|x"}, {"regexps", {"(a|b)"}}},
         std::nullopt,
         nullptr,
         {{"status", 400}, {"message", "object group url u|x not found"}}},
    };
    run("urls", "u", url_rows);

    // The row above checked that nothing was sent; this looks at the error. ^ok compiles and gives
    // no entry, so there is one error, for the second pattern.
    seed();
    json const refused = set_one("urls", "u", {{"regexps", {"^ok", "(a"}}, {"urls", {"http://c.example"}}});
    ASSERT_EQ(refused["error"]["errors"].size(), 1u) << refused.dump();
    json const& desc = refused["error"]["errors"][0]["desc"];
    EXPECT_EQ(refused["error"]["errors"][0]["name"], "regexps");
    EXPECT_EQ(desc["type"], "TYPE_REGEXP");
    EXPECT_EQ(desc["value"], "(a");
    // Just the beginning is compared, since the rest of the message is the regular expression
    // library's own wording. The position 2 is the end of "(a", where the closing bracket is
    // missed.
    EXPECT_EQ(desc["msg"].get<std::string>().rfind("pattern format error '(a', symbol: 2: ", 0), 0u) << desc.dump();

    // The values sort as texts, so 22 comes before 80,443. In the second row a reversed range and
    // a trailing comma are both bad, and the reply is the same as for the trailing comma alone.
    std::vector<change_row> const service_rows = {
        {"port lists created as JSON texts",
         {{"portranges", {"80,443", "22", "22"}}},
         texts{s + "|portranges|#|OBJ_DEFAULT", s + "|portranges|#|OBJ_CREATE|\"22\"",
               s + "|portranges|#|OBJ_CREATE|\"80,443\""},
         {{"id", "s"}, {"description", ""}, {"portranges", {"22", "80,443"}}},
         nullptr},
        {"two bad port lists: one error without value",
         {{"portranges", {"80-79", "80,"}}},
         std::nullopt,
         nullptr,
         range_error},
        {"a trailing comma", {{"portranges", {"80,"}}}, std::nullopt, nullptr, range_error},
        {"an element that is an array",
         {{"portranges", {{"80"}}}},
         std::nullopt,
         nullptr,
         one_error("portranges", {{"msg", "must be a string"}, {"type", "TYPE_STRING"}, {"value", R"(["80"])"}})},
    };
    // Uses the same row form as the URLs, with the type and group of the services.
    run("services", "s", service_rows);
}

// Follows the pattern (a|b)#x from the candidate to the running configuration file and back. It
// holds both characters with a meaning in commands, so losing the quoting at any step would change
// or cut it.
TEST_F(object_groups_change_e2e, an_alternation_survives_the_configuration_file) {
    json const get_one = {{"group_type", "urls"}, {"id", "u"}};
    // Saved in the candidate, committed: the device writes the running
    // configuration file.
    json const changed = set_one("urls", "u", {{"regexps", {"(a|b)#x"}}});
    // Fatal, as the steps below would otherwise compare against a pattern that was not stored in
    // the first place.
    ASSERT_EQ(changed["data"]["regexps"], (json{"(a|b)#x"})) << changed.dump();
    ASSERT_EQ(call("configuration.commit"), testing_support::kOk);
    // Read in mode RU, so the answer comes from the running configuration and not from the
    // candidate changed above.
    json const running = call_as(in_mode("RU"), "configuration.object_groups.get_one", get_one);
    EXPECT_EQ(running["data"]["regexps"], (json{"(a|b)#x"})) << running.dump();
    // The candidate changed, then the running configuration file copied over
    // it: the manager reloads the candidate from that file.
    ASSERT_EQ(set_one("urls", "u", {{"regexps", {"other"}}})["data"]["regexps"], (json{"other"}));
    ASSERT_TRUE(call("administration.file_management.archive_config.copy", {{"id", "running-config"}}).contains("data"));
    json const reloaded = call("configuration.object_groups.get_one", get_one);
    EXPECT_EQ(reloaded["data"]["regexps"], (json{"(a|b)#x"})) << reloaded.dump();
    // Saved again, it is not wrapped a second time.
    json const again = set_one("urls", "u", {{"regexps", reloaded["data"]["regexps"]}});
    EXPECT_EQ(again["data"]["regexps"], (json{"(a|b)#x"})) << again.dump();
}

// Models are set and cleared as bits of one attribute, so there are no entries to create or
// remove. The first part checks where the offered names come from, the second the commands of a
// change.
TEST_F(object_groups_change_e2e, ap_models_are_offered_and_replace_the_groups_models) {
    // No model names at first: none offered, and asked again on the next call.
    char const* const none[] = {""};
    // A count of 0 with a non-null pointer stands for an empty list of names. The null pointer two
    // lines below brings back the names the rest of the test relies on, so that call must not be
    // dropped.
    wlcbt_set_board_type_names(none, 0);
    EXPECT_EQ(call("configuration.object_groups.ap_board_types.ap_models"), (json{{"data", json::array()}}));
    wlcbt_set_board_type_names(nullptr, 0);
    // The order matters beyond this comparison: the clearing commands and the models in the
    // replies below follow it.
    json const models = {"wap-single-2g", "wap-dual", "wap-tri"};
    EXPECT_EQ(call("configuration.object_groups.ap_board_types.ap_models"), (json{{"data", models}}));

    std::string const apm = "object-group|ap-board-types|apm|#|";
    // The first row sends five commands: two clears and three sets. The seed set wap-tri before
    // wap-dual, but the clears come in the offered order, wap-dual first. The request's repeated
    // wap-tri is sent twice, unlike in the lists of names above, and the bit makes the repeat
    // harmless in the result.
    std::vector<change_row> const rows = {
        {"every current model cleared, every requested one set in request order, repeats and models in both "
         "included",
         {{"ap_board_types", {"wap-tri", "wap-single-2g", "wap-tri"}}},
         texts{apm + "ATTR_CLEAR_BF|ap-board-types|wap-dual", apm + "ATTR_CLEAR_BF|ap-board-types|wap-tri",
               apm + "ATTR_SET_BF|ap-board-types|wap-tri", apm + "ATTR_SET_BF|ap-board-types|wap-single-2g",
               apm + "ATTR_SET_BF|ap-board-types|wap-tri"},
         {{"id", "apm"}, {"description", ""}, {"ap_board_types", {"wap-single-2g", "wap-tri"}}},
         nullptr},
        {"a model that is not offered",
         {{"ap_board_types", {"wap-quad"}}},
         std::nullopt,
         nullptr,
         one_error("ap_model",
                   {{"msg", "invalid value"}, {"values", models}, {"type", "RequiredField"}, {"value", "wap-quad"}})},
        {"a missing group",
         {{"id", "nope"}, {"ap_board_types", json::array()}},
         std::nullopt,
         nullptr,
         {{"status", 400}, {"message", "object group ap models nope not found"}}},
    };
    run("ap-board-types", "apm", rows);
}

// Goes through the states of the name libraries in order: missing, then present, then kept in
// memory. The order cannot be changed, because once a library is loaded the missing state cannot
// be reached again in this test.
TEST_F(object_groups_change_e2e, names_come_from_their_libraries_and_applications_are_checked_against_them) {
    // The loader looks in "name-libs" of the working directory: the test's
    // device root, where the directory is empty at first.
    namespace fs = std::filesystem;
    std::string const dir = std::getenv("WLC_DEVICE_ROOT");
    // The working directory belongs to the whole process, so this affects whatever runs later in
    // it. It has to happen before the first request for categories.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    fs::create_directories(dir + "/name-libs");
    fs::create_directories(dir + "/etc/names");
    // One number and name per line. The gap at 2 is deliberate: the categories expected later are
    // news and games, with no empty name between them.
    std::ofstream(dir + "/etc/names/categories") << "1 news\n3 games\n";
    std::ofstream(dir + "/etc/names/applications") << "1 web\n2 mail\n";

    // Asked twice to show that a failed load is not remembered: each call tries again and logs two
    // more lines, 2 after the first and 4 after the second.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(call("configuration.object_groups.content-filters.caregories"), (json{{"data", json::array()}}));
        // Each failure is logged, as an error and its debug line.
        EXPECT_EQ(logged("failed to load libcategories.so"), static_cast<size_t>(2 * i));
    }
    // Without the application library every application is refused.
    seed();
    // With no names to compare with, the application is refused, not let through, and the empty
    // values list tells the user that nothing is on offer.
    json const refused = set_one("applications", "ag", {{"apps", {"web"}}});
    EXPECT_EQ(
        refused["error"],
        one_error("app",
                  {{"msg", "invalid value"}, {"values", json::array()}, {"type", "RequiredField"}, {"value", "web"}}));

    // Put in place after the failures, so the next call has to load them without a restart.
    for (char const* lib : {"libcategories.so", "libdpi_apps.so"})
        fs::copy_file(std::string(WLC_NAME_LIBS_DIR) + "/" + lib, dir + "/name-libs/" + lib);
    // Number 2 has no name: two categories. Loaded once, then kept.
    json const categories = {{"data", {"news", "games"}}};
    EXPECT_EQ(call("configuration.object_groups.content-filters.caregories"), categories);
    // The file now says something else, and the next call still returns the old names, which shows
    // that they are kept and not read again.
    std::ofstream(dir + "/etc/names/categories") << "1 other\n";
    EXPECT_EQ(call("configuration.object_groups.content-filters.caregories"), categories);
    // Still the 4 lines of the two failed calls, so the later calls logged no failure.
    EXPECT_EQ(logged("failed to load libcategories.so"), 4u);
    EXPECT_EQ(call("configuration.object_groups.applications.applications"), (json{{"data", {"web", "mail"}}}));

    std::string const ag = "object-group|applications|ag|apps";
    // Unlike the domain names, applications are neither sorted nor stripped of repeats: mail, web,
    // mail gives three creations after the removal of web. The reply lists mail once, since a
    // repeated creation leaves one entry.
    std::vector<change_row> const rows = {
        {"each current app removed, each requested one created in request order, repeats included",
         {{"apps", {"mail", "web", "mail"}}},
         texts{ag + "|web|#|OBJ_DEFAULT", ag + "|#|OBJ_CREATE|mail", ag + "|#|OBJ_CREATE|web",
               ag + "|#|OBJ_CREATE|mail"},
         {{"id", "ag"}, {"description", ""}, {"apps", {"mail", "web"}}},
         nullptr},
        {"an application the classifier does not know",
         {{"apps", {"ftp"}}},
         std::nullopt,
         nullptr,
         one_error(
             "app",
             {{"msg", "invalid value"}, {"values", {"web", "mail"}}, {"type", "RequiredField"}, {"value", "ftp"}})},
    };
    run("applications", "ag", rows);

    std::string const vendors = "object-group|cf-vendors|";
    // A category is keyed by group, vendor and category, and a vendor by group and vendor, so the
    // commands carry the parents' names in front of their own.
    std::string const categories_of = "object-group|cf-categories|#|OBJ_CREATE|cf ";
    // In the first row zeta is given before acme, but a json object keeps its keys sorted, so acme
    // is handled first. Both vendors are created before the first category, because a category
    // needs its vendor. Categories keep the request's order when sent, news then games, while the
    // reply has them as games, news. Removing a vendor takes its categories with it, so no command
    // removes those, and acme created again with an empty list has none.
    std::vector<change_row> const vendor_rows = {
        {"current vendors removed; vendors created in name order within an element, their categories after",
         {{"vendors", {{{"zeta", {"games"}}, {"acme", {"news", "games"}}}}}},
         texts{vendors + "cf acme|#|OBJ_DEFAULT", vendors + "#|OBJ_CREATE|cf acme", vendors + "#|OBJ_CREATE|cf zeta",
               categories_of + "acme news", categories_of + "acme games", categories_of + "zeta games"},
         {{"id", "cf"}, {"description", ""}, {"vendors", {{{"acme", {"games", "news"}}}, {{"zeta", {"games"}}}}}},
         nullptr},
        {"no vendors: each current one removed, nothing created",
         {{"vendors", json::array()}},
         texts{vendors + "cf acme|#|OBJ_DEFAULT"},
         {{"id", "cf"}, {"description", ""}, {"vendors", json::array()}},
         nullptr},
        {"a vendor without categories; its old ones do not come back",
         {{"vendors", {{{"acme", json::array()}}}}},
         texts{vendors + "cf acme|#|OBJ_DEFAULT", vendors + "#|OBJ_CREATE|cf acme"},
         {{"id", "cf"}, {"description", ""}, {"vendors", {{{"acme", json::array()}}}}},
         nullptr},
        {"a category that is not offered",
         {{"vendors", {{{"acme", {"sports"}}}}}},
         std::nullopt,
         nullptr,
         one_error("category", {{"msg", "invalid value"},
                                {"values", {"news", "games"}},
                                {"type", "RequiredField"},
                                {"value", "sports"}})},
        {"a category that is an object",
         {{"vendors", {{{"acme", {{{"x", "y"}}}}}}}},
         std::nullopt,
         nullptr,
         one_error("category", {{"msg", "must be a string"}, {"type", "TYPE_STRING"}, {"value", R"({"x":"y"})"}})},
    };
    run("content-filters", "cf", vendor_rows);
}

// A fixture of its own, because these requests go through the web server and a login session
// instead of calling the plug-in directly.
class object_groups_change_webd : public testing_support::webd_device {};

TEST_F(object_groups_change_webd, set_one_after_a_login) {
    // The macro is needed because a fatal failure inside a helper returns from that helper alone;
    // without it the test would go on with an unseeded device or no session.
    ASSERT_NO_FATAL_FAILURE(seed(kConfiguration));
    ASSERT_NO_FATAL_FAILURE(log_in(true));
    auto r = web->post(json{{"method", "configuration.object_groups.domain-names.set_one"},
                            {"args", {{"id", "dn"}, {"group_type", "domain-names"}, {"entries", {"x.example"}}}}});
    // The description was not sent and stays "old", while both seeded entries are replaced by the
    // new one, as with a direct call.
    EXPECT_EQ(r.json()["data"], (json{{"id", "dn"}, {"description", "old"}, {"entries", {"x.example"}}})) << r.body;
    // Sent in the same session, to show that a pattern with the separator in it also passes
    // through the web server unchanged.
    r = web->post(json{{"method", "configuration.object_groups.urls.set_one"},
                       {"args", {{"id", "u"}, {"group_type", "urls"}, {"regexps", {"(a|b)"}}}}});
    EXPECT_EQ(r.json()["data"]["regexps"], (json{"(a|b)"})) << r.body;
}

}  // namespace
