/*
 * Builds the text commands sent to the configuration manager, turns its JSON replies into arrays
 * of objects, and searches such arrays for an id. A caller fills an attr_params, perform_operation
 * turns it into a command, and the read functions send that command and hand the reply text to
 * parse_json_reflection_output. The existence tests work on the resulting list, or on one supplied
 * by a getter. Texts placed in a command go through the command guard, whose state is shared by
 * the whole request: the builders still return a text after a refusal, and the dispatcher collects
 * the refusal once the handler has ended.
 */
#include "core/json-reflection.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "core/core.h"
#include "core/log.h"
#include "core/reply.h"
#include "utils/utils.h"

namespace {

char const kNoReply[] = "no reply from the configuration manager";

using operation_table = std::vector<std::pair<Operation, std::string>>;

// Built once on first use, under a one-time initialisation; lives until exit.
operation_table const& operations() {
    // call_once makes concurrent first callers wait until the table is complete; after that it is
    // only read, so no lock is needed.
    static std::once_flag once;
    static std::unique_ptr<operation_table> table;
    std::call_once(once, [] {
        table = std::make_unique<operation_table>(operation_table{
            {ATTR_SET, "ATTR_SET"},
            {ATTR_DEFAULT, "ATTR_DEFAULT"},
            {OBJ_DEFAULT, "OBJ_DEFAULT"},
            {OBJ_CREATE, "OBJ_CREATE"},
            {OBJ_GET_BY_FILTER, "OBJ_GET_BY_FILTER"},
            {OBJ_DEFAULT_OBJ_CREATE, "OBJ_DEFAULT|OBJ_CREATE"},
            {OBJ_DEFAULT_BY_FILTER, "OBJ_DEFAULT_BY_FILTER"},
            {OBJ_GET, "OBJ_GET"},
            {OBJ_COPY, "OBJ_COPY"},
            {OBJ_DO, "OBJ_DO"},
            {ATTR_GET, "ATTR_GET"},
            {OBJ_GET_ELEM_NAMES, "OBJ_GET_ELEM_NAMES"},
            {ATTR_SET_BF, "ATTR_SET_BF"},
            {ATTR_CLEAR_BF, "ATTR_CLEAR_BF"},
            {OBJ_CLEAR_BY_FILTER, "OBJ_CLEAR_BY_FILTER"},
            {OBJ_MOVE, "OBJ_MOVE"},
        });
    });
    return *table;
}

// The values of these operations name an element, which later stands in a path slot.
bool values_name_elements(Operation op) { return op == OBJ_CREATE || op == OBJ_COPY || op == OBJ_DEFAULT_OBJ_CREATE; }

// Appends a non-empty field, after the guard's check, to the command text.
void add_slot(std::string& command, std::string const& field, std::string const& text, command_slot slot) {
    // An empty field leaves no gap between bars, so later slots move up: with area empty, "CA" and
    // "ssids" give "CA|ssids".
    if (text.empty()) return;
    command_guard_check(field, text, slot);
    if (!command.empty()) command += '|';
    command += text;
}

bool has_member_equal(json const& element, char const* key, std::string const& id) {
    // The comparison is between JSON values, so the number 5 does not match the id "5". The
    // contains test has to come first, because operator[] on a const object is undefined for an
    // absent key.
    return element.is_object() && element.contains(key) && element[key] == json(id);
}

// The common search of the profile tests: "id", else "mac" for an element without "id".
bool list_has_id_or_mac(json const& list, std::string const& id) {
    // An element that has an "id" is judged by it alone: {"id":"a","mac":"b"} is found under "a",
    // not under "b".
    if (!list.is_array()) return false;
    for (auto const& element : list) {
        if (!element.is_object()) continue;
        if (element.contains("id")) {
            if (element["id"] == json(id)) return true;
        } else if (has_member_equal(element, "mac", id)) {
            return true;
        }
    }
    return false;
}

bool list_has_id(json const& list, std::string const& id) {
    if (!list.is_array()) return false;
    for (auto const& element : list)
        if (has_member_equal(element, "id", id)) return true;
    return false;
}

}  // namespace

std::string const& operation_text(Operation op) {
    auto const& table = operations();
    for (auto const& entry : table)
        if (entry.first == op) return entry.second;
    // The fallback is whatever stands first in the table, so ATTR_SET must remain its first entry.
    return table.front().second;
}

// The JSON library finds this by argument-dependent lookup, so it must stay in the namespace of
// Operation.
void to_json(json& j, Operation const& op) { j = operation_text(op); }

