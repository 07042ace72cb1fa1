// The request's memo of configuration reads (core.h: read_memo_scope): a
// test handler runs a list of steps given in its request, against a scripted
// hub that numbers its answers, and the hub's requests show which reads went
// out.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/command-guard.h"
#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

using texts = std::vector<std::string>;

std::string const kA = "CA|wlc|a|#|OBJ_GET_BY_FILTER|all";
std::string const kB = "CA|wlc|b|#|OBJ_GET_BY_FILTER|all";
std::string const kAttr = "CA|wlc|#|ATTR_GET|c";
// Answered with a failure status the first time only.
std::string const kFlaky = "CA|wlc|flaky|#|OBJ_GET_BY_FILTER|all";
// Answered as offline: no reply reaches the callback.
std::string const kOffline = "CA|wlc|offline|#|OBJ_GET_BY_FILTER|all";
std::string const kChange = "CA|wlc|a|x|#|ATTR_SET|d|1";
std::string const kOi = "wlc|aps|#|OBJ_GET_BY_FILTER|all";

json step(char const* kind, std::string const& text) { return json{{kind, text}}; }

// A read whose callback notes what it was given ("<payload>" or "!<status>"),
// accepting a successful reply.
std::string read_step(char const* kind, std::string const& text, bool accept = true,
                      std::function<void()> const& inside = nullptr) {
    std::string seen = "-";
    auto cb = [&](message_s* reply) {
        if (inside) inside();
        if (reply->status != IPCHUB_STATUS_OK) {
            seen = "!" + std::to_string(reply->status);
            return false;
        }
        seen = reply_payload_text(reply);
        // What a callback does to its frame is not what the next reader gets.
        if (reply->length > 0) std::memset(reply->payload(), 'z', reply->length);
        return accept;
    };
    bool ok = std::strcmp(kind, "oi") == 0 ? hubrpc2_query_oi(text.c_str(), cb) : hubrpc2_query_cfg(text.c_str(), cb);
    return ok ? seen : "failed " + seen;
}

// Runs args.steps in order, each {"<kind>": "<text>"}, and answers
// what each step saw.
bool run_steps(json const& req, json& resp) {
    json seen = json::array();
    for (auto const& step : req["args"]["steps"]) {
        std::string const kind = step.begin().key();
        std::string const text = step.begin().value();
        if (kind == "read" || kind == "oi") {
            seen.push_back(read_step(kind.c_str(), text));
        } else if (kind == "reject") {
            seen.push_back(read_step("read", text, false));
        } else if (kind == "change") {
            json r;
            seen.push_back(apply_command(text, r) ? "applied" : "failed");
        } else if (kind == "commit") {
            seen.push_back(hubrpc2_query_cfg_commit("u", 1, [](message_s*) { return true; }) ? "committed" : "failed");
        } else if (kind == "change_inside") {
            // A read whose callback sends a change: its reply is not kept.
            seen.push_back(read_step("read", text, true, [] {
                json r;
                apply_command(kChange, r);
            }));
        } else if (kind == "other_thread") {
            std::string other;
            std::thread([&] { other = read_step("read", text); }).join();
            seen.push_back(other);
        } else if (kind == "memo_clear") {
            read_memo_clear();
            seen.push_back("cleared");
        }
    }
    return rpc_success(resp, seen);
}

method_table memo_table() {
    method_table t;
    t["test.steps"] = run_steps;
    // A set_one whose get_one (the dispatcher's pre-read) reads what set_one reads.
    t["test.memo.get_one"] = [](json const&, json& resp) { return rpc_success(resp, read_step("read", kA)); };
    t["test.memo.set_one"] = method_binding(
        [](json const& req, json& resp) {
            json inner = {{"args", {{"steps", json::array({step("read", kA), step("read", kB)})}}}};
            // A handler that calls another shares the request's memo.
            json nested;
            run_steps(inner, nested);
            return rpc_success(resp, json{{"own", read_step("read", kB)},
                                          {"nested", nested["data"]},
                                          {"id", req["args"]["id"]}});
        },
        changes().read_before("test.memo.get_one"));
    return t;
}

class ReadMemo : public ::testing::Test {
protected:
    void SetUp() override {
        hub_.set_responder([this](hub_request const& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            std::string const text = r.text();
            int n = ++answers_[text];
            if (text == kOffline) return hub_reply{IPCHUB_STATUS_OFFLINE, "", -1, false};
            if (text == kFlaky && n == 1) return hub_reply{3, "", -1, false};
            return hub_reply{0, text.substr(0, 8) + "#" + std::to_string(n), -1, false};
        });
    }

    // The replies of one request of steps, each {"<kind>": "<text>"}.
    json steps(json list) {
        json req = {{"method", "test.steps"}, {"args", {{"steps", std::move(list)}}}};
        json resp;
        EXPECT_TRUE(hubrpc2_dispatch(&req, &resp, table_)) << resp.dump();
        return resp["data"];
    }

