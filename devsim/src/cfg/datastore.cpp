/*
 * Parses "|"-separated configuration commands, applies them to an in-memory tree described by
 * schema(), answers reads from it, and renders trees to command lines that load() can replay. A
 * command goes through parse(), then resolve() walks its path to a target, and change_list(),
 * change_object() or read() acts on that target. Changes made through apply() run on a copy of the
 * candidate, pass the families' checks and are written to disk before the copy replaces the tree
 * in memory, so a failure leaves the candidate as it was. The two trees, the loading flag and the
 * record of the last seen candidate file are process-wide state shared by these functions.
 */
#include "cfg/datastore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "device_root.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

using json = nlohmann::json;
using element_list = std::vector<std::pair<std::string, node>>;

// ---------------------------------------------------------------- parsing

// Splits at "|", keeping a bridge request's "<#" ... "#>" span whole, and a
// slot that starts with the JSON text of a string ("\"a|b\"") up to its
// closing quote.
std::vector<std::string> tokens_of(std::string const& s) {
    size_t open = s.find("<#");
    size_t close = s.rfind("#>");
    // The span runs from the first "<#" to the last "#>", so nested or repeated markers count as
    // one span. With either marker missing, or in the wrong order, each "|" outside quotes
    // separates as usual.
    bool span = open != std::string::npos && close != std::string::npos && close > open;
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        // A quote counts as an opening one just at the start of a slot; further in, it is an
        // ordinary character.
        if (cur.empty() && s[i] == '"') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. The skip can carry j past the end, which the check below treats like a
            // missing closing quote: the text is then split as plain text.
            size_t j = i + 1;
            while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
            if (j < s.size()) {
                cur = s.substr(i, j - i + 1);
                // The loop's own ++i steps past the closing quote. Text between that quote and the
                // next "|" is still added to the same slot.
                i = j;
                continue;
            }
        }
        if (s[i] == '|' && !(span && i > open && i < close)) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(s[i]);
        }
    }
    // The last slot has no "|" after it, so it is added here. An empty input therefore gives one
    // empty slot, and "a|" gives "a" and an empty one.
    out.push_back(cur);
    return out;
}

// A command split into its parts but not yet checked against the schema. Path and argument slots
// keep their quotes; element_name() decodes them where an element is looked up.
struct command {
    bool json_reply = false;
    // Used when the text names no datastore.
    std::string store = "CA";
    std::vector<std::string> path;
    std::string op;
    std::vector<std::string> args;
};

// Reads the slots in a fixed order: optional "@JSON", optional store, path, "#", operation,
// arguments. For example "a|b|#|ATTR_SET|x|5" gives store CA, path {a, b}, op ATTR_SET and args
// {x, 5}. Pass a fresh command: the path is appended to and the defaults are not set again. On
// false, c may be partly filled.
bool parse(std::string const& text, command& c, std::string& error) {
    auto t = tokens_of(text);
    size_t i = 0;
    if (i < t.size() && t[i] == "@JSON") {
        c.json_reply = true;
        ++i;
    }
    // Just the first slot can name the store; a later "CA" or "RU" is a path part.
    if (i < t.size() && (t[i] == "CA" || t[i] == "RU")) c.store = t[i++];
    // The path may be empty: "#|OBJ_GET" addresses the root.
    for (; i < t.size() && t[i] != "#"; ++i) {
        // These two markers are dropped wherever they stand in the path and have no effect on the
        // command.
        if (t[i] == "@UPRE" || t[i] == "@NOENDGC") continue;
        if (t[i].empty()) {
            error = "empty path slot";
            return false;
        }
        c.path.push_back(t[i]);
    }
    if (i >= t.size()) {
        error = "missing '#' after the path";
        return false;
    }
    ++i;
    if (i >= t.size() || t[i].empty()) {
        error = "missing operation";
        return false;
    }
    c.op = t[i++];
    // The two words form one operation, so they are joined into a single op name that the handlers
    // compare against. An OBJ_DEFAULT followed by something else stays as it is.
    if (c.op == "OBJ_DEFAULT" && i < t.size() && t[i] == "OBJ_CREATE") {
        c.op = "OBJ_DEFAULT|OBJ_CREATE";
        ++i;
    }
    c.args.assign(t.begin() + static_cast<long>(i), t.end());
    return true;
}

// Decides the route of a command: apply() sends these to read(), which may also address RU, while
// apply_parsed_change() refuses them.
bool is_read(std::string const& op) {
    return op == "OBJ_GET_BY_FILTER" || op == "OBJ_GET" || op == "ATTR_GET" || op == "OBJ_GET_ELEM_NAMES";
}

// ---------------------------------------------------------------- resolution

enum class where { object, list, element };

// Where a path ends. The pointers lead into the tree that was resolved, or into the caller's
// scratch values, so they hold just as long as those do; adding to or erasing from the list can
// invalidate data.
struct target {
    where kind = where::object;
    node_desc const* desc = nullptr;  // the object's, or the list's (also for its elements)
    node* data = nullptr;             // the object or element
    element_list* list = nullptr;     // the list, or the element's list
    node* owner = nullptr;            // the node that holds the list
    size_t index = 0;                 // the element's place in its list
    std::string path;                 // the path text, for errors
};

