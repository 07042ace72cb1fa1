// The simulated device's own behaviour that other tests rely on: control
// verbs, fault injection, concurrent hub connections and a clean stop.
#include "support/devsim.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "ipchub.h"
#include "support/temp_root.h"

namespace {

using nlohmann::json;
using testing_support::devsim_process;
using testing_support::temp_root;

// A hub connection of its own, through the device's client library.
class hub_client {
public:
    // Any failure here leaves fd_ at -1 and reports nothing, so a test has to ask connected() or
    // see exchange() return nothing.
    hub_client() {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Copying one byte less than the array holds keeps the final zero from the initialisation,
        // so the path stays terminated whatever its length.
        std::strncpy(addr.sun_path, IPCHUB_SOCKET_PATH, sizeof addr.sun_path - 1);
        // The order matters: the tests run left to right, so neither helper is handed a negative
        // descriptor, and the socket is already non-blocking when the timed connect begins.
        if (fd_ < 0 || set_socket_nonblocking(fd_) != 0 || socket_connect_timeo(fd_, &addr, 1000) != 0) {
            if (fd_ >= 0) ::close(fd_);
            // Back to -1, or the destructor would close the same descriptor a second time.
            fd_ = -1;
        }
    }
    ~hub_client() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }

    // The payload is built with an explicit length, so zero bytes inside it survive.
    struct answer {
        int status;
        std::string payload;
    };
    // One exchange; nothing when the connection failed or was dropped.
    std::optional<answer> exchange(uint16_t code, uint8_t target, std::string const& payload = std::string()) {
        message_s header{};
        header.code = code;
        header.target = target;
        // The length counts the payload alone, without the header.
        header.length = static_cast<uint32_t>(payload.size());
        message_s* raw = nullptr;
        // A failed call and a missing reply both become an empty optional, so a caller can't tell
        // a refused connection from a dropped one.
        if (send_message_to_server(fd_, &header, payload.data(), &raw, 5000) != 0 || raw == nullptr) return {};
        answer a{raw->status, std::string(reinterpret_cast<char*>(raw->payload()), raw->length)};
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value, and because the reply below must still be freed.
        EXPECT_EQ(raw->code, code);
        EXPECT_EQ(raw->target, target);
        // Freed only now: the answer holds its own copies of the status and payload, while the
        // checks above still read the buffer.
        std::free(raw);
        return a;
    }

private:
    int fd_ = -1;
};

// Builds a zero-filled record of the fixed length 8452. The name overwrites as many bytes as it
// has, so the size doesn't change: "kept" takes bytes 0 to 3. Names should stay under 32
// characters, since byte 32 is set afterwards and would replace part of a longer one.
std::string accounting_record(std::string const& user) {
    std::string r(8452, '\0');
    r.replace(0, user.size(), user);
    r[32] = r[97] = r[130] = r[8451] = 1;
    return r;
}

class devsim : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running against a device that never became
    // ready.
    void SetUp() override { ASSERT_TRUE(device.ready()); }
    // A reply without an "ok" member counts as false, so error replies read as refusals.
    bool ok(json const& request) { return device.control(request).value("ok", false); }

    // Declared before the device so that it is built first and destroyed last; the device's files
    // live under it for as long as the device runs.
    temp_root root;
    devsim_process device;
};

