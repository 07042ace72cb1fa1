// Web value validators: field by field checks of create and set requests.
//
// Each validator looks at the member of obj named by field only when it is
// present in the form it expects (a string, a non-empty string, ...); absent
// members and members of another JSON type are left alone, so one pass can
// validate a partial update. Failures are appended to errors; no reply is written.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/json.h"

// The type a secret is checked with, chosen from the text of its input mode.
using password_type_for_mode = std::function<std::string(std::string const& mode)>;

// A member that a change request must give as a text: present as an array
// or an object (what is left of a request once its scalars became text), it
// gets one error {"msg": "must be a text", "type": "TYPE_STRING", "value":
// its JSON text} (no value for a secret) and is neither checked nor sent.
// False when the member is such. Every change handler runs it on the
// members it knows before their own checks; members it does not know stay
// ignored. `name` is the error's name ("" : field).
bool web_validate_text(json& errors, json const& obj, std::string const& field, std::string const& name = "");
// The same for each of fields; false when any is refused.
bool web_validate_texts(json& errors, json const& obj, std::initializer_list<char const*> fields);
bool web_validate_texts(json& errors, json const& obj, std::vector<std::string> const& fields);

// Type check of a string member (the empty string too).
void web_validate_string(json& errors, json const& obj, std::string const& field, std::string const& type);
// Type check of a non-empty string member; per listed field in the list forms.
void web_validate_string_nullable(json& errors, json const& obj, std::string const& field, std::string const& type);
void web_validate_string_nullable(json& errors, json const& obj, std::vector<std::string> const& fields,
                                  std::string const& type);
void web_validate_string_nullable(json& errors, json const& obj, std::initializer_list<std::string> fields,
                                  std::string const& type);
// Type check of a string member other than "0" (the empty string is checked).
void web_validate_number_nullable(json& errors, json const& obj, std::string const& field, std::string const& type);
// VLAN list "10,20-30": every id and every range bound checked with type;
// "0" and the empty string are skipped.
void web_validate_vlan_range_nullable(json& errors, json const& obj, std::string const& field, std::string const& type);

// "true" or "false".
void web_validate_bool(json& errors, json const& obj, std::string const& field);
void web_validate_bool(json& errors, json const& obj, std::vector<std::string> const& fields);
void web_validate_bool(json& errors, json const& obj, std::initializer_list<std::string> fields);
void web_validate_bool_nullable(json& errors, json const& obj, std::string const& field);
void web_validate_bool_nullable(json& errors, json const& obj, std::vector<std::string> const& fields);
void web_validate_bool_nullable(json& errors, json const& obj, std::initializer_list<std::string> fields);

// One of values.
void web_check_value_in(json& errors, json const& obj, std::string const& field,
                        std::vector<std::string> const& values);
void web_check_value_in_nullable(json& errors, json const& obj, std::string const& field,
                                 std::vector<std::string> const& values);

// A secret and its input mode (field + "_input_mode"): the mode must be one of
// the password input modes, and the secret is checked with the type that
// type_of_mode gives for the mode's text, whatever that text is.
void web_validate_password(json& errors, json const& obj, std::string const& field,
                           password_type_for_mode const& type_of_mode);
void web_validate_password_nullable(json& errors, json const& obj, std::string const& field,
                                    password_type_for_mode const& type_of_mode);

// Each element of an array member (strings) checked with type.
void web_validate_array(json& errors, json const& obj, std::string const& field, std::string const& type);
// Type check in the error form of bridge static addresses.
void web_validate_string_bridge_static_addr(json& errors, json const& obj, std::string const& field,
                                            std::string const& type, bool secondary);

// The entries of an array member of args (nothing when it is not an array).
// An entry without the text `field`, or one that `also` refuses, gets one
// error under `list`: {"msg": msg, "type": entry_type, "id": its text "id" or
// ""}. In the others `field` is checked with `type` as above.
struct entry_list_rule {
    char const* list;
    char const* msg;
    char const* entry_type;
    char const* field;
    char const* type;
};
void web_validate_entries(json& errors, json const& args, entry_list_rule const& rule,
                          std::function<bool(json const& entry)> const& also = nullptr);

// Addresses.
void web_validate_subnet(json& errors, json const& obj, std::string const& field);
void web_validate_iface_name(json& errors, json const& obj, std::string const& field);
void web_validate_ip_addr(json& errors, json const& obj, std::string const& field);
void web_validate_ip_addr_nullable(json& errors, json const& obj, std::string const& field);
void web_validate_ip_addr_or_dns_name(json& errors, json const& obj, std::string const& field, bool short_names);
void web_validate_prefix_nullable(json& errors, json const& obj, std::string const& field);
void web_validate_ip_range_nullable(json& errors, json const& obj, std::string const& field);
void web_validate_ip_address_port_nullable(json& errors, json const& obj, std::string const& field);

// The member "description": no control character, then "TYPE_DESCRIPTION_STR".
bool validate_description(json& errors, json const& obj);
// The trace settings of one daemon: prefix + "_enable", "_logfile",
// "_logfile_limit" and, when has_level, "_loglevel".
void validate_trace(json& errors, json const& obj, std::string const& prefix, bool has_level);
// A port list such as "80,1000-2000"; appends nothing.
bool validate_port_range_string(std::string const& text);

// The type an address text is checked with: "TYPE_IP_ADDR" or "TYPE_IPV6_ADDRESS".
bool get_ip_addr_type_name(std::string const& text, std::string& type, json& errors, std::string const& field);
// The type of a prefix: "TYPE_IP_MASK_RANGE_8" or "TYPE_IPV6_ADDRESS_MASK_8".
bool get_type_name_for_prefix(std::string const& value, std::string& type, json& errors, std::string const& field);
// The type of an address, by field ("range_start", "range_end", "ip_addr").
bool get_type_name_for_addr(std::string const& value, std::string& type, json& errors, std::string const& field);
// An address range "first-last".
bool parse_address_range(std::string const& value, json& errors, std::string const& field);
