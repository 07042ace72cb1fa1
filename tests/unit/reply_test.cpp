/*
 * Pins the exact replies the RPC writers build, down to their wording. The first test starts from
 * an empty or partly filled reply, calls one writer and compares both its bool result and the
 * reply it leaves behind. The second runs the payload writers through one table and compares array
 * addresses to tell a move from a copy. The third covers builders that return an error value for
 * the caller instead of writing into a reply.
 */
#include "core/reply.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyWriters, ShapesAndResults) {
    json resp;
    EXPECT_TRUE(rpc_generic_success(resp));
    EXPECT_EQ(resp.dump(), R"({"data":{"message":"ok","status":200}})");

    // The reply already holds data. The error is added beside it and the data stays, so a writer
    // does not clear what an earlier step left.
    json with_data = {{"data", 1}};
    EXPECT_FALSE(rpc_error(with_data, 404, "not found"));
    EXPECT_EQ(with_data.dump(), R"({"data":1,"error":{"message":"not found","status":404}})");

    json errs = json::array();
    json r2;
    EXPECT_FALSE(rpc_errors_array(r2, errs));
    EXPECT_EQ(r2.dump(), R"({"error":{"errors":[],"status":400}})");

    json r3;
    EXPECT_FALSE(rpc_internal_errors_array(r3, errs));
    EXPECT_EQ(r3["error"]["status"], 500);

    json r4;
    EXPECT_TRUE(rpc_always_success(json("anything"), r4));
    EXPECT_EQ(r4["data"]["message"], "ok");

    json r5;
    EXPECT_FALSE(rpc_generic_error(r5, "m"));
    EXPECT_EQ(r5["error"]["status"], 400);
    // r5 still holds the error of the call before. The second call replaces both message and
    // status, so "m" and 400 are gone.
    EXPECT_FALSE(rpc_internal_error(r5, "n"));
    EXPECT_EQ(r5.dump(), R"({"error":{"message":"n","status":500}})");
}

// A writer hands over data it is given with std::move (the reply holds the
// caller's own array, not a copy of it) and copies data the caller keeps.
TEST(ReplyWriters, MoveWhatIsHandedOverCopyWhatIsKept) {
    struct row {
        char const* what;
        // The payload is taken by value, so the call site decides: std::move fills the parameter
        // by a move, a plain argument by a copy.
        bool (*write)(json&, json);
        json::json_pointer held;
    };
    row const rows[] = {
        {"rpc_success", rpc_success, json::json_pointer("/data")},
        {"rpc_errors_array", rpc_errors_array, json::json_pointer("/error/errors")},
        {"rpc_internal_errors_array", rpc_internal_errors_array, json::json_pointer("/error/errors")},
    };
    for (auto const& r : rows) {
        json handed = json::array({{{"id", "a"}}, {{"id", "b"}}});
        // Read before the move, since handed gives up its array there. A json value keeps its
        // array on the heap and a move passes the pointer on, so an equal address later means that
        // no element was copied.
        json::array_t const* storage = handed.get_ptr<json::array_t*>();
        json resp;
        r.write(resp, std::move(handed));
        EXPECT_EQ(resp.at(r.held).get_ptr<json::array_t const*>(), storage) << r.what;

        json const kept = json::array({{{"id", "c"}}});
        json copied;
        r.write(copied, kept);
        EXPECT_EQ(kept, json::array({{{"id", "c"}}})) << r.what;
        EXPECT_EQ(copied.at(r.held), kept) << r.what;
        // Equal contents alone would also fit a shared array; the differing addresses show a
        // separate one.
        EXPECT_NE(copied.at(r.held).get_ptr<json::array_t const*>(), kept.get_ptr<json::array_t const*>()) << r.what;
    }
}

TEST(ReplyValueBuilders, ExactTexts) {
    struct row {
        json value;
        int status;
        char const* message;
    };
    // Watch the argument order: rpc_error_different_type_expected takes the actual type first,
    // while its text names the expected one first. Names are quoted as given, so the blank at the
    // end of "a.B " stays visible.
    row const rows[] = {
        {rpc_error_response_from_qiv("boom"), 500, "invalid response from qiv ref mgr: boom"},
        {rpc_error_invalid_header_len(), 500, "invalid response from qiv ref mgr: invalid header len"},
        {rpc_error_invalid_not_aliquot(), 500, "invalid response from qiv ref mgr: not_aliquot"},
        {rpc_error_invalid_more_than_max(), 500, "invalid response from qiv ref mgr: more_than_max"},
        {rpc_error_404(), 404, "not found"},
        {rpc_error_undefined_property_args(), 400, "undefined field `args`"},
        {rpc_error_undefined_property_by_path("args.user"), 400, "undefined field `args.user`"},
        {rpc_error_undefined_property_of_args("user.edit_mode"), 400, "undefined field `args.user.edit_mode`"},
        {rpc_error_method_not_found("a.B "), 400, "method `a.B ` not found"},
        {rpc_error_different_type_expected("number", "string"), 400, "Type string expected, actual type: number"},
        {rpc_error_incorrect_type("id", "string"), 400, "invalid type of field `args.id`. Type should be string"},
        {rpc_error_rcode_not_ok(-3), 400, "rcode is '-3'"},
        {rpc_error_invalid_parameter_value("mode", "x", {"a"}), 400,
         "parameter 'mode' has invalid value 'x'. Valid values: [a]"},
        {rpc_error_invalid_parameter_value("mode", "x", {"a", "b"}), 400,
         "parameter 'mode' has invalid value 'x'. Valid values: [a,b]"},
    };
    for (auto const& r : rows) {
        EXPECT_EQ(r.value["status"], r.status) << r.message;
        EXPECT_EQ(r.value["message"], r.message);
    }
}

}  // namespace
