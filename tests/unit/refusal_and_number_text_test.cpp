// The integer-text reader of request ids and the rewrite of the device's
// known refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/number-text.h"
#include "core/refusal-rewrite.h"

namespace {

TEST(number_text, reads_like_the_standard_conversion_without_throwing) {
    struct row {
        char const* text;
        bool whole;
        number_text result;
        int value;
    };
    // `whole` decides what happens to text after the number: "5x" reads as 5 without it and is
    // refused with it, and so is "5 " with its trailing blank. Leading blanks and a sign are
    // accepted. 99999999999 fits 64 bits but not an int, and the 24-digit number fits neither;
    // both must be out of range. The lowest int is written as a subtraction because 2147483648 is
    // not an int literal.
    std::vector<row> const rows = {
        {"250", true, number_text::ok, 250},
        {"05", true, number_text::ok, 5},
        {"  -7", true, number_text::ok, -7},
        {"+12", false, number_text::ok, 12},
        {"5x", false, number_text::ok, 5},
        {"5x", true, number_text::not_a_number, 0},
        {"5 ", true, number_text::not_a_number, 0},
        {"x5", false, number_text::not_a_number, 0},
        {"", false, number_text::not_a_number, 0},
        {"-", false, number_text::not_a_number, 0},
        {"2147483647", true, number_text::ok, 2147483647},
        {"-2147483648", true, number_text::ok, -2147483647 - 1},
        {"2147483648", true, number_text::out_of_range, 0},
        {"99999999999", true, number_text::out_of_range, 0},
        {"999999999999999999999999", false, number_text::out_of_range, 0},
    };
    for (auto const& r : rows) {
        // It is reset for each row, so the 0 expected on a failure means that parse_int_text left
        // the variable alone.
        int value = 0;
        EXPECT_EQ(parse_int_text(r.text, value, r.whole), r.result) << r.text;
        EXPECT_EQ(value, r.value) << r.text << ": set only when the text is a number";
    }
    EXPECT_STREQ(number_text_message(number_text::not_a_number), "Not a valid number");
    EXPECT_STREQ(number_text_message(number_text::out_of_range), "Number out of range");
}

// The status starts at 500, and a matching rule turns it into 400, so an untouched reply can be
// told apart by its status too.
json refused(std::string const& message) { return {{"error", {{"status", 500}, {"message", message}}}}; }

TEST(refusal_rewrite, first_matching_rule_replaces_the_reply) {
    // A rule's first text is what to look for in the message. With a field name the reply becomes
    // an "errors" list for that field, holding the rule's type; without one only the message is
    // replaced. The last text is a pattern whose group supplies "value".
    std::vector<refusal_rule> const rules = {
        {"mac address is broadcast", "mac_address", "TYPE_MAC_ADDR_BROADCAST", "", ""},
        {"also used", "vlan", "TYPE_VLAN_ALREADY_USED", "", ""},
        {"is already configured", "", "", "vrrp already created", ""},
        {"it intersects with", "ip_addr", "WEB_TYPE_ADDR_INTERSECTS_WITH", "", "create prefix\\s+([^,]+)"},
        // Searched in the JSON text of the message: its quotes are part of it.
        {"\"quoted\"", "q", "TYPE_Q", "", ""},
    };
    struct row {
        char const* name;
        json reply;
        json expected;
    };
    std::string const intersect = "command 2: create prefix 10.0.0.0/8, it intersects with 10.1.0.0/16";
    std::vector<row> const rows = {
        {"field rule",
         refused("check: mac address is broadcast; vlan also used"),
         {{"error",
           {{"status", 400},
            {"errors",
             {{{"name", "mac_address"},
               {"desc", {{"msg", "mac address is broadcast"}, {"type", "TYPE_MAC_ADDR_BROADCAST"}}}}}}}}}},
        {"message rule",
         refused("vrrp 3 is already configured on bridge 2"),
         {{"error", {{"status", 400}, {"message", "vrrp already created"}}}}},
        {"capture rule",
         refused(intersect),
         {{"error",
           {{"status", 400},
            {"errors",
             {{{"name", "ip_addr"},
               {"desc",
                {{"msg", "\"" + intersect + "\""},
                 {"type", "WEB_TYPE_ADDR_INTERSECTS_WITH"},
                 {"value", "10.0.0.0/8"}}}}}}}}}},
        {"whole message",
         refused("quoted"),
         {{"error",
           {{"status", 400}, {"errors", {{{"name", "q"}, {"desc", {{"msg", "\"quoted\""}, {"type", "TYPE_Q"}}}}}}}}}},
        {"no rule matches", refused("something else"), refused("something else")},
        {"success", {{"data", {{"status", 200}, {"message", "ok"}}}}, {{"data", {{"status", 200}, {"message", "ok"}}}}},
    };
    for (auto const& r : rows) {
        json reply = r.reply;
        // The reply is changed in place, and the return value must be true exactly when it differs
        // from what came in. A refusal that no rule knows and a successful reply both come back as
        // they were.
        EXPECT_EQ(rewrite_refusal(reply, rules), r.reply != r.expected) << r.name;
        EXPECT_EQ(reply, r.expected) << r.name;
    }
}

}  // namespace
