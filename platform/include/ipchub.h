// Client side of the device's IPC hub: one request frame out, one reply frame
// back, over a Unix stream socket.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>

#define IPCHUB_SOCKET_PATH "/var/sockets/qlix_ipchub.sock"

// The frame header of the hub, 52 bytes, little-endian; the payload follows it.
#pragma pack(push, 1)
struct message_s {
    uint16_t code;  // message class (high byte) and operation (low byte)
    uint8_t reserved0[4];
    uint8_t target;  // daemon: 3 configuration manager, 18 operational information, 49 remote execution
    uint8_t unit;    // the device's unit number
    uint8_t reserved1[6];
    uint8_t status;  // reply: 0 success, 8 target offline, other values failure
    uint8_t reserved2[5];
    uint32_t length;  // payload length in bytes
    uint8_t reserved3[28];
    // payload follows
    unsigned char* payload() { return reinterpret_cast<unsigned char*>(this) + sizeof(message_s); }
    const unsigned char* payload() const { return reinterpret_cast<const unsigned char*>(this) + sizeof(message_s); }
};
#pragma pack(pop)

static_assert(sizeof(message_s) == 52, "hub frame header is 52 bytes");
static_assert(offsetof(message_s, code) == 0, "code at 0");
static_assert(offsetof(message_s, target) == 6, "target at 6");
static_assert(offsetof(message_s, unit) == 7, "unit at 7");
static_assert(offsetof(message_s, status) == 14, "status at 14");
static_assert(offsetof(message_s, length) == 20, "length at 20");

enum : uint8_t {
    IPCHUB_STATUS_OK = 0,
    IPCHUB_STATUS_OFFLINE = 8,
};

// Sends `header` (its length field names the payload size) and `payload`, waits
// up to timeout_ms for the reply and stores it in *answer (malloc'ed, header and
// payload together; the caller frees it). Returns 0 when the exchange took place.
int send_message_to_server(int fd, const message_s* header, const void* payload, message_s** answer, int timeout_ms);

// Connects a (non-blocking) socket to `address` within timeout_ms; 0 on success.
int socket_connect_timeo(int fd, const struct sockaddr_un* address, int timeout_ms);

// Puts the descriptor in non-blocking mode; 0 on success.
int set_socket_nonblocking(int fd);

// Creates a Unix-domain socket bound to the given client address (unlinked
// first); negative with errno set on failure.
int socket_init(const char* local_address);

// Connects fd to the daemon's address; negative on failure, -2 with errno ENOENT
// when the daemon's socket file does not exist.
int socket_connect(int fd, const char* daemon_address);

// The device's alive signal: tells the watchdog that the caller is still at work
// and shifts its time-out. Records are opaque 16-byte blocks.
struct keepalive_record {
    unsigned char bytes[16];
};
int send_and_shift_timeout(keepalive_record* current, keepalive_record* previous, int count);
