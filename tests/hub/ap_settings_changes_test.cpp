// Changes of one access point's personal settings through the dispatcher
// against a scripted configuration manager: the transaction each request
// gives (radio overrides of the three bands, WIDS overrides, the access
// point's own attributes), the validation errors that stop it, the texts
// that cannot stand in a command, and a change applied whose read back fails.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <cstdlib>
#include <vector>

#include "core/hub-rpc2.h"
#include "qiv_secret.h"
#include "support/keyed_hub.h"
#include "support/record_bytes.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::ok_reply;
using testing_support::put;
using testing_support::texts;

namespace {

// The failing read back in the rule below sends kAp + 1 = 6830 bytes, which is not a whole number
// of records.
constexpr size_t kAp = 6829;
// The text form of the six bytes that ap_record() writes at 13. The two must agree, or the default
// call() would address an access point that is not in the list.
std::string const M = "00:1a:2b:3c:4d:5e";
std::string const kList = "CA|wlc|aps|#|OBJ_GET_BY_FILTER|all";
std::string const P5 = "wlc|aps|" + M + "|radio-5g-override";

// One record of access point M: the valid flag at 4, the MAC at 13, the host
// name at 512; every other field empty and the band numbers zero.
std::string ap_record(std::string const& hostname = "") {
    std::string r(kAp, '\0');
    r[4] = '\x01';
    // The length is explicit because the address starts with a zero byte, which would otherwise
    // end the string at once.
    put(r, 13, std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6));
    put(r, 512, hostname);
    return r;
}

class ap_settings_changes : public testing_support::keyed_hub {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~ap_settings_changes() override { hub_.stop(); }

    // The rule gives a reply to every text it is asked about: transactions are recorded, list
    // reads are counted, and anything else gets an empty success. The breadcrumbs set here come
    // back as the page name in the audit line.
    ap_settings_changes() {
        prefix = "configuration.wlc.ap_personal_settings.";
        breadcrumbs = "APs";
        accounting = false;
        rule = [this](std::string const& text) -> std::optional<hub_reply> {
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test. A transaction is recorded before the reply is chosen, so a refused one
            // counts too.
            if (text.rfind("@A|", 0) == 0) {
                transactions_.push_back(text);
                // The text has 31 characters; the length 32 takes in the NUL after it. The message
                // expected in the reply is without that NUL.
                return refuse_ ? hub_reply{1, std::string("location nowhere does not exist\0", 32), -1, false}
                               : ok_reply();
            }
            if (text == kList) {
                ++list_reads_;
                // The counter has already gone up, so a limit of 1 lets the first read succeed and
                // spoils the second and later ones. The default limit of 1 << 20 is far above what
                // a test reads.
                if (list_reads_ > good_list_reads_) return ok_reply(std::string(kAp + 1, '\0'));
                return ok_reply(record_);
            }
            return ok_reply();
        };
    }
    void SetUp() override { syslog_flags_set(93, 8, true); }

