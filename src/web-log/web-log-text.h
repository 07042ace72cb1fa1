// What the audit writers share: reading texts out of requests and
// replies, and writing one audit line to its three sinks.
#pragma once

#include <string>

#include "core/json.h"

namespace weblog_audit {

// Control characters of a request text written as visible escapes ("\n",
// "\x1b", ...), so that no text can end an audit line and start a forged one.
std::string escape_controls(std::string const& text);

// The compact JSON text of a value (non-ASCII written as it is, invalid UTF-8
// replaced), with its control characters escaped.
std::string json_text(json const& value);

// A value shown as text: a string as it is, null as the empty text, anything
// else as its JSON text; always escaped.
std::string plain_text(json const& value);

// The member `name` of an object (null when value is not an object or lacks it).
json const& member(json const& value, char const* name);

// plain_text of the member `name` of value ("" when absent).
std::string member_text(json const& value, char const* name);

// The member `name` of value when it is an array, else an empty array.
json const& member_list(json const& value, char const* name);

// The audit identity of a request: already escaped.
struct identity {
    std::string user;
    std::string address;
    std::string page;
};
identity identity_of(json const& req);

enum class line_class { command, critical };

// Writes one audit line: the syslog line of its class (when its gate is
// open), the local log line naming `writer`, and the accounting record with
// `action`. Texts are passed as data, never as a format.
void emit(line_class cls, char const* writer, int line, identity const& id, std::string const& text,
          std::string const& action);

}  // namespace weblog_audit
