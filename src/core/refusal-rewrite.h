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
//   - a capture rule: like a field rule, with the whole error text as "msg";
//     its captures are tried in order, and the first whose pattern
//     (ECMAScript) matches anywhere in the error text names the field and
//     gives, as "value", the first group of its first match; when none
//     matches, the rule's own field with the value "".
// Patterns are compiled when the rule is built: a rule table kept in a
// function-local static compiles them once per process.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "core/json.h"

// One capture: its field ("": the rule's own) and its pattern.
struct refusal_capture {
    refusal_capture(std::string field_name, char const* pattern_text)
        : field(std::move(field_name)), pattern(pattern_text, std::regex::ECMAScript) {}
    std::string field;
    std::regex pattern;
};

// The captures of a rule: none, one pattern on the rule's own field (a text;
// "" is none), or a list of captures.
struct refusal_captures : std::vector<refusal_capture> {
    refusal_captures() = default;
    refusal_captures(char const* pattern) {  // NOLINT: a plain text is the common form
        if (pattern != nullptr && *pattern != '\0') emplace_back("", pattern);
    }
    refusal_captures(std::initializer_list<refusal_capture> captures) : std::vector<refusal_capture>(captures) {}
};

struct refusal_rule {
    std::string contains;
    std::string field;  // field and type of a field or capture rule
    std::string type;
    std::string message;        // non-empty: a message rule
    refusal_captures captures;  // non-empty: a capture rule
};

// Whether a rule replaced the reply.
bool rewrite_refusal(json& resp, std::vector<refusal_rule> const& rules);
