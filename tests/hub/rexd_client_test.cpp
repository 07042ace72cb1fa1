// The remote-execution client against a daemon played by the test: the two
// sockets it attaches with, the management message in both byte orders, the
// output handed to the operation's handler, signal forwarding and clean-up.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "administration/background-operations.h"
#include "classes/rexd-wrappers.h"
#include "device_root.h"
#include "support/temp_root.h"

using testing_support::temp_root;

namespace {

using clock_type = std::chrono::steady_clock;

// Unlinks the path first because bind fails on a name that already exists. The backlog lets a
// client's connect succeed before the test gets round to accepting it. The caller owns the
// descriptor and closes it.
int listen_at(std::string const& device_path) {
    std::string path = device::device_path(device_path);
    ::unlink(path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure is zeroed and one byte is held back, so the copied path stays NUL-terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
        throw std::runtime_error("cannot listen on " + path);
    return fd;
}

// Gives -1 both for a time-out and for a failed accept, so a test can also use it to show that
// nobody connects.
int accept_within(int listen_fd, int timeout_ms) {
    pollfd p{listen_fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) != 1) return -1;
    return ::accept(listen_fd, nullptr, nullptr);
}

// The path the client bound its own end to, which is how a test learns the client's file name from
// the daemon's side. Empty when the peer cannot be read.
std::string peer_path(int fd) {
    sockaddr_un addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    return addr.sun_path;
}

// Reads exactly n bytes within the time-out ("" when they did not come).
std::string read_bytes(int fd, size_t n, int timeout_ms) {
    std::string out;
    // The deadline is fixed once, so a peer that sends a byte at a time cannot stretch the wait.
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    while (out.size() < n) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) != 1) return {};
        char buf[256];
        // Never asks for more than is still missing: bytes of a following message stay in the
        // socket for the next call.
        ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        // Zero means the peer closed. Whatever had arrived by then is dropped, so the caller sees
        // either all n bytes or none.
        if (got <= 0) return {};
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

