// Parameter setters: which command each argument state gives.
#include "core/setters.h"

#include <gtest/gtest.h>

#include "core/command-guard.h"

namespace {

// Gives each test a target whose commands start with "wlc|x|o1|#|", and an empty command list. The
// command guard is state outside the fixture that remembers a refused text after the setter has
// returned, so it is reset on both sides of a test.
class Setters : public ::testing::Test {
protected:
    void SetUp() override {
        command_guard_reset();
        p.area = "wlc";
        p.object = "x";
        p.object_id = "o1";
    }
    // Without this, a refusal left by one test would still block commands in whatever runs next in
    // the same process.
    void TearDown() override { command_guard_reset(); }
    attr_params p;
    std::vector<std::string> commands;
};

// A text gives ATTR_SET, an empty text ATTR_DEFAULT and an absent member no command at all.
// Underscores in a member name become hyphens in the command, so a_b is sent as a-b.
TEST_F(Setters, StringListForm) {
    set_string_params(commands, json{{"a_b", "1"}, {"c", ""}}, {"a_b", "c"}, p);
    EXPECT_EQ(commands, (std::vector<std::string>{"wlc|x|o1|#|ATTR_SET|a-b|1", "wlc|x|o1|#|ATTR_DEFAULT|c"}));
    // Emptied so that the next expectation sees only what the next call adds.
    commands.clear();
    set_string_params(commands, json::object(), {"a_b", "c"}, p);
    EXPECT_TRUE(commands.empty());
    // objects, arrays and numbers count as absent
    set_string_params(commands, json{{"a", json::object()}, {"b", json::array()}, {"c", 5}}, {"a", "b", "c"}, p);
    EXPECT_TRUE(commands.empty());
    // a null turned into text by stringify_nodes is set as that text
    json args = {{"v", nullptr}};
    // Changes args in place. Order matters: a setter run after it sees the four-letter text
    // "null", which counts as a value like any other.
    stringify_nodes(args);
    set_string_params(commands, args, {"v"}, p);
    EXPECT_EQ(commands, (std::vector<std::string>{"wlc|x|o1|#|ATTR_SET|v|null"}));
}

TEST_F(Setters, TableOfArgumentStates) {
    struct row {
        char const* what;
        json args;
        // The setters differ in their parameters, so each row wraps its own call and the loop
        // stays the same for all of them.
        std::function<void(std::vector<std::string>&, json const&)> call;
        std::vector<std::string> expected;
    };
    // Works on a copy, so a row's name and value do not leak into the fixture's p, which other
    // rows use as it is.
    auto named = [this](std::string name, std::string value2) {
        attr_params q = p;
        q.name = std::move(name);
        q.value2 = std::move(value2);
        return q;
    };
    // For the single-name setters the argument only picks the command, and the value sent comes
    // from value2: {"m": "t"} with value2 "v" sets v, not t. An empty argument sets in the
    // required form but defaults in the plain form, which still appends value2. An empty value2
    // adds no trailing field.
    std::vector<row> rows = {
        {"default single ignores args",
         json::object(),
         [&](auto& c, json const& a) { set_default_string_params(c, a, named("m", "")); },
         {"wlc|x|o1|#|ATTR_DEFAULT|m"}},
        {"required absent",
         json::object(),
         [&](auto& c, json const& a) { set_required_string_params(c, a, named("m", "v")); },
         {}},
        {"required empty sets",
         json{{"m", ""}},
         [&](auto& c, json const& a) { set_required_string_params(c, a, named("m", "v")); },
         {"wlc|x|o1|#|ATTR_SET|m|v"}},
        {"single empty defaults with p's values",
         json{{"m", ""}},
         [&](auto& c, json const& a) { set_string_params(c, a, named("m", "v")); },
         {"wlc|x|o1|#|ATTR_DEFAULT|m|v"}},
        {"single text sets value2",
         json{{"m", "t"}},
         [&](auto& c, json const& a) { set_string_params(c, a, named("m", "v")); },
         {"wlc|x|o1|#|ATTR_SET|m|v"}},
        {"hex",
         json{{"description", "Lab"}, {"e", ""}},
         [&](auto& c, json const& a) {
             // The hexadecimal form encodes each byte as two digits, so "Lab" becomes 4c6162. An
             // empty text still defaults, and the name missing from the arguments gives nothing.
             set_hex_string_params(c, a, {"description", "e", "absent"}, p);
         },
         {"wlc|x|o1|#|ATTR_SET|description|4c6162", "wlc|x|o1|#|ATTR_DEFAULT|e"}},
        {"hex carries separators safely",
         json{{"description", "a|b\n#"}},
         [&](auto& c, json const& a) { set_hex_string_params(c, a, {"description"}, p); },
         {"wlc|x|o1|#|ATTR_SET|description|617c620a23"}},
    };
    // Any text here other than "true" resets the parameter to its default, even "yes". An absent
    // member is different: it leaves the parameter alone.
    for (char const* v : {"false", "", "yes"})
        rows.push_back({"bool off",
                        json{{"en", v}},
                        [&](auto& c, json const& a) { set_bool_param(c, a, named("en", "")); },
                        {"wlc|x|o1|#|ATTR_DEFAULT|en"}});
    rows.push_back({"bool on",
                    json{{"en", "true"}},
                    [&](auto& c, json const& a) { set_bool_param(c, a, named("en", "")); },
                    {"wlc|x|o1|#|ATTR_SET|en|true"}});
    rows.push_back(
        {"bool absent", json::object(), [&](auto& c, json const& a) { set_bool_param(c, a, named("en", "")); }, {}});
    for (auto const& r : rows) {
        std::vector<std::string> c;
        r.call(c, r.args);
        EXPECT_EQ(c, r.expected) << r.what;
    }
    // Checked once after the loop, as the loop does not reset the guard. The row holding "a|b\n#"
    // passes because the separator and the line feed have become hex digits by then.
    EXPECT_FALSE(command_guard_refused());
}

// The arguments are not consulted: neither a_b nor c is among them, yet both are defaulted. value1
// is appended to each command and value2 is left out.
TEST_F(Setters, DefaultParamsKeepsValue1) {
    p.value1 = "keep";
    p.value2 = "drop";
    set_default_params(commands, json{{"a", "1"}}, {"a_b", "c"}, p);
    EXPECT_EQ(commands,
              (std::vector<std::string>{"wlc|x|o1|#|ATTR_DEFAULT|a-b|keep", "wlc|x|o1|#|ATTR_DEFAULT|c|keep"}));
}

// The secret is read from the member called p.name and its mode from that name plus "_input_mode".
// Both must be present or no command is built. The command carries the mode, a blank and the
// secret: "ab" in clear text goes as 6162, an encrypted text goes unchanged.
TEST_F(Setters, Password) {
    p.object = "radius-profiles";
    p.object_id = "p1";
    p.name = "auth_password";
    struct {
        char const* what;
        json args;
        // Decides what an empty secret means: false removes the stored one with ATTR_DEFAULT, true
        // sends a set whose value ends in the blank after the mode.
        bool keep_empty;
        std::vector<std::string> expected;
    } cases[] = {
        {"clear text goes hexadecimal",
         {{"auth_password", "ab"}, {"auth_password_input_mode", "ascii-text none"}},
         false,
         {"wlc|radius-profiles|p1|#|ATTR_SET|auth-password|ascii-text none 6162"}},
        {"encrypted unchanged",
         {{"auth_password", "ENC0"}, {"auth_password_input_mode", "ascii-text encrypted"}},
         false,
         {"wlc|radius-profiles|p1|#|ATTR_SET|auth-password|ascii-text encrypted ENC0"}},
        {"no mode member", {{"auth_password", "ab"}}, false, {}},
        {"no secret member", {{"auth_password_input_mode", "ascii-text none"}}, false, {}},
        {"empty removes, whatever the mode",
         {{"auth_password", ""}, {"auth_password_input_mode", "ascii-text encrypted"}},
         false,
         {"wlc|radius-profiles|p1|#|ATTR_DEFAULT|auth-password"}},
        {"empty kept",
         {{"auth_password", ""}, {"auth_password_input_mode", "ascii-text none"}},
         true,
         {"wlc|radius-profiles|p1|#|ATTR_SET|auth-password|ascii-text none "}},
    };
    for (auto const& c : cases) {
        std::vector<std::string> out;
        set_password(out, c.args, p, c.keep_empty);
        EXPECT_EQ(out, c.expected) << c.what;
    }
    EXPECT_FALSE(command_guard_refused());
}

// Texts that would change what a command does are refused before anything
// is built into a sendable request.
TEST_F(Setters, RefusedTexts) {
    struct {
        char const* what;
        std::function<void()> build;
        // The member the report must name. For a bad mode that is key_input_mode, not the secret
        // it belongs to.
        char const* field;
        // False for a secret, whose text must not be repeated in the reply to the client.
        bool shows_value;
    } cases[] = {
        {"separator in a value",
         [&] {
             set_string_params(commands, json{{"v", "a|b"}}, {"v"}, p);
         },
         "v", true},
        {"line feed in a value",
         [&] {
             set_string_params(commands, json{{"v", "a\nb"}}, {"v"}, p);
         },
         "v", true},
        {"NUL in a value",
         [&] {
             // The length is given because a string built from the literal alone would end at the
             // NUL and leave just "a", with nothing to refuse.
             set_string_params(commands, json{{"v", std::string("a\0b", 3)}}, {"v"}, p);
         },
         "v", true},
        {"encrypted secret with a separator",
         [&] {
             // An encrypted secret is put into the command as it is, so a separator in it would
             // start a new field. Clear text does not have this problem, since it is turned into
             // hex digits.
             attr_params q = p;
             q.name = "key";
             set_password(commands, json{{"key", "x|y"}, {"key_input_mode", "ascii-text encrypted"}}, q, false);
         },
         "key", false},
        {"mode with a separator",
         [&] {
             attr_params q = p;
             q.name = "key";
             set_password(commands, json{{"key", "secret"}, {"key_input_mode", "a|b"}}, q, false);
         },
         "key_input_mode", true},
    };
    for (auto const& c : cases) {
        // Each case needs a fresh guard, or the refusal of the case before would satisfy the
        // assertion below.
        command_guard_reset();
        commands.clear();
        c.build();
        ASSERT_TRUE(command_guard_refused()) << c.what;
        // The guard blocks everything once it has refused something: this command is harmless and
        // unrelated, yet it may not be sent either.
        EXPECT_FALSE(command_text_sendable("wlc|x|#|OBJ_GET")) << c.what;
        json resp = json::object();
        json req = {{"args", json::object()}};
        // Reporting writes the refusal into the reply and also clears it, as the last check of the
        // loop shows. The checks that need a standing refusal therefore come before this call.
        ASSERT_TRUE(command_guard_report(req, resp)) << c.what;
        EXPECT_EQ(resp["error"]["status"], 400) << c.what;
        ASSERT_EQ(resp["error"]["errors"].size(), 1u) << c.what;
        EXPECT_EQ(resp["error"]["errors"][0]["name"], c.field) << c.what;
        EXPECT_EQ(resp["error"]["errors"][0]["desc"].contains("value"), c.shows_value) << c.what;
        EXPECT_FALSE(command_guard_refused()) << c.what;
    }
}

// The current addresses removed (an empty one cannot be named), then the
// requested ones created.
TEST_F(Setters, AddressListReplaced) {
    // A removal names the address in the path before "#", while a creation passes it after the
    // verb. Of the three current elements only the first has a usable address; the empty one and
    // the object without addr are skipped, leaving one removal.
    replace_address_list(commands, p, "addrs", json{{{"addr", "10.0.0.1"}}, {{"addr", ""}}, json::object()},
                         json{{{"addr", "10.0.0.2"}}, {{"addr", "10.0.0.3"}}});
    EXPECT_EQ(commands,
              (std::vector<std::string>{"wlc|x|o1|addrs|10.0.0.1|#|OBJ_DEFAULT", "wlc|x|o1|addrs|#|OBJ_CREATE|10.0.0.2",
                                        "wlc|x|o1|addrs|#|OBJ_CREATE|10.0.0.3"}));
    commands.clear();
    replace_address_list(commands, p, "addrs", json::array(), json::array());
    EXPECT_TRUE(commands.empty());
}

}  // namespace
