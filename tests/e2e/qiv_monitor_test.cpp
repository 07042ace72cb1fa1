// Packet captures end to end: the plug-in (in this process) against the
// simulated device's operational-information service and remote-execution
// daemon, with the pushes read from the push-channel socket.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "administration/background-operations.h"
#include "classes/hub-rpc-ws.h"
#include "core/hub-rpc2.h"
#include "device_root.h"
#include "support/plugin_device.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Polls the condition every 10 ms on the calling thread. The last call, after the deadline, still
// counts a condition that came true during the final sleep.
bool wait_for(std::function<bool()> const& condition, int timeout_ms = 10000) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    while (clock_type::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The receiving end of the push channel: every envelope, parsed.
class push_reader {
public:
    push_reader() {
        // A socket file left at this path would make bind() fail, so it is removed first.
        std::string path = device::device_path(HUB_RPC_WS_SOCKET_PATH);
        ::unlink(path.c_str());
        listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so the path stays terminated: strncpy below copies at most one byte less than
        // the field holds.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // A constructor cannot use the ASSERT macros, which return from the function, so the
        // failure is recorded and the test goes on to fail.
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << path;
        // Started last, when the listening socket that serve() polls is ready.
        thread_ = std::thread([this] { serve(); });
    }
    ~push_reader() {
        // The order matters: the thread sees the flag within about one 20 ms poll, and the socket
        // is closed after the join because the thread uses it until then.
        stop_ = true;
        thread_.join();
        ::close(listen_fd_);
    }

    // Returns a copy made under the lock, so a test can go through it while the thread adds more.
    std::vector<json> messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    // The "data" of the pushes under key, in the order they came.
    std::vector<json> data(std::string const& key) {
        std::vector<json> out;
        for (auto const& m : messages())
            if (m["info"]["key"] == key) out.push_back(m["info"]["data"]);
        return out;
    }

private:
    // Serves one connection at a time. While there is none it polls the listening socket,
    // otherwise the client, so a plug-in that closes its channel and connects again is picked up
    // by the same loop.
    void serve() {
        int client = -1;
        std::string pending;
        while (!stop_) {
            pollfd p{client >= 0 ? client : listen_fd_, POLLIN, 0};
            // The short timeout brings the loop back to look at stop_ even when nothing arrives.
            if (::poll(&p, 1, 20) != 1) continue;
            if (client < 0) {
                client = ::accept(listen_fd_, nullptr, nullptr);
                continue;
            }
            char buf[4096];
            ssize_t n = ::recv(client, buf, sizeof buf, 0);
            // Zero means that the plug-in closed its end; the loop then returns to accepting.
            if (n <= 0) {
                ::close(client);
                client = -1;
                continue;
            }
            pending.append(buf, static_cast<size_t>(n));
            size_t nul;
            // A NUL ends each envelope, and one read can bring several or a part of one. From
            // {"a":1}, NUL, {"b" the first is stored and {"b" waits in `pending` for the next
            // read.
            while ((nul = pending.find('\0')) != std::string::npos) {
                std::lock_guard<std::mutex> lock(mutex_);
                messages_.push_back(json::parse(pending.substr(0, nul)));
                pending.erase(0, nul + 1);
            }
        }
        if (client >= 0) ::close(client);
    }

    int listen_fd_ = -1;
    // Written by the destructor's thread and read by serve(), hence atomic.
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<json> messages_;
    std::thread thread_;
};

// The bytes of a hexadecimal text.
std::string unhex(std::string const& hex) {
    // Takes two digits per byte, so "01ff" gives the bytes 1 and 255. A single digit left at the
    // end is dropped.
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

class qiv_monitor_e2e : public testing_support::plugin_device {
protected:
    qiv_monitor_e2e() { as = testing_support::caller{"admin", "127.0.0.1", "CA", 7}; }
    void SetUp() override {
        // Drops a connection left by an earlier test, so the first push of this one reaches the
        // new reader.
        hub_rpc_ws_close();
        plugin_device::SetUp();
    }

    void TearDown() override {
        // No capture may outlive the device and the root it writes into.
        json ids = json::array();
        // Asks the plug-in's own list directly, as it runs in this process. The ids are turned
        // into text because the cancel call ends with an error at a number.
        for (auto const& op : get_rexd_operations_by_type("qiv-monitor"))
            ids.push_back(std::to_string(op["id"].get<unsigned long>()));
        if (!ids.empty()) call("administration.diagnostics.background_operation.cancel", {{"ids", ids}});
        // Cancelling asks a capture to stop but does not wait for it, so the list is watched until
        // it is empty.
        EXPECT_TRUE(wait_for([] { return get_rexd_operations_by_type("qiv-monitor").empty(); }));
        hub_rpc_ws_close();
    }

    json start(json args) { return call("administration.diagnostics.qiv_monitor.start", std::move(args)); }

    json listed() {
        return call("administration.diagnostics.background_operation.get_all", {{"type", "qiv-monitor"}})["data"];
    }

    // Waits up to 10 s for one operation to leave the list, whatever others are running. An id
    // that was never listed also counts as ended, so call it with an id that start() returned.
    bool ended(unsigned long id) {
        return wait_for([&] {
            for (auto const& op : get_rexd_operations_by_type("qiv-monitor"))
                if (op["id"] == id) return false;
            return true;
        });
    }

    // The simulated daemon's own record: "commands" it received, "mgmt" messages sent to it and
    // "runs" that are over.
    json monitor_log() { return device.control({{"cmd", "rexd_monitor"}}); }

    // Sets how many packets a simulated capture gains per step and the pause between steps. Tests
    // that need a running capture choose a long pause, those that wait for the end a short one.
    void speed(int step, int delay_ms) {
        device.control({{"cmd", "rexd_speed"}, {"step", step}, {"delay_ms", delay_ms}});
    }

    // Built after the base class and before SetUp(), so it is listening before a capture can push
    // anything.
    push_reader pushes;
};

TEST_F(qiv_monitor_e2e, interfaces_then_tunnels) {
    // Three of the five interfaces carry a flag set to false, and each of these flags alone is
    // enough to keep its interface out of the reply. A bare string stands for an interface without
    // such flags.
    device.control({{"cmd", "oi_interfaces"},
                    {"interfaces",
                     {"gigabitethernet 1/0/1",
                      {{"name", "gigabitethernet 1/0/2"}, {"valid", false}},
                      {{"name", "bridge 1"}, {"present", false}},
                      {{"name", "bridge 2"}, {"desc_set", false}},
                      "bridge 3"}},
                    {"tunnels", {"gre 1", "vti 2"}}});
    json resp = call("administration.diagnostics.qiv_monitor.interfaces.get_all");
    EXPECT_EQ(resp["data"], json({"gigabitethernet 1/0/1", "bridge 3", "gre 1", "vti 2"})) << resp.dump();
    json queries = device.control({{"cmd", "oi_queries"}})["queries"];
    // One query for each list, interfaces first, which is also the order of the names in the
    // reply.
    EXPECT_EQ(queries, json({"interfaces|#|OBJ_GET_BY_FILTER|all", "tunnels|#|OBJ_GET_BY_FILTER|all"}));

    // Replaces the tunnels alone. An empty tunnel list is a valid answer and leaves just the
    // interfaces.
    device.control({{"cmd", "oi_interfaces"}, {"tunnels", json::array()}});
    EXPECT_EQ(call("administration.diagnostics.qiv_monitor.interfaces.get_all")["data"],
              json({"gigabitethernet 1/0/1", "bridge 3"}));
}

TEST_F(qiv_monitor_e2e, list_replies_of_a_wrong_length_fail) {
    struct length_case {
        char const* query;
        size_t length;
        char const* message;
    };
    length_case const cases[] = {
        {"tunnels|", 433, "failed to get tunnels"},
        {"tunnels|", 431, "failed to get tunnels"},
        {"interfaces|", 429, "failed to get ifaces"},
        {"interfaces|", 2376 * 428, "failed to get ifaces"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.query + std::to_string(c.length));
        // The payload is all zero bytes, two digits for each, so 433 bytes make 866 digits. The
        // cases thus differ in length and not in content.
        device.control({{"cmd", "oi_reply"}, {"query", c.query}, {"payload_hex", std::string(c.length * 2, '0')}});
        json resp = call("administration.diagnostics.qiv_monitor.interfaces.get_all");
        EXPECT_EQ(resp["error"], json({{"status", 400}, {"message", c.message}}));
        // Lifted before the next case, so that a wrong tunnel reply cannot be behind an interface
        // failure.
        device.control({{"cmd", "oi_reply"}, {"query", c.query}, {"clear", true}});
    }
}

// The command records the device receives, compared byte by byte with
// records built by hand.
TEST_F(qiv_monitor_e2e, command_records_for_ethernet_and_gre) {
    // One step covers 1000 packets, the largest count requested here.
    speed(1000, 20);
    // Builds a record of zeros and overwrites the fields at fixed offsets. Each replacement is as
    // long as what it replaces, so the record stays at 1372 bytes and later offsets do not move.
    // Cases with a filter add its text at 346 and set byte 1370.
    auto base = [](std::string const& ifname, std::string const& file, char packets_lo, char packets_hi, char detail) {
        std::string r(1372, '\0');
        r.replace(32, 4, std::string{1, 1, detail, 1});
        // The count is stored low byte first: 200 is 200 and 0, while 1000 (0x3E8) is 0xE8 and 3.
        r[48] = packets_lo;
        r[49] = packets_hi;
        r[52] = 1;
        r.replace(56, ifname.size(), ifname);
        r[88] = 1;
        r.replace(89, file.size(), file);
        r[345] = 1;
        return r;
    };
    // The port is a number here and text in the next request; both must give the same filter.
    json eth = start({{"interface", "gigabitethernet 1/0/1"},
                      {"file", "eth.pcap"},
                      {"destination_port", 80},
                      {"protocol", "tcp"},
                      {"packets", 200},
                      {"detailed", true}});
    ASSERT_TRUE(eth.contains("data")) << eth.dump();
    EXPECT_EQ(eth["data"]["name"], "gigabitethernet 1/0/1");
    EXPECT_EQ(eth["data"]["type"], "qiv-monitor");
    json gre = start({{"interface", "gre 1"}, {"file", "gre.pcap"}, {"destination_port", "80"}, {"protocol", "tcp"}});
    ASSERT_TRUE(gre.contains("data")) << gre.dump();
    // An empty MAC address counts as not given, so this record has no filter.
    json plain = start({{"interface", "bridge 1"}, {"file", "plain.pcap"}, {"source_mac", ""}});
    ASSERT_TRUE(plain.contains("data")) << plain.dump();

    std::string expected_eth = base("gi1_0_1", "eth.pcap", static_cast<char>(200), 0, 2);
    // In a capture filter the word vlan shifts the offsets for everything after it, so the
    // expression is repeated for untagged, tagged and doubly tagged frames. The gre record below
    // has it once.
    std::string filter =
        "(dst port 80 && proto tcp) || (vlan && ((dst port 80 && proto tcp) || (vlan && (dst port 80 "
        "&& proto tcp))))";
    expected_eth.replace(346, filter.size(), filter);
    expected_eth[1370] = 1;
    std::string expected_gre = base("gre1", "gre.pcap", static_cast<char>(1000 & 0xff), 1000 >> 8, 1);
    // The 24 is the exact length of the filter text, which keeps the record's size unchanged.
    expected_gre.replace(346, 24, "dst port 80 && proto tcp");
    expected_gre[1370] = 1;
    // No count was given for this one or for gre, so both carry the default of 1000 packets and
    // the plain detail value 1.
    std::string expected_plain = base("br1", "plain.pcap", static_cast<char>(1000 & 0xff), 1000 >> 8, 1);

    json commands = monitor_log()["commands"];
    ASSERT_EQ(commands.size(), 3u);
    // Compared as bytes, so the case of the hexadecimal digits does not matter.
    EXPECT_EQ(unhex(commands[0]["hex"]), expected_eth);
    EXPECT_EQ(unhex(commands[1]["hex"]), expected_gre);
    EXPECT_EQ(unhex(commands[2]["hex"]), expected_plain);

    json frames = device.control({{"cmd", "frames"}})["frames"];
    size_t monitor_frames = 0;
    // Other traffic shares the frame log, so the command frames are picked by code and target:
    // three starts must give exactly three.
    for (auto const& f : frames)
        if (f.value("code", 0) == 0x4402 && f.value("target", 0) == 49) ++monitor_frames;
    EXPECT_EQ(monitor_frames, 3u) << frames.dump();
}

TEST_F(qiv_monitor_e2e, progress_and_result_are_pushed) {
    speed(10, 20);
    json resp = start({{"interface", "gigabitethernet 1/0/1"}, {"file", "/mnt/data/data/cap.pcap"}, {"packets", "30"}});
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    unsigned long id = resp["data"]["id"].get<unsigned long>();
    ASSERT_TRUE(ended(id));
    // Leaving the list does not mean that the result has been read: the reader thread may still
    // have to receive and parse it.
    ASSERT_TRUE(wait_for([&] {
        auto d = pushes.data("qiv-monitor");
        return !d.empty() && d.back()["type"] == "result";
    }));
    std::vector<json> got = pushes.data("qiv-monitor");
    json const ids = {{"id", id}, {"name", "gigabitethernet 1/0/1"}};
    std::vector<json> progress;
    for (auto const& d : got)
        if (d["type"] == "progress") progress.push_back(d["message"]);
    // Guards the front() below, and makes sure that the loop over the reports has something to
    // check.
    ASSERT_FALSE(progress.empty());
    for (auto const& p : progress) {
        EXPECT_EQ(p["total_packets"], 30u);
        EXPECT_EQ(p["id"], id);
        EXPECT_EQ(p["name"], "gigabitethernet 1/0/1");
    }
    // With steps of 10 packets the first report comes at 10 of 30.
    EXPECT_EQ(progress.front()["packets"], 10);
    json result = ids;
    result.update({{"captured_packets", 30},
                   {"filtered_packets", 30},
                   {"dropped_packets", 0},
                   {"filepath", "/mnt/data/data/cap.pcap"}});
    // The result has to be the last push for the capture, with nothing dropped and all 30 packets
    // counted.
    EXPECT_EQ(got.back(), json({{"type", "result"}, {"message", result}}));
    for (auto const& m : pushes.messages()) {
        // The capture's pushes belong to no single session and carry -1.
        EXPECT_EQ(m["sid"], -1);
        EXPECT_EQ(m["type"], "HUB_RPC_WS_MESSAGE");
    }
    // The path in the reply is the device's; the file itself lies below the test's root.
    EXPECT_EQ(::access(root.path("/mnt/data/data/cap.pcap").c_str(), F_OK), 0);
}

TEST_F(qiv_monitor_e2e, listed_busy_file_and_cancel) {
    // At 10 packets per 200 ms the default 1000 take about 20 s, so both captures are still
    // running during the checks.
    speed(10, 200);
    json first = start({{"interface", "gigabitethernet 1/0/1"}, {"file", "cap.pcap"}});
    ASSERT_TRUE(first.contains("data")) << first.dump();
    unsigned long id = first["data"]["id"].get<unsigned long>();
    json second = start({{"interface", "bridge 1"}, {"file", "other.pcap"}});
    ASSERT_TRUE(second.contains("data")) << second.dump();
    unsigned long id2 = second["data"]["id"].get<unsigned long>();

    EXPECT_EQ(listed(), json({{{"id", id}, {"name", "gigabitethernet 1/0/1"}, {"type", "qiv-monitor"}},
                              {{"id", id2}, {"name", "bridge 1"}, {"type", "qiv-monitor"}}}));
    // The type selects the operations, and a type without any gives an empty list instead of an
    // error.
    EXPECT_EQ(call("administration.diagnostics.background_operation.get_all", {{"type", "qiv-techsupport"}})["data"],
              json::array());

    // A file is busy whichever interface the other capture uses.
    json busy = start({{"interface", "bridge 1"}, {"file", "cap.pcap"}});
    EXPECT_EQ(busy, json::parse(R"({"error": {"status": 400, "errors": [{"name": "file", "desc": {
        "msg": "file is already in use by another proccess", "type": "WEB_TYPE_FILE_IN_USE"}}]}})"));
    EXPECT_EQ(monitor_log()["commands"].size(), 2u);  // nothing sent for the refused start

    // Ids are handled one by one: the unknown one is reported under "error" and does not stop the
    // known one from being cancelled.
    json cancel =
        call("administration.diagnostics.background_operation.cancel", {{"ids", {std::to_string(id), "12345"}}});
    EXPECT_EQ(cancel["data"], json({{"success", {std::to_string(id)}}, {"error", {"12345"}}}));
    ASSERT_TRUE(ended(id));
    EXPECT_EQ(listed(), json({{{"id", id2}, {"name", "bridge 1"}, {"type", "qiv-monitor"}}}));

    // The daemon got the forwarded SIGINT and stopped the capture early.
    ASSERT_TRUE(wait_for([&] { return !monitor_log()["runs"].empty(); }));
    json log = monitor_log();
    bool forwarded = false;
    for (auto const& m : log["mgmt"])
        if (m["thread"] == id && m["hex"] == "010000000200000000000000") forwarded = true;
    EXPECT_TRUE(forwarded) << log.dump();
    // The other capture is still running, so the first finished run is the cancelled one.
    EXPECT_EQ(log["runs"][0]["interrupted"], true);
    // A cancelled capture still pushes its result.
    ASSERT_TRUE(wait_for([&] {
        for (auto const& d : pushes.data("qiv-monitor"))
            if (d["type"] == "result" && d["message"]["id"] == id) return true;
        return false;
    }));
}