// MSG_NOSIGNAL turns a write to a closed peer into a failed assertion instead of a SIGPIPE that
// would end the test process. The assertion returns from this helper only; the calling test runs
// on.
void send_bytes(int fd, std::string const& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// The 12-byte management message, built byte by byte.
std::string mgmt_bytes(uint8_t order, std::vector<uint8_t> const& word1, std::vector<uint8_t> const& word2) {
    // Byte 0 holds the order, bytes 1 to 3 stay zero, word 1 fills bytes 4 to 7 and word 2 bytes 8
    // to 11. Both vectors must hold at least four bytes, given as they travel: 7 is {0, 0, 0, 7}
    // in network order and {7, 0, 0, 0} in little-endian native order.
    std::string m(12, '\0');
    m[0] = static_cast<char>(order);
    for (size_t i = 0; i < 4; ++i) {
        m[4 + i] = static_cast<char>(word1[i]);
        m[8 + i] = static_cast<char>(word2[i]);
    }
    return m;
}

bool wait_for(std::function<bool()> const& condition, int timeout_ms = 5000) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    while (clock_type::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, for a condition that came true during the final sleep.
    return condition();
}

bool any_line_contains(std::vector<std::string> const& lines, std::string const& text) {
    for (auto const& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

constexpr char kType[] = "rexd-test";

// The daemon side: both listening sockets under the test's device root, and
// one background operation whose handler records every chunk it is given.
class rexd_client : public ::testing::Test {
protected:
    // Both sockets listen before a test starts an operation, so the worker's connects find them.
    void SetUp() override {
        data_listen_ = listen_at(REXD_DATA_SOCKET_PATH);
        mgmt_listen_ = listen_at(REXD_MGMT_SOCKET_PATH);
    }

    void TearDown() override {
        // Let a worker still attached see its end before the root goes away.
        for (int fd : {data_, mgmt_, data_listen_, mgmt_listen_})
            if (fd >= 0) ::close(fd);
        // The handler points back at this fixture, so the wait also keeps the members alive while
        // a worker may still call it. The result is not checked: after five seconds teardown
        // carries on.
        wait_for([] { return get_rexd_operations_by_type(kType).empty(); });
    }

    // Returns the operation's id, which the tests also use as the worker's pthread id. The worker
    // writes through exit_code, so the caller's variable has to outlive the run.
    unsigned long start(uint8_t flags, int32_t* exit_code = nullptr) {
        rexd_operation op;
        op.type = kType;
        op.name = "test";
        op.file = "capture.pcap";
        // Called from the worker while the test thread reads the same vectors, hence the lock. The
        // id is taken from the copy handed in, since op.id is not set here.
        op.handler = [this](std::string const& chunk, rexd_operation const& copy) {
            std::lock_guard<std::mutex> lock(chunks_mutex_);
            chunks_.push_back(chunk);
            handled_ids_.push_back(copy.id);
        };
        return start_and_add_rexd_operation(rexd_ctx{flags, exit_code}, op);
    }

    // Accepts the worker's data (when attached) and management connections.
    void attach(bool with_data = true) {
        // The two listeners queue separately, so accepting data first works whichever socket the
        // worker connects first. A test that starts without REXD_FLAG_ATTACH must pass false, or
        // this waits five seconds and fails.
        if (with_data) {
            data_ = accept_within(data_listen_, 5000);
            ASSERT_GE(data_, 0);
        }
        mgmt_ = accept_within(mgmt_listen_, 5000);
        ASSERT_GE(mgmt_, 0);
    }

    bool listed(unsigned long id) {
        rexd_operation op;
        return find_rexd_operation(id, op);
    }

    bool ended(unsigned long id) {
        return wait_for([&] { return !listed(id); });
    }

    // Returns a copy made under the lock, so a test can go through it while the worker still
    // appends.
    std::vector<std::string> chunks() {
        std::lock_guard<std::mutex> lock(chunks_mutex_);
        return chunks_;
    }

    // For checks on the text alone, where it does not matter how the stream was cut into chunks.
    std::string joined() {
        std::string all;
        for (auto const& c : chunks()) all += c;
        return all;
    }

    // Declared first, so it is set up before SetUp resolves any device path and is destroyed after
    // the other members.
    temp_root root_;
    int data_listen_ = -1;
    int mgmt_listen_ = -1;
    // -1 means not open. A test that closes a connection itself resets its member, or TearDown
    // would close a number that may by then belong to another descriptor.
    int data_ = -1;
    int mgmt_ = -1;
    std::mutex chunks_mutex_;
    std::vector<std::string> chunks_;
    std::vector<unsigned long> handled_ids_;
};

TEST_F(rexd_client, ClientSocketsCarryTheWorkerThreadIdAndVanishAfterTheRun) {
    unsigned long id = start(REXD_FLAG_ATTACH);
    attach();
    std::string data_client = device::device_path("/var/sockets/rexd." + std::to_string(id) + ".client");
    std::string mgmt_client = device::device_path("/var/sockets/rexd.mgmt." + std::to_string(id) + ".client");
    EXPECT_EQ(peer_path(data_), data_client);
    EXPECT_EQ(peer_path(mgmt_), mgmt_client);
    EXPECT_EQ(::access(data_client.c_str(), F_OK), 0);

    // A non-zero word 1 reports the end of the run and word 2 carries the exit code, here 0.
    send_bytes(mgmt_, mgmt_bytes(1, {1, 0, 0, 0}, {0, 0, 0, 0}));
    ASSERT_TRUE(ended(id));
    EXPECT_NE(::access(data_client.c_str(), F_OK), 0);
    EXPECT_NE(::access(mgmt_client.c_str(), F_OK), 0);
}

// The end report in both byte orders, and one whose word 1 is zero.
TEST_F(rexd_client, EndReportInBothByteOrders) {
    struct end_case {
        char const* what;
        std::string message;
        int32_t expected;
    };
    // Bytes ff ff ff fe in network order are 0xfffffffe, which is -2 as an int32_t. In the last
    // case word 1 is zero: the run still ends, but the 9 is not stored and exit_code keeps its
    // starting value of -1000.
    end_case const cases[] = {
        {"network order", mgmt_bytes(0, {0, 0, 0, 1}, {0, 0, 0, 7}), 7},
        {"native order", mgmt_bytes(1, {1, 0, 0, 0}, {7, 0, 0, 0}), 7},
        {"negative code", mgmt_bytes(0, {0, 0, 0, 1}, {0xff, 0xff, 0xff, 0xfe}), -2},
        {"not ended: no code", mgmt_bytes(1, {0, 0, 0, 0}, {9, 0, 0, 0}), -1000},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t exit_code = -1000;
        unsigned long id = start(REXD_FLAG_ATTACH, &exit_code);
        attach();
        send_bytes(mgmt_, c.message);
        ASSERT_TRUE(ended(id));  // the list's mutex orders the worker's write before this read
        EXPECT_EQ(exit_code, c.expected);
        ::close(data_);
        ::close(mgmt_);
        data_ = mgmt_ = -1;
    }
}

TEST_F(rexd_client, ShortManagementMessageIsSkippedAndTheRunGoesOn) {
    int32_t exit_code = -1000;
    unsigned long id = start(REXD_FLAG_ATTACH, &exit_code);
    attach();
    // The length is given because the literal contains NUL bytes, at which a plain conversion to
    // string would stop.
    send_bytes(mgmt_, std::string("\x01\x00\x00\x00\x01", 5));
    // Waiting for the log line proves the five bytes were read on their own. Sent at once, the
    // next message could join them in the stream and be read as one longer piece.
    ASSERT_TRUE(wait_for(
        [] { return any_line_contains(testing_support::local_log_lines(), "lenght of message incorrect (5 != 12)"); }));
    EXPECT_TRUE(listed(id));
    send_bytes(mgmt_, mgmt_bytes(1, {1, 0, 0, 0}, {3, 0, 0, 0}));
    ASSERT_TRUE(ended(id));
    EXPECT_EQ(exit_code, 3);
}

TEST_F(rexd_client, OutputReachesTheHandlerOfItsOperation) {
    unsigned long id = start(REXD_FLAG_ATTACH);
    attach();
    send_bytes(data_, "Got 10\n");
    // The first chunk must be in before more is sent, or both writes could arrive as a single
    // chunk and front() would not match.
    ASSERT_TRUE(wait_for([&] { return !chunks().empty(); }));
    EXPECT_EQ(chunks().front(), "Got 10\n");
    // Output sent together with the end report is still read at the end.
    send_bytes(data_, "120 packets captured\n");
    send_bytes(mgmt_, mgmt_bytes(1, {1, 0, 0, 0}, {0, 0, 0, 0}));
    ASSERT_TRUE(ended(id));
    EXPECT_EQ(joined(), "Got 10\n120 packets captured\n");
    std::lock_guard<std::mutex> lock(chunks_mutex_);
    for (auto handled : handled_ids_) EXPECT_EQ(handled, id);
}

TEST_F(rexd_client, ChunksAreCutAtTheirSizeAndAtTheirFirstNul) {
    unsigned long id = start(REXD_FLAG_ATTACH);
    attach();
    std::string full(kRexdChunkSize, 'a');
    // 31 bytes on the wire: ten b, a NUL, twenty c. The handler is expected to get just the ten b.
    std::string with_nul = std::string(10, 'b') + std::string(1, '\0') + std::string(20, 'c');
    send_bytes(data_, full);
    ASSERT_TRUE(wait_for([&] { return !chunks().empty(); }));
    send_bytes(data_, with_nul);
    ASSERT_TRUE(wait_for([&] { return chunks().size() >= 2; }));
    send_bytes(mgmt_, mgmt_bytes(1, {1, 0, 0, 0}, {0, 0, 0, 0}));
    ASSERT_TRUE(ended(id));
    auto got = chunks();
    // Exactly two: the bytes after the NUL do not turn up as a third chunk.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], full);
    EXPECT_EQ(got[1], std::string(10, 'b'));
}

TEST_F(rexd_client, UnreadOutputFlagConnectsButHandsNothingOn) {
    unsigned long id = start(REXD_FLAG_ATTACH | REXD_FLAG_NO_OUTPUT);
    attach();
    send_bytes(data_, "Got 10\n");
    // That nothing is handed on cannot be waited for, so the worker gets 100 ms to meet the output
    // while the run is still going.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send_bytes(mgmt_, mgmt_bytes(1, {1, 0, 0, 0}, {0, 0, 0, 0}));
    ASSERT_TRUE(ended(id));
    EXPECT_TRUE(chunks().empty());
}

TEST_F(rexd_client, WithoutAttachOnlyTheManagementSocketConnects) {
    unsigned long id = start(0);
    attach(false);
    // Checked once the management connection is in, so the worker is known to have started
    // connecting.
    EXPECT_EQ(accept_within(data_listen_, 100), -1);
    send_bytes(mgmt_, mgmt_bytes(1, {1, 0, 0, 0}, {0, 0, 0, 0}));
    EXPECT_TRUE(ended(id));
}

TEST_F(rexd_client, HangUpEndsTheRunWithoutReadingTheRest) {
    unsigned long id = start(REXD_FLAG_ATTACH);
    attach();
    // Whether this text reaches the handler is left open; the test only asks that the run ends
    // without an end report.
    send_bytes(data_, "late output");
    ::close(mgmt_);
    ::close(data_);
    data_ = mgmt_ = -1;
    EXPECT_TRUE(ended(id));
}

// SIGINT sent to the worker (what a cancel does) reaches the daemon as a
// management message and leaves the host running.
TEST_F(rexd_client, SignalToTheWorkerIsForwardedToTheDaemon) {
    unsigned long id = start(REXD_FLAG_ATTACH);
    attach();
    {
        // The worker needs this lock to take itself off the list, so while it is held the thread
        // still exists and its id is valid for pthread_kill.
        std::lock_guard<std::mutex> lock(rexd_operations_mutex);
        ASSERT_EQ(pthread_kill(static_cast<pthread_t>(id), SIGINT), 0);
    }
    // Byte 0 is 1, native order, so on a little-endian host word 1 reads as 2 and word 2 as 0.
    EXPECT_EQ(read_bytes(mgmt_, 12, 5000), std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_TRUE(listed(id));  // listed until the daemon reports the end
    // 0x82 is 130, the usual shell status after SIGINT (128 + 2). No exit_code was passed, so only
    // the end is checked.
    send_bytes(mgmt_, mgmt_bytes(1, {1, 0, 0, 0}, {0x82, 0, 0, 0}));
    EXPECT_TRUE(ended(id));
}

// Repeated because the signal races with the worker's start-up and may land at a different point
// each round. An unhandled SIGINT would end the whole test process, not just the worker.
TEST_F(rexd_client, SignalRightAfterStartDoesNotEndTheHost) {
    for (int i = 0; i < 20; ++i) {
        unsigned long id = start(REXD_FLAG_ATTACH);
        {
            std::lock_guard<std::mutex> lock(rexd_operations_mutex);
            pthread_kill(static_cast<pthread_t>(id), SIGINT);
        }
        // Accepting only after the signal shows that one raised before the daemon has answered is
        // kept and forwarded.
        attach();
        std::string forwarded = read_bytes(mgmt_, 12, 5000);
        // On a time-out the string is empty and substr(0, 8) is empty too, so the check fails
        // without throwing.
        EXPECT_EQ(forwarded.substr(0, 8), std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8));
        send_bytes(mgmt_, mgmt_bytes(1, {1, 0, 0, 0}, {0, 0, 0, 0}));
        ASSERT_TRUE(ended(id));
        ::close(data_);
        ::close(mgmt_);
        data_ = mgmt_ = -1;
    }
}

TEST_F(rexd_client, StaleClientSocketFileIsReplaced) {
    // A file left at a client path by an earlier run does not stop the next one.
    std::thread probe([this] {
        // Client files are named after the calling thread, so the run has to happen on the very
        // thread that planted the file.
        unsigned long self = static_cast<unsigned long>(pthread_self());
        std::string stale = device::device_path("/var/sockets/rexd.mgmt." + std::to_string(self) + ".client");
        FILE* f = std::fopen(stale.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        // remote_execution blocks until the end is reported, so the daemon's side needs a thread
        // of its own.
        std::thread daemon([this] {
            int data = accept_within(data_listen_, 5000);
            int mgmt = accept_within(mgmt_listen_, 5000);
            if (mgmt >= 0) send_bytes(mgmt, mgmt_bytes(1, {1, 0, 0, 0}, {0, 0, 0, 0}));
            read_bytes(mgmt, 1, 2000);  // until the client closes
            ::close(data);
            ::close(mgmt);
        });
        EXPECT_EQ(remote_execution(rexd_ctx{REXD_FLAG_ATTACH, nullptr}, 0), 0);
        daemon.join();
        EXPECT_NE(::access(stale.c_str(), F_OK), 0);
    });
    probe.join();
}

class rexd_client_without_daemon : public ::testing::Test {
protected:
    temp_root root_;
};

TEST_F(rexd_client_without_daemon, MissingDaemonFailsTheRunAndLeavesNoFiles) {
    int result = 0;
    unsigned long self = 0;
    // A separate thread gives the run its own id. Join comes before result and self are read, so
    // neither needs a lock.
    std::thread worker([&] {
        self = static_cast<unsigned long>(pthread_self());
        result = remote_execution(rexd_ctx{REXD_FLAG_ATTACH, nullptr}, 0);
    });
    worker.join();
    EXPECT_EQ(result, -1);
    // With no listener under the root, connect fails with ENOENT, whose text ends the logged line.
    // The data socket's own failure line must not appear.
    auto lines = testing_support::local_log_lines();
    EXPECT_TRUE(any_line_contains(lines, "cannot estabilish connection with REXd (No such file or directory)"));
    EXPECT_FALSE(any_line_contains(lines, "socket_connect (data) failed"));
    EXPECT_NE(::access(device::device_path("/var/sockets/rexd." + std::to_string(self) + ".client").c_str(), F_OK), 0);
}

TEST_F(rexd_client_without_daemon, OperationLeavesTheListWhenItsRunFails) {
    rexd_operation op;
    op.type = kType;
    op.file = "x";
    unsigned long id = start_and_add_rexd_operation(rexd_ctx{REXD_FLAG_ATTACH, nullptr}, op);
    // The run may already have failed and left the list before this first look; that passes as
    // well.
    EXPECT_TRUE(wait_for([&] {
        rexd_operation found;
        return !find_rexd_operation(id, found);
    }));
}

// A cancel that reaches the worker after its run has closed the signal
// descriptor (the operation is listed until the worker removes it) stays
// pending on the worker and is taken there; the host never sees it.
TEST_F(rexd_client_without_daemon, LateCancelIsAbsorbedByTheWorker) {
    rexd_operation op;
    op.type = kType;
    op.file = "late";
    unsigned long id = 0;
    {
        // Held across start and add, so the worker cannot try to remove itself before it has been
        // listed.
        std::lock_guard<std::mutex> lock(rexd_operations_mutex);
        op.id = start_rexd_operation(rexd_ctx{REXD_FLAG_ATTACH, nullptr});
        id = op.id;
        add_rexd_operation(op);
        // The run fails at once (no daemon); its worker then waits for this
        // lock to remove itself, so the thread is still there to be signalled.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(pthread_kill(static_cast<pthread_t>(id), SIGINT), 0);
    }
    EXPECT_TRUE(wait_for([&] {
        rexd_operation found;
        return !find_rexd_operation(id, found);
    }));
    // Leaves time for a stray SIGINT to show itself: it would end the process here, inside the
    // test that caused it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(rexd_client_without_daemon, RemoteHostIsRefused) {
    int result = 0;
    // The other tests pass 0 as second argument; with 1 the run is refused with -1.
    std::thread worker([&] { result = remote_execution(rexd_ctx{REXD_FLAG_ATTACH, nullptr}, 1); });
    worker.join();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(any_line_contains(testing_support::local_log_lines(), "remote connection not supported!"));
}

TEST(rexd_mgmt_message, ConvertsNetworkOrderOnly) {
    rexd_mgmt_message network{};
    // {0, 0, 1, 2} in network order is 1 * 256 + 2 = 258.
    std::memcpy(&network, mgmt_bytes(0, {0, 0, 0, 1}, {0, 0, 1, 2}).data(), 12);
    rexd_mgmt_message_to_host(network);
    EXPECT_EQ(network.word1, 1u);
    EXPECT_EQ(network.word2, 258u);
    rexd_mgmt_message native{};
    // {2, 1, 0, 0} is 258 on a little-endian host and must come through unswapped.
    std::memcpy(&native, mgmt_bytes(1, {2, 1, 0, 0}, {3, 0, 0, 0}).data(), 12);
    rexd_mgmt_message_to_host(native);
    EXPECT_EQ(native.word1, 258u);
    EXPECT_EQ(native.word2, 3u);
}

}  // namespace