// Set while a stored configuration is loaded: its elements were admitted
// when they were made, and its lists come in the order of their names (an
// element may come before the one it belongs to).
bool loading = false;

// An element name given as the JSON text of a string ("\"(a|b)\"") names
// the element by its decoded text, which is what the element is stored and
// read as; any other name is itself.
std::string element_name(std::string const& token) {
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        // Parsing without exceptions yields a discarded value for malformed text, which is not a
        // string, so such a token falls through and names itself.
        json j = json::parse(token, nullptr, false);
        if (j.is_string()) return j.get<std::string>();
    }
    return token;
}

// The name as a command slot: a stored name that holds a separator (or
// would read as JSON text) is written as its JSON text.
std::string element_slot(std::string const& name) {
    bool plain = name.find_first_of("|#") == std::string::npos && (name.empty() || name.front() != '"');
    // Bytes that are not UTF-8 are replaced in the dump instead of making it throw.
    return plain ? name : json(name).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Takes the name as stored. Lists are vectors in creation order, so this is a linear search, and
// the result is invalid once the list grows or shrinks.
element_list::iterator find_stored(element_list& list, std::string const& id) {
    return std::find_if(list.begin(), list.end(), [&](auto const& e) { return e.first == id; });
}

element_list::iterator find_element(element_list& list, std::string const& token) {
    return find_stored(list, element_name(token));
}

// Resolves a path. Writes create missing objects and lists; reads see an
// empty node in their place (held in `scratch`) and change nothing.
bool resolve(node& root, std::vector<std::string> const& path, bool write, target& t, std::string& error,
             node& scratch_node, element_list& scratch_list) {
    // An empty path leaves the target at the root object.
    t.kind = where::object;
    t.desc = &schema();
    t.data = &root;
    for (auto const& part : path) {
        // The path text grows before each lookup, so an error names the part that failed.
        t.path += (t.path.empty() ? "" : "|") + part;
        // After a list, the next part is an element name, not a schema child. A missing element is
        // an error for writes too; OBJ_CREATE is what adds one.
        if (t.kind == where::list) {
            auto it = find_element(*t.list, part);
            if (it == t.list->end()) {
                error =
                    "element '" + part + "' not found in '" + t.path.substr(0, t.path.size() - part.size() - 1) + "'";
                return false;
            }
            // desc stays at the list's description, which also describes its elements, so the next
            // part is looked up among that description's children.
            t.kind = where::element;
            t.index = static_cast<size_t>(it - t.list->begin());
            t.data = &it->second;
            continue;
        }
        auto child = t.desc->children.find(part);
        if (child == t.desc->children.end()) {
            error = "unknown path '" + t.path + "'";
            return false;
        }
        if (child->second.node_kind == node_desc::kind::object) {
            auto it = t.data->objects.find(part);
            if (it != t.data->objects.end()) {
                t.data = &it->second;
            } else if (write) {
                t.data = &t.data->objects[part];
            } else {
                // Clearing drops what an earlier missing part may have left, so the rest of the
                // path sees an object with no settings and reads give defaults.
                scratch_node = node{};
                t.data = &scratch_node;
            }
            t.kind = where::object;
        } else {
            // The owner is the object or element reached so far. The create, remove and admit
            // rules receive it, so it must be taken before the walk moves on.
            t.owner = t.data;
            auto it = t.data->lists.find(part);
            if (it != t.data->lists.end()) {
                t.list = &it->second;
            } else if (write) {
                t.list = &t.data->lists[part];
            } else {
                scratch_list.clear();
                t.list = &scratch_list;
            }
            t.kind = where::list;
        }
        // Moves to the child's description last, because the lookups above still need the
        // parent's.
        t.desc = &child->second;
    }
    return true;
}

// ---------------------------------------------------------------- output

json node_json(node const& n, node_desc const& d) {
    // Walks the schema rather than the stored data, so attributes that were never set appear with
    // their default and absent objects and lists appear too.
    json out = json::object();
    for (auto const& a : d.attrs) {
        if (a.set_valued) {
            // A set becomes an object whose keys are the members: members x and y of attribute a
            // give "a":{"x":{},"y":{}}.
            json members = json::object();
            auto it = n.sets.find(a.name);
            if (it != n.sets.end())
                for (auto const& m : it->second) members[m] = json::object();
            out[a.name] = members;
        } else {
            auto it = n.attrs.find(a.name);
            out[a.name] = shown_value(a, it != n.attrs.end() ? it->second : a.default_value);
        }
    }
    // Stands in for objects that are not stored, so the recursion can show their defaults without
    // creating them in the tree.
    static node const empty;
    for (auto const& child : d.children) {
        if (child.second.node_kind == node_desc::kind::object) {
            auto it = n.objects.find(child.first);
            out[child.first] = node_json(it != n.objects.end() ? it->second : empty, child.second);
        } else {
            json list = json::object();
            auto it = n.lists.find(child.first);
            if (it != n.lists.end())
                for (auto const& e : it->second) list[e.first] = node_json(e.second, child.second);
            out[child.first] = list;
        }
    }
    return out;
}

// JSON text whose strings may hold bytes that are not UTF-8.
std::string json_text(json const& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Appends one fixed-size record to payload, so calling it for one element after another builds an
// array of records. It returns false, with payload untouched, where the description has no record
// form.
bool encode(node_desc const& d, std::string const& id, node const& n, std::string& payload, std::string& error) {
    if (d.record_size == 0 || !d.encode) {
        error = "no record form for this path; read it with @JSON";
        return false;
    }
    size_t at = payload.size();
    payload.resize(at + d.record_size, '\0');
    // Taken after the resize, which may move the string's buffer. The encoder gets a record filled
    // with zero bytes.
    auto* record = reinterpret_cast<unsigned char*>(&payload[at]);
    d.encode(element_view{id, n, d}, record);
    // Set after the encoder has run, so the bit is added to whatever the encoder wrote in that
    // byte. Records of four bytes or fewer have no such byte and are left alone.
    if (d.valid_flag && d.record_size > 4) record[4] |= 0x01;
    return true;
}

// ---------------------------------------------------------------- changes

bool check_id(node_desc const& d, std::string const& id, std::string& error) {
    // A quoted name is stored as its decoded text: "\"\"" is as empty as "".
    if (element_name(id).empty()) {
        error = "empty element name";
        return false;
    }
    if (id.size() > d.id_max_length) {
        error = "element name longer than " + std::to_string(d.id_max_length);
        return false;
    }
    // A name given as the JSON text of a string is one slot whatever it holds.
    bool quoted = id.size() >= 2 && id.front() == '"' && id.back() == '"';
    // Unsigned, so bytes of 0x80 and above are not taken for control characters. Separators pass
    // inside a quoted name, because tokens_of() keeps that as one slot; control characters do not.
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7f || (!quoted && (c == '#' || c == '|'))) {
            error = "element name holds a character that is not allowed";
            return false;
        }
    return true;
}

// Whether the element matches a read's or a removal's filter.
bool filter_matches(target const& t, std::string const& id, node const& n, std::string const& filter) {
    if (filter == "all" || filter.empty()) return true;
    element_view e{id, n, *t.desc};
    if (t.desc->match_filter) {
        // An empty result means the filter is not one of the list's own, and the attribute
        // comparison below decides. A result that is set is final, whether true or false.
        std::optional<bool> own = t.desc->match_filter(e, filter);
        if (own) return *own;
    }
    // Split at the first blank, so the value may hold blanks itself: "name a b" compares attribute
    // "name" with "a b". Without a blank the value is empty and matches elements where the
    // attribute's value is empty.
    size_t blank = filter.find(' ');
    std::string name = filter.substr(0, blank);
    std::string value = blank == std::string::npos ? std::string() : filter.substr(blank + 1);
    return e.value(name) == value;
}

// A filter is "all", one of the list's own, or "<attribute> <value>".
bool known_filter(target const& t, std::string const& filter, std::string& error) {
    // Read and removal handlers call this before filter_matches(), so an unknown filter gives an
    // error instead of an empty result.
    if (filter == "all" || filter.empty()) return true;
    if (t.desc->match_filter) {
        static node const probe;
        // What counts is whether the rule returns an answer at all, not which one, so an empty
        // element is enough to ask with.
        if (t.desc->match_filter(element_view{std::string(), probe, *t.desc}, filter)) return true;
    }
    if (t.desc->find_attr(filter.substr(0, filter.find(' '))) != nullptr) return true;
    error = "unknown filter '" + filter + "'";
    return false;
}

// Lets the list's rule create what a new element brings with it.
void created_element(target const& t, std::string const& id) {
    if (t.desc->on_create) t.desc->on_create(*t.owner, id);
}

// To be asked just before an element is added, and only for one that does not exist yet. The list
// must already be resolved with its owner, which the admit rule receives.
bool room_for_one(target const& t, std::string const& id, std::string& error) {
    // A max_count of 0 means no limit. The limit also holds while a stored configuration is
    // loaded; the admit rule below is skipped then.
    if (t.desc->max_count != 0 && t.list->size() >= t.desc->max_count) {
        error = "maximum number of elements (" + std::to_string(t.desc->max_count) + ") reached in '" + t.path + "'";
        return false;
    }
    return loading || !t.desc->admit || t.desc->admit(*t.owner, id, error);
}

// Removes the elements `remove` picks, then lets the list's rule remove
// what depended on them.
template <typename Pick>
void remove_elements(target const& t, Pick remove) {
    // Names are copied before the erase, since remove_if moves elements about and leaves the tail
    // unspecified. The predicate runs twice for each element, so it must give the same answer both
    // times.
    std::vector<std::string> removed;
    for (auto const& e : *t.list)
        if (remove(e)) removed.push_back(e.first);
    t.list->erase(std::remove_if(t.list->begin(), t.list->end(), remove), t.list->end());
    // Runs once all picked elements are gone, so a rule that looks at the list through its owner
    // does not find them.
    if (t.desc->on_remove)
        for (auto const& id : removed) t.desc->on_remove(*t.owner, id);
}

attr_desc const* attribute_of(target const& t, std::string const& name, std::string& error) {
    attr_desc const* a = t.desc->find_attr(name);
    if (a == nullptr) error = "unknown attribute '" + name + "' of '" + t.path + "'";
    return a;
}

bool set_attribute(target const& t, std::string const& name, std::string const& value, std::string& error) {
    attr_desc const* a = attribute_of(t, name, error);
    if (a == nullptr) return false;
    if (a->set_valued) {
        error = "attribute '" + name + "' holds a set: use ATTR_SET_BF and ATTR_CLEAR_BF";
        return false;
    }
    std::string stored;
    // Normalised before the comparison with the default, so another spelling of the default value
    // is recognised as the default as well.
    if (!normalise_value(*a, value, stored, error)) return false;
    // A value equal to the default is no setting of its own: the
    // configuration shows only what differs from the defaults.
    if (stored == a->default_value)
        t.data->attrs.erase(name);
    else
        t.data->attrs[name] = stored;
    return true;
}

// Checks for at least n arguments; extra ones are the caller's concern.
bool need_args(command const& c, size_t n, std::string& error) {
    if (c.args.size() < n) {
        error = c.op + ": missing value";
        return false;
    }
    return true;
}

// "OBJ_CREATE|36,40," creates each element named (those that exist stay);
// "OBJ_DEFAULT|OBJ_CREATE|36,40," empties the list first.
bool create_listed(command const& c, target& t, std::string& error) {
    // The names are gathered before the list is touched. For "36,40," the pieces are "36" and
    // "40"; the empty piece between two commas is skipped, and the trailing comma ends the loop
    // with start equal to the text's size.
    std::vector<std::string> ids;
    std::string const& text = c.args[0];
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) ids.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (c.op == "OBJ_DEFAULT|OBJ_CREATE") remove_elements(t, [](std::pair<std::string, node> const&) { return true; });
    for (auto const& id : ids) {
        if (!check_id(*t.desc, id, error)) return false;
        // A name given twice finds the element its first mention created, so the list gets no
        // duplicate.
        if (find_element(*t.list, id) != t.list->end()) continue;
        if (!room_for_one(t, id, error)) return false;
        t.list->emplace_back(id, node{});
        created_element(t, id);
    }
    return true;
}

