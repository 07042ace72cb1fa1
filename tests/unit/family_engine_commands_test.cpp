// The commands a family's member table builds from a change request, and
// the checks it runs: one table of members of every form, one case per form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command-guard.h"
#include "core/family-engine.h"

namespace {

using texts = std::vector<std::string>;

family_desc widgets(std::string parent_list = "", std::string parent_arg = "") {
    family_desc f;
    f.list = "widgets";
    f.parent_list = std::move(parent_list);
    f.parent_arg = std::move(parent_arg);
    f.members = {
        plain("colour", check_type("TYPE_STRING_COMMUNITY")),
        hex("description", check_description()),
        required("label", nullptr, "tag-text"),
        secret("key", check_secret("TYPE_WLC_COMMON_PASSWORD", "TYPE_WLC_COMMON_PASSWORD_SECRET"), true),
        secret("spare_key", nullptr, false),
        custom("mode", check_in({"a", "b"}),
               [](std::vector<std::string>& commands, json const& args, attr_params p) {
                   if (!args.contains(p.name)) return;
                   p.name.clear();
                   p.attribute = "mode-" + args["mode"].get<std::string>();
                   commands.push_back(p.perform_operation(ATTR_SET));
               }),
        nested("scan", "scan-settings", {plain("scan_interval", check_type("TYPE_INT_1_65535"))}),
        check_only("note", check_type("TYPE_STRING_COMMUNITY")),
    };
    return f;
}

TEST(FamilyMembers, EachFormBuildsItsCommands) {
    std::string const at = "wlc|widgets|w1|#|";
    struct row {
        json args;
        texts commands;
    } const rows[] = {
        {{{"colour", "red"}}, {at + "ATTR_SET|colour|red"}},
        {{{"colour", ""}}, {at + "ATTR_DEFAULT|colour"}},
        {{{"colour", {{"nested", "x"}}}}, {}},  // an object where a text is expected: nothing
        {{{"description", "lab"}}, {at + "ATTR_SET|description|6c6162"}},
        {{{"label", ""}}, {at + "ATTR_SET|tag-text"}},
        {{{"key", ""}, {"key_input_mode", "ascii-text none"}}, {at + "ATTR_SET|key|ascii-text none "}},
        {{{"spare_key", ""}, {"spare_key_input_mode", "ascii-text none"}}, {at + "ATTR_DEFAULT|spare-key"}},
        {{{"key", "ab"}}, {}},  // without its input mode a secret is not sent
        {{{"mode", "b"}}, {at + "ATTR_SET|mode-b"}},
        {{{"scan", {{"scan_interval", "5"}}}}, {"wlc|widgets|w1|scan-settings|#|ATTR_SET|scan-interval|5"}},
        {{{"note", "x"}}, {}},
        // Table order, whatever the order of the request.
        {{{"mode", "a"}, {"colour", "red"}}, {at + "ATTR_SET|colour|red", at + "ATTR_SET|mode-a"}},
    };
    family_desc const f = widgets();
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        command_guard_reset();
        texts commands;
        family_member_commands(f, r.args, family_path(f, "", r.args, "w1"), commands);
        EXPECT_EQ(commands, r.commands);
        EXPECT_FALSE(command_guard_refused());
    }
}

TEST(FamilyMembers, InnerListPathAndRefusedTexts) {
    family_desc const f = widgets("aps", "mac");
    json args = {{"mac", "aa:bb:cc:dd:ee:ff"}, {"colour", "red"}};
    texts commands;
    command_guard_reset();
    family_member_commands(f, args, family_path(f, "", args, "w1"), commands);
    EXPECT_EQ(commands, (texts{"wlc|aps|aa:bb:cc:dd:ee:ff|widgets|w1|#|ATTR_SET|colour|red"}));

    // A container object between the parent element and the list: the path
    // runs on past the builder's named slots, and extends further still.
    family_desc boxed = widgets("approfiles", "profile_id");
    boxed.parent_object = "box";
    json in_box = {{"profile_id", "p1"}};
    attr_params deep = family_path(boxed, "CA", in_box, "w1");
    deep.append_slot("bands");
    deep.value2 = "all";
    EXPECT_EQ(deep.perform_operation(OBJ_GET_BY_FILTER),
              "CA|wlc|approfiles|p1|box|widgets|w1|bands|#|OBJ_GET_BY_FILTER|all");
    EXPECT_EQ(family_path(boxed, "", in_box, "").perform_operation(OBJ_CREATE),
              "wlc|approfiles|p1|box|widgets|#|OBJ_CREATE");
    // Without an area the next slot follows the last one in use.
    attr_params schedule{"CA", "", "schedulers", "s1"};
    schedule.append_slot("days");
    EXPECT_EQ(schedule.perform_operation(OBJ_GET), "CA|schedulers|s1|days|#|OBJ_GET");

    // A value that would split the command is recorded, and nothing may be sent.
    commands.clear();
    family_desc const plain_family = widgets();
    json bad = {{"colour", "red|ATTR_DEFAULT"}};
    family_member_commands(plain_family, bad, family_path(plain_family, "", bad, "w1"), commands);
    EXPECT_TRUE(command_guard_refused());
    command_guard_reset();
}

// A member given as an object where a text belongs is refused in the same
// list ("must be a text"), not checked by its own check.
TEST(FamilyMembers, ChecksRunOnlyOnTextsAndGatherEveryFault) {
    family_desc const f = widgets();
    json errors = json::array();
    json args = {{"colour", "a b"}, {"description", {{"not", "text"}}}, {"key_input_mode", "ascii-text none"},
                 {"mode", "c"},     {"scan", {{"scan_interval", "0"}}}, {"note", ""}};
    family_member_checks(f, args, errors);
    texts names;
    for (auto const& e : errors) names.push_back(e["name"]);
    EXPECT_EQ(names, (texts{"colour", "description", "key", "mode", "scan_interval", "note"})) << errors.dump();
    EXPECT_EQ(errors[1]["desc"], (json{{"msg", "must be a text"}, {"type", "TYPE_STRING"}, {"value", R"({"not":"text"})"}}));
}

}  // namespace
