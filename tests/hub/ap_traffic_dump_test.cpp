// Tech-support bundles and traffic dumps of access points through the
// dispatcher, against a scripted hub that plays the operational-information
// service; background-download records built byte by byte from their layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "device_root.h"
#include "support/hub_test.h"
#include "support/record_bytes.h"

using testing_support::hub_reply;
using testing_support::le;
using testing_support::noise;
using testing_support::put;

namespace {

// The storage field ends the record: 309 + 4096 = 4405.
constexpr size_t kSize = 4405;
constexpr char kMac[] = "e0:d9:e3:10:00:01";

// The defaults describe a running tech-support task for a location: status 3, type 1, object type
// 1. Tests change single fields from there, so each variant differs from a listed record by what
// it sets.
struct download {
    bool valid = true;
    uint32_t status = 3;
    uint32_t type = 1;
    uint32_t object_type = 1;
    std::string object = "headquarters";
    std::string storage = "/mnt/data/data/ts.tar.gz";
};

// Writes the text and one zero, cut to the width. "task" in a field of 20 gives 5 bytes and leaves
// the other 15 as noise, so a reader that goes past the zero shows it. A text as long as the field
// or longer gets no zero at all.
std::string text_field(std::string const& text, size_t width) {
    std::string f = text + std::string(1, '\0');
    // The minimum means this can shrink the text but not pad it.
    f.resize(std::min(f.size(), width), '\0');
    return f;
}

// Noise in every byte not read; the flags byte's other bits set too.
std::string record(download const& d) {
    std::string r = noise(kSize);
    // '\xfe' sets every bit except bit 0, so a reader that tests the whole byte for non-zero would
    // take the invalid record for a valid one.
    r[4] = d.valid ? '\x01' : '\xfe';
    // Each field starts where the one before ends: 13 + 20 = 33, 33 + 20 = 53, three numbers of 4
    // bytes up to 65, then 65 + 236 = 301.
    put(r, 13, text_field("task", 20));
    put(r, 33, text_field("24.12.2026 09:15:02", 20));
    put(r, 53, le(d.status, 4));
    put(r, 57, le(d.type, 4));
    put(r, 61, le(d.object_type, 4));
    put(r, 65, text_field(d.object, 236));
    // The 1 here and the 0 at 305 appear in the task list as done true and must_be_done false.
    put(r, 301, le(1, 4));
    put(r, 305, le(0, 4));
    put(r, 309, text_field(d.storage, 4096));
    return r;
}

// Builds the payloads that probe the record limit; n = 0 gives an empty string.
std::string times(std::string const& r, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += r;
    return out;
}

json ok_data() { return json{{"message", "ok"}, {"status", 200}}; }

class ap_traffic_dump : public testing_support::hub_test {
protected:
    // Grows over the whole test, which is why the tests compare sizes before and after a call, or
    // look at front() and back().
    std::vector<std::string> texts() { return texts_to(); }
    // The bridge JSON of the last command sent.
    json last_bridge() {
        auto t = texts();
        // Null when nothing was sent, so a comparison with an expected object fails instead of
        // reading an empty list.
        if (t.empty()) return json();
        std::string const& s = t.back();
        // Takes the first opening and the last closing mark, so a "#>" inside a JSON string would
        // not cut the text short.
        size_t open = s.find("<#"), close = s.rfind("#>");
        // Both marks are two characters long: in "<#{}#>" open is 0 and close is 4, which leaves 4
        // - 0 - 2 = 2 characters from position 2.
        return json::parse(s.substr(open + 2, close - open - 2));
    }
};

// A record is listed when it is valid, running, of the tech-support type and of the object type
// asked for; the answer holds just the object's name.
TEST_F(ap_traffic_dump, running_operations_read_running_tech_support_of_the_wanted_object_type) {
    download const location;
    download mac;
    mac.object_type = 0;
    mac.object = kMac;
    // This one and the next two each differ from the listed record in one field, so each shows one
    // condition at work.
    download finished = location;
    finished.status = 2;
    download dump = location;
    dump.type = 0;
    download invalid = location;
    invalid.valid = false;
    // Of the five, the first and the last pass the common conditions, and the source type decides
    // between them. The word "anything" selects the MAC record, so a word other than ap_location
    // falls to that side.
    std::string const mixed = record(location) + record(finished) + record(dump) + record(invalid) + record(mac);
    struct {
        std::string payload;
        char const* source_type;
        json expected;
    } const cases[] = {
        {"", "ap_location", {{"data", json::array()}}},
        {record(location), "ap_location", {{"data", {"headquarters"}}}},
        {record(location), "ap_mac", {{"data", json::array()}}},
        {mixed, "ap_location", {{"data", {"headquarters"}}}},
        {mixed, "anything", {{"data", {kMac}}}},
        {times(record(location), 40), "ap_location", {{"data", std::vector<std::string>(40, "headquarters")}}},
        {times(record(location), 41),
         "ap_location",
         {{"error", {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}}}}},
        {record(location) + "x",
         "ap_location",
         {{"error", {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}}}}},
    };
    // The reply may hold 40 records at most and no partial one: 41 records, or one record and a
    // stray byte, fail the read with 500.
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        json resp = call("administration.diagnostics.ap_troubleshooting.get_running_operations",
                         {{"source_type", c.source_type}});
        EXPECT_EQ(resp, c.expected) << c.payload.size() << " " << c.source_type;
        // The success flag must agree with the body: set with data, clear with an error.
        EXPECT_EQ(result, c.expected.contains("data"));
    }
    EXPECT_EQ(texts().front(), "wlc|backgrounds|downloads|#|OBJ_GET_BY_FILTER|req-to-bridge <#{\"filter\":\"all\"}#>");
}