// Path slots come first, then "#", the operation, one attribute name and up to two values. For
// example mode "CA", area "wlc", object "ssids", object_id "guest", name "max_clients" and value2
// "5" with ATTR_SET give "CA|wlc|ssids|guest|#|ATTR_SET|max-clients|5".
std::string attr_params::perform_operation(Operation op) const {
    std::string command;
    // Only an estimate to save reallocations: deeper is not counted, and the string still grows
    // when it needs to.
    command.reserve(mode.size() + area.size() + object.size() + object_id.size() + included_obj.size() +
                    included_obj_id.size() + attribute.size() + name.size() + value1.size() + value2.size() + 40);
    add_slot(command, "user.edit_mode", mode, command_slot::path);
    add_slot(command, "area", area, command_slot::path);
    add_slot(command, "object", object, command_slot::path);
    add_slot(command, "id", object_id, command_slot::path);
    add_slot(command, "included_obj", included_obj, command_slot::path);
    add_slot(command, "included_obj_id", included_obj_id, command_slot::path);
    for (auto const& slot : deeper) add_slot(command, "deeper", slot, command_slot::path);
    // The operation is appended without add_slot, so the bar before "#" is decided here: a command
    // without path slots starts directly with "#|".
    command += command.empty() ? "#|" : "|#|";
    command += operation_text(op);
    // attribute wins over name when both are set. It is sent exactly as written, while name has
    // its underscores turned into dashes first.
    if (!attribute.empty()) {
        add_slot(command, attribute, attribute, command_slot::name);
    } else if (!name.empty()) {
        std::string sent = name;
        for (auto& c : sent)
            if (c == '_') c = '-';
        // The guard gets the name in its underscore spelling as the field, and the dashed form as
        // the text to check.
        add_slot(command, name, sent, command_slot::name);
    }
    command_slot value_slot = values_name_elements(op) ? command_slot::name : command_slot::value;
    // A named string rather than a literal, so that both arms of the conditional below are const
    // strings and no temporary is built.
    static std::string const value_field = "value";
    add_slot(command, "value", value1, value_slot);
    add_slot(command, name.empty() ? value_field : name, value2, value_slot);
    return command;
}

// mode, area and value1 stay, and so do the inner slots. As empty slots are skipped, a leftover
// included_obj would then follow area directly; call clear_included_obj as well when the path had
// one.
void attr_params::clear_object() {
    object.clear();
    object_id.clear();
    attribute.clear();
    name.clear();
    value2.clear();
}

// Shortens the path to object and object_id, so the same parameters can address another inner list
// of that object. value1 is kept.
void attr_params::clear_included_obj() {
    included_obj.clear();
    included_obj_id.clear();
    deeper.clear();
    attribute.clear();
    name.clear();
    value2.clear();
}

void attr_params::append_slot(std::string slot) {
    // Once deeper is in use, the end of the path lies there, whatever the fixed slots hold.
    if (!deeper.empty()) {
        deeper.push_back(std::move(slot));
        return;
    }
    // In path order, which the search relies on. mode is left out, so a first slot appended to an
    // empty path becomes area.
    std::string* const slots[] = {&area, &object, &object_id, &included_obj, &included_obj_id};
    size_t next = 0;
    // Ends one past the last filled slot, not at the first empty one: a gap before a filled slot
    // is left alone, since filling it would put the new text in the middle of the path. With area
    // "wlc" and object "aps", next is 2 and the text goes to object_id; with included_obj_id
    // filled it is 5 and deeper takes it.
    for (size_t i = 0; i < 5; ++i)
        if (!slots[i]->empty()) next = i + 1;
    if (next < 5)
        *slots[next] = std::move(slot);
    else
        deeper.push_back(std::move(slot));
}

std::string with_attr_set(std::string const& create, std::string const& attribute, std::string const& value) {
    // These two texts do not pass through add_slot, so they are checked here; create was checked
    // when perform_operation built it.
    command_guard_check(attribute, attribute, command_slot::name);
    command_guard_check(attribute, value, command_slot::value);
    return join_strings({create, "ATTR_SET", attribute, value}, "|");
}

std::string stringize_transaction(std::vector<std::string>& commands) {
    // Last line of defence: a command with a line break (or any control
    // character) would split or cut the transaction on the device.
    for (auto const& command : commands) {
        // unsigned matters: where plain char is signed, the bytes of a non-ASCII UTF-8 character
        // would be negative and count as below 0x20.
        for (unsigned char c : command) {
            if (c < 0x20 || c == 0x7f) {
                command_guard_refuse("command", command);
                // One refusal per command is enough; the outer loop goes on to the next command.
                break;
            }
        }
    }
    return "@A|CA|" + join_strings(commands, "\n");
}

