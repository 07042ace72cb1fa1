// The configuration command builder: command texts, transactions, argument
// text forms, JSON reflection output, list searches and bridge requests.
#include <gtest/gtest.h>

#include "core/bridge-req.h"
#include "core/command-guard.h"
#include "core/json-reflection.h"
#include "utils/utils.h"

namespace {

// Fills the leading path slots only; a test sets the inner object, the attribute and the values by
// field name afterwards.
attr_params make(std::string mode, std::string area, std::string object, std::string id = "") {
    attr_params p;
    p.mode = std::move(mode);
    p.area = std::move(area);
    p.object = std::move(object);
    p.object_id = std::move(id);
    return p;
}

// Refusals are recorded outside the command object and stay until cleared. Resetting before each
// test keeps out what ran earlier, and resetting after it keeps a refusal provoked here from
// failing later tests.
class Builder : public ::testing::Test {
protected:
    void SetUp() override { command_guard_reset(); }
    void TearDown() override { command_guard_reset(); }
};

// The parameters are held by value, so a test can push a case, change the same object and push it
// again without altering the first case.
struct command_case {
    char const* what;
    attr_params p;
    Operation op;
    char const* text;
};

// A command is the path slots in use, then "#", then the operation and its arguments, all joined
// by '|'. Empty slots vanish without leaving a double bar: mode "CA", area "wlc", object "ssids"
// and value2 "all" give "CA|wlc|ssids|#|OBJ_GET_BY_FILTER|all".
TEST_F(Builder, CommandTexts) {
    std::vector<command_case> cases;
    {
        auto p = make("CA", "wlc", "ssids");
        p.value2 = "all";
        cases.push_back({"read all", p, OBJ_GET_BY_FILTER, "CA|wlc|ssids|#|OBJ_GET_BY_FILTER|all"});
    }
    {
        auto p = make("CA", "wlc", "radius-profiles");
        p.value2 = "p1";
        cases.push_back({"create", p, OBJ_CREATE, "CA|wlc|radius-profiles|#|OBJ_CREATE|p1"});
    }
    cases.push_back(
        {"delete", make("CA", "wlc", "radius-profiles", "p1"), OBJ_DEFAULT, "CA|wlc|radius-profiles|p1|#|OBJ_DEFAULT"});
    {
        auto p = make("CA", "wlc", "radius-profiles");
        // With both values set, value1 comes first and value2 second, whatever the order in which
        // they are assigned.
        p.value1 = "p1";
        p.value2 = "p2";
        cases.push_back({"copy", p, OBJ_COPY, "CA|wlc|radius-profiles|#|OBJ_COPY|p1|p2"});
    }
    {
        auto p = make("", "wlc", "ssids", "s1");
        // A name is written with dashes for underscores, so "band_steer_mode" is sent as
        // "band-steer-mode".
        p.name = "band_steer_mode";
        p.value2 = "true";
        cases.push_back({"set in transaction", p, ATTR_SET, "wlc|ssids|s1|#|ATTR_SET|band-steer-mode|true"});
        // The case before has its own copy of p. With the value emptied the command ends at the
        // attribute, without a trailing bar.
        p.value2.clear();
        cases.push_back({"default in transaction", p, ATTR_DEFAULT, "wlc|ssids|s1|#|ATTR_DEFAULT|band-steer-mode"});
    }
    {
        auto p = make("CA", "wlc", "locations", "l1");
        // The inner object follows the object's id and still stands before "#", so the created
        // "s1" belongs to the list inside "l1".
        p.included_obj = "ssids";
        p.value2 = "s1";
        cases.push_back({"inner create", p, OBJ_CREATE, "CA|wlc|locations|l1|ssids|#|OBJ_CREATE|s1"});
    }
    {
        auto p = make("CA", "wlc", "locations", "l1");
        p.name = "ap_profile";
        cases.push_back({"clear reference", p, ATTR_DEFAULT, "CA|wlc|locations|l1|#|ATTR_DEFAULT|ap-profile"});
    }
    {
        auto p = make("", "wlc", "wlc-connected-ap-clients");
        p.value2 = "clear 00:11:22:33:44:55";
        cases.push_back({"action", p, OBJ_DO, "wlc|wlc-connected-ap-clients|#|OBJ_DO|clear 00:11:22:33:44:55"});
    }
    {
        // json_reflection puts "@JSON|" before the mode. The bar of that marker is part of the
        // mode slot here and must not count as a refused character.
        auto p = make(json_reflection("CA"), "object-group", "application");
        p.value2 = "all";
        cases.push_back({"json read", p, OBJ_GET, "@JSON|CA|object-group|application|#|OBJ_GET|all"});
    }
    // With no path at all the text starts at "#", without a bar before it.
    cases.push_back({"all empty", attr_params(), ATTR_SET, "#|ATTR_SET"});
    {
        attr_params p;
        // Unlike a name, an attribute keeps its underscore: "auth_port" stays as it is. When both
        // are set, as in the next case, the name is ignored.
        p.attribute = "auth_port";
        cases.push_back({"attribute unchanged", p, ATTR_GET, "#|ATTR_GET|auth_port"});
        p.name = "c_d";
        p.attribute = "a-b";
        cases.push_back({"attribute wins over name", p, ATTR_GET, "#|ATTR_GET|a-b"});
    }
    {
        attr_params p;
        p.name = "attr";
        p.value2 = "x";
        cases.push_back({"value2 only", p, ATTR_SET, "#|ATTR_SET|attr|x"});
        p.value2.clear();
        // One value alone takes the same place whichever field holds it, so both cases expect the
        // same text.
        p.value1 = "x";
        cases.push_back({"value1 only", p, ATTR_SET, "#|ATTR_SET|attr|x"});
    }
    // One enumerator stands for two operation words here, and the bar between them comes from the
    // operation's own text.
    cases.push_back({"combined operation", make("CA", "wlc", "ssids", "s1"), OBJ_DEFAULT_OBJ_CREATE,
                     "CA|wlc|ssids|s1|#|OBJ_DEFAULT|OBJ_CREATE"});
    // A number that is no known operation falls back to "ATTR_SET" instead of failing, so a wrong
    // cast would send a set command.
    cases.push_back({"outside the table", make("", "wlc", "x"), static_cast<Operation>(99), "wlc|x|#|ATTR_SET"});
    {
        // The mode is empty, so the area is the first slot in use and may carry the marker prefix.
        auto p = make("", "@UPRE|wlc", "service-activator");
        p.value2 = "00:11:22:33:44:55";
        cases.push_back({"update-cache prefix", p, OBJ_DO, "@UPRE|wlc|service-activator|#|OBJ_DO|00:11:22:33:44:55"});
    }
    for (auto const& c : cases) {
        EXPECT_EQ(c.p.perform_operation(c.op), c.text) << c.what;
        // The guard is not reset between cases, so after one refusal each later case fails here
        // too. The first name printed is the one to look at.
        EXPECT_FALSE(command_guard_refused()) << c.what;
    }
}

TEST_F(Builder, CreateWithAttribute) {
    auto p = make("CA", "wlc", "locations", "l1");
    p.included_obj = "ssids";
    p.value2 = "s2";
    // The attribute and its value are appended to a finished command as a second operation:
    // "|ATTR_SET|scheduler|w1" after "OBJ_CREATE|s2".
    EXPECT_EQ(with_attr_set(p.perform_operation(OBJ_CREATE), "scheduler", "w1"),
              "CA|wlc|locations|l1|ssids|#|OBJ_CREATE|s2|ATTR_SET|scheduler|w1");
    EXPECT_FALSE(command_guard_refused());
    // The bars inside this value would read as one more operation. The returned text is ignored
    // because the refusal shows in the guard.
    with_attr_set(p.perform_operation(OBJ_CREATE), "scheduler", "w1|ATTR_SET|x|y");
    EXPECT_TRUE(command_guard_refused());
}

TEST_F(Builder, OperationTextsAndJson) {
    // The position in this table is the enumerator's number, so inserting or reordering
    // enumerators means changing the table in step. Number 5, for example, is the pair
    // "OBJ_DEFAULT|OBJ_CREATE".
    char const* texts[] = {"ATTR_SET",
                           "ATTR_DEFAULT",
                           "OBJ_DEFAULT",
                           "OBJ_CREATE",
                           "OBJ_GET_BY_FILTER",
                           "OBJ_DEFAULT|OBJ_CREATE",
                           "OBJ_DEFAULT_BY_FILTER",
                           "OBJ_GET",
                           "OBJ_COPY",
                           "OBJ_DO",
                           "ATTR_GET",
                           "OBJ_GET_ELEM_NAMES",
                           "ATTR_SET_BF",
                           "ATTR_CLEAR_BF",
                           "OBJ_CLEAR_BY_FILTER",
                           "OBJ_MOVE"};
    for (uint32_t v = 0; v < 16; ++v) {
        json j = static_cast<Operation>(v);
        EXPECT_EQ(j, json(texts[v])) << v;
    }
    // 16 is the first number past the table, and the JSON form falls back to "ATTR_SET" just as
    // the command text does.
    EXPECT_EQ(json(static_cast<Operation>(16)), json("ATTR_SET"));
}

TEST_F(Builder, LeadingFieldsAtConstruction) {
    // The constructor takes the slots by position: mode, area, object, object id.
    attr_params p{"CA", "wlc", "radius-profiles", "p1"};
    EXPECT_EQ(p.perform_operation(OBJ_DEFAULT), "CA|wlc|radius-profiles|p1|#|OBJ_DEFAULT");
    attr_params copy = p;
    // The slots must survive a copy followed by a move, as both forms are used when parameters are
    // passed by value.
    attr_params moved = std::move(copy);
    EXPECT_EQ(moved.perform_operation(OBJ_GET), "CA|wlc|radius-profiles|p1|#|OBJ_GET");
}

TEST_F(Builder, ClearKeepsTheDocumentedFields) {
    // Each field gets its own value, so the built text shows which of them survived.
    attr_params p;
    p.mode = "CA";
    p.area = "wlc";
    p.object = "o";
    p.object_id = "i";
    p.included_obj = "io";
    p.included_obj_id = "ii";
    p.attribute = "a";
    p.name = "n";
    p.value1 = "v1";
    p.value2 = "v2";
    attr_params q = p;
    q.clear_object();
    // Object and id are gone and the inner pair moves up behind the area. Neither "a" nor "n" nor
    // "v2" appears, so attribute, name and value2 were cleared as well; only value1 is left after
    // the operation.
    EXPECT_EQ(q.perform_operation(ATTR_SET), "CA|wlc|io|ii|#|ATTR_SET|v1");
    // Starts again from the full set, since the first call has already emptied part of q.
    q = p;
    q.clear_included_obj();
    EXPECT_EQ(q.perform_operation(ATTR_SET), "CA|wlc|o|i|#|ATTR_SET|v1");
}

// The commands are joined by line breaks behind "@A|CA|", with none at the end. Order and
// duplicates are kept, and an empty list gives the bare prefix rather than an empty text.
TEST_F(Builder, Transactions) {
    struct {
        std::vector<std::string> commands;
        char const* text;
    } cases[] = {
        {{}, "@A|CA|"},
        {{"a|#|ATTR_SET"}, "@A|CA|a|#|ATTR_SET"},
        {{"x", "y", "z"}, "@A|CA|x\ny\nz"},
        {{"x", "x"}, "@A|CA|x\nx"},
        {{"wlc|skyloom-profiles|r1|#|ATTR_SET|description|4c6162",
          "wlc|skyloom-profiles|r1|#|ATTR_DEFAULT|dca-threshold"},
         "@A|CA|wlc|skyloom-profiles|r1|#|ATTR_SET|description|4c6162\nwlc|skyloom-profiles|r1|#|ATTR_DEFAULT|dca-"
         "threshold"},
    };
    for (auto& c : cases) {
        // The copy shows that building the text leaves the caller's list as it was.
        auto before = c.commands;
        EXPECT_EQ(stringize_transaction(c.commands), c.text);
        EXPECT_EQ(c.commands, before);
    }
    // The line breaks the joiner puts between commands are not refused; a break inside a single
    // command is.
    EXPECT_FALSE(command_guard_refused());
}

TEST_F(Builder, StringifyNodes) {
    json j = json::parse(R"({"enable": true, "vlan_id": 10, "band": ["2g", "5g"], "x": null, "y": {"z": 0.5},
                            "n": -3, "f": 1.5, "deep": [[1, {"k": false}]]})");
    // Works in place and at every depth, through objects and arrays alike. Numbers, booleans and
    // null turn into their JSON text, so null becomes the text "null" and not an empty one; the
    // containers keep their shape.
    EXPECT_TRUE(stringify_nodes(j));
    EXPECT_EQ(j, json::parse(R"({"enable": "true", "vlan_id": "10", "band": ["2g", "5g"], "x": "null",
                                 "y": {"z": "0.5"}, "n": "-3", "f": "1.5", "deep": [["1", {"k": "false"}]]})"));
    // A bare value outside any container is converted too.
    json scalar = 7;
    stringify_nodes(scalar);
    EXPECT_EQ(scalar, json("7"));
}

