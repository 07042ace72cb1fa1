#include "configuration/lifecycle.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "device_root.h"

namespace {

using session_operation = std::function<bool(char const*, int, std::function<bool(message_s*)> const&)>;

// Present while the device is putting a configuration in force.
constexpr char const* kApplyingLockFile = "/var/run/config_applying.lock";

constexpr size_t kErrorListHead = 16;
constexpr size_t kErrorListCountOffset = 8;
constexpr uint32_t kErrorListMaxEntries = 10;

uint32_t read_u32(unsigned char const* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A text of `width` bytes, up to its first NUL.
std::string text_in(unsigned char const* p, size_t width) {
    return record_text(reinterpret_cast<char const*>(p), width);
}

// Writes the refusal of the configuration manager: status 500, the status
// byte as "rcode" and the entries of its error list as "message".
bool write_refusal(message_s const* reply, json& resp) {
    resp["error"] = {{"status", 500},
                     {"rcode", static_cast<int>(reply->status)},
                     {"message", config_error_list_to_json(reply->payload(), reply->length)}};
    return false;
}

bool operation_callback(message_s* reply, json& resp) {
    if (reply->status == IPCHUB_STATUS_OK) return rpc_generic_success(resp);
    return write_refusal(reply, resp);
}

// Runs one session operation (commit, confirm, rollback, restore) for the
// caller's user name and session id. Each changes what is in force or in the
// candidate, so a caller without edit mode is refused as every change is.
bool execute_command(json const& req, json& resp, session_operation const& operation) {
    if (!check_contains(req, resp, json{{"args.user.name", ""}, {"args.user.edit_mode", ""}})) return false;
    if (!check_edit_mode(resp, req["args"]["user"]["edit_mode"].get<std::string>())) return false;
    int sid = 0;
    if (!read_session_id(req, resp, "args.user.sid", sid)) return false;
    std::string name = req["args"]["user"]["name"].get<std::string>();
    return operation(name.c_str(), sid, [&resp](message_s* reply) { return operation_callback(reply, resp); });
}

// The confirm timer: the signed 32-bit word at the start of the payload. A
// reply too short to hold it is not a usable answer.
bool timer_word(message_s const* reply, int32_t* timer) {
    if (reply->length < 4) return false;
    *timer = static_cast<int32_t>(read_u32(reply->payload()));
    return true;
}

bool lock_file_exists() {
    struct stat st {};
    return ::stat(device::device_path(kApplyingLockFile).c_str(), &st) == 0;
}

// Sends one element-names query of the candidate configuration and hands the
// names to `store`.
bool query_names(attr_params const& params, std::function<void(json)> const& store) {
    std::string query = params.perform_operation(OBJ_GET_ELEM_NAMES);
    return hubrpc2_query_cfg(query.c_str(), [&store](message_s* reply) {
        store(split_names(reply_payload_text(reply)));
        return true;
    });
}

}  // namespace

json config_error_list_to_json(unsigned char const* payload, size_t length) {
    json list = json::array();
    if (payload == nullptr || length < kErrorListHead) return list;
    uint32_t count = read_u32(payload + kErrorListCountOffset);
    if (count > kErrorListMaxEntries) count = kErrorListMaxEntries;
    size_t offset = kErrorListHead;
    for (uint32_t i = 0; i < count; ++i) {
        // Every length is checked against what is left before it is used.
        if (length - offset < 4) break;
        size_t first_len = read_u32(payload + offset);
        offset += 4;
        if (first_len > length - offset) break;
        size_t first_at = offset;
        offset += first_len;
        if (length - offset < 4) break;
        size_t second_len = read_u32(payload + offset);
        offset += 4;
        if (second_len > length - offset) break;
        size_t second_at = offset;
        offset += second_len;
        list.push_back(json::array({text_in(payload + first_at, first_len), text_in(payload + second_at, second_len)}));
    }
    return list;
}

bool rpc_configuration_commit(json const& req, json& resp) {
    return execute_command(req, resp, session_operation(hubrpc2_query_cfg_commit));
}

bool rpc_configuration_confirm(json const& req, json& resp) {
    return execute_command(req, resp, session_operation(hubrpc2_query_cfg_confirm));
}

bool rpc_configuration_rollback(json const& req, json& resp) {
    return execute_command(req, resp, session_operation(hubrpc2_query_cfg_rollback));
}

bool rpc_configuration_restore(json const& req, json& resp) {
    return execute_command(req, resp, session_operation(hubrpc2_query_cfg_restore));
}

bool rpc_configuration_validate(json const&, json& resp) {
    return hubrpc2_query_validate_configuration([&resp](message_s* reply) {
        if (reply->status == IPCHUB_STATUS_OK) return true;
        return write_refusal(reply, resp);
    });
}

bool rpc_configuration_is_changed(json const&, json& resp) {
    return hubrpc2_query_cfg_is_changed([&resp](message_s* reply) {
        return rpc_success(resp, {{"is_changed", reply->status == IPCHUB_STATUS_OK}});
    });
}

bool rpc_configuration_commit_timer(json const&, json& resp) {
    return hubrpc2_query_cfg_get_timers([&resp](message_s* reply) {
        int32_t timer = 0;
        if (!timer_word(reply, &timer)) return false;
        if (timer > 0) return rpc_success(resp, {{"is_active", true}, {"timer", timer}});
        return rpc_success(resp, {{"is_active", false}, {"timer", 0}});
    });
}

bool rpc_configuration_is_need_confirm(json const&, json& resp) {
    // While a configuration is being applied no confirm can be awaited yet.
    if (lock_file_exists()) return rpc_success(resp, {{"is_need_to_confirm", false}});
    return hubrpc2_query_cfg_get_timers([&resp](message_s* reply) {
        int32_t timer = 0;
        if (!timer_word(reply, &timer)) return false;
        return rpc_success(resp, {{"is_need_to_confirm", timer >= 0}});
    });
}

bool rpc_configuration_ipv4(json const&, json& resp) {
    attr_params params;
    params.mode = "CA";
    params.object = "ip-interfaces";
    params.included_obj = "ifaces";
    params.value2 = "ipv4";
    return query_names(params, [&resp](json names) { resp["data"] = std::move(names); });
}

bool rpc_configuration_object_group(json const&, json& resp) {
    json groups = json::object();
    attr_params params;
    params.mode = "CA";
    params.object = "object-group";
    params.included_obj = "networks";
    query_names(params, [&groups](json names) { groups["network"] = std::move(names); });
    params.included_obj = "urls";
    query_names(params, [&groups](json names) { groups["urls"] = std::move(names); });
    return rpc_success(resp, groups);
}
