/*
 * Vets request texts before they become parts of a command, and turns refusals into error replies.
 * Two routes lead to a reply. The check_ functions and name_given append validation errors
 * straight away and leave the record alone. command_guard_check puts a failing text on a
 * per-thread list, which makes command_text_sendable fail until command_guard_report or
 * command_guard_reset empties it. The report runs last, because it matches the recorded texts
 * against the request's args to name the member at fault.
 */
#include "core/command-guard.h"

#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/reply.h"
#include "core/validation.h"

namespace {

// The text is kept even for a secret, since command_guard_report searches the request for it; the
// flag only keeps it out of the reply.
struct refusal {
    std::string field;
    std::string text;
    bool secret;
};

std::vector<refusal>& refusals() {
    thread_local std::vector<refusal> list;
    return list;
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted; tab and DEL (0x7f) are refused.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool has_control(std::string const& text) {
    // The loop variable must be unsigned: with a signed char, a UTF-8 byte such as 0xc3 would be
    // negative and count as below 0x20.
    for (unsigned char c : text)
        if (is_control(c)) return true;
    return false;
}

}  // namespace

// Empty text passes, so callers that need a non-empty one test for that themselves.
bool path_text_plain(std::string const& text) {
    for (unsigned char c : text)
        if (is_control(c) || c == '|' || c == '#') return false;
    return true;
}

bool value_text_plain(std::string const& text) {
    for (unsigned char c : text)
        if (is_control(c) || c == '|') return false;
    return true;
}

namespace {

// Where a path slot's text begins after the prefixes that travel inside it
// and carry their own separator.
size_t after_prefixes(std::string const& text) {
    static char const* const prefixes[] = {"@JSON|", "@UPRE|", "@NOENDGC|"};
    size_t pos = 0;
    bool found = true;
    // Repeats until a full pass matches nothing, so prefixes may be stacked in any order:
    // "@UPRE|@JSON|a" moves pos to 6 in the first pass and to 12 in the second.
    while (found) {
        found = false;
        for (char const* prefix : prefixes) {
            size_t n = std::strlen(prefix);
            if (text.compare(pos, n, prefix) == 0) {
                pos += n;
                found = true;
            }
        }
    }
    return pos;
}

// Whether text[i] lies inside a bridge request's "<#" ... "#>" span, whose
// JSON may hold the separator inside its strings.
bool in_bridge_span(std::string const& text, size_t i) {
    // Runs from the first "<#" to the last "#>", so a "#>" inside a JSON string does not end the
    // span early.
    size_t open = text.find("<#");
    size_t close = text.rfind("#>");
    return open != std::string::npos && close != std::string::npos && close > open && i > open && i < close;
}

// Whether a request's text could be what made `refused` unsafe: equal to
// it, or (with `within`) a part of it that holds a character a slot refuses.
bool names_refused_text(std::string const& member, std::string const& refused, bool within) {
    if (!within) return member == refused;
    // An empty member would be found in any text. Of the members "clear" and "a|b", both part of
    // the refused "clear a|b", only the second is named, as it holds the refused character.
    if (member.empty() || refused.find(member) == std::string::npos) return false;
    return !path_text_plain(member);
}

// The dotted path of the first string member of `node` that names the refused text.
bool find_member(json const& node, std::string const& text, bool within, std::string const& prefix,
                 std::string& found) {
    if (node.is_string()) {
        if (!names_refused_text(node.get_ref<std::string const&>(), text, within)) return false;
        found = prefix;
        return true;
    }
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it)
            if (find_member(it.value(), text, within, prefix.empty() ? it.key() : prefix + "." + it.key(), found))
                return true;
    } else if (node.is_array()) {
        for (size_t i = 0; i < node.size(); ++i)
            if (find_member(node[i], text, within,
                            prefix.empty() ? std::to_string(i) : prefix + "." + std::to_string(i), found))
                return true;
    }
    return false;
}

// A value given as the JSON text of a string ("\"a|b\""), such as a pattern
// of a list of regular expressions: the device takes the quoted text whole.
bool is_json_string_text(std::string const& text) {
    // The size test keeps a lone quote from counting as both the opening and the closing one. The
    // parse then rejects text such as "a"|"b", which starts and ends with quotes but is not a
    // single string.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    json parsed = json::parse(text, nullptr, false);
    return !parsed.is_discarded() && parsed.is_string();
}

}  // namespace

bool command_text_names_nothing(std::string const& text) { return text == "\"\""; }

bool command_text_allowed(std::string const& text, command_slot slot) {
    if (slot == command_slot::request) return path_text_plain(text);
    if (has_control(text)) return false;
    // Must come before the quoted-text rule below, which would accept `""` as a valid JSON string.
    if (slot == command_slot::name && command_text_names_nothing(text)) return false;
    if (slot != command_slot::path && is_json_string_text(text)) return true;
    if (slot == command_slot::value) {
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '|' && !in_bridge_span(text, i)) return false;
        return true;
    }
    // Only a path slot skips prefixes: "@JSON|a" passes as a path but is refused as a name. In
    // "@JSON|a|b" the search starts at 6 and finds the separator at 7.
    size_t start = slot == command_slot::path ? after_prefixes(text) : 0;
    return text.find_first_of("|#", start) == std::string::npos;
}

