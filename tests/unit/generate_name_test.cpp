/*
 * Checks a request handler that answers a fresh name, made of the caller's prefix and eight
 * lower-case hex digits, and the messages it gives when its arguments are absent or of the wrong
 * type.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/hub-rpc2.h"

// Declared by hand, so the parameter types must match the definition or the test does not link.
bool rpc_get_available_name(json const& req, json& resp);

namespace {

TEST(GenerateName, PrefixAndEightHexDigits) {
    std::regex const shape("ssid-[0-9a-f]{8}");
    json first, second;
    ASSERT_TRUE(rpc_get_available_name(json{{"args", {{"prefix", "ssid-"}}}}, first));
    ASSERT_TRUE(rpc_get_available_name(json{{"args", {{"prefix", "ssid-"}}}}, second));
    std::string a = first["data"]["available_name"], b = second["data"]["available_name"];
    EXPECT_TRUE(std::regex_match(a, shape)) << a;
    EXPECT_TRUE(std::regex_match(b, shape)) << b;
    // Equal requests must give different names, so the digits cannot depend on the prefix alone.
    EXPECT_NE(a, b);

    json empty;
    ASSERT_TRUE(rpc_get_available_name(json{{"args", {{"prefix", ""}}}}, empty));
    EXPECT_TRUE(std::regex_match(empty["data"]["available_name"].get<std::string>(), std::regex("[0-9a-f]{8}")));
}

TEST(GenerateName, ArgumentErrors) {
    struct row {
        json request;
        char const* message;
    } const rows[] = {
        {json::object(), "undefined field `args`"},
        {json{{"args", "x"}}, "Type object expected, actual type: string"},
        {json{{"args", json::object()}}, "undefined field `args.prefix`"},
        {json{{"args", {{"prefix", 5}}}}, "Type string expected, actual type: number"},
    };
    for (auto const& r : rows) {
        json resp;
        EXPECT_FALSE(rpc_get_available_name(r.request, resp));
        EXPECT_EQ(resp["error"]["message"], r.message);
        EXPECT_FALSE(resp.contains("data"));
    }
}

}  // namespace