// Handles operations whose path ends at a list. It edits the tree in place and can return false
// after part of the work is done, so callers that must keep the old state pass a copy and discard
// it on error.
bool change_list(command const& c, target& t, std::string& error) {
    // A single argument with a comma is a list of names just where the schema allows it. Elsewhere
    // the comma belongs to the name.
    if (t.desc->comma_form && (c.op == "OBJ_CREATE" || c.op == "OBJ_DEFAULT|OBJ_CREATE") && c.args.size() == 1 &&
        c.args[0].find(',') != std::string::npos)
        return create_listed(c, t, error);
    if (c.op == "OBJ_CREATE") {
        if (!need_args(c, 1, error)) return false;
        if (!check_id(*t.desc, c.args[0], error)) return false;
        std::string const id = element_name(c.args[0]);
        // check_id() saw the name as written, where a control character can hide behind an escape
        // such as \n. The decoded name is what gets stored, so it is checked again.
        if (std::any_of(id.begin(), id.end(), [](unsigned char ch) { return ch < 0x20 || ch == 0x7f; })) {
            error = "element name holds a character that is not allowed";
            return false;
        }
        // After the name come groups of three: "36|ATTR_SET|x|5" has four arguments, and (4 - 1) %
        // 3 is 0. This makes args[i + 1] and args[i + 2] below exist for each group.
        if ((c.args.size() - 1) % 3 != 0) {
            error = "OBJ_CREATE: trailing values must be ATTR_SET|attribute|value";
            return false;
        }
        auto it = find_stored(*t.list, id);
        bool created = it == t.list->end();
        // Creating an element that exists is allowed and keeps its settings, unless the list's
        // recreate rule objects. That rule is not asked during a load.
        if (!created && !loading && t.desc->recreate && !t.desc->recreate(*t.owner, id, error)) return false;
        if (created) {
            if (!room_for_one(t, id, error)) return false;
            t.list->emplace_back(id, node{});
            // The end() found by the search is no longer valid after emplace_back, so the iterator
            // is taken anew.
            it = t.list->end() - 1;
        }
        // A copy of the list's target, turned to the element so that set_attribute() writes there;
        // desc already fits, being shared by list and elements.
        target e = t;
        e.kind = where::element;
        e.data = &it->second;
        e.path += "|" + id;
        for (size_t i = 1; i < c.args.size(); i += 3) {
            if (c.args[i] != "ATTR_SET") {
                error = "OBJ_CREATE: unexpected '" + c.args[i] + "'";
                return false;
            }
            if (!set_attribute(e, c.args[i + 1], c.args[i + 2], error)) return false;
        }
        // Runs after the attributes are set, so the list's rule sees the element with its given
        // values, and just for an element that is new.
        if (created) created_element(t, id);
        return true;
    }
    if (c.op == "OBJ_DEFAULT|OBJ_CREATE") {
        if (!need_args(c, 1, error)) return false;
        if (!check_id(*t.desc, c.args[0], error)) return false;
        auto it = find_element(*t.list, c.args[0]);
        if (it != t.list->end()) {
            // The element keeps its place in the list and loses its settings; the remove and
            // create rules are not called.
            it->second = node{};
            return true;
        }
        if (!room_for_one(t, c.args[0], error)) return false;
        t.list->emplace_back(c.args[0], node{});
        created_element(t, c.args[0]);
        return true;
    }
    if (c.op == "OBJ_COPY") {
        if (!need_args(c, 2, error)) return false;
        auto from = find_element(*t.list, c.args[0]);
        if (from == t.list->end()) {
            error = "element '" + c.args[0] + "' not found in '" + t.path + "'";
            return false;
        }
        if (!check_id(*t.desc, c.args[1], error)) return false;
        if (find_element(*t.list, c.args[1]) != t.list->end()) {
            error = "element '" + c.args[1] + "' already exists in '" + t.path + "'";
            return false;
        }
        if (!room_for_one(t, c.args[1], error)) return false;
        // Copied into a local first, because emplace_back may reallocate the list and leave the
        // iterator pointing at freed memory.
        node copy = from->second;
        t.list->emplace_back(c.args[1], std::move(copy));
        return true;
    }
    if (c.op == "OBJ_DEFAULT") {
        remove_elements(t, [](auto const&) { return true; });
        return true;
    }
    if (c.op == "OBJ_DEFAULT_BY_FILTER") {
        if (!need_args(c, 1, error)) return false;
        std::string const& filter = c.args[0];
        // Checked before anything is removed, so a mistyped filter leaves the list as it is.
        if (!known_filter(t, filter, error)) return false;
        remove_elements(t, [&](auto const& e) { return filter_matches(t, e.first, e.second, filter); });
        return true;
    }
    error = "operation " + c.op + " not allowed on the list '" + t.path + "'";
    return false;
}