// This read is more lenient than the one for running operations: a partial record at the end is
// dropped without an error, and 45 records pass where the other stops at 40.
TEST_F(ap_traffic_dump, task_list_shows_whole_valid_records_with_their_words) {
    // Numbers without a word of their own fall back: status 7 shows as failed, type 5 as dump and
    // object type 2 as ap_location.
    download odd;
    odd.status = 7;
    odd.type = 5;
    odd.object_type = 2;
    download dump;
    dump.status = 2;
    dump.type = 0;
    dump.object_type = 0;
    dump.object = kMac;
    dump.storage = std::string(5000, 's');  // read up to its width only
    download invalid;
    invalid.valid = false;
    json const odd_json = {{"done", true},
                           {"download_type", "dump"},
                           {"must_be_done", false},
                           {"name", "task"},
                           {"object", "headquarters"},
                           {"object_type", "ap_location"},
                           {"status", "failed"},
                           {"storage", "/mnt/data/data/ts.tar.gz"},
                           {"time", "24.12.2026 09:15:02"}};
    // Starts from the other object because name, time, done and must_be_done are the same in both
    // records.
    json dump_json = odd_json;
    dump_json["status"] = "finished";
    dump_json["object_type"] = "ap_mac";
    dump_json["object"] = kMac;
    // The 5000 characters were cut to 4096 with no zero after them, so the field's width is what
    // ends the text.
    dump_json["storage"] = std::string(4096, 's');
    struct {
        std::string payload;
        json expected;
    } const cases[] = {
        {"", json::array()},
        {record(odd).substr(0, kSize - 1), json::array()},
        {record(odd) + record(dump) + record(odd).substr(0, kSize - 1), {odd_json, dump_json}},
        {record(invalid) + record(odd), json::array({odd_json})},
        {times(record(odd), 45), std::vector<json>(45, odd_json)},
    };
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        json resp = call("administration.traffic_dump_ap.get", json::object());
        EXPECT_TRUE(result) << resp.dump();
        EXPECT_EQ(resp, json({{"data", c.expected}})) << c.payload.size();
    }
    // Asks for the "active" filter, whereas the running operations are picked out of a read with
    // the filter "all".
    EXPECT_EQ(texts().front(),
              "wlc|backgrounds|downloads|#|OBJ_GET_BY_FILTER|req-to-bridge <#{\"filter\":\"active\"}#>");

    // A refused read answers the service's text, not an empty list.
    hub_.push(hub_reply{1, std::string("busy\0", 5), -1, false});
    // The service's text ends in a zero byte, kept in the reply by the explicit length 5; it must
    // not show up in the message.
    json refused = call("administration.traffic_dump_ap.get", json::object());
    EXPECT_FALSE(result);
    EXPECT_EQ(refused["error"]["message"], "invalid response from qiv ref mgr: busy");
}

