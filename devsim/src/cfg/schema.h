// Family descriptions of the simulated configuration manager.
//
// The configuration tree is described, not coded: every node of the tree is
// an object (attributes, child objects and lists) or a list (elements by id,
// each element described like an object). A family is one list (or one
// singleton object) at a path from the root, such as "wlc|radius-profiles",
// with its attributes (type, default, limits), inner lists, maximum number of
// elements and, for binary reads, its record size and encoder.
//
// Adding a family is one data entry and one encoder:
//
//     devsim::cfg::node_desc d = devsim::cfg::list_desc(400, 63);
//     d.attrs = {text_attr("name", 31), hex_attr("description", 255), bool_attr("enable", false), ...};
//     d.record_size = sizeof(QIVconfig_wlc_radius_profile_s);
//     d.encode = [](devsim::cfg::element_view const& e, unsigned char* r) { ... };
//     devsim::cfg::register_family("wlc|radius-profiles", std::move(d));
//
// called from a module's init (devsim.h) or a static initialiser. Registering
// the same path twice replaces the first description, except for the
// children registered below it, which stay (so an area such as "wlc" can be
// given attributes of its own whatever the order of module inits); a child
// that the new description names replaces the earlier one but keeps what
// was registered below it (a list under an element's object).
// Intermediate objects of the path ("wlc") are created as plain objects.
//
// Value types and the form they are stored, shown and sent in:
//   text     any text up to max_length bytes, stored as given
//   hex      hexadecimal text in commands (free text such as descriptions),
//            stored and shown decoded, up to max_length decoded bytes
//   boolean  "true" or "false"
//   integer  decimal, within [min, max]
//   word     one of `words`
//   secret   "ascii-text none <hex of the clear text>" or
//            "ascii-text encrypted <encrypted form>" (qiv_secret.h), where
//            "ascii-text encrypted " with nothing after the blank is the
//            stored form "" of an unset secret sent back as read; stored
//            and shown only in the encrypted form, never in the clear
// A set-valued attribute holds a set of members of its type, changed with
// ATTR_SET_BF (add) and ATTR_CLEAR_BF (remove).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devsim::cfg {

enum class value_type { text, hex, boolean, integer, word, secret };

struct attr_desc {
    std::string name;
    value_type type = value_type::text;
    std::string default_value;  // in stored form; "" for none
    size_t max_length = 255;
    long long min = 0;
    long long max = 0;
    std::vector<std::string> words;
    bool set_valued = false;
    // text: a check of its own beyond the length (the empty text is not
    // checked); false with the reason when the value is refused.
    std::function<bool(std::string const& value, std::string& why)> check;
    // text: the stored form of a value that passed its check (such as a
    // duration kept in one spelling); the value as given when unset.
    std::function<std::string(std::string const& value)> canonical;
    // The binary form ATTR_GET answers instead of the text (an address
    // record); unset: the text.
    std::function<std::string(std::string const& stored)> binary;
    // set-valued: a command value that names several members at once (the
    // VLANs "vlan 10,20-30"): the members it names, in their stored form,
    // each itself such a value ("vlan 10") so that a configuration written
    // out reads back; false with the reason when refused. Unset: the value
    // is one member of the attribute's type.
    std::function<bool(std::string const& value, std::vector<std::string>& members, std::string& why)> split;
};

struct node;
struct node_desc;

// What an encoder sees of one element (or singleton object).
struct element_view {
    std::string const& id;  // "" for a singleton
    node const& data;
    node_desc const& desc;

    // The attribute's stored value, or its default when unset.
    std::string value(std::string const& attr) const;
    bool flag(std::string const& attr) const;          // value == "true"
    long long integer(std::string const& attr) const;  // 0 when not a number
    std::vector<std::string> members(std::string const& attr) const;
    // Ids of the elements of an inner list, in order.
    std::vector<std::string> inner_ids(std::string const& list) const;
    // The view of a described child object (its defaults when never set).
    element_view child(std::string const& object) const;
};

