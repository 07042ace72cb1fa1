// The dispatcher's road of a request, on a test method table, with a scripted
// hub answering whatever the request sends to the device.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/hub-rpc2.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "qiv_callbacks.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

// What the test handlers saw.
struct seen {
    std::vector<std::string> calls;  // "<method>:<edit_mode>"
};
// Shared by the recording handlers, which are plain closures with no link to the fixture. It
// outlives each test, so SetUp empties it, and tests that loop over rows empty it again before a
// row whose calls they compare.
seen g_seen;

// The pointer is looked up with contains() first because the request is const: indexing cannot
// insert a missing member there. A request without an edit mode gives "-", which keeps "no mode"
// apart from "CA" and "RU" in the expected calls. A mode that is not a string would throw from
// get().
std::string mode_of(json const& req) {
    auto ptr = json::json_pointer("/args/user/edit_mode");
    return req.contains(ptr) ? req[ptr].get<std::string>() : std::string("-");
}

// The name is captured by value, since the closure lives on in the method table after the argument
// is gone. The call is recorded before the result is decided, so a handler that fails still shows
// up; with result false the reply is left untouched.
rpc_handler recorder(std::string name, bool result) {
    return [name, result](json const& req, json& resp) {
        g_seen.calls.push_back(name + ":" + mode_of(req));
        if (result) return rpc_success(resp, json{{"from", name}});
        return false;
    };
}

// A set_one and its get_one, the set_one with the given facts.
void add_pair(method_table& t, std::string const& family, method_facts facts) {
    // The change is bound together with its facts, while the get_one goes in as a bare handler.
    // Both record the full method name, so a test can tell from g_seen which of the two ran and in
    // which order.
    t[family + ".set_one"] = method_binding(recorder(family + ".set_one", true), facts);
    t[family + ".get_one"] = recorder(family + ".get_one", true);
}

method_table test_table() {
    method_table t;
    t["test.ok"] = recorder("test.ok", true);
    // Returns false after writing only data, so the error in the final reply can only come from
    // the dispatcher.
    t["test.fail_silent"] = [](json const&, json& resp) {
        resp["data"] = "partial";
        return false;
    };
    t["test.fail_error"] = [](json const&, json& resp) { return rpc_generic_error(resp, "mine"); };
    // The return type is spelled out because the body has no return statement: it would be deduced
    // as void, which does not fit a handler returning bool. Data is written before the throw to
    // show what survives in the reply.
    t["test.throw"] = [](json const&, json& resp) -> bool {
        resp["data"] = "before";
        throw std::runtime_error("boom");
    };
    // An int is not a std::exception, so a handler catching only that type would miss it and there
    // is no what() to report; the test expects the text "unknown".
    t["test.throw_other"] = [](json const&, json&) -> bool { throw 42; };
    // The get_one read before a change is the one its facts name, when the
    // request names an id or a MAC, or whatever it names (singletons).
    add_pair(t, "configuration.wlc.ssid_profiles", changes().read_before("configuration.wlc.ssid_profiles.get_one"));
    add_pair(t, "configuration.wlc.common_settings",
             changes().read_before_unkeyed("configuration.wlc.common_settings.get_one"));
    add_pair(t, "configuration.bridges", changes().read_before("configuration.bridges.get_one"));
    // A change whose facts name no get_one reads nothing before, whatever its name.
    add_pair(t, "test.no_before", changes());
    // The get_one named here is not the sibling of the same prefix, which shows that the facts
    // decide and not the method name. The recorders use shortened labels, so the expected calls
    // read "macs.set_one" and "object_groups.get_one".
    t["configuration.object_groups.macs.set_one"] =
        method_binding(recorder("macs.set_one", true), changes().read_before("configuration.object_groups.get_one"));
    t["configuration.object_groups.get_one"] = recorder("object_groups.get_one", true);
    // Its facts name a get_one that is deliberately absent from this table; the change must still
    // run and the absence is logged.
    t["lonely.set_one"] = method_binding(recorder("lonely.set_one", true), changes().read_before("lonely.get_one"));
    t["test.pre_read_throws.set_one"] = method_binding(recorder("pre_read_throws.set_one", true),
                                                       changes().read_before("test.pre_read_throws.get_one"));
    t["test.pre_read_throws.get_one"] = [](json const&, json&) -> bool { throw std::logic_error("pre"); };
    t["system.reload"] = recorder("system.reload", true);
    return t;
}

