#include "core/core.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/command-guard.h"
#include "core/log.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "lh.h"

namespace {

struct frame_free {
    void operator()(message_s* m) const { std::free(m); }
};

message_s make_header(uint16_t code, uint8_t target, size_t length) {
    message_s header{};
    header.code = code;
    header.target = target;
    header.length = static_cast<uint32_t>(length);
    return header;
}

// The exchange of one query on the main hub socket (the caller holds its
// mutex). With `read` (a query that changes nothing), a connection found
// closed before any byte of the reply arrived (send_message_to_server answers
// -ECONNRESET: the device restarted or dropped it) is replaced and the query
// sent once more; a change is never sent twice.
bool hub_exchange(message_s* header, void const* payload, query_callback const& cb, int timeout_ms, bool read);

// Whether a command text only reads ("...|#|OBJ_GET...", ATTR_GET,
// OBJ_GET_ELEM_NAMES): such a text may be sent again.
bool reads_only(char const* query) {
    std::string text = query;
    if (text.compare(0, 3, "@A|") == 0) return false;
    size_t hash = text.compare(0, 2, "#|") == 0 ? 0 : text.find("|#|");
    if (hash == std::string::npos) return false;
    size_t start = hash == 0 ? 2 : hash + 3;
    std::string op = text.substr(start, text.find('|', start) - start);
    return op == "OBJ_GET" || op == "OBJ_GET_BY_FILTER" || op == "ATTR_GET" || op == "OBJ_GET_ELEM_NAMES";
}

// The memo of the request this thread serves (core.h: read_memo_scope).
// `generation` counts the clearings, so that a reply whose callback sent a
// change is not kept.
struct read_memo {
    bool active = false;
    uint64_t generation = 0;
    std::unordered_map<std::string, std::vector<unsigned char>> replies;
};

read_memo& this_thread_memo() {
    thread_local read_memo memo;
    return memo;
}

// A configuration read through the memo: answered from it when the same text
// was answered before, else sent, and its reply kept when it succeeded.
bool memo_read(message_s* header, char const* query, query_callback const& cb) {
    read_memo& memo = this_thread_memo();
    auto kept = memo.replies.find(query);
    if (kept != memo.replies.end()) {
        // A copy: a callback may write into the frame it is given.
        std::vector<unsigned char> frame = kept->second;
        return cb(reinterpret_cast<message_s*>(frame.data()));
    }
    uint64_t const generation = memo.generation;
    std::vector<unsigned char> frame;
    bool ok = hub_exchange(
        header, query,
        [&cb, &frame](message_s* reply) {
            // Taken before the callback runs, which may write into the frame.
            if (reply->status == IPCHUB_STATUS_OK) {
                auto const* bytes = reinterpret_cast<unsigned char const*>(reply);
                frame.assign(bytes, bytes + sizeof(message_s) + reply->length);
            }
            return cb(reply);
        },
        kQueryTimeoutMs, true);
    if (ok && !frame.empty() && memo.active && memo.generation == generation)
        memo.replies.emplace(query, std::move(frame));
    return ok;
}

bool query_text(uint8_t target, char const* query, query_callback const& cb) {
    // A request whose command texts were refused sends nothing (command-guard.h).
    if (!command_text_sendable(query)) {
        WEB_LOG_ERROR("command text refused, nothing sent");
        return false;
    }
    size_t length = std::strlen(query) + 1;
    message_s header = make_header(HUB_CODE_QUERY, target, length);
    bool const read = reads_only(query);
    if (read && target == HUB_TARGET_CFG && this_thread_memo().active) return memo_read(&header, query, cb);
    return hub_exchange(&header, query, cb, kQueryTimeoutMs, read);
}

bool query_operation(uint16_t code, char const* user, int sid, query_callback const& cb, int timeout_ms) {
    cfg_operation_record record{};
    record.value = static_cast<uint32_t>(sid);
    if (user != nullptr) std::strncpy(record.name, user, sizeof record.name - 1);
    message_s header = make_header(code, HUB_TARGET_CFG, sizeof record);
    return hubrpc2_query_pure_(&header, &record, cb, timeout_ms);
}

bool query_empty(uint16_t code, query_callback const& cb, bool read) {
    message_s header = make_header(code, HUB_TARGET_CFG, 0);
    return hub_exchange(&header, nullptr, cb, kQueryTimeoutMs, read);
}

// Copies text into a fixed field, cut to the field's size minus one; the rest stays zero.
void copy_field(char* field, size_t size, std::string const& text) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
}

}  // namespace

bool hubrpc2_query_pure_(message_s* header, void const* payload, query_callback const& cb, int timeout_ms) {
    return hub_exchange(header, payload, cb, timeout_ms, false);
}