TEST_F(qiv_monitor_e2e, background_operation_argument_errors) {
    speed(10, 200);
    json first = start({{"interface", "bridge 1"}, {"file", "cap.pcap"}});
    ASSERT_TRUE(first.contains("data")) << first.dump();
    unsigned long id = first["data"]["id"].get<unsigned long>();
    // Files are compared exactly: another spelling is another file.
    json other = start({{"interface", "bridge 1"}, {"file", "Cap.pcap"}});
    ASSERT_TRUE(other.contains("data")) << other.dump();

    // A number among the ids ends the request; the ids before it were handled.
    json cancel = call("administration.diagnostics.background_operation.cancel", {{"ids", {std::to_string(id), 5}}});
    // The call as a whole fails, yet the capture named before the number has been cancelled and
    // must end.
    EXPECT_EQ(cancel["error"]["status"], 500) << cancel.dump();
    EXPECT_TRUE(ended(id));

    // Wrong argument shapes are refused up front with 400: text in place of the id list, a missing
    // type and a type that is no text.
    EXPECT_EQ(call("administration.diagnostics.background_operation.cancel", {{"ids", "1"}})["error"]["status"], 400);
    EXPECT_EQ(call("administration.diagnostics.background_operation.get_all")["error"]["status"], 400);
    EXPECT_EQ(call("administration.diagnostics.background_operation.get_all", {{"type", 1}})["error"]["status"], 400);
}