// Each test gets its own temporary root, scripted hub and method table. Members are built in
// declaration order and destroyed in reverse, so the root exists before the hub and outlasts it.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override { g_seen.calls.clear(); }

    bool dispatch(json const& request, json& reply) { return hubrpc2_dispatch(&request, &reply, table_); }

    temp_root root_;
    scripted_hub hub_;
    method_table table_ = test_table();
};

TEST_F(Dispatcher, EnvelopeErrors) {
    struct row {
        char const* name;
        json request;
        int status;
        std::string message;
    };
    // The expected text for a method of the wrong type is taken from the JSON library at run time
    // by provoking the same conversion error, so the row does not depend on the wording of a
    // particular library version.
    json not_a_string_method = {{"method", 5}};
    std::string type_text;
    try {
        (void)not_a_string_method["method"].get<std::string>();
    } catch (std::exception const& e) {
        type_text = e.what();
    }
    // A request that is no object is answered like an object without a method. Names are matched
    // exactly: a different capital or a trailing blank makes an unknown method, which gives 400
    // where a malformed envelope gives 500.
    row const rows[] = {
        {"array", json::array({1}), 500, "undefined required field `method`"},
        {"null", json(), 500, "undefined required field `method`"},
        {"string", json("system.info"), 500, "undefined required field `method`"},
        {"object without method", json{{"args", json::object()}}, 500, "undefined required field `method`"},
        {"number method", not_a_string_method, 500, type_text},
        {"unknown method", json{{"method", "Test.ok"}}, 400, "method `Test.ok` not found"},
        {"trailing blank", json{{"method", "test.ok "}}, 400, "method `test.ok ` not found"},
    };
    for (auto const& r : rows) {
        json reply;
        EXPECT_FALSE(dispatch(r.request, reply)) << r.name;
        EXPECT_EQ(reply["error"]["status"], r.status) << r.name;
        EXPECT_EQ(reply["error"]["message"], r.message) << r.name;
    }
    EXPECT_TRUE(g_seen.calls.empty());
}

// A request nested far deeper than any request is refused before anything
// walks it; the deepest accepted one still reaches its handler.
TEST_F(Dispatcher, DeeplyNestedRequests) {
    auto nested = [](size_t levels) { return json::parse(std::string(levels, '[') + std::string(levels, ']')); };
    struct row {
        char const* name;
        size_t levels;  // of arrays in args.x, two levels below the request
        bool refused;
    };
    // Together with the request object and its args object, 63 arrays make 65 nested containers
    // and 64 make 66, so the first two rows pin the boundary from both sides.
    row const rows[] = {
        {"at the limit", 63, false},
        {"one past the limit", 64, true},
        {"deep enough to overflow a stack", 200000, true},
    };
    for (auto const& r : rows) {
        g_seen.calls.clear();
        json request = {{"method", "test.ok"}};
        request["args"]["x"] = nested(r.levels);
        json reply;
        bool ok = dispatch(request, reply);
        EXPECT_EQ(ok, !r.refused) << r.name;
        if (r.refused) {
            // The whole reply is compared, so a refused request may carry nothing beside the
            // error.
            EXPECT_EQ(reply, json::parse(R"({"error": {"status": 400, "message": "request nested too deeply"}})"))
                << r.name;
            EXPECT_TRUE(g_seen.calls.empty()) << r.name;
        } else {
            EXPECT_EQ(g_seen.calls, std::vector<std::string>{"test.ok:-"}) << r.name;
        }
    }
}

TEST_F(Dispatcher, InitRunsOnceOnTheFirstRequest) {
    json reply;
    dispatch(json{{"method", "test.ok"}}, reply);
    EXPECT_TRUE(hubrpc2_initialised());
    // The count is compared with 1 itself, and then again after a second dispatch, so an
    // initialisation repeated for each request would raise it to 2 and fail.
    int after_first = qiv_callbacks_init_count();
    EXPECT_EQ(after_first, 1);
    dispatch(json{{"method", "test.ok"}}, reply);
    EXPECT_EQ(qiv_callbacks_init_count(), after_first);
}