TEST_F(devsim, control_refuses_bad_requests) {
    // The braces decide what is tested: {{"status", 1}} is an object, so that "replies" is no
    // list, while {{{"status", 300}}} is a list of one object. The misspelled "stauts" is
    // deliberate, to show that unknown members are refused. 256 is one past a one-byte target, and
    // 4294967296 is one past 32 bits.
    json const bad[] = {
        {{"cmd", "no_such_verb"}},
        {{"command", "ping"}},
        json::array({"ping"}),
        {{"cmd", "offline"}, {"target", 256}, {"value", true}},
        {{"cmd", "offline"}, {"target", 3}},
        {{"cmd", "script"}, {"target", 3}, {"replies", {{"status", 1}}}},
        {{"cmd", "script"}, {"target", 3}, {"replies", {{{"payload_hex", "zz"}}}}},
        {{"cmd", "script"}, {"target", 3}, {"replies", {{{"payload", "a"}, {"payload_hex", "61"}}}}},
        {{"cmd", "script"}, {"target", 3}, {"replies", {{{"stauts", 1}}}}},
        {{"cmd", "script"}, {"target", 3}, {"replies", {{{"status", 300}}}}},
        {{"cmd", "script"}, {"target", 3}, {"replies", {{{"length", -1}}}}},
        {{"cmd", "drop_next"}, {"count", "1"}},
        {{"cmd", "delay"}, {"ms", -5}},
        {{"cmd", "accounting_rcode"}, {"value", -1}},
        {{"cmd", "accounting_rcode"}, {"value", 4294967296}},
    };
    for (auto const& request : bad) {
        json reply = device.control(request);
        EXPECT_TRUE(reply.contains("error") && reply["error"].is_string()) << request.dump() << " -> " << reply.dump();
    }
    // A refused script queues nothing, not even its valid entries.
    ASSERT_FALSE(ok({{"cmd", "script"}, {"target", 49}, {"replies", {{{"status", 1}}, {{"status", 999}}}}}));
    hub_client hub;
    ASSERT_TRUE(hub.connected());
    auto a = hub.exchange(0x4405, 49, accounting_record("u"));
    ASSERT_TRUE(a);
    // Had the valid first entry of the refused script been queued, the status here would be 1.
    EXPECT_EQ(a->status, 0);
}

TEST_F(devsim, scripted_replies_are_consumed_in_order_per_target) {
    // The second entry gives no status, and the test expects 0 for it further down.
    ASSERT_TRUE(ok({{"cmd", "script"},
                    {"target", 49},
                    {"replies", {{{"status", 3}, {"payload", "first"}}, {{"payload_hex", "00ff"}}}}}));
    hub_client hub;
    ASSERT_TRUE(hub.connected());
    // Another target is not affected by target 49's script.
    auto other = hub.exchange(0x0101, 77);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 8);
    // The same malformed record is sent three times. The two scripted replies come back without
    // regard to it, and the third exchange shows what the daemon itself makes of it.
    auto first = hub.exchange(0x4405, 49, "x");
    auto second = hub.exchange(0x4405, 49, "x");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, 3);
    EXPECT_EQ(first->payload, "first");
    EXPECT_EQ(second->status, 0);
    // The length is passed because the text begins with a zero byte; without it the expected
    // string would be empty.
    EXPECT_EQ(second->payload, std::string("\0\xff", 2));
    // The script is used up: the daemon itself answers (a wrong record length).
    auto real = hub.exchange(0x4405, 49, "x");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->status, 1);
    EXPECT_TRUE(device.control({{"cmd", "accounting"}})["records"].empty());

    json counts = device.control({{"cmd", "query_counts"}})["counts"];
    // Target 49 counts 3: the two scripted exchanges and the refused one. The comparison is
    // sensitive to order, and target 77 comes last although its frame was sent first.
    json expected = json::array({{{"target", 49}, {"code", 0x4405}, {"code_hex", "0x4405"}, {"count", 3}},
                                 {{"target", 77}, {"code", 0x0101}, {"code_hex", "0x0101"}, {"count", 1}}});
    EXPECT_EQ(counts, expected);
    // Clearing the frames also resets the counts, as the two checks after it show.
    ASSERT_TRUE(ok({{"cmd", "frames_clear"}}));
    EXPECT_TRUE(device.control({{"cmd", "frames"}})["frames"].empty());
    EXPECT_TRUE(device.control({{"cmd", "query_counts"}})["counts"].empty());
}

TEST_F(devsim, remote_execution_codes_nobody_serves_are_unsupported) {
    hub_client hub;
    ASSERT_TRUE(hub.connected());
    auto a = hub.exchange(0x44ff, 49, "x");
    ASSERT_TRUE(a);
    // Status 1 is also the answer to a record of the wrong length, so the payload has to be
    // checked as well.
    EXPECT_EQ(a->status, 1);
    EXPECT_EQ(a->payload, "unsupported");
}