TEST_F(Builder, ValueFromArgs) {
    json args = {{"s", "text"}, {"n", 5}, {"o", json::object()}};
    EXPECT_EQ(get_value_from_args(args, "s"), "text");
    // Only texts are returned. A number gives "" and not "5", so a caller cannot tell a member of
    // the wrong type from a missing one.
    EXPECT_EQ(get_value_from_args(args, "n"), "");
    EXPECT_EQ(get_value_from_args(args, "o"), "");
    EXPECT_EQ(get_value_from_args(args, "missing"), "");
    // Arguments that are no object give an empty text instead of an exception.
    EXPECT_EQ(get_value_from_args(json::array(), "s"), "");
}

TEST(Conversions, HexAndJoin) {
    EXPECT_EQ(string_to_hex("ab"), "6162");
    // A byte above 0x7f must still give two digits; if it were widened as a signed char it would
    // come out as "ffffffff".
    EXPECT_EQ(string_to_hex(std::string("\xff", 1)), "ff");
    EXPECT_EQ(string_to_hex(""), "");
    EXPECT_EQ(string_to_hex("Lab"), "4c6162");
    // The length is given because a plain literal would end at the NUL. The zero byte counts and
    // gives "00".
    EXPECT_EQ(string_to_hex(std::string("a\0b", 3)), "610062");
    EXPECT_EQ(string_to_hex(static_cast<char const*>("ab")), "6162");
    EXPECT_EQ(join_strings({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(join_strings({}, ", "), "");
    EXPECT_EQ(join_strings({"one"}, ", "), "one");
    EXPECT_EQ(join_strings({"a", "b"}, ""), "ab");
}

TEST(ReflectionOutput, ListAndPlainFields) {
    parser_params pp;
    pp.list_fields = {"x-y"};
    pp.plain_fields = {"description", "mode"};
    json out;
    // Each top-level key becomes the "id" of one element. The list field's keys become an array,
    // its name changes from "x-y" to "x_y", and the absent plain field "mode" is filled with "".
    ASSERT_TRUE(parse_json_reflection_output(R"({"r1": {"description": "a", "x-y": {"k1": {}, "k2": {}}}})", pp, out));
    EXPECT_EQ(out, json::parse(R"([{"id": "r1", "description": "a", "mode": "", "x_y": ["k1", "k2"]}])"));
}

TEST(ReflectionOutput, ShapesOfListFields) {
    parser_params pp;
    pp.list_fields = {"l"};
    struct {
        char const* text;
        json expected_list;
    } cases[] = {
        {R"({"e": {"l": "text"}})", json::array()},
        {R"({"e": {"l": 5}})", json::array()},
        {R"({"e": {"l": [1, "b"]}})", json::parse(R"([1, "b"])")},
        {R"({"e": {}})", json::array()},
        {R"({"e": "scalar"})", json::array()},
    };
    // A text or a number in a list field gives an empty list, while an array is taken as it
    // stands, its number included. Even an entry that is a mere scalar yields an element with its
    // id.
    for (auto const& c : cases) {
        json out;
        ASSERT_TRUE(parse_json_reflection_output(c.text, pp, out)) << c.text;
        ASSERT_EQ(out.size(), 1u) << c.text;
        EXPECT_EQ(out[0]["l"], c.expected_list) << c.text;
        EXPECT_EQ(out[0]["id"], "e") << c.text;
    }
}

TEST(ReflectionOutput, FormatterBothListsAndTopLevelShapes) {
    parser_params pp;
    pp.list_fields = {"apps", "both"};
    // "both" stands in both field lists. Its value is a text, so the list step alone would leave
    // an empty array.
    pp.plain_fields = {"both"};
    // Called for a key of a list field, and what it returns takes the key's place: "a1" becomes
    // {"apps": "a1"}.
    pp.output_formatter = [](std::string const& field, std::string key) { return json{{field, key}}; };
    json out;
    ASSERT_TRUE(parse_json_reflection_output(R"({"g": {"apps": {"a1": {}}, "both": "plain"}})", pp, out));
    EXPECT_EQ(out[0]["apps"], json::parse(R"([{"apps": "a1"}])"));
    EXPECT_EQ(out[0]["both"], "plain");  // the plain step runs second

    json arr;
    // The entries of a top-level array have no keys, so their positions serve as ids, written as
    // text. The empty object still gives an element.
    ASSERT_TRUE(parse_json_reflection_output(R"([{"apps": ["x"]}, {}])", pp, arr));
    ASSERT_EQ(arr.size(), 2u);
    EXPECT_EQ(arr[0]["id"], "0");
    EXPECT_EQ(arr[1]["id"], "1");

    // Whatever the output held before is replaced, even when there is nothing to list.
    json empty = "untouched";
    ASSERT_TRUE(parse_json_reflection_output("{}", parser_params(), empty));
    EXPECT_EQ(empty, json::array());
    ASSERT_TRUE(parse_json_reflection_output("[]", parser_params(), empty));
    EXPECT_EQ(empty, json::array());

    // Text that is not JSON, such as a plain message, makes the call fail and leaves the output
    // alone, so the result must be checked before the output is used.
    json kept = json::array({1});
    EXPECT_FALSE(parse_json_reflection_output("unknown path wlc|nope", parser_params(), kept));
    EXPECT_EQ(kept, json::array({1}));
}

TEST(ExistenceInList, ComparesAsText) {
    json list = json::parse(R"([{"vlan": 5}, {"name": "x"}, 3])");
    EXPECT_TRUE(is_object_exists("5", list, "vlan"));
    EXPECT_TRUE(is_object_exists("5", json::parse(R"([{"vlan": "5"}])"), "vlan"));
    // This search walks the whole list: the object without "vlan" and the bare 3 are passed over,
    // not treated as errors.
    EXPECT_FALSE(is_object_exists("6", list, "vlan"));
    // "x" does occur in the list, but under "name", and only the named field is compared.
    EXPECT_FALSE(is_object_exists("x", list, "vlan"));
    EXPECT_TRUE(is_object_exists("-2", json::parse(R"([{"vlan": -2}])"), "vlan"));
    // Numbers are turned into text for the comparison, but a boolean is not: it throws, so one
    // such element can end the search with an exception.
    EXPECT_THROW(is_object_exists("5", json::parse(R"([{"vlan": true}])"), "vlan"), json::type_error);
}

TEST(ExistenceByReader, CommonForm) {
    // Makes a reader with a fixed list and result. It fills the list even when it reports failure,
    // so the case of "p1" with false shows that the result decides and not the data.
    auto reader = [](json list, bool ok) {
        return [list, ok](json& out, char const*) {
            out = list;
            return ok;
        };
    };
    json aps = json::parse(R"([{"mac": "aa:bb"}, {"id": "p1", "mac": "cc:dd"}, {"id": 7}])");
    struct {
        char const* id;
        bool ok;
        bool expected;
    } cases[] = {
        {"aa:bb", true, true},                       // by "mac" when the element has no "id"
        {"cc:dd", true, false},                      // an element with "id" compares "id" only
        {"p1", true, true},     {"7", true, false},  // a numeric id never equals a text
        {"p1", false, false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_profile_exists(c.id, "CA", reader(aps, c.ok)), c.expected) << c.id << " " << c.ok;

    std::string seen_mode, seen_parent;
    // The form for inner lists passes the parent's id as a third argument. Both texts are kept so
    // that their order can be checked.
    auto inner = [&](json& out, char const* mode, char const* parent) {
        seen_mode = mode;
        seen_parent = parent;
        out = json::parse(R"([{"id": "s1"}])");
        return true;
    };
    EXPECT_TRUE(is_profile_included_object_exists("s1", "RU", "ap1", inner));
    EXPECT_EQ(seen_mode, "RU");
    EXPECT_EQ(seen_parent, "ap1");

    // Starts as false, so a true value afterwards must have come from the call.
    bool flag = false;
    // A reader whose third parameter is a bool selects another form of the check, one that passes
    // true and does not fall back to "mac".
    auto locations = [&](json& out, char const*, bool f) {
        flag = f;
        out = json::parse(R"([{"mac": "l1"}, {"id": "l2"}])");
        return true;
    };
    EXPECT_TRUE(is_profile_exists("l2", "CA", locations));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(is_profile_exists("l1", "CA", locations));  // "id" only
}

TEST(ExistenceByReader, ObjectGroupForm) {
    json seen;
    // Keeps the request it was given, so the test can compare the arguments the check built from
    // the id, the group type and the mode.
    auto get = [&](json& req, json& resp) {
        seen = req;
        resp["data"] = json::parse(R"([{"id": "g1"}, {"id": "g2"}])");
        return true;
    };
    EXPECT_TRUE(is_profile_exists("g2", "macs", "CA", get));
    EXPECT_EQ(seen, json::parse(R"({"args": {"user": {"edit_mode": "CA"}, "group_type": "macs", "id": "g2"}})"));
    EXPECT_FALSE(is_profile_exists("g3", "macs", "CA", get));
    // The id is in the answer, but the getter reports failure, so the group counts as absent.
    EXPECT_FALSE(is_profile_exists("g1", "macs", "CA", [](json&, json& resp) {
        resp["data"] = json::parse(R"([{"id": "g1"}])");
        return false;
    }));
    // A get_one answers the group itself.
    auto get_one = [](json&, json& resp) {
        resp["data"] = json::parse(R"({"id": "g1", "description": "g2", "addresses": []})");
        return true;
    };
    EXPECT_TRUE(is_profile_exists("g1", "macs", "CA", get_one));
    // "g2" is the description of the answered group. Only its "id" may match.
    EXPECT_FALSE(is_profile_exists("g2", "macs", "CA", get_one));
}

TEST(BridgeRequest, Texts) {
    // Checks the fixed frame and returns the JSON between. "req-to-bridge <#" has 16 characters
    // and "#>" has 2, hence the start at 16 and the length of size - 18.
    auto body = [](json const& args) {
        std::string text = json2bridgereq(args);
        EXPECT_EQ(text.rfind("req-to-bridge <#", 0), 0u);
        EXPECT_EQ(text.substr(text.size() - 2), "#>");
        return text.substr(16, text.size() - 18);
    };
    // The flat arguments are regrouped: limit and offset become integers under "pagination", key
    // and order go to "sorting" together with an enabled flag, and "update-cache" turns from text
    // into a boolean.
    EXPECT_EQ(body(json::parse(R"({"limit": "10", "offset": "20", "update-cache": "true", "key": "mac",
                                   "order": "asc", "filter_parameter": {"location": "l1"}})")),
              R"({"filter":{"location":"l1"},"pagination":{"limit":10,"offset":20},)"
              R"("sorting":{"key":"mac","order":"asc","sorting-enabled":true},"update-cache":true})");
    EXPECT_EQ(json2bridgereq(json::object()), "req-to-bridge <#{}#>");
    EXPECT_EQ(json2bridgereq("text"), "req-to-bridge <#{}#>");
    EXPECT_EQ(body({{"offset", "3"}}), R"({"pagination":{"offset":3}})");
    // Only the exact text "true" switches the cache update on. Any of these others still writes
    // the member, with false.
    for (char const* v : {"false", "TRUE", ""}) EXPECT_EQ(body({{"update-cache", v}}), R"({"update-cache":false})");
    // Sorting needs both key and order; either of them alone is dropped without an error.
    EXPECT_EQ(body({{"key", "mac"}}), "{}");
    EXPECT_EQ(body({{"order", "asc"}}), "{}");
    // Key and order are passed on in whatever type they arrive, unlike limit and offset.
    EXPECT_EQ(body({{"key", 5}, {"order", json::array({1})}}),
              R"({"sorting":{"key":5,"order":[1],"sorting-enabled":true}})");
    // A filter that is not an object is left out.
    EXPECT_EQ(body({{"filter_parameter", "x"}}), "{}");
    EXPECT_EQ(body({{"filter_parameter", json::array()}}), "{}");
    // Parsing skips leading blanks and stops at the first character that is no digit, so "12abc"
    // is sent as 12.
    EXPECT_EQ(body({{"limit", "12abc"}}), R"({"pagination":{"limit":12}})");
    EXPECT_EQ(body({{"limit", " 7"}}), R"({"pagination":{"limit":7}})");
    // These exceptions leave the function: no digits at all, a number too large for an int, and a
    // limit given as a number instead of text. Callers must bring the members into text form
    // first, as stringify_nodes does.
    EXPECT_THROW(json2bridgereq({{"limit", "abc"}}), std::invalid_argument);
    EXPECT_THROW(json2bridgereq({{"limit", "99999999999"}}), std::out_of_range);
    EXPECT_THROW(json2bridgereq({{"limit", 10}}), json::type_error);
}

// What a text may hold depends on its slot. A path may open with marker prefixes, whose own bars
// are exempt, so "@JSON|CA" passes and "@JSON|C|A" does not. A value may hold '#', and a bridge
// request that spans the whole value may hold bars. One quoted JSON string may hold both as a name
// or value, but not in a path. Raw line breaks are refused in each slot tried here.
TEST_F(Builder, GuardOfCommandTexts) {
    struct {
        std::string text;
        command_slot slot;
        bool allowed;
    } cases[] = {
        {"p1", command_slot::path, true},
        {"@JSON|CA", command_slot::path, true},
        {"@UPRE|@NOENDGC|wlc", command_slot::path, true},
        {"a|b", command_slot::path, false},
        {"#", command_slot::path, false},
        {"a#b", command_slot::path, false},
        {"a\nb", command_slot::path, false},
        {"a\tb", command_slot::path, false},
        {std::string("a\0b", 3), command_slot::path, false},
        {"@JSON|C|A", command_slot::path, false},
        {"bridge 2", command_slot::request, true},
        {"@UPRE|bridge 2", command_slot::request, false},
        {"@JSON|CA", command_slot::request, false},
        {"@NOENDGC|wlc", command_slot::request, false},
        {"a#b", command_slot::request, false},
        {std::string("a\0b", 3), command_slot::request, false},
        {"#", command_slot::name, false},
        {"@JSON|x", command_slot::name, false},
        {"a#b c", command_slot::value, true},
        {"a|b", command_slot::value, false},
        {"a\rb", command_slot::value, false},
        {"req-to-bridge <#{\"k\":\"a|b\"}#>", command_slot::value, true},
        {"x|req-to-bridge <#{}#>", command_slot::value, false},
        {"req-to-bridge <#{\"k\":\"a\nb\"}#>", command_slot::value, false},
        {"\"^a|b#c$\"", command_slot::name, true},
        {"\"^a|b#c$\"", command_slot::value, true},
        {"\"a\"|\"b\"", command_slot::value, false},
        {"\"a|b\"", command_slot::path, false},
        {"\"a\\u000ab\"", command_slot::name, true},
    };
    for (auto const& c : cases)
        EXPECT_EQ(command_text_allowed(c.text, c.slot), c.allowed) << c.text << " " << static_cast<int>(c.slot);

    // Line breaks are allowed only behind the transaction prefix. The same two commands after a
    // plain "CA|" are refused, and so is a carriage return inside a transaction.
    EXPECT_TRUE(command_text_sendable("@A|CA|a|#|OBJ_DEFAULT\nb|#|OBJ_DEFAULT"));
    EXPECT_FALSE(command_text_sendable("CA|a|#|OBJ_DEFAULT\nb|#|OBJ_DEFAULT"));
    EXPECT_FALSE(command_text_sendable("@A|CA|a\r|#|OBJ_DEFAULT"));
}

// A request's own text is checked as it stands: none of the builder's
// allowances (a marker prefix before a path, a quoted JSON string, a bridge
// request's span) apply to it.
TEST_F(Builder, RulesOfRequestTexts) {
    struct {
        std::string text;
        bool path;
        bool value;
    } cases[] = {
        {"bridge 2", true, true},
        {"a#b", false, true},
        {"a|b", false, false},
        {"@JSON|bridge 2", false, false},
        {"@UPRE|wlc", false, false},
        {"\"a|b\"", false, false},
        {"req-to-bridge <#{\"k\":\"a|b\"}#>", false, false},
        {"a\nb", false, false},
        {std::string("a\0b", 3), false, false},
        {"a\x7f", false, false},
        {"", true, true},
    };
    // '#' separates the path from the operation, so it is refused in a path but not in a value. An
    // empty text passes both checks, so a member that must be filled needs a check of its own.
    for (auto const& c : cases) {
        EXPECT_EQ(path_text_plain(c.text), c.path) << c.text;
        EXPECT_EQ(value_text_plain(c.text), c.value) << c.text;
    }
}

TEST_F(Builder, RefusedFieldsAreNamedAfterTheRequest) {
    auto p = make("CA", "wlc", "radius-profiles", "a|b");
    p.name = "x";
    p.value2 = "ok";
    // Called for its effect on the guard: the object id is recorded as refused, and the report
    // below turns that record into the error answer.
    p.perform_operation(ATTR_SET);
    ASSERT_TRUE(command_guard_refused());
    json resp;
    json req = {{"args", {{"id", "a|b"}, {"user", {{"edit_mode", "CA"}}}}}};
    // The report looks for the refused text in the request and uses the name found there, so the
    // error says "id" rather than the builder's object_id.
    ASSERT_TRUE(command_guard_report(req, resp));
    EXPECT_EQ(resp["error"], json::parse(R"({"status": 400, "errors": [{"name": "id", "desc": {
        "msg": "must not contain '|', '#', a line break, a control character or NUL",
        "type": "TYPE_STRING", "value": "a|b"}}]})"));

    // an inner member of the request, and a field the request does not hold
    auto q = make("CA\n", "wlc", "locations", "l1");
    q.included_obj = "ssids";
    q.value2 = "s#1";
    q.perform_operation(OBJ_CREATE);
    resp = json::object();
    req = {{"args", {{"id", "l1"}, {"ssids", {{{"ssid_profile", "s#1"}}}}}}};
    ASSERT_TRUE(command_guard_report(req, resp));
    // Two errors, although the guard was not reset in between: the refusal reported above is not
    // reported again.
    ASSERT_EQ(resp["error"]["errors"].size(), 2u);
    // This request has no "user" member, so the mode goes by the name under which requests carry
    // it.
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "user.edit_mode");
    // For a text inside an array, the name includes the element's position.
    EXPECT_EQ(resp["error"]["errors"][1]["name"], "ssids.0.ssid_profile");

    // a value made from a member of the request is named after that member
    attr_params a;
    a.area = "wlc";
    a.object = "wlc-connected-ap-clients";
    a.value2 = "clear 00:11|22";
    a.perform_operation(OBJ_DO);
    resp = json::object();
    req = {{"args", {{"mac", "00:11|22"}, {"other", "00"}}}};
    // The value is "clear " plus the mac, so no member equals it. Both "00:11|22" and "00" occur
    // in it, and the report must choose the member that holds the refused character.
    ASSERT_TRUE(command_guard_report(req, resp));
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "mac");

    // a transaction never carries a command with a line break
    std::vector<std::string> commands = {"wlc|x|#|OBJ_DEFAULT", "wlc|y\nCA|z|#|OBJ_DEFAULT"};
    // Commands are parted by line breaks, so the second entry would arrive as two commands.
    stringize_transaction(commands);
    EXPECT_TRUE(command_guard_refused());
    // The text is well formed, but nothing can be sent while a refusal stands.
    EXPECT_FALSE(command_text_sendable("CA|wlc|x|#|OBJ_GET"));
}

}  // namespace
