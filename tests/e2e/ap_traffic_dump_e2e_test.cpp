// Tech-support bundles and traffic dumps of the demo access points against
// the simulated device: tasks run, finish and leave their files; a second
// dump of one AP is refused; stops answer AP by AP.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/hub-rpc2.h"
#include "device_root.h"
#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "support/temp_root.h"
#include "support/webd_device.h"

namespace {

// Starts background tasks on the simulated controller by two routes and compares whole replies.
// The first fixture calls the plug-in directly and reads last_result beside the reply; the second
// sends the same methods through the web server after a login. Within a test the calls depend on
// their order, since the task started first is what the later refusals, listings and stops refer
// to. Files are looked up through device::device_path, which gives the place where the test finds
// a path of the device.
std::string const kDemo = testing_support::demo_scenario();
std::string const kAp = "e0:d9:e3:10:00:01";
// The second access point has no dump in the direct test, so stopping it fails there; the web test
// starts its dump on it.
std::string const kOther = "e0:d9:e3:10:00:04";

class ap_traffic_dump_e2e : public testing_support::plugin_device {
protected:
    // Requests are sent with their args as given.
    ap_traffic_dump_e2e() : plugin_device(kDemo) { as.reset(); }
    // The base set-up runs first, and the plug-in's sockets are reset before the test body makes
    // its first call.
    void SetUp() override {
        plugin_device::SetUp();
        testing_support::reset_plugin_sockets();
    }
    // Returns the whole reply, so a comparison with a bare data member also fails when an error
    // rides along.
    json running(char const* source_type) {
        return call("administration.diagnostics.ap_troubleshooting.get_running_operations",
                    {{"source_type", source_type}});
    }
    // Only the access point and the file name vary, so a refusal comes down to one of the two. The
    // storage "flash:data/" with "first.pcap" ends up as /mnt/data/data/first.pcap on the device.
    json dump(std::string const& mac, std::string const& file) {
        return call("administration.traffic_dump_ap.start", {{"mac", mac},
                                                             {"interface", "wlan0"},
                                                             {"storage_device", "flash:data/"},
                                                             {"file", file},
                                                             {"protocol", 6},
                                                             {"port", 443}});
    }
};

using testing_support::kOk;

TEST_F(ap_traffic_dump_e2e, a_tech_support_task_runs_then_finishes_with_its_bundle) {
    // The long task time keeps the task running while it is queried; a short one could let it
    // finish before running() looks.
    ASSERT_FALSE(device.control({{"cmd", "oi_backgrounds"}, {"task_ms", 600000}}).contains("error"));
    EXPECT_EQ(running("ap_location"), json({{"data", json::array()}}));

    EXPECT_EQ(call("administration.diagnostics.ap_troubleshooting.start",
                   {{"source_type", "ap_location"}, {"source", "warehouse"}}),
              kOk);
    // A task is listed under the source type it was started with, so the same query for ap_mac
    // stays empty.
    EXPECT_EQ(running("ap_location"), json({{"data", {"warehouse"}}}));
    EXPECT_EQ(running("ap_mac"), json({{"data", json::array()}}));

    // A refused start answers the service's text.
    json refused = call("administration.diagnostics.ap_troubleshooting.start",
                        {{"source_type", "ap_location"}, {"source", "nowhere"}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(refused, json({{"error", {{"message", "no access point in location nowhere"}, {"status", 500}}}}));

    // Ends the task on demand instead of waiting for its time to pass. The single entry in the
    // answer also shows that the refused start for "nowhere" left no task behind.
    json tasks = device.control({{"cmd", "oi_backgrounds"}, {"finish", true}})["tasks"];
    ASSERT_EQ(tasks.size(), 1u) << tasks.dump();
    EXPECT_EQ(tasks[0]["status"], "finished");
    EXPECT_EQ(running("ap_location"), json({{"data", json::array()}}));
    // The bundle is named after the source: "warehouse" gives techsupport-warehouse.tar.gz.
    std::string const bundle = device::device_path("/mnt/data/data/techsupport-warehouse.tar.gz");
    EXPECT_EQ(tasks[0]["storage"], bundle);
    EXPECT_TRUE(std::filesystem::exists(bundle));
}

TEST_F(ap_traffic_dump_e2e, dumps_run_one_per_ap_and_stop_ap_by_ap) {
    EXPECT_EQ(dump(kAp, "first.pcap"), kOk);
    std::string const capture = device::device_path("/mnt/data/data/first.pcap");
    // The file is there as soon as the start has answered, while the dump still runs; the refusal
    // of a taken file name below relies on that.
    EXPECT_TRUE(std::filesystem::exists(capture));

    // Each row breaks one condition: a busy access point with a new file name, a free one with a
    // taken name, and an unknown address, which answers 500 where the other two answer 400.
    struct {
        std::string mac;
        std::string file;
        std::string message;
        int status;
    } const refusals[] = {
        {kAp, "second.pcap", "task for this AP already exist", 400},
        {kOther, "first.pcap", "output file already exists", 400},
        {"e0:d9:e3:10:00:99", "x.pcap", "access point e0:d9:e3:10:00:99 is not connected", 500},
    };
    for (auto const& r : refusals) {
        json resp = dump(r.mac, r.file);
        EXPECT_FALSE(last_result);
        EXPECT_EQ(resp, json({{"error", {{"message", r.message}, {"status", r.status}}}})) << r.mac;
    }

    json active = call("administration.traffic_dump_ap.get", json::object());
    ASSERT_TRUE(last_result) << active.dump();
    // One entry shows that none of the three refused starts was registered.
    ASSERT_EQ(active["data"].size(), 1u) << active.dump();
    EXPECT_EQ(active["data"][0]["object"], kAp);
    EXPECT_EQ(active["data"][0]["download_type"], "dump");
    EXPECT_EQ(active["data"][0]["status"], "running");
    EXPECT_EQ(active["data"][0]["storage"], capture);

    // A partly successful stop carries both members: data names the access point that was stopped,
    // error the one that had no dump. last_result is false although kAp's dump has ended.
    json stopped = call("administration.traffic_dump_ap.stop", {{"ids", {kAp, kOther}}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(stopped, json({{"data", {{"macs", {kAp}}}}, {"error", {{"status", 400}, {"errors", {kOther}}}}}));
    EXPECT_EQ(call("administration.traffic_dump_ap.get", json::object()), json({{"data", json::array()}}));
    // An empty id list is a success with an empty macs list and no error member.
    EXPECT_EQ(call("administration.traffic_dump_ap.stop", {{"ids", json::array()}}),
              json({{"data", {{"macs", json::array()}}}}));

    // Once stopped, the AP may dump again.
    EXPECT_EQ(dump(kAp, "second.pcap"), kOk);
}

class ap_traffic_dump_webd : public testing_support::webd_device {
protected:
    ap_traffic_dump_webd() : webd_device(kDemo) {}
};

TEST_F(ap_traffic_dump_webd, a_dump_of_a_demo_ap_is_listed) {
    // An ASSERT inside a helper leaves only that helper, so the macro is needed to end the test
    // when the login fails.
    ASSERT_NO_FATAL_FAILURE(log_in());
    auto start = web->post(json{
        {"method", "administration.traffic_dump_ap.start"},
        {"args", {{"mac", kOther}, {"interface", "eth0"}, {"storage_device", "flash:data/"}, {"file", "web->pcap"}}}});
    ASSERT_EQ(start.status, 200);
    // The body is compared as well as the HTTP status, so an error reported inside a 200 reply
    // would be caught.
    EXPECT_EQ(start.json(), kOk) << start.body;
    auto list = web->post(json{{"method", "administration.traffic_dump_ap.get"}, {"args", json::object()}});
    ASSERT_EQ(list.status, 200);
    json data = list.json()["data"];
    ASSERT_EQ(data.size(), 1u) << list.body;
    EXPECT_EQ(data[0]["object"], kOther);
    EXPECT_EQ(data[0]["status"], "running");
    EXPECT_EQ(data[0]["object_type"], "ap_mac");
}

}  // namespace
