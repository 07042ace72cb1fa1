// Client library of the device's session manager: the table of management
// sessions, their timers and the edit-mode lock on the candidate configuration.
//
// Every call takes the messaging handle first and returns 0 when the session
// manager accepted the call. Records are little-endian, packed; requests are
// zeroed by the caller before they are filled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nipc.h"

#pragma pack(push, 1)

// Credentials triple, laid out like Linux's struct ucred.
struct session_mgr_ucred_t {
    int32_t pid;
    uint32_t uid;
    uint32_t gid;
};

// Configuration command (edit mode), request and reply.
struct session_mgr_cfg_cmd_t {
    uint32_t sid;  // request: the session asking
    uint8_t reserved0[32];
    int32_t holder_sid;    // reply: the session that holds edit mode
    char holder_name[32];  // reply: its user name, NUL-terminated within the field
    uint32_t rcode;        // reply: result code
    uint8_t reserved1[256];
};

// Session-opening request.
struct session_mgr_init_req_t {
    uint8_t reserved0[4];
    uint32_t kind;  // 15
    session_mgr_ucred_t cred;
    uint8_t reserved1[46];
    uint8_t mode;  // 4
    uint8_t reserved2[32];
    char terminal[32];  // "web<n>", NUL-terminated
};

// Session-opening reply (the caller provides the whole buffer).
struct session_mgr_init_resp_t {
    int32_t sid;
    int32_t permissions;
    uint8_t reserved[128];
};

// Session-closing request.
struct session_mgr_destroy_req_t {
    uint32_t kind;  // 2
    int32_t sid;
    uint8_t reserved[28];
    session_mgr_ucred_t cred;  // the calling process
};

// Timer request and reply.
struct session_mgr_timers_req_t {
    int32_t session_number;
    int32_t sid;  // the session whose timers are refreshed
    session_mgr_ucred_t cred;
};

struct session_mgr_timers_resp_t {
    uint8_t reserved0[4];
    int32_t result;  // 0 success
    uint8_t reserved1[12];
};

// One entry of the session table.
struct session_mgr_session_t {
    int32_t sid;
    int32_t pid;
    char user[32];      // NUL-terminated within the field
    char terminal[32];  // NUL-terminated within the field
    int32_t permissions;
    uint8_t reserved[152];
};

// The session list as the plug-in hands it on: a count and the records.
struct session_mgr_sessions_t {
    uint64_t count;
    session_mgr_session_t* records;
};

#pragma pack(pop)

static_assert(sizeof(session_mgr_ucred_t) == 12, "credentials are 12 bytes");
static_assert(sizeof(session_mgr_cfg_cmd_t) == 332, "configuration command is 332 bytes");
static_assert(offsetof(session_mgr_cfg_cmd_t, holder_sid) == 36, "holder sid at 36");
static_assert(offsetof(session_mgr_cfg_cmd_t, holder_name) == 40, "holder name at 40");
static_assert(offsetof(session_mgr_cfg_cmd_t, rcode) == 72, "result code at 72");
static_assert(sizeof(session_mgr_init_req_t) == 131, "session-opening request is 131 bytes");
static_assert(offsetof(session_mgr_init_req_t, kind) == 4, "kind at 4");
static_assert(offsetof(session_mgr_init_req_t, cred) == 8, "credentials at 8");
static_assert(offsetof(session_mgr_init_req_t, mode) == 66, "mode at 66");
static_assert(offsetof(session_mgr_init_req_t, terminal) == 99, "terminal at 99");
static_assert(sizeof(session_mgr_init_resp_t) == 136, "session-opening reply is 136 bytes");
static_assert(sizeof(session_mgr_destroy_req_t) == 48, "session-closing request is 48 bytes");
static_assert(offsetof(session_mgr_destroy_req_t, sid) == 4, "sid at 4");
static_assert(offsetof(session_mgr_destroy_req_t, cred) == 36, "credentials at 36");
static_assert(sizeof(session_mgr_timers_req_t) == 20, "timer request is 20 bytes");
static_assert(offsetof(session_mgr_timers_req_t, cred) == 8, "credentials at 8");
static_assert(sizeof(session_mgr_timers_resp_t) == 20, "timer reply is 20 bytes");
static_assert(offsetof(session_mgr_timers_resp_t, result) == 4, "result at 4");
static_assert(sizeof(session_mgr_session_t) == 228, "session record is 228 bytes");
static_assert(offsetof(session_mgr_session_t, user) == 8, "user at 8");

// Edit-mode commands of session_mgr_config_cmd.
enum : uint32_t {
    SESSION_MGR_CMD_EDIT_ENABLE = 0x2041,
    SESSION_MGR_CMD_EDIT_DISABLE = 0x2042,
    SESSION_MGR_CMD_EDIT_IS_AVAILABLE = 0x2043,
    SESSION_MGR_CMD_DESTROY = 0x2031,
    SESSION_MGR_CMD_TIMERS = 0x203b,
};

// Result codes of the configuration command.
enum : uint32_t {
    SESSION_MGR_RC_OK = 0,
    SESSION_MGR_RC_EDIT_AVAILABLE = 8,
    SESSION_MGR_RC_EDIT_LOCKED = 9,
    SESSION_MGR_RC_INVALID_SID = 11,
};

int session_mgr_config_cmd(nipc_data* handle, session_mgr_cfg_cmd_t const* request, int flags, uint32_t command,
                           session_mgr_cfg_cmd_t* reply, int options);
int session_mgr_init_session(nipc_data* handle, session_mgr_init_req_t const* request, session_mgr_init_resp_t* reply,
                             int flags);
int session_mgr_destroy_session_cmd(nipc_data* handle, session_mgr_destroy_req_t const* request, uint8_t* reply,
                                    int flags, uint32_t command, int options);
// Hands out the session table: *records (released with session_mgr_free_sessions)
// and *count. An empty table gives a null pointer and 0.
int session_mgr_get_sessions(nipc_data* handle, int kind, int flags, session_mgr_session_t** records, uint64_t* count);
void session_mgr_free_sessions(session_mgr_session_t* records);
int session_mgr_timers_cmd(nipc_data* handle, session_mgr_timers_req_t const* request, size_t length, int flags,
                           uint32_t command, session_mgr_timers_resp_t* reply);