TEST_F(Dispatcher, FailuresAlwaysLeaveAnError) {
    json silent;
    EXPECT_FALSE(dispatch(json{{"method", "test.fail_silent"}}, silent));
    // Comparing dumps works because the JSON library keeps object keys sorted: data comes before
    // error and message before status, whatever order they were written in. Here the dispatcher
    // adds its error beside the partial data; below, a handler's own error stays as it was.
    EXPECT_EQ(silent.dump(), R"({"data":"partial","error":{"message":"executing failed","status":500}})");

    json own;
    EXPECT_FALSE(dispatch(json{{"method", "test.fail_error"}}, own));
    EXPECT_EQ(own.dump(), R"({"error":{"message":"mine","status":400}})");

    json ok;
    EXPECT_TRUE(dispatch(json{{"method", "test.ok"}}, ok));
    EXPECT_EQ(ok.dump(), R"({"data":{"from":"test.ok"}})");
}

TEST_F(Dispatcher, ExceptionsBecome500AndReleaseTheLock) {
    json reply;
    EXPECT_FALSE(dispatch(json{{"method", "test.throw"}}, reply));
    EXPECT_EQ(reply.dump(), R"({"data":"before","error":{"message":"boom","status":500}})");

    json other;
    EXPECT_FALSE(dispatch(json{{"method", "test.throw_other"}}, other));
    EXPECT_EQ(other["error"]["message"], "unknown");

    // Both throwing requests must have let go of the socket mutex. try_lock reports a held lock
    // without waiting, and ASSERT ends the test there, because the next dispatch would otherwise
    // block. The unlock is needed for that same dispatch.
    ASSERT_TRUE(get_sock_wrapper().mutex.try_lock());
    get_sock_wrapper().mutex.unlock();
    json next;
    EXPECT_TRUE(dispatch(json{{"method", "test.ok"}}, next));
}

