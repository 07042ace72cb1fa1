// The guard of configuration command texts.
//
// A command text is plain text: "|" separates its slots, "#" ends its path,
// a line feed separates the commands of a transaction, and a NUL ends the
// frame's payload. A text taken from a request that holds one of these (or
// any other control character) would change what the command does, so it is
// refused before anything is sent:
//   - the builder (attr_params::perform_operation), the transaction joiner and
//     the setters check every text they put into a command and record each
//     refusal here;
//   - while a refusal is recorded, the transport sends nothing (the query
//     fails at once), so nothing of the request is half done;
//   - the dispatcher clears the record at the start of every request and,
//     after the handler, answers a recorded refusal with a status-400
//     validation error on the request's field that holds the refused text.
// The transport's own last check (command_text_sendable) also refuses any
// text that holds a control character other than the line feeds that
// separate the commands of a transaction.
//
// The record is per thread: code that builds commands outside a request (a
// thread of its own) calls command_guard_reset before its first command.
#pragma once

#include <string>

#include "core/json.h"

// Where a text goes in a command.
enum class command_slot {
    path,     // a path slot built by code (datastore, area, list, element ids): no "|", "#" or
              // control character after the marker prefixes code puts before a path part
              // ("@JSON|", "@UPRE|", "@NOENDGC|")
    request,  // a request's own text that goes into a path slot (an id, a key, a parent's key):
              // path_text_plain, no marker prefix let through
    name,     // the name of an element to create or copy into: as a path slot
    value,    // a value: no "|" (outside a bridge request's "<#" ... "#>") and no control character
};
// A name or value that is the whole JSON text of a string (a quoted,
// escaped text such as "\"a|b\"") may hold "|" and "#": the device takes
// the quoted text as one slot. Control characters are refused everywhere.

// Whether `text` may stand in a path slot as it is, unquoted: no "|", no
// "#" and no control character (NUL included). The one rule for names that
// go into a path, and for every request text bound for a path slot: a
// marker prefix ("@UPRE|" ...) at its start is refused too, since the device
// takes it off and reads the rest as the path (command_slot::request).
bool path_text_plain(std::string const& text);

// Whether `text` (a MAC address, a name, a list element) may stand as it
// is in a value slot: no "|" and no control character (NUL included). The
// one rule for request texts that are sent unquoted as values.
bool value_text_plain(std::string const& text);

// Whether `text` may stand in a slot of the given kind. A name that names
// nothing once unquoted is refused.
bool command_text_allowed(std::string const& text, command_slot slot);
// Whether text is the JSON text of the empty string (`""`): the device takes
// the quotes off a slot given so, and is left with no name at all.
bool command_text_names_nothing(std::string const& text);

// ---- request texts checked before anything is built or sent
// A text of a request that goes into a path slot (an edit mode, a parent's
// key, a list's elements) is refused with a status-400 validation error
// named after its field, and the request ends before anything is read.

// The validation error of a request text that cannot stand in a path slot
// ("must not be empty or contain '|', '#', a line break, a control
// character or NUL"), with the field's type.
json slot_text_error(std::string const& field, json const& value, std::string const& type = "TYPE_STRING");

// The text of args[field] as a path slot of a command: when it is empty or
// holds "|", "#" or a control character, slot_text_error is appended to
// errors and false returned; `""` (empty once unquoted) is refused the same
// way.
bool check_slot_text(json& errors, json const& args, std::string const& field);

// The edit mode names the datastore in the first slot of every command: an
// empty one, or one that cannot stand there, is answered with a status-400
// slot_text_error on user.edit_mode. True when the mode may be sent.
bool check_mode_sendable(json& resp, std::string const& mode);

// The name args[field] of an object to create: a text that names nothing
// once the device takes its quotes off (`""`, command_text_names_nothing)
// gets one validation error named after the field ("must not be empty")
// and false; any other value (absent, not a text) is left to the caller.
bool name_given(json& errors, json const& args, std::string const& field);

// The elements of a list request, checked before anything is sent. Every
// element must be a non-empty string that may stand in a path slot; each
// one that is not gives one validation error named after its position
// (key.<index>) in errors. True when all are.
bool check_elements(json const& elements, std::string const& key, json& errors);

// Checks one text; a refused one is recorded under `field` (the request's
// member name when known, else the builder's field). A secret is recorded
// without its value. Returns whether the text passed.
bool command_guard_check(std::string const& field, std::string const& text, command_slot slot, bool secret = false);

// Records a refusal directly.
void command_guard_refuse(std::string const& field, std::string const& text, bool secret = false);

// Whether a refusal is recorded on this thread.
bool command_guard_refused();

void command_guard_reset();

// The transport's check of a whole query text: nothing recorded, and no
// control character except the line feeds between the commands of a
// transaction ("@A|" texts).
bool command_text_sendable(char const* text);

// After a handler: when a refusal is recorded, writes the status-400 errors
// array into resp (one validation error per refused text, named after the
// member of req's "args" that holds it), clears the record and returns true.
bool command_guard_report(json const& req, json& resp);