// Handles operations whose path ends at an object or a list element. As with change_list(), the
// tree is edited in place.
bool change_object(command const& c, target& t, std::string& error) {
    if (c.op == "ATTR_SET") {
        if (!need_args(c, 2, error)) return false;
        if (c.args.size() > 2) {
            error = "ATTR_SET: too many values";
            return false;
        }
        return set_attribute(t, c.args[0], c.args[1], error);
    }
    if (c.op == "ATTR_DEFAULT") {
        // Values after the attribute (a builder's leftovers) are ignored.
        if (!need_args(c, 1, error)) return false;
        if (attribute_of(t, c.args[0], error) == nullptr) return false;
        // Erased from both maps, so the same operation resets a single value and a set; the map
        // that lacks the name is unaffected.
        t.data->attrs.erase(c.args[0]);
        t.data->sets.erase(c.args[0]);
        return true;
    }
    if (c.op == "ATTR_SET_BF" || c.op == "ATTR_CLEAR_BF") {
        if (!need_args(c, 2, error)) return false;
        attr_desc const* a = attribute_of(t, c.args[0], error);
        if (a == nullptr) return false;
        if (!a->set_valued) {
            error = "attribute '" + a->name + "' is not a set";
            return false;
        }
        // One empty slot for normalise_value() to fill. An attribute with a split rule clears it
        // and supplies as many members as the value stands for.
        std::vector<std::string> given(1);
        if (a->split) {
            given.clear();
            std::string why;
            if (!a->split(c.args[1], given, why)) {
                error = "invalid value '" + c.args[1] + "' for attribute '" + a->name + "': " + why;
                return false;
            }
        } else if (!normalise_value(*a, c.args[1], given[0], error)) {
            return false;
        }
        auto& members = t.data->sets[a->name];
        // Setting a member already present and clearing an absent one are both no-ops. With
        // members {1, 3}, setting 3 changes nothing and clearing 1 leaves {3}. New members go to
        // the end.
        for (auto const& member : given) {
            auto it = std::find(members.begin(), members.end(), member);
            if (c.op == "ATTR_SET_BF" && it == members.end()) members.push_back(member);
            if (c.op == "ATTR_CLEAR_BF" && it != members.end()) members.erase(it);
        }
        // An emptied set is dropped, so the node holds no trace of it. The reference above is dead
        // after this.
        if (members.empty()) t.data->sets.erase(a->name);
        return true;
    }
    if (c.op == "OBJ_DEFAULT") {
        if (t.kind == where::element) {
            // A copy, because erasing destroys or overwrites the string in the list while
            // on_remove still needs the name.
            std::string id = (*t.list)[t.index].first;
            t.list->erase(t.list->begin() + static_cast<long>(t.index));
            if (t.desc->on_remove) t.desc->on_remove(*t.owner, id);
        } else {
            *t.data = node{};
        }
        return true;
    }
    if (c.op == "OBJ_DEFAULT|OBJ_CREATE") {
        *t.data = node{};
        return true;
    }
    error = "operation " + c.op + " not allowed on '" + (t.path.empty() ? std::string("/") : t.path) + "'";
    return false;
}

