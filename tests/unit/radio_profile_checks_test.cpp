// The checks of a radio-profile change, band by band: what each band
// requires, refuses and leaves alone, and the order of the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration/radio-profiles/radio-profile-changes.h"
#include "support/radio_profile_change.h"

namespace {

json valid(std::string const& band) { return testing_support::radio_profile_change(band); }

json names_of(json const& errors) {
    json names = json::array();
    // An error without a "name" shows up as its whole text, so a mismatch in the list tells what
    // the error was.
    for (auto const& e : errors) names.push_back(e.value("name", e.dump()));
    return names;
}

TEST(radio_profile_checks, EachBandItsOwnRules) {
    struct row {
        char const* what;
        std::string band;
        json changes;  // merged into the valid change; null removes a member
        json names;    // the errors' names, in order
    };
    std::string const cyrillic = "ab\xd0\xb6";  // a Cyrillic letter
    // The literal is split because a hex escape takes every hex digit that follows: "\x961" would
    // be read as one escape, too large for a char.
    std::string const numero =
        "n\xe2\x84\x96"
        "1";  // the numero sign
    // Each row changes a change that is valid for its band, so the errors come from the named
    // members alone. The same value can pass on one band and fail on another: "US" is taken on 5g
    // and refused on 6g, and "arp_suppression_enable" is checked on 2g but not on 6g. In the last
    // row the errors follow the validator's own order, not the sorted order of the json keys,
    // which would put "country_code" first.
    row const rows[] = {
        {"valid 2g", "2g", json::object(), json::array()},
        {"valid 5g", "5g", json::object(), json::array()},
        {"valid 6g", "6g", json::object(), json::array()},
        {"5g needs dfs", "5g", {{"dfs", nullptr}}, {"dfs"}},
        {"6g: no dfs, the switches unchecked",
         "6g",
         {{"arp_suppression_enable", "maybe"}, {"dhcp_replication_mode", "x"}},
         json::array()},
        {"2g checks the switches", "2g", {{"arp_suppression_enable", "maybe"}}, {"arp_suppression_enable"}},
        {"6g only RU", "6g", {{"country_code", "US"}}, {"country_code"}},
        {"5g takes US", "5g", {{"country_code", "US"}}, json::array()},
        {"band widths", "2g", {{"bandwidth", "80"}}, {"bandwidth"}},
        {"6g widths", "6g", {{"bandwidth", "320U"}}, json::array()},
        {"work mode of another band", "5g", {{"work_mode", "bgn"}}, {"work_mode"}},
        {"an empty power passes", "2g", {{"tx_power", ""}}, json::array()},
        {"powers required", "2g", {{"tx_power_min", nullptr}, {"tx_power", "full"}}, {"tx_power", "tx_power_min"}},
        {"action required, of its type", "2g", {{"dhcp_opt_action", "a|b"}}, {"dhcp_opt_action"}},
        {"formats",
         "2g",
         {{"dhcp_opt_format_mac", "x"}, {"dhcp_opt_format_cid", "y"}, {"dhcp_opt_format_rid", "custom"}},
         {"dhcp_opt_format_mac", "dhcp_opt_format_cid"}},
        {"custom ids: an empty one is unset, a Cyrillic one refused",
         "2g",
         {{"dhcp_opt_custom_cid", ""}, {"dhcp_opt_custom_rid", cyrillic}},
         {"dhcp_opt_custom_rid"}},
        {"an empty work mode and country are the defaults",
         "5g",
         {{"work_mode", ""}, {"country_code", ""}},
         json::array()},
        {"the numero sign", "2g", {{"dhcp_opt_custom_cid", numero}}, {"dhcp_opt_custom_cid"}},
        {"a lone lead byte", "2g", {{"dhcp_opt_custom_rid", "a\xd0"}}, {"dhcp_opt_custom_rid"}},
        {"100 Latin letters", "2g", {{"dhcp_opt_custom_cid", std::string(100, 'a')}}, json::array()},
        {"delimiters",
         "2g",
         {{"dhcp_opt_custom_cid_delimiter", "dash"}, {"dhcp_opt_custom_rid_delimiter", "hash"}},
         {"dhcp_opt_custom_cid_delimiter"}},
        {"channels of the band",
         "5g",
         {{"limit_channels", {"36", "7"}}, {"basic_rates", {"10"}}},
         {"limit_channels", "basic_rates"}},
        {"lists required", "6g", {{"supported_rates", nullptr}}, {"supported_rates"}},
        {"errors in order",
         "5g",
         {{"country_code", "XX"},
          {"dfs", nullptr},
          {"tx_power", nullptr},
          {"obss_coexistence", "yes"},
          {"description", "a\x01"}},
         {"description", "obss_coexistence", "tx_power", "dfs", "country_code"}},
    };
    for (auto const& r : rows) {
        json args = valid(r.band);
        for (auto const& [key, value] : r.changes.items()) {
            // A member set to null would still be present, so it is erased to test a missing
            // argument: {"dfs", nullptr} on 5g leaves a change without "dfs".
            if (value.is_null())
                args.erase(key);
            else
                args[key] = value;
        }
        json errors = json::array();
        // The return value and the array must agree: true goes with an empty list of errors, false
        // with at least one.
        EXPECT_EQ(validate_radio_profile_fields(args, errors, r.band), r.names.empty()) << r.what;
        EXPECT_EQ(names_of(errors), r.names) << r.what << ": " << errors.dump();
    }
}

TEST(radio_profile_checks, ErrorForms) {
    json errors = json::array();
    json args = valid("5g");
    args.erase("dfs");
    args["dhcp_opt_custom_cid"] = "\xd0\xb6";
    validate_radio_profile_fields(args, errors, "5g");
    // The whole array is compared because "desc" has two forms: an object with a text and a type
    // for a value that is refused, and a plain string for an argument that is missing.
    EXPECT_EQ(errors, json::parse(R"([
        {"name": "dhcp_opt_custom_cid", "desc": {"msg": "String can contain latin letters (A-Z,a-z), numeric and symbols",
                                                 "type": "TYPE_WLC_CIRCUIT_ID"}},
        {"name": "dfs", "desc": "argument not found"}])"));
}

TEST(radio_profile_checks, TemplateWords) {
    struct row {
        std::string text;
        size_t errors;
        std::string bad;  // the word of the one error ("" when none or a separator)
    };
    // Words are separated by spaces, and repeated, leading or trailing spaces do no harm, nor does
    // an empty template. A newline or "|" is refused with a single error that names no word. Two
    // unknown words give two errors, the first word's error first.
    for (auto const& r : {row{"ssid ap-mac", 0, ""}, row{"", 0, ""}, row{"  ssid   client-mac ", 0, ""},
                          row{"ssid vlan-id", 1, "vlan-id"}, row{"ssid\nap-mac", 1, ""}, row{"ssid|ap-mac", 1, ""},
                          row{"vlan-id ap-hostname", 2, "vlan-id"}}) {
        json args = valid("2g");
        args["dhcp_opt_custom_rid_template"] = r.text;
        json errors = json::array();
        validate_radio_profile_fields(args, errors, "2g");
        // The count is asserted because errors[0] is read below, and with an empty array that read
        // would add a null element instead of failing.
        ASSERT_EQ(errors.size(), r.errors) << r.text << ": " << errors.dump();
        if (r.errors == 0) continue;
        EXPECT_EQ(errors[0]["name"], "dhcp_opt_custom_rid_template");
        if (!r.bad.empty()) {
            EXPECT_EQ(errors[0]["desc"]["value"], r.bad) << errors.dump();
            // The error for an unknown word also lists the words this template allows, so a change
            // to that set must be made here too.
            EXPECT_EQ(errors[0]["desc"]["values"],
                      json({"ssid", "ap-location", "ap-mac", "ap-mac-hex", "client-mac", "client-mac-hex"}));
        } else {
            // A wrong separator has no single word to blame, so "value" has to be absent and not
            // merely empty.
            EXPECT_FALSE(errors[0]["desc"].contains("value")) << errors.dump();
        }
    }
    // The circuit-id template has words of its own.
    json args = valid("2g");
    // "vlan-id" is an error in the remote-id template above but is accepted here, so the two sets
    // of words must stay apart.
    args["dhcp_opt_custom_cid_template"] = "ssid vlan-id interface";
    json errors = json::array();
    EXPECT_TRUE(validate_radio_profile_fields(args, errors, "2g")) << errors.dump();
}

}  // namespace
