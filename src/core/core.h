// Queries to the device's daemons over the IPC hub, configuration changes and
// TACACS+ accounting records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/json.h"
#include "ipchub.h"

using query_callback = std::function<bool(message_s*)>;

// Daemons behind the hub.
enum hub_target : uint8_t {
    HUB_TARGET_CFG = 3,
    HUB_TARGET_OI = 18,
    HUB_TARGET_REXD = 49,
};

// Message codes of the query kinds.
enum hub_code : uint16_t {
    HUB_CODE_QUERY = 0x1400,
    HUB_CODE_COMMIT = 0x1241,
    HUB_CODE_ROLLBACK = 0x1242,
    HUB_CODE_RESTORE = 0x1243,
    HUB_CODE_CONFIRM = 0x1247,
    HUB_CODE_IS_CHANGED = 0x1256,
    HUB_CODE_VALIDATE = 0x1259,
    HUB_CODE_GET_TIMERS = 0x1263,
    HUB_CODE_REXD_MONITOR = 0x4402,
    HUB_CODE_ACCOUNTING = 0x4405,
};

// Payload of commit, confirm, rollback and restore.
#pragma pack(push, 1)
struct cfg_operation_record {
    uint32_t value;  // the session id of the requesting user
    char name[328];  // the user name, always NUL-terminated
};

// Payload of an accounting record (code 0x4405).
struct tacacs_accounting_record {
    char user[32];
    uint8_t user_flag;
    char address[64];
    uint8_t address_flag;
    char service[32];
    uint8_t service_flag;
    char action[8320];
    uint8_t action_flag;
};
#pragma pack(pop)

static_assert(sizeof(cfg_operation_record) == 332, "operation record is 332 bytes");
static_assert(offsetof(cfg_operation_record, name) == 4, "name at 4");
static_assert(sizeof(tacacs_accounting_record) == 8452, "accounting record is 8452 bytes");
static_assert(offsetof(tacacs_accounting_record, address) == 33, "address at 33");
static_assert(offsetof(tacacs_accounting_record, service) == 98, "service at 98");
static_assert(offsetof(tacacs_accounting_record, action) == 131, "action at 131");
static_assert(offsetof(tacacs_accounting_record, action_flag) == 8451, "last flag at 8451");

// Time-outs of the query kinds, in milliseconds.
constexpr int kQueryTimeoutMs = 30000;
constexpr int kCommitTimeoutMs = 1200000;
constexpr int kRestoreTimeoutMs = 3100000;
constexpr int kConfirmTimeoutMs = 5000;
constexpr size_t kRexdMonitorCommandSize = 1372;

// The one transport of every query, on the main hub socket. The caller holds
// the main socket's mutex.
bool hubrpc2_query_pure_(message_s* header, void const* payload, query_callback const& cb, int timeout_ms);

// The request's memo of configuration reads. While a request is served (a
// read_memo_scope lives on its thread: the dispatcher opens one per request,
// where it resets the command guard), a read of the configuration manager
// (OBJ_GET, OBJ_GET_BY_FILTER, ATTR_GET, OBJ_GET_ELEM_NAMES) whose exact text
// was already answered in the request is answered from the memo, without a
// round trip: the callback gets a copy of the reply frame the device sent.
// Only a reply with the success status that its callback accepted (returned
// true) is kept; a failed read is never kept, so it goes out again. Anything
// else sent through the transport (a command, a transaction, commit,
// confirm, rollback, restore, validation, remote execution, accounting, an
// operational-information command) empties the memo before it is sent, so a
// read after a change is always a fresh read. The memo belongs to the thread
// serving the request: other threads, and code outside a request, read
// without it.
class read_memo_scope {
public:
    read_memo_scope();
    ~read_memo_scope();
    read_memo_scope(read_memo_scope const&) = delete;
    read_memo_scope& operator=(read_memo_scope const&) = delete;

private:
    bool outer_active_;
};

// Empties this thread's memo: for a change sent to the device another way
// than through the transport (the file manager's copy, the shell, the candidate file rewritten).
void read_memo_clear();

bool hubrpc2_query_oi(char const* query, query_callback const& cb);
bool hubrpc2_query_cfg(char const* query, query_callback const& cb);
bool hubrpc2_query_rexd_monitor(void const* command, query_callback const& cb);
bool hubrpc2_query_cfg_commit(char const* user, int sid, query_callback const& cb);
bool hubrpc2_query_cfg_rollback(char const* user, int sid, query_callback const& cb);
bool hubrpc2_query_cfg_restore(char const* user, int sid, query_callback const& cb);
bool hubrpc2_query_cfg_confirm(char const* user, int sid, query_callback const& cb);
bool hubrpc2_query_cfg_is_changed(query_callback const& cb);
bool hubrpc2_query_validate_configuration(query_callback const& cb);
bool hubrpc2_query_cfg_get_timers(query_callback const& cb);

// Sends one configuration command (or transaction) and writes the generic
// success, or the device's refusal as a 500 error. A transport failure returns
// false and leaves resp untouched.
bool apply_command(std::string const& command, json& resp);

// The payload of a reply frame as text: up to its first NUL, never past its length.
std::string reply_payload_text(message_s const* reply);

// Packs one accounting record and hands it to the remote-execution daemon.
// The caller holds the main socket's mutex.
bool write_tacacs_log(std::string const& user, std::string const& address, std::string const& action);

// Fills an accounting record (zeroed, texts cut to their fields, flags set).
void fill_tacacs_record(tacacs_accounting_record& record, std::string const& user, std::string const& address,
                        std::string const& action);