TEST_F(Dispatcher, PreReadRules) {
    struct row {
        char const* name;
        json request;
        std::vector<std::string> calls;
    };
    auto req = [](char const* method, json args) { return json{{"method", method}, {"args", args}}; };
    json ru = {{"edit_mode", "RU"}};
    // In the first row the request says RU, yet get_one records CA and set_one records RU: the
    // read before the change works with a mode of its own and leaves the request's mode alone. A
    // "-" after set_one means the row sent no user.
    row const rows[] = {
        {"id present: get_one first, on the candidate",
         req("configuration.wlc.ssid_profiles.set_one", {{"id", "s1"}, {"user", ru}}),
         {"configuration.wlc.ssid_profiles.get_one:CA", "configuration.wlc.ssid_profiles.set_one:RU"}},
        {"empty string id is not empty",
         req("configuration.wlc.ssid_profiles.set_one", {{"id", ""}}),
         {"configuration.wlc.ssid_profiles.get_one:CA", "configuration.wlc.ssid_profiles.set_one:-"}},
        {"number 0 id is not empty",
         req("configuration.wlc.ssid_profiles.set_one", {{"id", 0}}),
         {"configuration.wlc.ssid_profiles.get_one:CA", "configuration.wlc.ssid_profiles.set_one:-"}},
        {"null id is empty",
         req("configuration.wlc.ssid_profiles.set_one", {{"id", nullptr}}),
         {"configuration.wlc.ssid_profiles.set_one:-"}},
        {"empty array id is empty",
         req("configuration.wlc.ssid_profiles.set_one", {{"id", json::array()}}),
         {"configuration.wlc.ssid_profiles.set_one:-"}},
        {"mac counts like id",
         req("configuration.wlc.ssid_profiles.set_one", {{"mac", "aa"}, {"id", nullptr}}),
         {"configuration.wlc.ssid_profiles.get_one:CA", "configuration.wlc.ssid_profiles.set_one:-"}},
        {"singleton without id",
         req("configuration.wlc.common_settings.set_one", json::object()),
         {"configuration.wlc.common_settings.get_one:CA", "configuration.wlc.common_settings.set_one:-"}},
        {"bridges without id or mac",
         req("configuration.bridges.set_one", json::object()),
         {"configuration.bridges.set_one:-"}},
        {"object groups share one get_one",
         req("configuration.object_groups.macs.set_one", {{"id", "g"}}),
         {"object_groups.get_one:CA", "macs.set_one:-"}},
        {"missing get_one variant", req("lonely.set_one", {{"id", "x"}}), {"lonely.set_one:-"}},
        {"no get_one named, no pre-read", req("test.ok", {{"id", "x"}}), {"test.ok:-"}},
        {"a set_one whose facts name no get_one", req("test.no_before.set_one", {{"id", "x"}}),
         {"test.no_before.set_one:-"}},
    };
    for (auto const& r : rows) {
        g_seen.calls.clear();
        json reply;
        EXPECT_TRUE(dispatch(r.request, reply)) << r.name;
        EXPECT_EQ(g_seen.calls, r.calls) << r.name;
    }
    // Of all the rows, only the one for lonely.set_one has facts naming a get_one that the table
    // lacks, and its request succeeds, so the log is the one place where the absence shows.
    bool logged = false;
    for (auto const& line : testing_support::local_log_lines())
        logged |= line.find("can't find get_one method variant for method lonely.set_one") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(Dispatcher, ExceptionInPreReadStopsTheRequest) {
    json reply;
    EXPECT_FALSE(dispatch(json{{"method", "test.pre_read_throws.set_one"}, {"args", {{"id", "x"}}}}, reply));
    EXPECT_EQ(reply["error"]["message"], "pre");
    // The throwing get_one records nothing, so an entry here could only come from the set_one
    // having run after the failed read.
    EXPECT_TRUE(g_seen.calls.empty());
}

TEST_F(Dispatcher, RebootNoticeBeforeTheHandler) {
    // One responder serves both dispatches below, each of which sends a record to the hub. The
    // payload is built with an explicit length because its four bytes are all zero.
    hub_.set_responder([](testing_support::hub_request const&) {
        return hub_reply{0, std::string(4, '\0'), -1, false};
    });
    json request = {{"method", "system.reload"},
                    {"args", {{"user", {{"name", "admin"}, {"hostname", "10.0.0.5"}}}, {"breadcrumbs", {"a", "b"}}}}};

    // The gate is closed for the first dispatch and open for the second. That gives two local
    // lines and two hub records but one syslog line, so the counts below tell gated output from
    // ungated.
    for (bool gate_open : {false, true}) {
        syslog_flags_set(93, 2, gate_open);
        json reply;
        EXPECT_TRUE(dispatch(request, reply));
    }
    std::string const text = R"(user '"admin"' with IP '"10.0.0.5"' on page '["a","b"]' initiated system reboot)";
    auto local = testing_support::local_log_lines();
    int local_hits = 0;
    // rfind with position 0 tests for a prefix; what follows the opening bracket is not compared.
    for (auto const& line : local) local_hits += line.rfind("2 " + text + " [", 0) == 0;
    EXPECT_EQ(local_hits, 2) << "the local line is written whatever the gate";
    auto sys = testing_support::syslog_lines();
    ASSERT_EQ(sys.size(), 1u) << "syslog only while gate 2 is open";
    EXPECT_EQ(sys[0], "7 %WEB-D-CRIT: " + text);

    auto requests = hub_.requests();
    ASSERT_EQ(requests.size(), 2u);
    auto const& record = requests[0];
    EXPECT_EQ(record.header.code, 0x4405);
    EXPECT_EQ(record.header.target, 49);
    // The record has a fixed size with text fields at offsets 0, 33, 98 and 131. Reading each
    // through c_str() stops at the first zero byte, so the checks also need every text to be
    // terminated within the record. Name and address keep their JSON quotes.
    ASSERT_EQ(record.payload.size(), 8452u);
    EXPECT_EQ(std::string(record.payload.c_str()), "\"admin\"");
    EXPECT_EQ(std::string(record.payload.c_str() + 33), "\"10.0.0.5\"");
    EXPECT_EQ(std::string(record.payload.c_str() + 98), "web");
    EXPECT_EQ(std::string(record.payload.c_str() + 131), "initiated system reboot on page [\"a\",\"b\"]");
    EXPECT_EQ(g_seen.calls.back(), "system.reload:-");
}

// With no args at all, the missing name, address and page are each printed as JSON null, without
// the double quotes that string values get, and the reboot still goes ahead.
TEST_F(Dispatcher, RebootNoticeWithoutIdentityUsesNull) {
    hub_.push_ok(std::string(4, '\0'));
    json reply;
    EXPECT_TRUE(dispatch(json{{"method", "system.reload"}}, reply));
    bool found = false;
    for (auto const& line : testing_support::local_log_lines())
        found |= line.find("user 'null' with IP 'null' on page 'null' initiated system reboot") != std::string::npos;
    EXPECT_TRUE(found);
}

}  // namespace
