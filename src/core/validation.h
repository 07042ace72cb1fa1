// Validation errors and the checks behind every value validator: the device's
// type catalogue, fixed value lists, the board-type channel and rate lists,
// regular expressions and encrypted passwords.
//
// A check appends one entry per failure to the caller's errors array and
// returns false; it never writes a reply. A refused secret (a field whose name
// holds "password" or "key") is never echoed: its error carries no "value".
#pragma once

#include <string>
#include <vector>

#include "core/json.h"

// {"name": name, "desc": desc}; a text desc becomes a JSON string.
json validation_error(char const* name, char const* desc);
json validation_error(char const* name, json const& desc);
json validation_error(char const* name, std::string const& desc);
json validation_error(std::string const& name, json const& desc);

// The complete status-400 reply holding one validation error.
json web_generate_validation_error_message(std::string const& msg, std::string const& type, std::string const& name);
json web_generate_validation_error_message(std::string const& msg, std::string const& type, std::string const& name,
                                           std::string const& value);

// Whether a field holds a secret, by the rule the audit log uses.
bool is_secret_field(std::string const& field);

// Type checks. The text under test is `value` when given, else the string
// member of obj named by field.
bool qiv_validate_field_value_by_xml(json& errors, json const& obj, char const* field, char const* type,
                                     char const* value = nullptr);
bool qiv_validate_field_value_by_xml(json& errors, json const& obj, std::string const& field, std::string const& type);
// As above after a presence check ("argument not found").
bool qiv_check_args_and_validate_field_value_by_xml(json& errors, json const& obj, char const* field, char const* type);
bool qiv_check_args_and_validate_field_value_by_xml(json& errors, json const& obj, std::string const& field,
                                                    std::string const& type);
// The error form of bridge static addresses: also "id" and "secondary".
bool qiv_validate_field_value_by_xml_bridge_static_addr(json& errors, json const& obj, char const* field,
                                                        char const* type, bool const& secondary);
// Each element (a string; a lone string counts as one) under the name field. Always true.
bool qiv_validate_array_values_by_xml(json& errors, json const& array, std::string const& field, char const* type);

// Value-list checks: byte-for-byte equal to one of values.
bool qiv_check_value_in(json& errors, json const& obj, char const* field, std::vector<std::string> const& values);
bool qiv_check_value_in(json& errors, json const& obj, std::string const& field,
                        std::vector<std::string> const& values);
bool qiv_check_args_and_check_value_in(json& errors, json const& obj, char const* field,
                                       std::vector<std::string> const& values);
bool qiv_check_args_and_check_value_in(json& errors, json const& obj, std::string const& field,
                                       std::vector<std::string> const& values);
bool qiv_check_value_direct(json& errors, std::string const& value, std::string const& field,
                            std::vector<std::string> const& values);
bool qiv_check_value_in_bridge_static_addr(json& errors, json const& obj, char const* field,
                                           std::vector<std::string> const& values, bool const& secondary);

// Channel and rate arrays against the board-type library's lists; type is one
// of the six TYPE_WLC_{2G,5G,6G}_{CHANNEL,RATE}_LIST names.
bool qiv_validate_radio_profile_field_array_by_xml(json& errors, json const& obj, std::string const& field,
                                                   std::string const& type);
bool qiv_check_args_and_validate_radio_profile_field_array_by_xml(json& errors, json const& obj,
                                                                  std::string const& field, std::string const& type);

// Compiles pattern with PCRE; a failure appends its error under "regexps".
bool validate_regex(std::string const& pattern, json& errors);

// The member named by field, an encrypted secret, must decode to printable ASCII.
bool validate_encrypted_password_web(json& errors, json const& obj, char const* field, std::string const& type);

// "true", "false".
std::vector<std::string> const& get_bool_variants();
// "ascii-text none", "ascii-text encrypted".
std::vector<std::string> const& get_password_variants();