TEST_F(ap_traffic_dump, tech_support_start_sends_the_flash_storage_and_answers_the_service) {
    // The service's refusal is passed on with its own text and status 500, without the "invalid
    // response" prefix that a refused list read gets.
    struct {
        hub_reply reply;
        json expected;
    } const cases[] = {
        {{0, "", -1, false}, {{"data", ok_data()}}},
        {{1, std::string("no such location\0", 17), -1, false},
         {{"error", {{"message", "no such location"}, {"status", 500}}}}},
    };
    for (auto const& c : cases) {
        hub_.push(c.reply);
        EXPECT_EQ(call("administration.diagnostics.ap_troubleshooting.start",
                       {{"source_type", "ap_location"}, {"source", "head|quarters"}}),
                  c.expected);
    }
    // The request carries the place twice: as the given name flash:data/ and as the path it stands
    // for, which goes through device_path here just as in the handler's result.
    std::string const storage = device::device_path("/mnt/data/data/");
    // Compared as text, so the order of the JSON members counts too. The "|" in the source is
    // allowed because it travels inside the JSON and not as a part of the path.
    std::string const sent = "wlc|wlc-connected-aps|#|OBJ_DO|download-techsupport req-to-bridge <#" +
                             json{{"meta-storage", "flash:data/"},
                                  {"source", "head|quarters"},
                                  {"source-type", "ap_location"},
                                  {"storage", storage}}
                                 .dump() +
                             "#>";
    // Two equal texts, since the refused call was sent just like the accepted one.
    EXPECT_EQ(texts(), std::vector<std::string>(2, sent));

    EXPECT_EQ(call("administration.diagnostics.ap_troubleshooting.start", {{"source_type", "ap_mac"}}),
              json({{"error", {{"message", "undefined field `args.source`"}, {"status", 400}}}}));
    // Still two: the missing source is noticed before anything goes out.
    EXPECT_EQ(texts().size(), 2u);
}

