// Starting a spectrum scan and reading its report through the dispatcher,
// against a scripted hub that plays the bridge to the access points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/hub_test.h"

using testing_support::hub_reply;

namespace {

// Runs the start and get methods of the spectrum analyser and checks how each kind of bridge reply
// turns into data or an error. Start is judged by the status of the reply, get by the JSON text
// inside a payload of fixed size. Replies are queued before each call, and result and texts() are
// read after it.
constexpr char kMac[] = "e0:d9:e3:10:00:03";

// The report reply: 13 bytes the reader skips (noise here), then the text in
// a 16384-byte field; `size` cuts or pads the whole payload.
std::string report_payload(std::string const& text, size_t size = 16397) {
    std::string p(13, 'Z');
    p += text;
    // 13 + 16384 = 16397 is the one size the reader takes. The zero padding ends a text shorter
    // than its field.
    p.resize(size, '\0');
    return p;
}

class spectrum_analyser : public testing_support::hub_test {
protected:
    std::vector<std::string> texts() { return texts_to(); }
};

// The exact shape of an error reply: the comparisons are for equality, so an additional member
// fails the test.
json error_of(int status, std::string const& message) {
    return json{{"error", {{"message", message}, {"status", status}}}};
}

TEST_F(spectrum_analyser, start_sends_one_bridge_command_and_answers_by_its_status) {
    // Status 0 is success, and 2, a scan already running, is success too with its own text. Status
    // 1 fails with the message from the reply; its 11 bytes are 10 characters and a NUL, which
    // must not show up in the JSON.
    struct {
        hub_reply reply;
        json expected;
        bool result;
    } const cases[] = {
        {{0, "", -1, false}, {{"data", {{"message", "ok"}, {"status", 200}}}}, true},
        {{2, "", -1, false}, {{"data", "already in progress"}}, true},
        {{1, std::string("radio busy\0", 11), -1, false}, error_of(500, "radio busy"), false},
    };
    for (auto const& c : cases) {
        hub_.push(c.reply);
        EXPECT_EQ(call("monitoring.wlc.spectrum_analyser.start", {{"ap_mac", kMac}, {"wlan", "wlan1"}}), c.expected)
            << c.expected.dump();
        EXPECT_EQ(result, c.result);
    }
    std::string const sent = std::string("wlc|wlc-bridge-request|#|OBJ_DO|{\"ap-mac\":\"") + kMac +
                             "\",\"command\":\"SPECTRUM_ANALYSER_START\",\"wlan\":\"wlan1\"}";
    // Three cases, three equal lines: each start sends one command, whatever the answer, and does
    // not try again.
    EXPECT_EQ(texts(), std::vector<std::string>(3, sent));
}

TEST_F(spectrum_analyser, bad_arguments_send_nothing) {
    // A value of the wrong form gives a validation error that names the member, while a missing
    // member or a wrong type gives one message. Of field and message, a row sets the one that
    // applies and leaves the other null.
    struct {
        char const* method;
        json args;
        char const* field;  // of the validation error; null for a check_contains message
        char const* message;
    } const cases[] = {
        {"monitoring.wlc.spectrum_analyser.start", {{"ap_mac", "not-a-mac"}, {"wlan", "wlan1"}}, "ap_mac", nullptr},
        {"monitoring.wlc.spectrum_analyser.start", {{"ap_mac", kMac}, {"wlan", "a|b"}}, "wlan", nullptr},
        {"monitoring.wlc.spectrum_analyser.start", {{"ap_mac", kMac}, {"wlan", "wlan1\n"}}, "wlan", nullptr},
        {"monitoring.wlc.spectrum_analyser.start", {{"ap_mac", kMac}}, nullptr, "undefined field `args.wlan`"},
        {"monitoring.wlc.spectrum_analyser.get", {{"ap_mac", "e0:d9:e3:10:00:03|x"}}, "ap_mac", nullptr},
        {"monitoring.wlc.spectrum_analyser.get", {{"ap_mac", 5}}, nullptr, "Type string expected, actual type: number"},
    };
    for (auto const& c : cases) {
        json resp = call(c.method, c.args);
        EXPECT_FALSE(result) << c.args.dump();
        ASSERT_EQ(resp["error"]["status"], 400) << resp.dump();
        if (c.field) {
            // One bad member, one entry: the valid ap_mac beside a bad wlan must not be reported.
            ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
            EXPECT_EQ(resp["error"]["errors"][0]["name"], c.field) << resp.dump();
        } else {
            EXPECT_EQ(resp["error"]["message"], c.message) << resp.dump();
        }
    }
    // Checked after all the rows, so a single request from any of them fails the test.
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(spectrum_analyser, report_replies) {
    // The JSON around the padding takes 38 characters, 35 before and 3 after, which leaves 16346
    // for the p's. With the whole field used, the reader has to stop at its width, as no NUL
    // follows.
    std::string const full_text =
        "{\"status\":\"success\",\"data\":{\"pad\":\"" + std::string(16384 - 38, 'p') + "\"}}";
    ASSERT_EQ(full_text.size(), 16384u);  // the field holds the text without a NUL
    // An outer success hands over data as it is. On an outer failure the inner status decides: in
    // progress is returned as data, failure becomes an error with its message or a default one,
    // and other words give unknown error, as an unknown outer status does. The row with a missing
    // brace fails in parsing; the last two are one byte short and one byte long and fail on
    // length.
    struct {
        std::string payload;
        json expected;
        bool result;
    } const cases[] = {
        {report_payload("{\"status\":\"success\",\"data\":{\"x\":1}}"), {{"data", {{"x", 1}}}}, true},
        {report_payload(full_text), {{"data", {{"pad", std::string(16384 - 38, 'p')}}}}, true},
        {report_payload("{\"status\":\"failure\",\"data\":{\"status\":\"in progress\",\"wlan\":\"wlan1\"}}"),
         {{"data", {{"status", "in progress"}, {"wlan", "wlan1"}}}},
         true},
        {report_payload("{\"status\":\"failure\",\"data\":{\"status\":\"failure\",\"message\":\"radio off\"}}"),
         error_of(500, "radio off"), false},
        {report_payload("{\"status\":\"failure\",\"data\":{\"status\":\"failure\"}}"),
         error_of(500, "spectrum analysis failed"), false},
        {report_payload("{\"status\":\"failure\",\"data\":{\"status\":\"stopped\"}}"), error_of(500, "unknown error"),
         false},
        {report_payload("{\"status\":\"done\",\"data\":{}}"), error_of(500, "unknown error"), false},
        {report_payload("{\"status\":\"success\",\"data\":{\"x\":1}"),
         error_of(500, "parsing json answer from bridge failed"), false},
        {report_payload("{\"status\":\"success\"}", 16396),
         error_of(500, "invalid response from qiv ref mgr: invalid header len"), false},
        {report_payload("{\"status\":\"success\"}", 16398),
         error_of(500, "invalid response from qiv ref mgr: invalid header len"), false},
    };
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        // On a mismatch the text is printed from 13 on, past the noise.
        EXPECT_EQ(call("monitoring.wlc.spectrum_analyser.get", {{"ap_mac", kMac}}), c.expected)
            << c.payload.substr(13, 80);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(texts().front(), std::string("wlc|wlc-bridge-request|#|OBJ_GET|{\"ap-mac\":\"") + kMac +
                                   "\",\"command\":\"GET_SPECTRUM_ANALYSER_REPORT\"}");

    // A report without the members the reader looks at is the JSON library's error.
    hub_.push_ok(report_payload("{\"data\":{}}"));
    json resp = call("monitoring.wlc.spectrum_analyser.get", {{"ap_mac", kMac}});
    EXPECT_FALSE(result);
    // The message is the library's own wording, so only the status is pinned down.
    EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
}

}  // namespace