TEST_F(qiv_monitor_e2e, cancel_right_after_start_keeps_the_host) {
    speed(10, 50);
    // The cancel can arrive while the worker is still getting started, and the rounds give that
    // several chances to happen. Each reuses the same file, which must be free again once the
    // capture has ended.
    for (int i = 0; i < 5; ++i) {
        json resp = start({{"interface", "gigabitethernet 1/0/1"}, {"file", "quick.pcap"}});
        ASSERT_TRUE(resp.contains("data")) << resp.dump();
        unsigned long id = resp["data"]["id"].get<unsigned long>();
        json cancel = call("administration.diagnostics.background_operation.cancel", {{"ids", {std::to_string(id)}}});
        EXPECT_EQ(cancel["data"]["success"], json({std::to_string(id)}));
        ASSERT_TRUE(ended(id));
    }
    // A further call with its usual answer of four names shows that the plug-in's process
    // survived.
    EXPECT_EQ(call("administration.diagnostics.qiv_monitor.interfaces.get_all")["data"].size(), 4u);
}

TEST_F(qiv_monitor_e2e, request_errors) {
    struct error_case {
        char const* what;
        json args;
        std::string field;  // the validation error's name, "" for a plain error
    };
    // Each case has one bad argument beside valid ones, so the first error listed must name that
    // field.
    error_case const cases[] = {
        {"outside the storages", {{"interface", "bridge 1"}, {"file", "/etc/cap.pcap"}}, "file"},
        {"climbing", {{"interface", "bridge 1"}, {"file", "/mnt/data/data/../../cap.pcap"}}, "file"},
        {"bad mac", {{"interface", "bridge 1"}, {"file", "a.pcap"}, {"source_mac", "zz"}}, "source_mac"},
        {"bad port", {{"interface", "bridge 1"}, {"file", "a.pcap"}, {"port", "70000"}}, "port"},
        {"bad protocol", {{"interface", "bridge 1"}, {"file", "a.pcap"}, {"protocol", "tcp or udp"}}, "protocol"},
        {"bad detailed", {{"interface", "bridge 1"}, {"file", "a.pcap"}, {"detailed", "yes"}}, "detailed"},
        {"zero packets", {{"interface", "bridge 1"}, {"file", "a.pcap"}, {"packets", 0}}, "packets"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        json resp = start(c.args);
        ASSERT_TRUE(resp.contains("error")) << resp.dump();
        EXPECT_EQ(resp["error"]["status"], 400);
        ASSERT_TRUE(resp["error"].contains("errors")) << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], c.field) << resp.dump();
    }
    // An unknown interface passes the argument checks and fails when the capture is to start, so
    // the error has a message and no list of fields.
    json unknown = start({{"interface", "nosuch 1"}, {"file", "a.pcap"}});
    EXPECT_EQ(unknown["error"], json({{"status", 400}, {"message", "failed to start monitor"}}));
    json missing = start({{"file", "a.pcap"}});
    EXPECT_EQ(missing["error"]["status"], 400);
    // None of the refused requests may have reached the daemon or left an operation behind.
    EXPECT_TRUE(monitor_log()["commands"].empty());
    EXPECT_TRUE(listed().empty());
}