// Works in place with an explicit stack instead of recursion. {"a":5,"b":[true,null,"x"]} becomes
// {"a":"5","b":["true","null","x"]}. The stored pointers stay valid because only leaves are
// overwritten and no container gains or loses an element.
bool stringify_nodes(json& j) {
    std::vector<json*> stack{&j};
    while (!stack.empty()) {
        json* node = stack.back();
        stack.pop_back();
        if (node->is_object()) {
            for (auto& member : node->items()) stack.push_back(&member.value());
        } else if (node->is_array()) {
            for (auto& element : *node) stack.push_back(&element);
        } else if (!node->is_string()) {
            *node = node->dump();
        }
    }
    return true;
}

// A number gives "" here, whereas member_text would give its digits.
std::string get_value_from_args(json const& args, std::string const& key) {
    if (has_text(args, key)) return args[key].get<std::string>();
    return std::string();
}

bool has_text(json const& obj, std::string const& key) {
    return obj.is_object() && obj.contains(key) && obj[key].is_string();
}

std::string member_text(json const& obj, std::string const& key) {
    if (!obj.is_object() || !obj.contains(key)) return "";
    json const& value = obj[key];
    // By default dump throws on invalid UTF-8 inside a nested string; the replace handler
    // substitutes such bytes instead.
    return value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string json_reflection(std::string const& query) { return "@JSON|" + query; }

// Returns a changed copy; the argument itself keeps its dashes.
std::string replace_dashes_with_underscores(std::string& s) {
    std::string out = s;
    for (auto& c : out)
        if (c == '-') c = '_';
    return out;
}

// Each member of a top-level object becomes an element with its key as "id"; array entries get
// their index, "0", "1" and so on. With list field "vlans", {"guest":{"vlans":{"10":{},"20":{}}}}
// gives, under the default formatter, [{"id":"guest","vlans":["10","20"]}]. A bare scalar or null
// gives an empty array and still counts as success.
bool parse_json_reflection_output(std::string const& text, parser_params const& pp, json& out) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    // out has not been touched at that point.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        WEB_LOG_ERROR("failed to parse json");
        return false;
    }
    out = json::array();
    auto add_element = [&](std::string const& key, json const& value) {
        json element = json::object();
        element["id"] = key;
        // field is a copy on purpose of type: replace_dashes_with_underscores takes a non-const
        // reference, which cannot bind to a string inside the const pp.
        for (auto field : pp.list_fields) {
            json list = json::array();
            if (value.is_object() && value.contains(field)) {
                json const& v = value[field];
                if (v.is_object()) {
                    // Only the keys of an inner object are kept, each passed through the
                    // formatter; an array is taken over as it is, without it.
                    for (auto it = v.begin(); it != v.end(); ++it) list.push_back(pp.output_formatter(field, it.key()));
                } else if (v.is_array()) {
                    list = v;
                }
            }
            // Set even when the field is absent or of another type, so readers find an array under
            // each list field. The reply is searched with the dashed name, the result stored under
            // the underscored one.
            element[replace_dashes_with_underscores(field)] = std::move(list);
        }
        for (auto field : pp.plain_fields) {
            bool present = value.is_object() && value.contains(field);
            element[replace_dashes_with_underscores(field)] = present ? value[field] : json("");
        }
        out.push_back(std::move(element));
    };
    if (parsed.is_object()) {
        for (auto it = parsed.begin(); it != parsed.end(); ++it) add_element(it.key(), it.value());
    } else if (parsed.is_array()) {
        for (size_t i = 0; i < parsed.size(); ++i) add_element(std::to_string(i), parsed[i]);
    }
    return true;
}

namespace {

// The JSON read of get_all_json. With `error`, a refusal fails the read
// (out untouched) and every failure is described there; without it the
// reply's text is parsed whatever its status, as the bool reader always did.
bool read_json(json& out, attr_params const& p, Operation const& op, json* error) {
    if (op != OBJ_GET && op != OBJ_GET_BY_FILTER) {
        if (error != nullptr) *error = rpc_error_response(500, kNoReply);
        return false;
    }
    std::string query = p.perform_operation(op);
    // Separates a missing reply from one the callback rejected: in the second case the callback
    // has already described the error, and the check after the query must not overwrite it.
    bool answered = false;
    bool const read = hubrpc2_query_cfg(query.c_str(), [&out, &p, error, &answered](message_s* reply) {
        answered = true;
        std::string text = reply_payload_text(reply);
        WEB_LOG_DEBUG("json reflection output: %s", text.c_str());
        // Tested before parsing, so that a refusal leaves out as it was and its own text reaches
        // the caller.
        if (error != nullptr && reply->status != IPCHUB_STATUS_OK) {
            *error = rpc_error_response_from_qiv(text.empty() ? "unknown payload" : text.c_str());
            return false;
        }
        if (parse_json_reflection_output(text, p.parser, out)) return true;
        if (error != nullptr) *error = rpc_error_response_from_qiv("failed to parse json");
        return false;
    });
    if (!read && !answered && error != nullptr) *error = rpc_error_response(500, kNoReply);
    return read;
}

}  // namespace