    // The texts the hub received since the last call.
    texts sent() {
        texts all;
        for (auto const& r : hub_.requests())
            all.push_back(r.header.code == HUB_CODE_QUERY ? r.text() : "code " + std::to_string(r.header.code));
        texts fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    temp_root root_;
    scripted_hub hub_;
    method_table table_ = memo_table();
    std::mutex mutex_;
    std::map<std::string, int> answers_;
    size_t seen_ = 0;
};

TEST_F(ReadMemo, WhatGoesOutInOneRequest) {
    std::string const a1 = "CA|wlc|a#1";
    struct row {
        char const* name;
        json steps;
        json seen;   // what each step saw
        texts sent;  // what reached the hub
    } const rows[] = {
        {"identical reads: one round trip, the same reply every time",
         {step("read", kA), step("read", kA), step("read", kA)},
         {a1, a1, a1},
         {kA}},
        {"distinct texts each go out, and each is kept",
         {step("read", kA), step("read", kB), step("read", kAttr), step("read", kB), step("read", kA)},
         {a1, "CA|wlc|b#1", "CA|wlc|##1", "CA|wlc|b#1", a1},
         {kA, kB, kAttr}},
        {"a change between them: the second read goes out",
         {step("read", kA), step("change", kChange), step("read", kA), step("read", kA)},
         {a1, "applied", "CA|wlc|a#2", "CA|wlc|a#2"},
         {kA, kChange, kA}},
        {"a commit empties the memo too",
         {step("read", kA), step("commit", ""), step("read", kA)},
         {a1, "committed", "CA|wlc|a#2"},
         {kA, "code " + std::to_string(HUB_CODE_COMMIT), kA}},
        {"a change made outside the transport empties it when told",
         {step("read", kA), step("memo_clear", ""), step("read", kA)},
         {a1, "cleared", "CA|wlc|a#2"},
         {kA, kA}},
        {"a read whose callback refused the reply is not kept",
         {step("reject", kA), step("read", kA), step("read", kA)},
         {"failed CA|wlc|a#1", "CA|wlc|a#2", "CA|wlc|a#2"},
         {kA, kA}},
        {"a failed read is not kept: the next one goes out",
         {step("read", kFlaky), step("read", kFlaky), step("read", kFlaky)},
         {"failed !3", "CA|wlc|f#2", "CA|wlc|f#2"},
         {kFlaky, kFlaky}},
        {"a read with no reply is not kept",
         {step("read", kOffline), step("read", kOffline)},
         {"failed -", "failed -"},
         {kOffline, kOffline}},
        {"a reply whose callback sent a change is not kept",
         {step("change_inside", kA), step("read", kA)},
         {a1, "CA|wlc|a#2"},
         {kA, kChange, kA}},
        {"operational reads are not kept",
         {step("oi", kOi), step("oi", kOi)},
         {"wlc|aps|#1", "wlc|aps|#2"},
         {kOi, kOi}},
        {"another thread reads without the request's memo",
         {step("read", kA), step("other_thread", kA), step("other_thread", kA), step("read", kA)},
         {a1, "CA|wlc|a#2", "CA|wlc|a#3", a1},
         {kA, kA, kA}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            answers_.clear();
        }
        EXPECT_EQ(steps(r.steps), r.seen);
        EXPECT_EQ(sent(), r.sent);
    }
}

TEST_F(ReadMemo, EachRequestReadsAfresh) {
    EXPECT_EQ(steps(json::array({step("read", kA), step("read", kA)})), json::array({"CA|wlc|a#1", "CA|wlc|a#1"}));
    EXPECT_EQ(steps(json::array({step("read", kA)})), json::array({"CA|wlc|a#2"}));
    EXPECT_EQ(sent(), (texts{kA, kA}));

    // Outside a request nothing is kept.
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    EXPECT_EQ(read_step("read", kA), "CA|wlc|a#3");
    EXPECT_EQ(read_step("read", kA), "CA|wlc|a#4");
    EXPECT_EQ(sent(), (texts{kA, kA}));
}

TEST_F(ReadMemo, RefusedCommandTextSendsNothingEvenWhenKept) {
    // A text refused by the command guard fails the request's reads, kept or not.
    static texts seen;
    seen.clear();
    method_table t = table_;
    t["test.refused"] = [](json const&, json& resp) {
        seen.push_back(read_step("read", kA));
        command_guard_refuse("name", "a|b");
        seen.push_back(read_step("read", kA));
        return rpc_generic_success(resp);
    };
    json req = {{"method", "test.refused"}, {"args", {{"name", "a|b"}}}};
    json resp;
    EXPECT_FALSE(hubrpc2_dispatch(&req, &resp, t));
    EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
    EXPECT_EQ(seen, (texts{"CA|wlc|a#1", "failed -"}));
    EXPECT_EQ(sent(), (texts{kA}));
}

TEST_F(ReadMemo, PreReadAndNestedHandlersShareTheMemo) {
    json req = {{"method", "test.memo.set_one"}, {"args", {{"id", "x"}}}};
    json resp;
    ASSERT_TRUE(hubrpc2_dispatch(&req, &resp, table_)) << resp.dump();
    EXPECT_EQ(resp["data"],
              (json{{"own", "CA|wlc|b#1"}, {"nested", json::array({"CA|wlc|a#1", "CA|wlc|b#1"})}, {"id", "x"}}));
    // The dispatcher's pre-read (the get_one) read the list first.
    EXPECT_EQ(sent(), (texts{kA, kB}));
}

}  // namespace