TEST_F(ap_traffic_dump, dump_start_checks_its_arguments_in_order_and_sends_the_request) {
    std::string const flash = device::device_path("/mnt/data/data/");
    std::string const usb = device::device_path("/media/usb/stick/");
    // The smallest request that is accepted; each case adds members to it or replaces some.
    json const base = {{"mac", kMac}, {"interface", "wlan0"}, {"storage_device", "flash:data/"}};
    // Numbers and strings are taken alike and sent as strings, so packets 100 becomes "100", while
    // detailed is sent as a boolean even when given as "false". Protocols 6 and 17 become tcp and
    // udp, and 1 stays "1". An address clashes with a source or destination address by being
    // present, even when both are empty.
    struct {
        json args;                        // merged into base
        std::vector<char const*> errors;  // names in order; empty: sent
        json request;                     // members beyond mac, iface and meta-storage
    } const cases[] = {
        {{{"port", 830}, {"protocol", 6}}, {"port"}, {}},
        {{{"port", "80"}, {"protocol", "1"}}, {"port"}, {}},
        {{{"port", 830}, {"protocol", "1"}}, {"port", "port"}, {}},
        {{{"port", "830"}}, {}, {{"filter", {{"port", "830"}}}}},
        {{{"address", ""}, {"source_address", ""}}, {"address"}, {}},
        {{{"address", "10.0.0.1"}, {"destination_address", "10.0.0.2"}}, {"address"}, {}},
        {{{"protocol", 17}, {"detailed", true}, {"packets", 100}, {"host_mac", "e0:d9:e3:10:00:09"}},
         {},
         {{"filter",
           {{"protocol", "udp"}, {"detailed", true}, {"packets", "100"}, {"host-mac", "e0:d9:e3:10:00:09"}}}}},
        {{{"protocol", "6"}, {"detailed", "false"}}, {}, {{"filter", {{"protocol", "tcp"}, {"detailed", false}}}}},
        {{{"protocol", "1"}}, {}, {{"filter", {{"protocol", "1"}}}}},
        {{{"detailed", "maybe"}}, {"detailed"}, {}},
        {{{"mac", "not-a-mac"}, {"port", 830}, {"protocol", "1"}, {"detailed", "maybe"}}, {"mac"}, {}},
        {{{"interface", "wlan0|x"}, {"source_mac", "bad"}}, {"interface", "source_mac"}, {}},
        {{{"timeout", 60}, {"file_size", "10"}}, {}, {{"timeout", "60"}, {"file-size", "10"}}},
        {{{"file", "cap.pcap"}}, {}, {{"storage", flash + "cap.pcap"}}},
        {{{"file", "cap.pcap"}, {"storage_device", "usb://stick/"}}, {}, {{"storage", usb + "cap.pcap"}}},
        {{{"file", "a/b"}}, {"file"}, {}},
        {{{"file", ".."}, {"storage_device", "usb://stick/"}}, {"file"}, {}},
        {{{"file", "."}, {"storage_device", "mmc://card/"}}, {"file"}, {}},
        {{{"file", "a\nb"}}, {"file"}, {}},
        {{{"storage_device", "system:"}, {"file", "x"}}, {"storage_device"}, {}},
        {{{"storage_device", "crypto:"}}, {"storage_device"}, {}},
        {{{"storage_device", "usb://"}}, {"storage_device"}, {}},
        {{{"storage_device", "usb://../"}}, {"storage_device"}, {}},
        {{{"storage_device", "/tmp/"}, {"file", "../x"}}, {"storage_device", "file"}, {}},
    };
    for (auto const& c : cases) {
        json args = base;
        // update replaces members of the same name, which is how a case puts a bad mac or another
        // storage device in place of the base's.
        args.update(c.args);
        size_t const sent_before = texts().size();
        // A reply is queued just for the cases that send; one left unused would be taken by a
        // later case and could hide a missing request.
        if (c.errors.empty()) hub_.push_ok();
        json resp = call("administration.traffic_dump_ap.start", args);
        if (!c.errors.empty()) {
            EXPECT_FALSE(result) << args.dump();
            EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
            std::vector<std::string> names;
            for (auto const& e : resp["error"]["errors"]) names.push_back(e["name"].get<std::string>());
            // A malformed mac is reported alone, although that case also breaks the port rules and
            // the detailed flag: those are checked after the formats have passed. Errors of the
            // same stage are collected, as with interface and source_mac. The names are turned
            // into strings so that contents are compared, not pointers.
            EXPECT_EQ(names, std::vector<std::string>(c.errors.begin(), c.errors.end())) << args.dump();
            EXPECT_EQ(texts().size(), sent_before) << args.dump();
            continue;
        }
        EXPECT_EQ(resp, json({{"data", ok_data()}})) << args.dump();
        // The meta-storage is the device as the caller wrote it; the resolved path appears as
        // storage only in the cases that name a file.
        json expected = {{"mac", args["mac"]}, {"iface", "wlan0"}, {"meta-storage", args["storage_device"]}};
        expected.update(c.request);
        EXPECT_EQ(last_bridge(), expected) << args.dump();
        EXPECT_EQ(texts().back().rfind("wlc|wlc-connected-aps|#|OBJ_DO|collect-traffic-dump req-to-bridge <#", 0), 0u);
    }

    // The messages of the rules of their own.
    json args = base;
    // Breaks three rules at once to fix their order: the address clash, then the forbidden port,
    // then the port without tcp or udp. The last two are separate errors under the same name,
    // port.
    args.update(json{{"port", 830}, {"protocol", "1"}, {"address", ""}, {"source_address", ""}});
    json resp = call("administration.traffic_dump_ap.start", args);
    std::vector<std::string> messages;
    // Here desc is an object whose text is in msg, not a plain string.
    for (auto const& e : resp["error"]["errors"]) messages.push_back(e["desc"]["msg"].get<std::string>());
    EXPECT_EQ(messages,
              (std::vector<std::string>{"can't use address with destionation-address or source-address",
                                        "port 830 is forbidden", "port is only allowed with protocol=tcp,udp"}));
}