    json call(json args, std::string const& mode = "CA") {
        // A mac given by the test stays as it is, even one of the wrong type, which the refusal
        // test relies on.
        if (!args.contains("mac")) args["mac"] = M;
        return keyed_hub::call("set_one", std::move(args), mode);
    }
    // The lines of the one transaction sent, after its "@A|CA|".
    texts lines() {
        // Splits the body at line feeds and then forgets the transaction, so the next request can
        // be checked alone. With no transaction, or more than one, it records a failure, returns
        // an empty list and leaves the recorded ones in place.
        std::lock_guard<std::mutex> lock(mutex_);
        texts out;
        if (transactions_.size() != 1 || transactions_[0].rfind("@A|CA|", 0) != 0) {
            ADD_FAILURE() << transactions_.size() << " transactions";
            return out;
        }
        // 6 is the length of "@A|CA|".
        std::string const body = transactions_[0].substr(6);
        size_t start = 0;
        // An empty body gives no lines at all. Because start may equal the size, a body ending in
        // a line feed gives a last empty line: "a\n" becomes "a" and "", so a stray separator
        // fails the comparison.
        while (start <= body.size() && !body.empty()) {
            size_t end = body.find('\n', start);
            out.push_back(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        transactions_.clear();
        return out;
    }
    // Counts without clearing, unlike lines(), so a test can ask again after several refused
    // requests.
    size_t transactions() {
        std::lock_guard<std::mutex> lock(mutex_);
        return transactions_.size();
    }
    static texts audit_lines() { return testing_support::audit_command_lines(); }

    std::string record_ = ap_record();
    int list_reads_ = 0;
    int good_list_reads_ = 1 << 20;
    // Makes the rule refuse transactions; reads still succeed, so the request gets as far as
    // sending its change.
    bool refuse_ = false;
    texts transactions_;
};

// Numbers and texts are mixed in the request, and both forms must give the same kind of command.
TEST_F(ap_settings_changes, the_example_and_the_empty_transaction) {
    json resp =
        call({{"hostname", "ap-17"},
              {"override_5g",
               {{"is_radio_enable", "true"}, {"channel", "0"}, {"limit_channels", {36, 40}}, {"tx_power", 10}}}});
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    EXPECT_EQ(resp["data"]["mac"], M);
    // The order and the repeats are part of the check. The channel limits are reset three times,
    // and the last line resets and creates in one command, so the list ends as 36,40. Channel "0"
    // means back to the default, and a transmit power of 10 resets the three EIRP attributes.
    EXPECT_EQ(lines(), (texts{
                           "wlc|aps|" + M + "|#|ATTR_SET|hostname|ap-17",
                           P5 + "|#|ATTR_SET|tx-power|10",
                           P5 + "|limit-channels|#|OBJ_DEFAULT",
                           P5 + "|#|ATTR_DEFAULT|channel",
                           P5 + "|limit-channels|#|OBJ_DEFAULT",
                           P5 + "|limit-channels|#|OBJ_DEFAULT|OBJ_CREATE|36,40,",
                           P5 + "|#|ATTR_DEFAULT|eirp",
                           P5 + "|#|ATTR_DEFAULT|eirp-min",
                           P5 + "|#|ATTR_DEFAULT|eirp-max",
                       }));

    // A request without any setting still sends a transaction, with nothing after the prefix. The
    // raw text is compared here because lines() would return an empty list for it.
    resp = call(json::object());
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(transactions_, texts{"@A|CA|"});
}

TEST_F(ap_settings_changes, override_commands) {
    // This reset is in the expected commands of each row except the one that switches the override
    // off, where a single reset of the whole object replaces it.
    std::string const LC = P5 + "|limit-channels|#|OBJ_DEFAULT";
    // Rows to compare: a transmit power of "10" or "" brings three EIRP resets and "-1" brings
    // none. An empty text resets its attribute, while a given value is set. In the last row the
    // eirp of "5" leads to no command, and the commands follow a fixed order that differs from the
    // one written in the request.
    struct row {
        char const* what;
        json override_5g;
        texts expected;
    } const rows[] = {
        // A read shows no switch: what it gives is set, nothing reset.
        {"no switch",
         {{"tx_power", "10"}, {"channel", "36"}},
         {P5 + "|#|ATTR_SET|tx-power|10", LC, P5 + "|#|ATTR_SET|channel|36", P5 + "|#|ATTR_DEFAULT|eirp",
          P5 + "|#|ATTR_DEFAULT|eirp-min", P5 + "|#|ATTR_DEFAULT|eirp-max"}},
        {"switched off", {{"is_radio_enable", false}, {"limit_channels", {36}}}, {P5 + "|#|OBJ_DEFAULT"}},
        {"limits emptied", {{"is_radio_enable", true}, {"limit_channels", json::array()}}, {LC}},
        {"basic rates emptied",
         {{"is_radio_enable", "true"}, {"basic_rates", json::array()}},
         {LC, P5 + "|basic-rates|#|OBJ_DEFAULT"}},
        {"rates rebuilt, basic first",
         {{"is_radio_enable", "true"}, {"supported_rates", {60, "90"}}, {"basic_rates", {240}}},
         {LC, P5 + "|basic-rates|#|OBJ_DEFAULT", P5 + "|basic-rates|#|OBJ_CREATE|240,",
          P5 + "|supported-rates|#|OBJ_DEFAULT", P5 + "|supported-rates|#|OBJ_CREATE|60,90,"}},
        {"tx power -1 keeps the EIRP",
         {{"is_radio_enable", "true"}, {"tx_power", "-1"}},
         {P5 + "|#|ATTR_SET|tx-power|-1", LC}},
        {"empty tx power resets it and the EIRP",
         {{"is_radio_enable", "true"}, {"tx_power", ""}},
         {P5 + "|#|ATTR_DEFAULT|tx-power", LC, P5 + "|#|ATTR_DEFAULT|eirp", P5 + "|#|ATTR_DEFAULT|eirp-min",
          P5 + "|#|ATTR_DEFAULT|eirp-max"}},
        {"channel \"0\"", {{"is_radio_enable", "true"}, {"channel", "0"}}, {LC, P5 + "|#|ATTR_DEFAULT|channel"}},
        {"channel 0", {{"is_radio_enable", "true"}, {"channel", 0}}, {LC, P5 + "|#|ATTR_DEFAULT|channel"}},
        {"channel \"\"", {{"is_radio_enable", "true"}, {"channel", ""}}, {LC, P5 + "|#|ATTR_DEFAULT|channel"}},
        {"channel 36", {{"is_radio_enable", "true"}, {"channel", "36"}}, {LC, P5 + "|#|ATTR_SET|channel|36"}},
        {"attributes in their order, channel mode not stored",
         {{"enable", false},
          {"country_code", "US"},
          {"channel_mode", "static"},
          {"tx_power_max", 20},
          {"tx_power_min", ""},
          {"bandwidth", "80"},
          {"work_mode", "anacax"},
          {"is_radio_enable", "true"},
          {"eirp", "5"}},
         {P5 + "|#|ATTR_SET|work-mode|anacax", P5 + "|#|ATTR_SET|bandwidth|80", P5 + "|#|ATTR_DEFAULT|tx-power-min",
          P5 + "|#|ATTR_SET|tx-power-max|20", P5 + "|#|ATTR_SET|country-code|US", P5 + "|#|ATTR_SET|enable|false", LC}},
    };
    // One fixture serves all rows because lines() clears the transaction it has read and insists
    // on exactly one for each request.
    for (auto const& r : rows) {
        SCOPED_TRACE(r.what);
        json resp = call({{"override_5g", r.override_5g}});
        ASSERT_TRUE(resp.contains("data")) << resp.dump();
        EXPECT_EQ(lines(), r.expected);
    }
    // The three bands in order, each on its own object; "ax" is a mode of every band.
    json resp = call({{"override_6g", {{"is_radio_enable", "true"}, {"work_mode", "ax"}}},
                      {"override_2g", {{"is_radio_enable", "true"}, {"work_mode", "ax"}}},
                      {"override_5g", {{"work_mode", "ax"}}}});
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    std::string const P2 = "wlc|aps|" + M + "|radio-2g-override", P6 = "wlc|aps|" + M + "|radio-6g-override";
    EXPECT_EQ(lines(),
              (texts{P2 + "|#|ATTR_SET|work-mode|ax", P2 + "|limit-channels|#|OBJ_DEFAULT",
                     P5 + "|#|ATTR_SET|work-mode|ax", LC,
                     P6 + "|#|ATTR_SET|work-mode|ax", P6 + "|limit-channels|#|OBJ_DEFAULT"}));
}

// Checking goes on after the first error and across the bands, so one reply lists them all. Values
// that are fine, such as channel "0" of the 5g band or bandwidth "320L" of the 6g band, must not
// appear.
TEST_F(ap_settings_changes, override_errors_of_every_band_in_one_reply) {
    json resp = call({{"override_6g", {{"work_mode", "be"}, {"bandwidth", "320L"}, {"country_code", "DE"}}},
                      {"override_2g", {{"bandwidth", "80"}, {"limit_channels", "36"}, {"channel", "300"}}},
                      {"override_5g",
                       {{"is_radio_enable", "yes"},
                        {"enable", ""},
                        {"channel", "0"},
                        {"channel_mode", "fixed"},
                        {"limit_channels", {"36", "4|0", "5\n2", json::object()}},
                        {"basic_rates", {60, 55}}}}});
    ASSERT_TRUE(resp.contains("error")) << resp.dump();
    EXPECT_EQ(resp["error"]["status"], 400);
    json const& errors = resp["error"]["errors"];
    texts names;
    // The error for a value of the wrong JSON type has no name, so it is marked "(typed)" to keep
    // its place in the order.
    for (auto const& e : errors) names.push_back(e.contains("name") ? e["name"].get<std::string>() : "(typed)");
    // Positions 0 to 2 belong to the 2g band, 3 to 8 to 5g, 9 and 10 to 6g. Of the four channel
    // limits "36" passes and the other three give an error each. The checks below use these
    // positions, so a change of order moves them all.
    EXPECT_EQ(names, (texts{"channel", "bandwidth", "(typed)", "is_radio_enable", "channel_mode", "limit_channels",
                            "limit_channels", "limit_channels", "basic_rates", "work_mode", "country_code"}))
        << errors.dump();
    EXPECT_EQ(errors[2],
              (json{{"message", "invalid type of field `args.limit_channels`. Type should be [integer, ...]"},
                    {"status", 400}}));
    EXPECT_EQ(errors[1]["desc"]["values"], (json{"20", "40L", "40U"}));
    EXPECT_EQ(errors[9]["desc"]["values"], (json{"ax", "axbe"}));
    EXPECT_EQ(errors[10]["desc"]["values"], (json{"RU", "CN", "US"}));
    EXPECT_EQ(errors[5]["desc"]["value"], "4|0");
    EXPECT_EQ(errors[8]["desc"]["type"], "TYPE_WLC_5G_RATE_LIST");
    // One bad field stops the whole request: the valid ones beside it are not sent either.
    EXPECT_EQ(transactions(), 0u);
}

// The description and the plain key travel as hex digits: "hall" becomes 68616c6c. The location
// and the names go as they are. The switch wids_disable is an attribute of the access point
// itself, although the request has it inside wids, while the other WIDS fields go to the override
// object.
TEST_F(ap_settings_changes, own_attributes_and_wids) {
    std::string const A = "wlc|aps|" + M, W = A + "|wids-override";
    json resp = call({{"wids",
                       {{"shared_key", "secret-12"},
                        {"shared_key_input_mode", "ascii-text none"},
                        {"wids_profile", "wp"},
                        {"whitelist_objgroup", ""},
                        {"blacklist_objgroup", "bad"},
                        {"wids_disable", true}}},
                      {"override_2g", {{"is_radio_enable", "false"}}},
                      {"ap_profile", "approf"},
                      {"skyloom_disable", true},
                      {"board_type", "wap-tri"},
                      {"hostname", ""},
                      {"location", "floor1"},
                      {"description", "hall"}});
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    // The key and its mode form one value, separated by a space. Empty texts, here the hostname
    // and the whitelist, become resets to the default.
    EXPECT_EQ(lines(), (texts{A + "|#|ATTR_SET|description|68616c6c", A + "|#|ATTR_SET|location|floor1",
                              A + "|#|ATTR_DEFAULT|hostname", A + "|#|ATTR_SET|board-type|wap-tri",
                              A + "|#|ATTR_SET|skyloom-disable|true", A + "|#|ATTR_SET|ap-profile-override|approf",
                              A + "|radio-2g-override|#|OBJ_DEFAULT", A + "|#|ATTR_SET|wids-disable|true",
                              W + "|#|ATTR_SET|blacklist-objgroup|bad", W + "|#|ATTR_DEFAULT|whitelist-objgroup",
                              W + "|#|ATTR_SET|wids-profile|wp",
                              W + "|#|ATTR_SET|shared-key|ascii-text none 7365637265742d3132"}));

    // An empty key with its mode returns to the default unchecked; an
    // encrypted key goes as it is.
    resp = call({{"wids", {{"shared_key", ""}, {"shared_key_input_mode", "no such mode"}}}});
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    EXPECT_EQ(lines(), texts{W + "|#|ATTR_DEFAULT|shared-key"});
    // Set before the call to encrypt() below. Nothing in this test removes it again, so it stays
    // in the environment of the process.
    setenv("WLC_SECRET_KEY", "test key", 1);
    std::string const encrypted = qiv_secret::encrypt("secret-12");
    resp = call({{"wids", {{"shared_key", encrypted}, {"shared_key_input_mode", "ascii-text encrypted"}}}});
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    // Unlike the plain key above, the encrypted text is not turned into hex digits.
    EXPECT_EQ(lines(), texts{W + "|#|ATTR_SET|shared-key|ascii-text encrypted " + encrypted});

    // Checks in their order; a refused key never shows its value.
    resp = call({{"wids",
                  {{"wids_profile", std::string(300, 'p')},
                   {"shared_key", "short"},
                   {"shared_key_input_mode", "ascii-text none"},
                   {"blacklist_objgroup", "a b"},
                   {"wids_disable", "x"}}},
                 {"skyloom_disable", "yes"},
                 {"board_type", "a|b"},
                 {"hostname", "-bad-"}});
    ASSERT_TRUE(resp.contains("error")) << resp.dump();
    texts names;
    // The names are read without a check, unlike in the test of the bands: all the errors expected
    // here carry one.
    for (auto const& e : resp["error"]["errors"]) names.push_back(e["name"]);
    EXPECT_EQ(names, (texts{"hostname", "board_type", "skyloom_disable", "wids_disable", "blacklist_objgroup",
                            "shared_key", "wids_profile"}))
        << resp.dump();
    // Position 5 is the shared key and position 1 the board type, whose refused value is shown.
    EXPECT_FALSE(resp["error"]["errors"][5]["desc"].contains("value")) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][1]["desc"]["value"], "a|b");
    EXPECT_EQ(transactions(), 0u);
}

