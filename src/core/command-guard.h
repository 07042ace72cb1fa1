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
    path,   // a path slot (datastore, area, list, element ids): no "|", "#" or control character
    name,   // the name of an element to create or copy into: as a path slot
    value,  // a value: no "|" (outside a bridge request's "<#" ... "#>") and no control character
};
// A name or value that is the whole JSON text of a string (a quoted,
// escaped text such as "\"a|b\"") may hold "|" and "#": the device takes
// the quoted text as one slot. Control characters are refused everywhere.

// Whether `text` may stand in a path slot as it is, unquoted: no "|", no
// "#" and no control character (NUL included). The one rule for names that
// go into a path.
bool path_text_plain(std::string const& text);

// Whether `text` may stand in a slot of the given kind. A name that names
// nothing once unquoted is refused.
bool command_text_allowed(std::string const& text, command_slot slot);
// Whether text is the JSON text of the empty string (`""`): the device takes
// the quotes off a slot given so, and is left with no name at all.
bool command_text_names_nothing(std::string const& text);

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
