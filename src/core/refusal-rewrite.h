// Rewriting the configuration manager's known refusals of a change into
// answers the client can place on a field.
//
// After a refused command or transaction the reply holds "error" with the
// manager's text as "message". Each rule names a text searched in the JSON
// text of that message (the message as a JSON string, quotes and escapes
// included); the first rule whose text is found replaces the whole reply,
// and no later rule is looked at:
//   - a field rule: the status-400 validation error of its field, its text
//     as "msg" and its type (web_generate_validation_error_message);
//   - a message rule: rpc_generic_error with its message;
//   - a capture rule: like a field rule, with the whole error text as "msg"
//     and, as "value", the first group of the first match of its pattern
//     (ECMAScript) in the error text ("" when it does not match).
#pragma once

#include <string>
#include <vector>

#include "core/json.h"

struct refusal_rule {
    std::string contains;
    std::string field;  // field and type of a field or capture rule
    std::string type;
    std::string message;  // non-empty: a message rule
    std::string pattern;  // non-empty: a capture rule
};

// Whether a rule replaced the reply.
bool rewrite_refusal(json& resp, std::vector<refusal_rule> const& rules);