void command_guard_refuse(std::string const& field, std::string const& text, bool secret) {
    // The refused text itself is never logged: it may hold line breaks or a secret.
    WEB_LOG_ERROR("refused command text in field %s", field.c_str());
    refusals().push_back(refusal{field, text, secret});
}

bool command_guard_check(std::string const& field, std::string const& text, command_slot slot, bool secret) {
    if (command_text_allowed(text, slot)) return true;
    command_guard_refuse(field, text, secret);
    return false;
}

bool command_guard_refused() { return !refusals().empty(); }

void command_guard_reset() { refusals().clear(); }

// Sees the text only up to its first NUL, so a NUL inside a std::string has to be caught earlier
// by the slot checks.
bool command_text_sendable(char const* text) {
    if (text == nullptr || command_guard_refused()) return false;
    bool transaction = std::strncmp(text, "@A|", 3) == 0;
    for (char const* p = text; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '\n' && transaction) continue;
        if (is_control(c)) return false;
    }
    return true;
}

namespace {

// The text of args[field] ("" when it is no text).
std::string text_member(json const& args, std::string const& field) {
    return args.is_object() && args.contains(field) && args[field].is_string() ? args[field].get<std::string>()
                                                                               : std::string();
}

}  // namespace

json slot_text_error(std::string const& field, json const& value, std::string const& type) {
    return validation_error(
        field, json{{"msg", "must not be empty or contain '|', '#', a line break, a control character or NUL"},
                    {"type", type},
                    {"value", value}});
}

bool check_slot_text(json& errors, json const& args, std::string const& field) {
    std::string const text = text_member(args, field);
    if (!text.empty() && !command_text_names_nothing(text) && path_text_plain(text)) return true;
    // A missing or non-string field is reported with the value "", because text_member has already
    // reduced it to that.
    errors.push_back(slot_text_error(field, text));
    return false;
}

bool check_mode_sendable(json& resp, std::string const& mode) {
    if (!mode.empty() && path_text_plain(mode)) return true;
    json errors = json::array({slot_text_error("user.edit_mode", mode)});
    return rpc_errors_array(resp, errors);
}

bool name_given(json& errors, json const& args, std::string const& field) {
    if (!command_text_names_nothing(text_member(args, field))) return true;
    // Reading args[field] is valid here: the text was `""`, so the member exists and is a string.
    errors.push_back(
        validation_error(field, json{{"msg", "must not be empty"}, {"type", "TYPE_STRING"}, {"value", args[field]}}));
    return false;
}

// With the key "list", the elements ["a", 5, "b|c"] give errors named list.1 and list.2. Errors
// already in the array also make the result false.
bool check_elements(json const& elements, std::string const& key, json& errors) {
    for (size_t i = 0; i < elements.size(); ++i) {
        json const& element = elements[i];
        std::string name = key + "." + std::to_string(i);
        if (!element.is_string()) {
            // The element is reported as its JSON text; the replace handler keeps invalid UTF-8
            // inside it from making dump throw.
            errors.push_back(
                validation_error(name, json{{"msg", "must be a string"},
                                            {"type", "TYPE_STRING"},
                                            {"value", element.dump(-1, ' ', false, json::error_handler_t::replace)}}));
            continue;
        }
        std::string const& text = element.get_ref<std::string const&>();
        if (text.empty()) {
            errors.push_back(
                validation_error(name, json{{"msg", "must not be empty"}, {"type", "TYPE_STRING"}, {"value", text}}));
        } else if (!path_text_plain(text)) {
            errors.push_back(validation_error(
                name, json{{"msg", "must not contain '|', '#', a line break, a control character or NUL"},
                           {"type", "TYPE_STRING"},
                           {"value", text}}));
        }
    }
    return errors.empty();
}

bool command_guard_report(json const& req, json& resp) {
    if (!command_guard_refused()) return false;
    json const empty = json::object();
    json const& args = req.is_object() && req.contains("args") ? req["args"] : empty;
    json errors = json::array();
    for (auto const& r : refusals()) {
        std::string name = r.field;
        // The recorded field may be the builder's own name, so it is used directly only if that
        // member holds exactly this text. A text "clear a|b" recorded under "command" is reported
        // as "mac" when args.mac is "a|b"; with no match the recorded name stays.
        bool direct = args.is_object() && args.contains(r.field) && args[r.field].is_string() &&
                      args[r.field].get_ref<std::string const&>() == r.text;
        std::string found;
        // The member holding the text itself, else one whose text is part of it
        // (such as the MAC address of "clear <mac>").
        if (!direct && (find_member(args, r.text, false, "", found) || find_member(args, r.text, true, "", found)))
            name = found;
        json desc = {{"msg", "must not contain '|', '#', a line break, a control character or NUL"},
                     {"type", "TYPE_STRING"}};
        if (!r.secret) desc["value"] = r.text;
        json error = {{"desc", desc}, {"name", name}};
        // Drops a repeat only when it directly follows its equal. Secrets carry no value, so two
        // different ones in a row under the same name become one error.
        if (!errors.empty() && errors.back() == error) continue;
        errors.push_back(std::move(error));
    }
    // Cleared only after the loop, which holds references into the list. Left in place, the record
    // would block later commands on this thread.
    command_guard_reset();
    // Removes any result the handler had already written, so the reply does not carry data beside
    // the errors.
    if (resp.is_object()) resp.erase("data");
    rpc_errors_array(resp, errors);
    return true;
}