namespace {

bool hub_exchange(message_s* header, void const* payload, query_callback const& cb, int timeout_ms, bool read) {
    // Whatever a change does, the replies kept before it may be out of date.
    if (!read) read_memo_clear();
    auto& wrapper = get_sock_wrapper();
    int fd = wrapper.sock();
    if (fd < 0) {
        WEB_LOG_ERROR("nipc[sock_conf]: sock is null");
        return false;
    }
    header->unit = static_cast<uint8_t>(lh_unit_id_get());
    message_s* raw = nullptr;
    int rc = send_message_to_server(fd, header, payload, &raw, timeout_ms);
    if (rc == -ECONNRESET && read) {
        // The hub closed the connection (a restart) before it began a reply:
        // a read is sent once more, on a new connection.
        wrapper.close();
        WEB_LOG_DEBUG("nipc[sock_conf]: connection closed by the hub, read sent again");
        fd = wrapper.sock();
        if (fd < 0) {
            WEB_LOG_ERROR("nipc[sock_conf]: sock is null");
            return false;
        }
        rc = send_message_to_server(fd, header, payload, &raw, timeout_ms);
    }
    std::unique_ptr<message_s, frame_free> answer(raw);
    if (rc != 0) {
        wrapper.close();
        WEB_LOG_ERROR("nipc[sock_conf]: failed to send message (errcode=%d)", rc);
        return false;
    }
    if (!answer) {
        WEB_LOG_ERROR("nipc[sock_conf]: answer is NULL");
        return false;
    }
    if (answer->status == IPCHUB_STATUS_OFFLINE) {
        answer.reset();
        WEB_LOG_ERROR("nipc[sock_conf]: target offline");
        return false;
    }
    // An empty callback throws std::bad_function_call, which the dispatcher turns into a 500 reply.
    return cb(answer.get());
}

}  // namespace

read_memo_scope::read_memo_scope() : outer_active_(this_thread_memo().active) {
    read_memo_clear();
    this_thread_memo().active = true;
}

read_memo_scope::~read_memo_scope() {
    read_memo_clear();
    this_thread_memo().active = outer_active_;
}

void read_memo_clear() {
    read_memo& memo = this_thread_memo();
    memo.replies.clear();
    ++memo.generation;
}

bool hubrpc2_query_oi(char const* query, query_callback const& cb) { return query_text(HUB_TARGET_OI, query, cb); }

bool hubrpc2_query_cfg(char const* query, query_callback const& cb) { return query_text(HUB_TARGET_CFG, query, cb); }

bool hubrpc2_query_rexd_monitor(void const* command, query_callback const& cb) {
    message_s header = make_header(HUB_CODE_REXD_MONITOR, HUB_TARGET_REXD, kRexdMonitorCommandSize);
    return hubrpc2_query_pure_(&header, command, cb, kQueryTimeoutMs);
}

bool hubrpc2_query_cfg_commit(char const* user, int sid, query_callback const& cb) {
    return query_operation(HUB_CODE_COMMIT, user, sid, cb, kCommitTimeoutMs);
}

bool hubrpc2_query_cfg_rollback(char const* user, int sid, query_callback const& cb) {
    return query_operation(HUB_CODE_ROLLBACK, user, sid, cb, kQueryTimeoutMs);
}

bool hubrpc2_query_cfg_restore(char const* user, int sid, query_callback const& cb) {
    return query_operation(HUB_CODE_RESTORE, user, sid, cb, kRestoreTimeoutMs);
}

bool hubrpc2_query_cfg_confirm(char const* user, int sid, query_callback const& cb) {
    return query_operation(HUB_CODE_CONFIRM, user, sid, cb, kConfirmTimeoutMs);
}

bool hubrpc2_query_cfg_is_changed(query_callback const& cb) { return query_empty(HUB_CODE_IS_CHANGED, cb, true); }

bool hubrpc2_query_validate_configuration(query_callback const& cb) {
    return query_empty(HUB_CODE_VALIDATE, cb, false);
}

bool hubrpc2_query_cfg_get_timers(query_callback const& cb) { return query_empty(HUB_CODE_GET_TIMERS, cb, true); }

std::string reply_payload_text(message_s const* reply) {
    if (reply == nullptr) return std::string();
    auto const* p = reinterpret_cast<char const*>(reply->payload());
    size_t n = 0;
    while (n < reply->length && p[n] != '\0') ++n;
    return std::string(p, n);
}

bool apply_command(std::string const& command, json& resp) {
    return hubrpc2_query_cfg(command.c_str(), [&resp](message_s* reply) {
        if (reply->status == IPCHUB_STATUS_OK) return rpc_generic_success(resp);
        std::string text = reply_payload_text(reply);
        return rpc_internal_error(resp, text.empty() ? "unknown payload" : text);
    });
}

void fill_tacacs_record(tacacs_accounting_record& record, std::string const& user, std::string const& address,
                        std::string const& action) {
    std::memset(&record, 0, sizeof record);
    copy_field(record.user, sizeof record.user, user);
    copy_field(record.address, sizeof record.address, address);
    copy_field(record.service, sizeof record.service, "web");
    copy_field(record.action, sizeof record.action, action);
    record.user_flag = record.address_flag = record.service_flag = record.action_flag = 1;
}

bool write_tacacs_log(std::string const& user, std::string const& address, std::string const& action) {
    auto record = std::make_unique<tacacs_accounting_record>();
    fill_tacacs_record(*record, user, address, action);
    message_s header = make_header(HUB_CODE_ACCOUNTING, HUB_TARGET_REXD, sizeof *record);
    return hubrpc2_query_pure_(
        &header, record.get(),
        [](message_s* reply) {
            // A reply too short to hold the result code counts as a refused record.
            if (reply->length < 4) {
                WEB_LOG_DEBUG("error sending message to rexd, rcode=%d", -1);
                return false;
            }
            uint32_t rcode = 0;
            std::memcpy(&rcode, reply->payload(), sizeof rcode);
            if (rcode != 0) {
                WEB_LOG_DEBUG("error sending message to rexd, rcode=%d", static_cast<int>(rcode));
                return false;
            }
            return true;
        },
        kQueryTimeoutMs);
}