bool known_operation(std::string const& op) {
    static char const* const ops[] = {"ATTR_SET",
                                      "ATTR_DEFAULT",
                                      "OBJ_DEFAULT",
                                      "OBJ_CREATE",
                                      "OBJ_GET_BY_FILTER",
                                      "OBJ_DEFAULT|OBJ_CREATE",
                                      "OBJ_DEFAULT_BY_FILTER",
                                      "OBJ_GET",
                                      "OBJ_COPY",
                                      "OBJ_DO",
                                      "ATTR_GET",
                                      "OBJ_GET_ELEM_NAMES",
                                      "ATTR_SET_BF",
                                      "ATTR_CLEAR_BF"};
    for (char const* o : ops)
        if (op == o) return true;
    return false;
}

// Common last step for single commands, transaction lines and loaded lines. The store and "@JSON"
// are not looked at here; apply_change() checks them.
bool apply_parsed_change(tree& t, command const& c, std::string& error) {
    if (!known_operation(c.op)) {
        error = "unknown operation '" + c.op + "'";
        return false;
    }
    if (is_read(c.op)) {
        error = "a read is not a change";
        return false;
    }
    target where_to;
    node scratch;
    element_list scratch_list;
    // Resolving for a write may add empty objects and lists along the path even if the operation
    // then fails. They render to no lines. The scratch values stay unused in this mode.
    if (!resolve(t, c.path, true, where_to, error, scratch, scratch_list)) return false;
    // An action has nothing to change in the tree; a path that resolves is enough for it to
    // succeed.
    if (c.op == "OBJ_DO") return true;
    if (where_to.kind == where::list) return change_list(c, where_to, error);
    return change_object(c, where_to, error);
}