TEST_F(devsim, drop_next_closes_the_connection_for_each_counted_frame) {
    ASSERT_TRUE(ok({{"cmd", "drop_next"}, {"count", 2}}));
    for (int i = 0; i < 2; ++i) {
        // Each round needs a new client, since the drop closes the connection it was sent on.
        hub_client hub;
        ASSERT_TRUE(hub.connected());
        EXPECT_FALSE(hub.exchange(0x4405, 49, accounting_record("dropped")));
    }
    hub_client hub;
    auto a = hub.exchange(0x4405, 49, accounting_record("kept"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 0);
    json records = device.control({{"cmd", "accounting"}})["records"];
    // Three records were sent and one is kept: a dropped frame doesn't reach the accounting
    // daemon.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["user"], "kept");
}

TEST_F(devsim, replies_are_delayed_as_asked) {
    struct delay_case {
        char const* name;
        json arm;
    };
    delay_case const cases[] = {
        {"every reply", {{"cmd", "delay"}, {"ms", 300}}},
        {"one scripted reply", {{"cmd", "script"}, {"target", 77}, {"replies", {{{"status", 8}, {"delay_ms", 300}}}}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ok(c.arm));
        hub_client hub;
        // Taken after the connection is made, so that only the exchange is measured.
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(hub.exchange(0x0101, 77));
        // Only a lower bound is checked, as a busy machine may take longer.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        // Lifts the general delay of the first case; otherwise it would hide whether the second
        // case's own delay_ms works.
        ASSERT_TRUE(ok({{"cmd", "delay"}, {"ms", 0}}));
    }
}

TEST_F(devsim, many_connections_at_once) {
    constexpr int kClients = 8, kRecords = 25;
    std::vector<std::thread> clients;
    // Sized before the threads start, and each thread writes its own element only, so no lock is
    // needed.
    std::vector<int> accepted(kClients, 0);
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([c, &accepted] {
            hub_client hub;
            // A client that can't connect leaves its count at 0, which fails the comparison after
            // the join.
            if (!hub.connected()) return;
            for (int i = 0; i < kRecords; ++i) {
                auto a = hub.exchange(0x4405, 49, accounting_record("client" + std::to_string(c)));
                if (a && a->status == 0 && a->payload == std::string(4, '\0')) ++accepted[c];
            }
        });
    }
    // All threads must have ended before the counts are read.
    for (auto& t : clients) t.join();
    for (int c = 0; c < kClients; ++c) EXPECT_EQ(accepted[c], kRecords) << "client " << c;
    // 8 clients with 25 records each make 200, in the device's list and in its log file alike.
    EXPECT_EQ(device.control({{"cmd", "accounting"}})["records"].size(), size_t(kClients * kRecords));
    EXPECT_EQ(testing_support::read_lines(root.path("/var/log/accounting.log")).size(), size_t(kClients * kRecords));
    // Control requests are not among the accepted connections: the figure is 8, one for each hub
    // client.
    EXPECT_EQ(device.control({{"cmd", "connections"}})["accepted"], kClients);
}

TEST_F(devsim, stops_cleanly_and_removes_its_sockets) {
    // Held open through the stop, to show that a connected client doesn't keep the device from
    // exiting.
    hub_client open_connection;
    ASSERT_TRUE(open_connection.connected());
    int status = device.stop();
    // The value is a wait status: the exit code means something only after a normal exit, and
    // death by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(::access(root.path("/var/sockets/qlix_ipchub.sock").c_str(), F_OK), 0);
    EXPECT_NE(::access(root.path("/var/sockets/devsim-control.sock").c_str(), F_OK), 0);
}

TEST(devsim_start, creates_the_device_tree_and_reads_the_scenario) {
    temp_root root;
    std::string file = root.path("/scenario.json");
    json scenario = {{"aps", json::array({{{"mac", "00:11:22:33:44:55"}}})}};
    // The temporary stream closes at the end of this statement, so the whole scenario is on disk
    // before the device reads it.
    std::ofstream(file) << scenario.dump();
    devsim_process device(file);
    ASSERT_TRUE(device.ready());
    EXPECT_EQ(device.control({{"cmd", "scenario"}}), json({{"scenario", scenario}}));
    for (char const* dir : {"/var/sockets", "/var/log", "/var/run", "/mnt/data/system", "/mnt/critlog", "/etc"})
        EXPECT_EQ(::access(root.path(dir).c_str(), F_OK), 0) << dir;
}

// The scenario seeds a new root; a root with saved state starts from that
// state (configuration, accounts, firmware slots) until --reset.
TEST(devsim_start, the_scenario_seeds_only_a_root_without_saved_state) {
    temp_root root;
    std::string file = root.path("/scenario.json");
    std::ofstream(file) << json{{"config", {"devsim-test|samples|#|OBJ_CREATE|seeded"}},
                                {"firmware", {{"booted", 1}, {"bootable", 1}}},
                                {"backups", {{"b1", "from the scenario\n"}}}}
                               .dump();
    devsim_process device(file);
    ASSERT_TRUE(device.ready());
    // The sample elements of a datastore.
    auto samples = [&](char const* store) {
        // The reply lists names with a space after each, hence "seeded " in the comparisons below.
        json r = device.control({{"cmd", "cfg_apply"}, {"text", std::string(store) + "|devsim-test|samples|#|OBJ_GET_ELEM_NAMES"}});
        return r["payload"].get<std::string>();
    };
    ASSERT_EQ(samples("RU"), "seeded ");
    // Seeding replaces the datastores: after it "mine" stands alone, not beside "seeded".
    ASSERT_FALSE(device.control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", {"devsim-test|samples|#|OBJ_CREATE|mine"}}})
                     .contains("error"));
    ASSERT_EQ(device.control({{"cmd", "firmware_set"}, {"bootable", 2}})["bootable"], 2);
    std::string const password = testing_support::read_file(root.path("/etc/initial-admin-password"));
    ASSERT_FALSE(password.empty());
    std::string const backup = root.path("/mnt/data/backup/b1");
    ASSERT_EQ(testing_support::read_file(backup), "from the scenario\n");
    std::ofstream(backup, std::ios::trunc) << "mine\n";

    // The restart uses the same root and the same scenario file, which still says "seeded" and
    // slot 1. The values checked next can therefore only come from the saved state.
    device.stop();
    ASSERT_TRUE(device.start()) << device.output();
    EXPECT_EQ(samples("RU"), "mine ");
    EXPECT_EQ(samples("CA"), "mine ");
    EXPECT_EQ(device.control({{"cmd", "firmware"}})["bootable"], 2);
    EXPECT_EQ(testing_support::read_file(root.path("/etc/initial-admin-password")), password);
    EXPECT_EQ(testing_support::read_file(backup), "mine\n");

    device.stop();
    {
        // The block ends this process object's life before the device is started on the same root
        // again.
        testing_support::child_process reset;
        // start() gives an empty string when "ready" was not seen, so a non-empty one means
        // success.
        ASSERT_NE(reset.start({WLC_DEVSIM_BIN, "--root", root.dir(), "--scenario", file, "--reset"}, "ready", 10000), "")
            << reset.output();
    }
    // Started without --reset, the device now finds the state that the reset run left: scenario
    // values and a new password.
    ASSERT_TRUE(device.start()) << device.output();
    EXPECT_EQ(samples("RU"), "seeded ");
    EXPECT_EQ(samples("CA"), "seeded ");
    EXPECT_EQ(device.control({{"cmd", "firmware"}})["bootable"], 1);
    EXPECT_NE(testing_support::read_file(root.path("/etc/initial-admin-password")), password);
    EXPECT_EQ(testing_support::read_file(backup), "from the scenario\n");
    device.stop();

    // A saved configuration that does not load is never replaced: the device does not start.
    std::string const broken = "#!/usr/bin/clish\nno|such|#|OBJ_CREATE|x\n";
    // Written while the device is stopped, so that the next start is the first to read it.
    std::ofstream(root.path("/mnt/data/system/running_config"), std::ios::trunc) << broken;
    testing_support::child_process process;
    EXPECT_EQ(process.start({WLC_DEVSIM_BIN, "--root", root.dir(), "--scenario", file}, "ready", 10000), "");
    EXPECT_NE(process.output().find("does not load"), std::string::npos) << process.output();
    EXPECT_EQ(testing_support::read_file(root.path("/mnt/data/system/running_config")), broken);
}

TEST(devsim_start, refuses_a_scenario_that_is_not_json) {
    temp_root root;
    std::string file = root.path("/scenario.json");
    std::ofstream(file) << "{ not json";
    testing_support::child_process process;
    // Here the empty string is the expected result: the process must never report that it is
    // ready.
    EXPECT_EQ(process.start({WLC_DEVSIM_BIN, "--root", root.dir(), "--scenario", file}, "ready", 10000), "");
    EXPECT_NE(process.output().find("is not JSON"), std::string::npos) << process.output();
}

}  // namespace
