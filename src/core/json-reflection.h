// The configuration command builder, JSON reads of the configuration and the
// existence tests of objects.
//
// A command is the non-empty path slots (datastore, area, object, id, inner
// list, inner id), "#", the operation, the attribute and the values, joined
// by "|". A transaction is "@A|CA|" followed by its commands, one a line.
// Every text put into a command passes the command guard (command-guard.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/command-guard.h"
#include "core/json.h"

enum Operation : uint32_t {
    ATTR_SET = 0,
    ATTR_DEFAULT = 1,
    OBJ_DEFAULT = 2,
    OBJ_CREATE = 3,
    OBJ_GET_BY_FILTER = 4,
    OBJ_DEFAULT_OBJ_CREATE = 5,
    OBJ_DEFAULT_BY_FILTER = 6,
    OBJ_GET = 7,
    OBJ_COPY = 8,
    OBJ_DO = 9,
    ATTR_GET = 10,
    OBJ_GET_ELEM_NAMES = 11,
    ATTR_SET_BF = 12,
    ATTR_CLEAR_BF = 13,
    OBJ_CLEAR_BY_FILTER = 14,
    OBJ_MOVE = 15,
};

// The wire text of an operation ("ATTR_SET" for a value outside the table).
std::string const& operation_text(Operation op);

// Serialiser hook: an Operation converts to its text as a JSON string.
void to_json(json& j, Operation const& op);

// How a JSON reply of the configuration manager becomes objects.
struct parser_params {
    std::vector<std::string> list_fields;
    std::vector<std::string> plain_fields;
    std::function<json(std::string const& field, std::string key)> output_formatter =
        [](std::string const&, std::string key) { return json(std::move(key)); };
};

// One configuration command under construction. An aggregate: the leading
// fields may be given in order at construction (attr_params{mode, "wlc",
// "ssids"}), the rest stay empty; the member initialisers keep such partial
// initialisation free of missing-initialiser warnings.
struct attr_params {
    std::string mode{};
    std::string area{};
    std::string object{};
    std::string object_id{};
    std::string included_obj{};
    std::string included_obj_id{};
    std::string attribute{};
    std::string name{};
    std::string value1{};
    std::string value2{};
    parser_params parser{};
    // Path slots after included_obj_id, for objects below an inner list's
    // element (wlc|aps|<mac>|ssid-profiles-override|<id>|bands).
    std::vector<std::string> deeper{};

    // The command text for op. Every field passes the command guard; a
    // refused field is recorded there and nothing of the request is sent.
    std::string perform_operation(Operation op) const;

    // Empties object, object_id, attribute, name and value2.
    void clear_object();
    // Empties included_obj, included_obj_id, deeper, attribute, name and value2.
    void clear_included_obj();
    // Puts `slot` right after the last path slot in use (object, object_id,
    // ..., then deeper), so that a path of any depth can be extended.
    void append_slot(std::string slot);
};

// A create command with an attribute set in the same command: `create`
// (an OBJ_CREATE text of perform_operation) joined by "|" with "ATTR_SET",
// the attribute and the value. The attribute and the value pass the command
// guard like the builder's fields.
std::string with_attr_set(std::string const& create, std::string const& attribute, std::string const& value);

// "@A|CA|" followed by the commands, separated by line feeds. A command that
// holds a line break or a control character is refused by the guard.
std::string stringize_transaction(std::vector<std::string>& commands);

// Replaces every number, boolean and null throughout j by its compact JSON
// text; objects and arrays are walked, strings stay. Always true.
bool stringify_nodes(json& j);

// args[key] when it is a string, else "".
std::string get_value_from_args(json const& args, std::string const& key);
// Whether obj has the member key as a string.
bool has_text(json const& obj, std::string const& key);
// obj[key] as text: a string as it is, any other present value as its JSON
// text, an absent one (or obj no object) as "".
std::string member_text(json const& obj, std::string const& key);

// "@JSON|" followed by query: put into mode, the whole command asks for a JSON answer.
std::string json_reflection(std::string const& query);

std::string replace_dashes_with_underscores(std::string& s);

// Reads a list or object as JSON (OBJ_GET and OBJ_GET_BY_FILTER only).
bool get_all_json(json& out, attr_params const& p, Operation const& op);
// As above; false with `error` the read's error object: the device's
// refusal with its own text, an answer that is not JSON ("failed to parse
// json"), or 500 "no reply from the configuration manager" when no reply
// came (another operation: nothing is sent).
bool get_all_json(json& out, attr_params const& p, Operation const& op, json& error);

// Turns the configuration manager's JSON text into one object per member.
bool parse_json_reflection_output(std::string const& text, parser_params const& pp, json& out);

// Existence tests.
bool is_object_exists(std::string const& id, attr_params const& p, Operation const& op);
bool is_object_exists(std::string const& id, json const& list, std::string const& key);
bool is_profile_exists(std::string id, std::string group_type, std::string mode,
                       std::function<bool(json& req, json& resp)> const& get);
bool is_profile_exists(std::string id, std::string mode, std::function<bool(json& out, char const* mode)> const& get);
bool is_profile_exists(std::string id, std::string mode,
                       std::function<bool(json& out, char const* mode, bool flag)> const& get);
bool is_profile_included_object_exists(std::string id, std::string mode, std::string parent,
                                       std::function<bool(json& out, char const* mode, char const* parent)> const& get);

// The names of an element-names reply: the text split at runs of blanks and
// tabs, with no empty name.
json split_names(std::string const& text);

// Sends head + tail as one configuration query and splits the reply text into
// names (split_names); an empty array when nothing came back.
json get_objects_names_list(char const* head, char const* tail);