// ---------------------------------------------------------------- reads

outcome read(tree& store, command const& c) {
    outcome out;
    target t;
    node scratch;
    element_list scratch_list;
    std::string error;
    // Sets every field of the reply, since a failure can come after text was cleared and some
    // records were already appended; the message replaces them.
    auto fail = [&](std::string e) {
        out.ok = false;
        out.text = true;
        out.payload = std::move(e);
        return out;
    };
    if (!resolve(store, c.path, false, t, error, scratch, scratch_list)) return fail(error);

    if (c.op == "OBJ_GET_ELEM_NAMES") {
        if (t.kind != where::list) return fail("OBJ_GET_ELEM_NAMES needs a list path");
        // Each name is followed by a blank, the last one too: elements 36 and 40 give "36 40 ".
        for (auto const& e : *t.list) out.payload += e.first + " ";
        return out;
    }
    if (c.op == "ATTR_GET") {
        if (t.kind == where::list) return fail("ATTR_GET needs an object path");
        if (c.args.empty()) return fail("ATTR_GET: missing attribute");
        attr_desc const* a = attribute_of(t, c.args[0], error);
        if (a == nullptr) return fail(error);
        element_view v{std::string(), *t.data, *t.desc};
        if (a->set_valued) {
            for (auto const& m : v.members(a->name)) out.payload += m + " ";
        } else if (a->binary) {
            // A binary form is returned as raw bytes, so the reply is marked as not being text.
            out.text = false;
            out.payload = a->binary(v.value(a->name));
        } else {
            out.payload = shown_value(*a, v.value(a->name));
        }
        return out;
    }
    // OBJ_GET and OBJ_GET_BY_FILTER
    std::string filter = c.args.empty() ? "all" : c.args[0];
    if (t.kind == where::list) {
        if (!known_filter(t, filter, error)) return fail(error);
        if (c.json_reply) {
            json j = json::object();
            for (auto const& e : *t.list)
                if (filter_matches(t, e.first, e.second, filter)) j[e.first] = node_json(e.second, *t.desc);
            out.payload = json_text(j);
            return out;
        }
        out.text = false;
        if (t.desc->table_slots != 0) {
            // One fixed table: every element in its slot, the rest free.
            out.payload.assign(t.desc->table_head, '\0');
            for (auto const& e : *t.list)
                if (!encode(*t.desc, e.first, e.second, out.payload, error)) return fail(error);
            // The comparison guards the unsigned subtraction, which would wrap to a huge count if
            // the list held more elements than slots. With 16 slots and 3 elements, 13 empty
            // records are appended.
            size_t slots = t.list->size() < t.desc->table_slots ? t.desc->table_slots - t.list->size() : 0;
            out.payload.append(slots * t.desc->record_size, '\0');
            return out;
        }
        for (auto const& e : *t.list)
            if (filter_matches(t, e.first, e.second, filter) && !encode(*t.desc, e.first, e.second, out.payload, error))
                return fail(error);
        return out;
    }
    if (c.op == "OBJ_GET_BY_FILTER") return fail("OBJ_GET_BY_FILTER needs a list path");
    std::string id = t.kind == where::element ? (*t.list)[t.index].first : std::string();
    if (c.json_reply) {
        json j = node_json(*t.data, *t.desc);
        // An element is wrapped under its own name, giving {"id": {...}}, the same shape a list
        // read has. A plain object is returned without a wrapper.
        if (t.kind == where::element) j = json{{id, j}};
        out.payload = json_text(j);
        return out;
    }
    out.text = false;
    if (!encode(*t.desc, id, *t.data, out.payload, error)) return fail(error);
    return out;
}

// ---------------------------------------------------------------- render

