// Parameter setters: turn the members of a change request's args into
// attribute commands on a template builder, one command per present member
// (a member that is a JSON string), appended to the handler's command list.
#pragma once

#include <string>
#include <vector>

#include "core/json-reflection.h"
#include "core/json.h"

// Appends p.perform_operation(ATTR_DEFAULT); args is not consulted.
void set_default_string_params(std::vector<std::string>& commands, json const& args, attr_params const& p);

// One ATTR_DEFAULT per name (value2 emptied, value1 kept).
void set_default_params(std::vector<std::string>& commands, json args, std::vector<std::string> names, attr_params p);

// When args[p.name] is present: ATTR_SET with p's values, even for "".
void set_required_string_params(std::vector<std::string>& commands, json const& args, attr_params const& p);

// When args[p.name] is present: ATTR_DEFAULT for "", else ATTR_SET, with p's values.
void set_string_params(std::vector<std::string>& commands, json const& args, attr_params const& p);

// For each name: value2 = the argument's text, then the single form.
void set_string_params(std::vector<std::string>& commands, json args, std::vector<std::string> names, attr_params p);

// As the list form of set_string_params, with the text sent hexadecimal.
void set_hex_string_params(std::vector<std::string>& commands, json args, std::vector<std::string> names,
                           attr_params p);

// The secret p.name with its companion "<name>_input_mode": a clear-text
// secret travels hexadecimal behind its mode, an encrypted one unchanged.
void set_password(std::vector<std::string>& commands, json const& args, attr_params p, bool const& keep_empty);

// "true" sets the attribute; any other text returns it to its default.
void set_bool_param(std::vector<std::string>& commands, json const& args, attr_params p);

// The commands that replace the address list `included` below p's object:
// every "addr" of `current` removed (an empty one, an address that could not
// be printed, cannot be named), then every "addr" of `requested` created.
void replace_address_list(std::vector<std::string>& commands, attr_params const& p, char const* included,
                          json const& current, json const& requested);