struct node_desc {
    enum class kind { object, list };
    kind node_kind = kind::object;
    std::vector<attr_desc> attrs;               // of the object (of each element, for a list)
    std::map<std::string, node_desc> children;  // child objects and lists (of each element, for a list)
    size_t max_count = 0;                       // list: most elements (0: no limit)
    size_t id_max_length = 63;                  // list: longest element id
    // list: a create names several elements at once, each followed by a
    // comma ("OBJ_CREATE|36,40,"; "OBJ_DEFAULT|OBJ_CREATE|36,40," empties
    // the list first).
    bool comma_form = false;
    // list: filters of its own for reads and OBJ_DEFAULT_BY_FILTER (such as
    // "ip_all vrrp_id local"): whether the element matches, or nullopt when
    // the filter is not one of them ("<attribute> <value>" then applies).
    std::function<std::optional<bool>(element_view const&, std::string const& filter)> match_filter;
    // The family's own consistency check, run on the changed copy of the
    // candidate before a command or transaction is committed: false with the
    // refusal's text refuses the whole change.
    std::function<bool(node const& root, std::string& error)> check;
    // Binary form of an element (list) or of the object (singleton): S bytes,
    // zeroed before encode runs; the valid flag (bit 0 of byte 4) is set after,
    // unless the record has none (valid_flag false: byte 4 is the encoder's).
    size_t record_size = 0;
    std::function<void(element_view const&, unsigned char* record)> encode;
    bool valid_flag = true;
    // List rules beyond the maximum, for lists whose elements belong to
    // elements of a neighbouring list. `admit` runs before a new element is
    // added, with the node that holds the list; false refuses it with the
    // error text. `on_remove` runs after an element was removed, with the same
    // node, and may remove what depended on it.
    std::function<bool(node const& owner, std::string const& id, std::string& error)> admit;
    std::function<void(node& owner, std::string const& id)> on_remove;
    // `on_create` runs after a new element was added, with the same node, and
    // may create what the element brings with it (a bridge's IP interface).
    std::function<void(node& owner, std::string const& id)> on_create;
    // `recreate` runs when a create names an element that exists, with the
    // same node; false refuses it with the error text (without it the element
    // stays as it is).
    std::function<bool(node const& owner, std::string const& id, std::string& error)> recreate;
    // list: read as one fixed table instead of a record per element: a head
    // of table_head zero bytes, then table_slots records, element i in slot i
    // and the free slots zeroed (valid flag clear).
    size_t table_head = 0;
    size_t table_slots = 0;

    attr_desc const* find_attr(std::string const& name) const;
};

// Builders of descriptions.
node_desc object_desc();
node_desc list_desc(size_t max_count, size_t id_max_length = 63);
attr_desc text_attr(std::string name, size_t max_length, std::string default_value = "");
attr_desc hex_attr(std::string name, size_t max_length);
attr_desc bool_attr(std::string name, bool default_value);
// A text that is "true", "false" or unset.
attr_desc optional_bool_attr(std::string name);
attr_desc int_attr(std::string name, long long min, long long max, long long default_value);
attr_desc word_attr(std::string name, std::vector<std::string> words, std::string default_value);
attr_desc secret_attr(std::string name, size_t max_length);
attr_desc set_attr(attr_desc member);  // the member's type, set-valued

// Adds (or replaces) the description at a path of "|"-separated names.
// Throws std::invalid_argument when a default does not pass its own type.
void register_family(std::string const& path, node_desc desc);

// The root of the described tree.
node_desc const& schema();

// Checks a command value for an attribute and turns it into the stored
// form; false with an error text (that never holds a secret) when refused.
bool normalise_value(attr_desc const& a, std::string const& input, std::string& stored, std::string& error);

// The stored form as it is sent in a command, and as it is shown in JSON.
std::string command_value(attr_desc const& a, std::string const& stored);
std::string shown_value(attr_desc const& a, std::string const& stored);

}  // namespace devsim::cfg