void render_node(node const& n, node_desc const& d, std::string const& path, std::vector<std::string>& lines) {
    std::string prefix = path.empty() ? std::string() : path + "|";
    for (auto const& a : d.attrs) {
        auto it = n.attrs.find(a.name);
        if (it != n.attrs.end()) lines.push_back(prefix + "#|ATTR_SET|" + a.name + "|" + command_value(a, it->second));
        auto s = n.sets.find(a.name);
        if (s != n.sets.end())
            for (auto const& m : s->second)
                lines.push_back(prefix + "#|ATTR_SET_BF|" + a.name + "|" + command_value(a, m));
    }
    for (auto const& child : d.children) {
        std::string child_path = prefix + child.first;
        if (child.second.node_kind == node_desc::kind::object) {
            auto it = n.objects.find(child.first);
            if (it != n.objects.end()) render_node(it->second, child.second, child_path, lines);
        } else {
            auto it = n.lists.find(child.first);
            if (it == n.lists.end()) continue;
            for (auto const& e : it->second) {
                // The create line must come before the element's own lines, because resolve() does
                // not find an element that does not exist yet. Element 36 of list a gives
                // "a|#|OBJ_CREATE|36", then lines starting "a|36|". An element without settings is
                // kept by this line alone.
                lines.push_back(child_path + "|#|OBJ_CREATE|" + element_slot(e.first));
                render_node(e.second, child.second, child_path + "|" + element_slot(e.first), lines);
            }
        }
    }
}

constexpr char kCandidateFile[] = "/mnt/data/system/candidate_config";
constexpr char kRunningFile[] = "/mnt/data/system/running_config";

// A file's identity, size and times: a rewrite changes at least one of them.
struct file_stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    bool operator==(file_stamp const& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// File times advance in ticks of a coarse clock: a second rewrite within the
// tick of the first can leave every field as it was. A stamp is trusted only
// once its change time is this much older than the moment it was taken.
constexpr time_t kSettleSeconds = 2;

// The candidate file as the manager last wrote or read it.
struct seen_file {
    // False until a stamp that belongs to content has been taken; a file is then read whatever its
    // stamp.
    bool known = false;
    // Whether the stamp was old enough, when taken, for an equal stamp to prove an unchanged file.
    bool settled = false;
    file_stamp stamp;
    std::string content;
};

seen_file& seen_candidate() {
    static seen_file s;
    return s;
}

// Returns false and leaves the outputs untouched if the file cannot be examined, for instance
// because it does not exist.
bool stamp_of(std::string const& file, file_stamp& out, bool& settled) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.size = st.st_size;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds are compared: changed at 100 and looked at in 102 is not settled, in 103 it
    // is. A change time in the future, after the clock was set back, also counts as not settled.
    settled = now.tv_sec - st.st_ctim.tv_sec > kSettleSeconds;
    return true;
}

}  // namespace

tree& candidate() {
    static tree t;
    return t;
}

tree& running() {
    static tree t;
    return t;
}

// Any name other than "RU" gives the candidate, so callers must check the name themselves where
// that matters.
tree& datastore(std::string const& name) { return name == "RU" ? running() : candidate(); }

// Compares what would be written out. Empty objects left by a write do not count as a difference,
// while a different order of list elements does.
bool same(tree const& a, tree const& b) { return render(a) == render(b); }

namespace {

// Gathers descriptions that have a check, parents before their children. The pointers refer into
// the schema.
void collect_checks(node_desc const& d, std::vector<node_desc const*>& out) {
    if (d.check) out.push_back(&d);
    for (auto const& child : d.children) collect_checks(child.second, out);
}

// The families' own checks of a changed candidate, before it is committed.
bool families_consistent(tree const& t, std::string& error) {
    std::vector<node_desc const*> checked;
    collect_checks(schema(), checked);
    for (auto const* d : checked)
        if (!d->check(t, error)) return false;
    return true;
}

}  // namespace

// Changes t directly and may leave it half changed on failure; apply() and load() therefore pass a
// working copy.
bool apply_change(tree& t, std::string const& command_text, std::string& error) {
    command c;
    if (!parse(command_text, c, error)) return false;
    if (c.store != "CA") {
        error = "datastore " + c.store + " is read-only";
        return false;
    }
    if (c.json_reply) {
        error = "@JSON is for reads";
        return false;
    }
    return apply_parsed_change(t, c, error);
}

