// The configuration lifecycle: commit, confirm, rollback, restore and
// validation of the candidate configuration, and the state of the cycle.
#pragma once

#include <cstddef>
#include <string>

#include "core/json.h"

// The configuration manager's refusal list as a JSON array of
// [first text, second text] pairs, at most the first 10 entries, read only
// inside the `length` bytes of the payload.
json config_error_list_to_json(unsigned char const* payload, size_t length);

bool rpc_configuration_commit(json const& req, json& resp);
bool rpc_configuration_confirm(json const& req, json& resp);
bool rpc_configuration_rollback(json const& req, json& resp);
bool rpc_configuration_restore(json const& req, json& resp);
bool rpc_configuration_validate(json const& req, json& resp);
bool rpc_configuration_is_changed(json const& req, json& resp);
bool rpc_configuration_commit_timer(json const& req, json& resp);
bool rpc_configuration_is_need_confirm(json const& req, json& resp);
bool rpc_configuration_ipv4(json const& req, json& resp);
bool rpc_configuration_object_group(json const& req, json& resp);
