// Client of the device's remote-execution daemon (rexd).
//
// A command is submitted to the daemon separately (through the IPC hub); a run
// of this client then attaches to the execution: a data socket carries the
// command's output, a management socket carries the daemon's end report (with
// the exit code) and the signals the client forwards. The daemon tells its
// clients apart by the bound paths of their two sockets, which carry the
// calling thread's id.
#pragma once

#include <cstddef>
#include <cstdint>

// Flags of a run.
enum rexd_flag : uint8_t {
    REXD_FLAG_ATTACH = 1,     // connect the data socket and hand its output on
    REXD_FLAG_NO_OUTPUT = 8,  // the data socket is connected but never read
};

// The parameters of one run, passed by value.
struct rexd_ctx {
    uint8_t flags = 0;
    int32_t* exit_code = nullptr;  // receives the exit code the daemon reports; may be null
};

// The 12-byte management message, in both directions.
#pragma pack(push, 1)
struct rexd_mgmt_message {
    uint8_t byte_order;  // bit 0 set: the words are in the sender's native order; clear: network order
    uint8_t zero[3];
    uint32_t word1;  // to the daemon: a signal number; from it: non-zero when the execution has ended
    uint32_t word2;  // to the daemon: 0; from it: the exit code (signed)
};
#pragma pack(pop)

static_assert(sizeof(rexd_mgmt_message) == 12, "management message is 12 bytes");
static_assert(offsetof(rexd_mgmt_message, word1) == 4, "word 1 at 4");
static_assert(offsetof(rexd_mgmt_message, word2) == 8, "word 2 at 8");

#define REXD_DATA_SOCKET_PATH "/var/sockets/rexd.sock"
#define REXD_MGMT_SOCKET_PATH "/var/sockets/rexd_mgmt.sock"
#define REXD_DATA_CLIENT_PATH_FORMAT "/var/sockets/rexd.%lu.client"
#define REXD_MGMT_CLIENT_PATH_FORMAT "/var/sockets/rexd.mgmt.%lu.client"

constexpr size_t kRexdChunkSize = 4096;

// Carries out one run on the calling thread, from attaching to the daemon to
// the clean-up. `remote` selects the host; only 0 (this device) is supported.
// Returns 0 when the run ended after it was set up, -1 when setting it up or
// cleaning it up failed.
//
// The run never touches the process's terminal or standard streams: output goes
// only to the background operation's handler. The caller's thread is expected
// to have every signal blocked (background-operation workers are created so);
// signals sent to it are read from a signal descriptor and forwarded to the
// daemon, and the mask is left as it was found.
int remote_execution(rexd_ctx ctx, int remote);

// Registers fd with the epoll set for readability, error and hang-up,
// edge-triggered, with the descriptor as the event's data. 0 on success; -1
// when a descriptor is -1 or the registration fails.
int remote_execution_add_event(int epoll_fd, int fd);

// Moves one chunk (with `drain`: every available chunk) of at most 4096 bytes
// from in_fd to out_fd (skipped when out_fd is -1) and to the handler of the
// calling thread's background operation. Returns -1 when the data side
// (`is_input` false) reached its end, else 0.
int remote_execution_handler(int in_fd, int out_fd, bool is_input, bool drain);

// The management message's words in host order, converted from network order
// when bit 0 of the byte-order flag is clear.
void rexd_mgmt_message_to_host(rexd_mgmt_message& message);
