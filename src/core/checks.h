// Request argument checks: presence and JSON type of argument paths, the
// edit-mode refusal and a few predicates.
#pragma once

#include <string>

#include "core/json.h"

// Every path named by a key of spec (like "args.user.edit_mode", walked in sorted order)
// must exist in req with the JSON type of that key's sample value. The first failure
// writes its 400 error into resp.
bool check_contains(json const& req, json& resp, json const& spec);

// The integer at an argument path of req (such as "args.pid"): a number
// with an int value. A missing or mistyped member writes check_contains'
// error, any other number (a fraction, outside int, not finite) "invalid type
// of field ... Type should be integer"; both are 400 errors and return false.
bool read_int_arg(json const& req, json& resp, std::string const& path, int& value);

// A session id at an argument path of req (such as "args.user.sid"), read by read_int_arg.
bool read_session_id(json const& req, json& resp, std::string const& path, int& sid);

// Refuses changes while the user works on the running configuration ("RU").
bool check_edit_mode(json& resp, std::string const& mode);
// The text of args.user.edit_mode ("" when args hold no user object).
std::string mode_of(json const& args);

bool check_args(json const& req);
bool check_required_arg(json const& req, char const* name);
bool check_args_existing_user_params(json const& req, json& resp);

bool safe_contains(json obj, std::string const& key);
bool safe_contains_is_object(json obj, std::string const& key);
bool safe_contains_is_array(json obj, std::string const& key);
bool safe_contains_not_empty(json obj, std::string const& key);