bool get_all_json(json& out, attr_params const& p, Operation const& op) { return read_json(out, p, op, nullptr); }

bool get_all_json(json& out, attr_params const& p, Operation const& op, json& error) {
    return read_json(out, p, op, &error);
}

// False also when the read fails, so it does not prove that the object is absent.
bool is_object_exists(std::string const& id, attr_params const& p, Operation const& op) {
    if (op != OBJ_GET && op != OBJ_GET_BY_FILTER) return false;
    json list = json::array();
    if (!get_all_json(list, p, op)) return false;
    return list_has_id(list, id);
}

// Unlike the profile tests, this one compares numbers by their decimal text: an element holding 5
// matches the id "5".
bool is_object_exists(std::string const& id, json const& list, std::string const& key) {
    if (!list.is_array()) return false;
    for (auto const& element : list) {
        if (!element.is_object() || !element.contains(key)) continue;
        json const& value = element[key];
        std::string text;
        if (value.is_number()) {
            // Room enough for the longest 32-bit value, "-2147483648", which takes 12 bytes with
            // its terminator.
            char buf[16];
            std::snprintf(buf, sizeof buf, "%d", value.get<int32_t>());
            text = buf;
        } else {
            text = value.get<std::string>();  // anything else raises the library's type error
        }
        if (text == id) return true;
    }
    return false;
}

bool is_profile_exists(std::string id, std::string group_type, std::string mode,
                       std::function<bool(json& req, json& resp)> const& get) {
    // The library turns a braced list into an object when each entry is a pair starting with a
    // string, so this has the shape of an ordinary request: args.user.edit_mode, args.group_type
    // and args.id.
    json request = {{"args", {{"user", {{"edit_mode", mode}}}, {"group_type", group_type}, {"id", id}}}};
    json reply = json::object();
    if (!get(request, reply)) return false;
    if (!reply.is_object() || !reply.contains("data")) return false;
    json const& data = reply["data"];
    // A get_one answers the object itself; a list of them is searched.
    if (data.is_object()) return has_member_equal(data, "id", id);
    // Iterating a null runs zero times, and a scalar is visited once as itself and fails the
    // object test, so both end in false.
    for (auto const& element : data)
        if (has_member_equal(element, "id", id)) return true;
    return false;
}

bool is_profile_exists(std::string id, std::string mode, std::function<bool(json& out, char const* mode)> const& get) {
    json out = json::array();
    if (!get(out, mode.c_str())) return false;
    return list_has_id_or_mac(out, id);
}

// Searches by "id" only, without the "mac" fallback of the overload above, and passes true as the
// getter's flag.
bool is_profile_exists(std::string id, std::string mode,
                       std::function<bool(json& out, char const* mode, bool flag)> const& get) {
    json out = json::array();
    if (!get(out, mode.c_str(), true)) return false;
    return list_has_id(out, id);
}

// The same search as the two-argument getter's, within the list belonging to parent.
bool is_profile_included_object_exists(
    std::string id, std::string mode, std::string parent,
    std::function<bool(json& out, char const* mode, char const* parent)> const& get) {
    json out = json::array();
    if (!get(out, mode.c_str(), parent.c_str())) return false;
    return list_has_id_or_mac(out, id);
}

json get_objects_names_list(char const* head, char const* tail) {
    // A null head or tail counts as empty, as building a std::string from a null pointer is
    // undefined.
    std::string query = std::string(head == nullptr ? "" : head) + (tail == nullptr ? "" : tail);
    json names = json::array();
    hubrpc2_query_cfg(query.c_str(), [&names](message_s* reply) {
        names = split_names(reply_payload_text(reply));
        return true;
    });
    return names;
}

// For "ap1  ap2 " the first pass takes 0 to 3, the second 5 to 8, and the third finds only the
// trailing blank and stops. A line feed is not a separator and would stay inside a name.
json split_names(std::string const& text) {
    static char const kBlanks[] = " \t";
    json names = json::array();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find_first_not_of(kBlanks, pos);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(kBlanks, start);
        if (end == std::string::npos) end = text.size();
        names.push_back(text.substr(start, end - start));
        pos = end;
    }
    return names;
}