TEST_F(qiv_monitor_e2e, unsent_command_starts_no_worker) {
    struct unsent_case {
        char const* what;
        json control;
        // Taking the daemon offline lasts until it is switched back. The scripted reply and the
        // dropped connection are used up by the one start, so their undo is a harmless ping.
        json undo;
    };
    unsent_case const cases[] = {
        {"daemon offline",
         {{"cmd", "offline"}, {"target", 49}, {"value", true}},
         {{"cmd", "offline"}, {"target", 49}, {"value", false}}},
        {"command refused", {{"cmd", "script"}, {"target", 49}, {"replies", {{{"status", 1}}}}}, {{"cmd", "ping"}}},
        {"connection dropped", {{"cmd", "drop_next"}, {"count", 1}}, {{"cmd", "ping"}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        device.control(c.control);
        json resp = start({{"interface", "bridge 1"}, {"file", "a.pcap"}});
        // Whichever way the command is lost, the caller gets 500 and no operation is listed.
        EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
        EXPECT_TRUE(listed().empty());
        device.control(c.undo);
    }
    // Gives a worker that was started by mistake time to show up in the daemon's runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(monitor_log()["runs"].empty());
}

// Daemon faults: the operation always leaves the list, the host goes on.
TEST_F(qiv_monitor_e2e, daemon_faults) {
    speed(10, 10);
    struct fault_case {
        char const* fault;
        // True demands a result push for the capture; false leaves open whether one came.
        bool result_pushed;
    };
    fault_case const cases[] = {{"no_sockets", false}, {"short_mgmt", true}, {"hangup", false}};
    int n = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fault);
        device.control({{"cmd", "rexd_fault"}, {"fault", c.fault}});
        // A new name for each case (fault0.pcap, fault1.pcap) keeps a file still held by the
        // previous capture from refusing the start.
        std::string file = "fault" + std::to_string(n++) + ".pcap";
        json resp = start({{"interface", "bridge 1"}, {"file", file}, {"packets", 20}});
        ASSERT_TRUE(resp.contains("data")) << resp.dump();
        unsigned long id = resp["data"]["id"].get<unsigned long>();
        // Checked without ending the test, so the remaining faults are still tried.
        EXPECT_TRUE(ended(id));
        if (c.result_pushed) {
            EXPECT_TRUE(wait_for([&] {
                for (auto const& d : pushes.data("qiv-monitor"))
                    if (d["type"] == "result" && d["message"]["id"] == id) return true;
                return false;
            }));
        }
    }
    device.control({{"cmd", "rexd_fault"}, {"fault", "none"}});
    // The log is searched once after all the cases, as the messages come from different faults.
    auto lines = testing_support::local_log_lines();
    bool refused = false, short_message = false;
    for (auto const& l : lines) {
        // The spelling here and in the next message is that of the log and has to match it letter
        // for letter.
        if (l.find("cannot estabilish connection with REXd") != std::string::npos) refused = true;
        // The first number is the length received and the second the full length of a management
        // message, the same 12 bytes as in the forwarded SIGINT.
        if (l.find("lenght of message incorrect (5 != 12)") != std::string::npos) short_message = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(short_message);
}

}  // namespace