// The status depends on the text: an existing output file or a running task is the caller's matter
// and gives 400, other refusals such as a full device give 500. The text itself is passed on
// whole, including the path after the colon.
TEST_F(ap_traffic_dump, dump_start_answers_the_services_refusal_by_its_text) {
    struct {
        std::string text;
        int status;
    } const cases[] = {
        {"output file already exists: /mnt/data/data/cap.pcap", 400},
        {"task for this AP already exist", 400},
        {"no space left on device", 500},
    };
    for (auto const& c : cases) {
        // The zero appended here has to be gone from the message expected below.
        hub_.push(hub_reply{1, c.text + std::string(1, '\0'), -1, false});
        json resp = call("administration.traffic_dump_ap.start",
                         {{"mac", kMac}, {"interface", "wlan0"}, {"storage_device", "flash:data/"}});
        EXPECT_FALSE(result);
        EXPECT_EQ(resp, json({{"error", {{"message", c.text}, {"status", c.status}}}}));
    }
}

// One command goes out for each MAC, and a failure does not end the loop: the third is still sent
// after the second was refused.
TEST_F(ap_traffic_dump, dump_stop_stops_each_mac_and_lists_the_refused) {
    std::string const second = "e0:d9:e3:10:00:02";
    std::string const third = "e0:d9:e3:10:00:03";
    // The replies are used in the order they are queued: the first MAC is stopped, the second
    // refused, the third gets no answer.
    hub_.push_ok();
    hub_.push(hub_reply{1, "no dump", -1, false});
    hub_.push(hub_reply{0, "", -1, true});  // no answer
    json resp = call("administration.traffic_dump_ap.stop", {{"ids", {kMac, second, third}}});
    EXPECT_FALSE(result);
    // A partly failed stop answers data and error together. A refusal and a missing answer look
    // the same: the MAC is listed under errors, with no text.
    EXPECT_EQ(resp, json({{"data", {{"macs", {kMac}}}}, {"error", {{"status", 400}, {"errors", {second, third}}}}}));
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"wlc|wlc-connected-aps|#|OBJ_DO|stop-traffic-dump " + std::string(kMac),
                                        "wlc|wlc-connected-aps|#|OBJ_DO|stop-traffic-dump " + second,
                                        "wlc|wlc-connected-aps|#|OBJ_DO|stop-traffic-dump " + third}));

    // With no MACs there is nothing to send and nothing to fail, so the answer has an empty list
    // and no error member.
    EXPECT_EQ(call("administration.traffic_dump_ap.stop", {{"ids", json::array()}}),
              json({{"data", {{"macs", json::array()}}}}));
    EXPECT_TRUE(result);

    // Every element is checked before anything is sent.
    for (json const& ids : {json{kMac, 5}, json{kMac, "e0:d9:e3|10:00:02"}, json{kMac, nullptr}}) {
        // The first element is a good MAC in each list, so an unchanged count shows that it was
        // held back because of the second.
        size_t const before = texts().size();
        resp = call("administration.traffic_dump_ap.stop", {{"ids", ids}});
        EXPECT_FALSE(result);
        EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
        // A number, a MAC with a separator and a null are each reported as a single error with an
        // empty name, so the answer does not tell which element it was.
        ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], "");
        EXPECT_EQ(texts().size(), before);
    }
}

}  // namespace
