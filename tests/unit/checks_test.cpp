/*
 * Drives the request checks with small JSON requests and compares both the verdict and what is
 * written into the response. A refused request gets an `error` member with status 400 and a
 * message naming the field or the type at fault, while an accepted one leaves the response as it
 * was. The tests share no state, and the tables give each case a response of its own, so that an
 * error from one case can't pass for that of the next.
 */
#include "core/checks.h"

#include <gtest/gtest.h>

namespace {

// In spec each key is a dotted path and its value stands for the wanted type only: {"args.n", 0}
// accepts 1 and 2.5 alike, and the 0 is never compared.
struct contains_case {
    char const* name;
    json request;
    json spec;
    bool ok;
    char const* message;  // expected error message when !ok
};

TEST(CheckContains, PathsAndTypes) {
    json const id_and_mode = {{"args.id", ""}, {"args.user.edit_mode", ""}};
    // A missing path is reported by the shortest prefix that can't be found: with args present but
    // no user, "args.user.edit_mode" gives `args.user`. The path "args..a" has an empty second
    // component, hence the name `args.` in the message. Type errors name the types and not the
    // path.
    contains_case const cases[] = {
        {"no args: the first key's first prefix", json::object(), id_and_mode, false, "undefined field `args`"},
        {"number where a string is required",
         {{"args", {{"id", 5}, {"user", {{"edit_mode", "CA"}}}}}},
         id_and_mode,
         false,
         "Type string expected, actual type: number"},
        {"args present, user missing", {{"args", {{"id", "x"}}}}, id_and_mode, false, "undefined field `args.user`"},
        {"path through a non-object", {{"args", "x"}}, {{"args.id", ""}}, false, "undefined field `args.id`"},
        {"all present", {{"args", {{"id", "x"}, {"user", {{"edit_mode", "CA"}}}}}}, id_and_mode, true, ""},
        {"small integer for a number", {{"args", {{"n", 1}}}}, {{"args.n", 0}}, true, ""},
        {"large unsigned for a number", {{"args", {{"n", 18446744073709551615ull}}}}, {{"args.n", 0}}, true, ""},
        {"float for a number", {{"args", {{"n", 2.5}}}}, {{"args.n", 0}}, true, ""},
        {"number for a string",
         {{"args", {{"s", 3}}}},
         {{"args.s", ""}},
         false,
         "Type string expected, actual type: number"},
        {"object for an array",
         {{"args", {{"a", json::object()}}}},
         {{"args.a", json::array()}},
         false,
         "Type array expected, actual type: object"},
        {"array for an object",
         {{"args", {{"o", json::array()}}}},
         {{"args.o", json::object()}},
         false,
         "Type object expected, actual type: array"},
        {"empty array for an array", {{"args", {{"a", json::array()}}}}, {{"args.a", json::array()}}, true, ""},
        {"empty spec", json::object(), json::object(), true, ""},
        {"two dots make an empty component",
         {{"args", {{"a", 1}}}},
         {{"args..a", 0}},
         false,
         "undefined field `args.`"},
    };
    for (auto const& c : cases) {
        // Starts with a member of its own to show that an error is added beside it and doesn't
        // replace the response.
        json resp = {{"data", 1}};
        EXPECT_EQ(check_contains(c.request, resp, c.spec), c.ok) << c.name;
        if (c.ok) {
            EXPECT_FALSE(resp.contains("error")) << c.name;
        } else {
            EXPECT_EQ(resp["error"]["status"], 400) << c.name;
            EXPECT_EQ(resp["error"]["message"], c.message) << c.name;
            EXPECT_EQ(resp["data"], 1) << c.name << ": other members stay";
        }
    }
}

TEST(CheckEditMode, OnlyRunningIsRefused) {
    json resp;
    EXPECT_FALSE(check_edit_mode(resp, "RU"));
    // Compares the whole text, so a further member would fail too. The response was null before
    // and becomes an object with the first write.
    EXPECT_EQ(resp.dump(), R"({"error":{"message":"Edit Mode not enabled","status":400}})");
    // The comparison is exact: lower case "ru" and the empty string are both let through.
    for (char const* mode : {"ru", "CA", ""}) {
        json ok;
        EXPECT_TRUE(check_edit_mode(ok, mode)) << mode;
        EXPECT_TRUE(ok.is_null());
    }
}

TEST(RequestPredicates, Table) {
    EXPECT_FALSE(check_required_arg(json::object(), "id"));
    // An args that is not an object holds no members, so the answer is false and not an exception.
    EXPECT_FALSE(check_required_arg(json{{"args", "x"}}, "id"));
    // Presence alone counts, and a null value is present. Likewise check_args asks only for the
    // member, whatever its type.
    EXPECT_TRUE(check_required_arg(json{{"args", {{"id", nullptr}}}}, "id"));
    EXPECT_TRUE(check_args(json{{"args", 1}}));
    EXPECT_FALSE(check_args(json::array()));

    // The predicates look at the type as well as the key: "n" exists but is a number, so
    // safe_contains says false. A single blank counts as not empty, as nothing is trimmed.
    json const obj = {{"s", ""}, {"sp", " "}, {"n", 0}, {"o", json::object()}, {"a", json::array()}};
    EXPECT_TRUE(safe_contains(obj, "s"));
    EXPECT_FALSE(safe_contains(obj, "n"));
    EXPECT_FALSE(safe_contains_not_empty(obj, "s"));
    EXPECT_FALSE(safe_contains_not_empty(obj, "n"));
    EXPECT_TRUE(safe_contains_not_empty(obj, "sp"));
    EXPECT_TRUE(safe_contains_is_object(obj, "o"));
    EXPECT_FALSE(safe_contains_is_object(obj, "a"));
    EXPECT_TRUE(safe_contains_is_array(obj, "a"));
    EXPECT_FALSE(safe_contains(json("x"), "s"));
}

TEST(CheckUserParams, NamesTheMissingMember) {
    json resp;
    EXPECT_FALSE(check_args_existing_user_params(json{{"args", json::object()}}, resp));
    EXPECT_EQ(resp["error"]["message"], "undefined field `args.user`");
    // Uses the response that already holds an error: the new message replaces the old one.
    EXPECT_FALSE(check_args_existing_user_params(json{{"args", {{"user", json::object()}}}}, resp));
    EXPECT_EQ(resp["error"]["message"], "undefined field `args.user.edit_mode`");
    json ok;
    EXPECT_TRUE(check_args_existing_user_params(json{{"args", {{"user", {{"edit_mode", "CA"}}}}}}, ok));
}

// Two kinds of refusal have their own messages: a value that is no number at all, and a number
// that an int can't hold exactly. A float with a whole value, such as 7.0, is accepted.
TEST(ReadSessionId, OnlyNumbersWithAnIntValue) {
    struct sid_case {
        json sid;
        bool ok;
        int value;            // when ok
        char const* message;  // when not
    };
    char const* const not_integer = "invalid type of field `args.user.sid`. Type should be integer";
    // The limits of int and their neighbours. Plain narrowing would turn 4294967296 into 0 and
    // 18446744073709551615 into -1, both of which look like valid values. For 1e30 the range has
    // to be checked before the conversion, which is undefined for a float outside int.
    sid_case const cases[] = {
        {42, true, 42, ""},
        {0, true, 0, ""},
        {-1, true, -1, ""},
        {2147483647, true, 2147483647, ""},
        {-2147483648LL, true, -2147483647 - 1, ""},
        {7.0, true, 7, ""},
        {2147483648LL, false, 0, not_integer},
        {-2147483649LL, false, 0, not_integer},
        {4294967296ull, false, 0, not_integer},
        {18446744073709551615ull, false, 0, not_integer},
        {1.5, false, 0, not_integer},
        {1e30, false, 0, not_integer},
        {-1e30, false, 0, not_integer},
        {"42", false, 0, "Type number expected, actual type: string"},
        {true, false, 0, "Type number expected, actual type: boolean"},
        {nullptr, false, 0, "Type number expected, actual type: null"},
    };
    for (auto const& c : cases) {
        json resp = json::object();
        // No case expects -5, so a call that succeeds without storing the value is noticed.
        int sid = -5;
        json req = {{"args", {{"user", {{"sid", c.sid}}}}}};
        EXPECT_EQ(read_session_id(req, resp, "args.user.sid", sid), c.ok) << c.sid.dump();
        if (c.ok) {
            EXPECT_EQ(sid, c.value) << c.sid.dump();
            EXPECT_EQ(resp, json::object()) << c.sid.dump();
        } else {
            // The full error object is compared, so status and message must be its only members.
            EXPECT_EQ(resp["error"], (json{{"status", 400}, {"message", c.message}})) << c.sid.dump();
        }
    }
    json resp = json::object();
    int sid = 0;
    EXPECT_FALSE(read_session_id(json{{"args", json::object()}}, resp, "args.sid", sid));
    EXPECT_EQ(resp["error"]["message"], "undefined field `args.sid`");
}

}  // namespace