TEST_F(ap_settings_changes, texts_that_cannot_stand_in_a_command_send_nothing) {
    // The name is the one the error must carry. For a list item it is a path with the item's
    // position counted from 0, so "3#6" after "36" is item 1.
    struct row {
        json args;
        std::string name;
    } const rows[] = {
        {{{"board_type", "a\nb"}}, "board_type"},
        {{{"board_type", "a\x01"}}, "board_type"},
        // The type of the transmit powers refuses the separators itself.
        {{{"override_5g", {{"is_radio_enable", "true"}, {"tx_power", "1|2"}}}}, "tx_power"},
        {{{"override_2g", {{"is_radio_enable", "true"}, {"tx_power_min", "1\n2"}}}}, "tx_power_min"},
        // A channel limit is a name in the create command: "#" is the command guard's.
        {{{"override_5g", {{"is_radio_enable", "true"}, {"limit_channels", {"36", "3#6"}}}}},
         "override_5g.limit_channels.1"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        json resp = call(r.args);
        ASSERT_TRUE(resp.contains("error")) << resp.dump();
        EXPECT_EQ(resp["error"]["status"], 400);
        bool named = false;
        // The wanted name may stand anywhere among the errors, so further errors in the same reply
        // do not matter.
        for (auto const& e : resp["error"]["errors"]) named = named || e["name"] == r.name;
        EXPECT_TRUE(named) << resp.dump();
        EXPECT_EQ(transactions(), 0u);
    }
}

// Three refusals come before the change: the wrong edit mode, an address that differs from M in
// its last digit, and a mac that is a number. The count of transactions is taken after all three.
TEST_F(ap_settings_changes, refusals_before_anything_is_sent) {
    EXPECT_EQ(call({{"hostname", "x"}}, "RU")["error"], (json{{"message", "Edit Mode not enabled"}, {"status", 400}}));
    EXPECT_EQ(call({{"mac", "00:1a:2b:3c:4d:5f"}, {"hostname", "x"}})["error"],
              (json{{"message", "ap settings not found"}, {"status", 400}}));
    EXPECT_EQ(call({{"mac", 5}})["error"]["message"], "Type string expected, actual type: number");
    EXPECT_EQ(transactions(), 0u);

    // The device refuses the whole transaction: its text, status 500.
    refuse_ = true;
    json resp = call({{"location", "nowhere"}});
    EXPECT_EQ(resp["error"], (json{{"message", "location nowhere does not exist"}, {"status", 500}}));
}

// The change went through but its read back fails: the reply says it was
// applied, and the change is audited.
TEST_F(ap_settings_changes, applied_but_not_read_back) {
    // The old host name has to be in the record, because the audit line takes its "from" value
    // from the read before the change.
    record_ = ap_record("old");
    good_list_reads_ = 1;  // the dispatcher's pre-read, whose reply the existence test reuses
    json resp = call({{"hostname", "new"}});
    EXPECT_EQ(resp, (json{{"error",
                           {{"message",
                             "the change was applied, but reading it back failed: invalid response from qiv ref "
                             "mgr: invalid header len"},
                            {"status", 500}}}}));
    EXPECT_EQ(lines(), texts{"wlc|aps|" + M + "|#|ATTR_SET|hostname|new"});
    // The hub has no record with "new" to give, so this value can come only from the request.
    EXPECT_EQ(audit_lines(),
              texts{"user alice with IP 198.51.100.7 from page APs set attr hostname from \"old\" to \"new\""});
    // One read before the change and the failed one after it; the existence test must not add a
    // third.
    EXPECT_EQ(list_reads_, 2);
}

}  // namespace