outcome apply(std::string const& text) {
    outcome out;
    auto fail = [&](std::string e) {
        out.ok = false;
        out.payload = std::move(e);
        return out;
    };
    if (text.compare(0, 3, "@A|") == 0) {
        std::string rest = text.substr(3);
        if (rest.compare(0, 3, "CA|") != 0 && rest != "CA") return fail("a transaction applies to the candidate (CA)");
        std::string body = rest.size() > 3 ? rest.substr(3) : std::string();
        // "@A|CA" and "@A|CA|" carry no commands and succeed without writing anything.
        if (body.empty()) return out;
        // All lines work on one copy, so later lines see the effect of earlier ones and one
        // failing line discards the whole transaction.
        tree work = candidate();
        size_t start = 0;
        size_t line = 1;
        while (start <= body.size()) {
            size_t end = body.find('\n', start);
            if (end == std::string::npos) end = body.size();
            std::string error;
            if (!apply_change(work, body.substr(start, end - start), error))
                return fail("command " + std::to_string(line) + ": " + error);
            start = end + 1;
            ++line;
        }
        std::string error;
        // Checked once after the last line, so a transaction may pass through states that would be
        // refused on their own.
        if (!families_consistent(work, error)) return fail(error);
        // Written before the tree in memory is replaced: if saving fails, the candidate stays as
        // it was and the caller gets the error.
        if (!write_files(nullptr, &work, error)) return fail(error);
        candidate() = std::move(work);
        return out;
    }
    command c;
    std::string error;
    if (!parse(text, c, error)) return fail(error);
    if (!known_operation(c.op)) return fail("unknown operation '" + c.op + "'");
    // Comes before the store check below, because RU can be read but not changed.
    if (is_read(c.op)) return read(datastore(c.store), c);
    if (c.store != "CA") return fail("datastore " + c.store + " is read-only");
    // Resolved as a read against the live candidate, so the path is checked without creating
    // nodes, and neither checks nor file writes follow.
    if (c.op == "OBJ_DO") {
        target t;
        node scratch;
        element_list scratch_list;
        if (!resolve(candidate(), c.path, false, t, error, scratch, scratch_list)) return fail(error);
        return out;
    }
    tree work = candidate();
    if (!apply_parsed_change(work, c, error)) return fail(error);
    if (!families_consistent(work, error)) return fail(error);
    if (!write_files(nullptr, &work, error)) return fail(error);
    candidate() = std::move(work);
    return out;
}

// The text starts with a first line that load() skips; the rest is one command per line.
std::string render(tree const& t) {
    std::vector<std::string> lines;
    render_node(t, schema(), std::string(), lines);
    std::string text = "#!/usr/bin/clish\n";
    for (auto const& l : lines) text += l + "\n";
    return text;
}

// Replays a rendered text line by line into an empty tree. out is assigned just on success, so on
// an error the caller's tree is unchanged. The families' checks are not run here.
bool load(std::string const& text, tree& out, std::string& error) {
    // Clears the flag on each way out, exceptions included; otherwise later commands would skip
    // the admit and recreate rules.
    struct loading_guard {
        loading_guard() { loading = true; }
        ~loading_guard() { loading = false; }
    } guard;
    tree work;
    size_t start = 0;
    size_t line = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped, so the number in an error matches the line in
        // the file.
        ++line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty() || (line == 1 && l.compare(0, 2, "#!") == 0)) continue;
        std::string e;
        if (!apply_change(work, l, e)) {
            error = "line " + std::to_string(line) + ": " + e;
            return false;
        }
    }
    out = std::move(work);
    return true;
}

// Saves the given trees; a null pointer leaves that file out. Both go to write_state_files() in
// one call.
bool write_files(tree const* running_tree, tree const* candidate_tree, std::string& error) {
    std::vector<state_file> files;
    if (running_tree != nullptr) files.push_back(state_file{devsim::path(kRunningFile), render(*running_tree), 0600});
    // Added last, since the code below relies on files.back() being the candidate.
    if (candidate_tree != nullptr) files.push_back(state_file{devsim::path(kCandidateFile), render(*candidate_tree), 0600});
    if (!write_state_files(files, error)) {
        error = "cannot save the configuration: " + error;
        return false;
    }
    if (candidate_tree != nullptr) {
        seen_file& seen = seen_candidate();
        std::string const& text = files.back().text;
        // A size that differs from the text means the file on disk is not the one just written, so
        // the stamp is not relied on and the next look reads the file.
        seen.known = stamp_of(files.back().file, seen.stamp, seen.settled) &&
                     seen.stamp.size == static_cast<off_t>(text.size());
        // Remembered so that candidate_file_rewritten() does not report the program's own write as
        // a change from outside.
        seen.content = text;
    }
    return true;
}

// Returns true and fills content when the candidate file holds text other than what was last
// written or read. A missing or unreadable file gives false and leaves content alone. Each new
// text is reported once, since it becomes the remembered one.
bool candidate_file_rewritten(std::string& content) {
    seen_file& seen = seen_candidate();
    std::string file = devsim::path(kCandidateFile);
    file_stamp now;
    bool settled = false;
    if (!stamp_of(file, now, settled)) return false;
    // The read is skipped just for an equal and settled stamp. For a file changed at 100, looks at
    // 101 and 103 both read it; the one at 103 stores a settled stamp, so a look at 104 returns
    // here.
    if (seen.known && seen.settled && now == seen.stamp) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    // Stamped before the read: a rewrite during the read shows at the next look.
    seen.known = true;
    seen.stamp = now;
    seen.settled = settled;
    // A new stamp with the same bytes, such as after a file was rewritten unchanged, is not
    // reported.
    if (text.str() == seen.content) return false;
    seen.content = text.str();
    content = seen.content;
    return true;
}

// A failure is printed to stderr and not returned, so callers cannot tell whether the file was
// written.
void write_file(std::string const& device_file, std::string const& text) {
    std::string error;
    if (!write_state_files({state_file{devsim::path(device_file), text, 0600}}, error))
        std::fprintf(stderr, "wlc-devsim: cannot write %s: %s\n", device_file.c_str(), error.c_str());
}

}  // namespace devsim::cfg
