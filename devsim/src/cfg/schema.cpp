/*
 * Keeps the tree of list and object descriptions that the families register, and converts
 * attribute values between command text and stored text. The builders make attribute descriptions,
 * a family gathers them in a node, and register_family checks the defaults before it hangs the
 * node in the shared root. normalise_value turns input into the stored form and command_value goes
 * back. An encoder then reads an element through element_view, which fills in the registered
 * default where an attribute has no value of its own.
 */
#include "cfg/schema.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "cfg/datastore.h"
#include "devsim_core.h"
#include "qiv_secret.h"

namespace devsim::cfg {

namespace {

// Built on the first call, so a registration that runs during static initialisation finds the root
// whatever the order of the source files.
node_desc& root_desc() {
    static node_desc root = object_desc();
    return root;
}

// Empty parts are dropped: "wlc||ssids|" gives "wlc" and "ssids", and an empty path gives no parts
// at all.
std::vector<std::string> split_path(std::string const& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t bar = path.find('|', start);
        if (bar == std::string::npos) bar = path.size();
        if (bar > start) parts.push_back(path.substr(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

using core::from_hex;
using core::to_hex;

// The unsigned char matters: with a signed char, bytes from 0x80 up would be negative, compare
// below 0x20 and make UTF-8 text look like control characters.
bool has_control(std::string const& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// A default must survive the round trip through its command form unchanged. For "vlan-priority"
// the default "8" passes, while "auto" would throw, since its canonical form is "8". An empty
// default means unset and is not checked.
void check_defaults(node_desc const& d) {
    for (auto const& a : d.attrs) {
        if (a.default_value.empty()) continue;
        std::string stored, error;
        // Defaults are given in stored form; their command form must pass the type.
        if (!normalise_value(a, command_value(a, a.default_value), stored, error) || stored != a.default_value)
            throw std::invalid_argument("default of " + a.name + " refused: " + error);
    }
    for (auto const& child : d.children) check_defaults(child.second);
}

}  // namespace

// The pointer leads into the attrs vector, so it is good only until that vector changes.
attr_desc const* node_desc::find_attr(std::string const& name) const {
    for (auto const& a : attrs)
        if (a.name == name) return &a;
    return nullptr;
}

node_desc object_desc() { return node_desc{}; }

node_desc list_desc(size_t max_count, size_t id_max_length) {
    node_desc d;
    d.node_kind = node_desc::kind::list;
    d.max_count = max_count;
    d.id_max_length = id_max_length;
    return d;
}

attr_desc text_attr(std::string name, size_t max_length, std::string default_value) {
    attr_desc a;
    a.name = std::move(name);
    a.type = value_type::text;
    a.max_length = max_length;
    a.default_value = std::move(default_value);
    return a;
}

// The limit counts decoded bytes: 32 allows 64 hexadecimal digits of input.
attr_desc hex_attr(std::string name, size_t max_length) {
    attr_desc a = text_attr(std::move(name), max_length);
    a.type = value_type::hex;
    return a;
}

attr_desc bool_attr(std::string name, bool default_value) {
    attr_desc a;
    a.name = std::move(name);
    a.type = value_type::boolean;
    a.default_value = default_value ? "true" : "false";
    return a;
}

// A text attribute rather than a boolean one, because it has a third state: normalise_value skips
// the check for empty input, so "" is stored as unset. The length 5 fits "false".
attr_desc optional_bool_attr(std::string name) {
    attr_desc a = text_attr(std::move(name), 5);
    a.check = [](std::string const& value, std::string& why) {
        if (value == "true" || value == "false") return true;
        why = "must be true or false";
        return false;
    };
    return a;
}

attr_desc int_attr(std::string name, long long min, long long max, long long default_value) {
    attr_desc a;
    a.name = std::move(name);
    a.type = value_type::integer;
    a.min = min;
    a.max = max;
    a.default_value = std::to_string(default_value);
    return a;
}

attr_desc word_attr(std::string name, std::vector<std::string> words, std::string default_value) {
    attr_desc a;
    a.name = std::move(name);
    a.type = value_type::word;
    a.words = std::move(words);
    a.default_value = std::move(default_value);
    return a;
}

// The limit applies to the plain secret; the stored encrypted text is not measured against it.
attr_desc secret_attr(std::string name, size_t max_length) {
    attr_desc a = text_attr(std::move(name), max_length);
    a.type = value_type::secret;
    return a;
}

// The default is cleared because members() reads a set without consulting defaults: an unset set
// is empty.
attr_desc set_attr(attr_desc member) {
    member.set_valued = true;
    member.default_value.clear();
    return member;
}

namespace {

// Keeps in `desc` what was registered below `earlier`: a child that desc
// does not name stays as it was; one that it names keeps, below it, what
// was registered there and it does not name (a list registered under an
// element's object before the element's own family was described).
void keep_registered(node_desc& desc, node_desc& earlier) {
    // Children are moved out of the earlier node, so the caller must replace that node afterwards.
    // Only children are carried over; the attributes are those of the new description.
    for (auto& child : earlier.children) {
        auto named = desc.children.find(child.first);
        if (named == desc.children.end())
            desc.children.emplace(child.first, std::move(child.second));
        else
            keep_registered(named->second, child.second);
    }
}

}  // namespace

// Defaults are checked before the tree is touched, so a refused description leaves it as it was.
// Parents not yet registered become plain objects: "wlc|ssids" first creates "wlc" if it is
// absent.
void register_family(std::string const& path, node_desc desc) {
    check_defaults(desc);
    auto parts = split_path(path);
    if (parts.empty()) throw std::invalid_argument("empty family path");
    node_desc* at = &root_desc();
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = at->children.find(parts[i]);
        if (it == at->children.end()) it = at->children.emplace(parts[i], object_desc()).first;
        at = &it->second;
    }
    // Families registered below this path earlier stay (an area described
    // after its lists keeps them); a child the new description names too is
    // its own, with what was registered below it kept.
    auto existing = at->children.find(parts.back());
    if (existing != at->children.end()) keep_registered(desc, existing->second);
    at->children[parts.back()] = std::move(desc);
}

node_desc const& schema() { return root_desc(); }

// On success only stored is written, on refusal only error, so a caller's old value survives a
// refused input.
bool normalise_value(attr_desc const& a, std::string const& input, std::string& stored, std::string& error) {
    auto refuse = [&](std::string const& why) {
        // The input of a secret is left out of the message, so that it does not show up in error
        // text.
        error = a.type == value_type::secret ? "invalid value for attribute '" + a.name + "'"
                                             : "invalid value '" + input + "' for attribute '" + a.name + "'";
        if (!why.empty()) error += ": " + why;
        return false;
    };
    if (has_control(input)) return refuse("control character");
    switch (a.type) {
        case value_type::text:
            if (input.size() > a.max_length) return refuse("longer than " + std::to_string(a.max_length));
            // Empty text skips both the check and the canonical form, which may therefore rely on
            // having characters; std::stoi in the VLAN priority would throw on "".
            if (a.check && !input.empty()) {
                std::string why;
                if (!a.check(input, why)) return refuse(why);
            }
            stored = a.canonical && !input.empty() ? a.canonical(input) : input;
            return true;
        case value_type::hex: {
            std::string decoded;
            if (!from_hex(input, decoded)) return refuse("not hexadecimal text");
            if (decoded.size() > a.max_length) return refuse("longer than " + std::to_string(a.max_length));
            stored = decoded;
            return true;
        }
        case value_type::boolean:
            if (input != "true" && input != "false") return refuse("expected true or false");
            stored = input;
            return true;
        case value_type::integer: {
            // Twenty characters hold the longest 64-bit value, sign included. errno is cleared
            // first because strtoll sets it on overflow but never resets it, and the test of *end
            // refuses trailing text such as "12x".
            if (input.empty() || input.size() > 20) return refuse("not a number");
            char* end = nullptr;
            errno = 0;
            long long v = std::strtoll(input.c_str(), &end, 10);
            if (errno != 0 || end == input.c_str() || *end != '\0') return refuse("not a number");
            if (v < a.min || v > a.max)
                return refuse("out of range " + std::to_string(a.min) + ".." + std::to_string(a.max));
            // Printing the number again gives one spelling for each value: "007" is stored as "7".
            stored = std::to_string(v);
            return true;
        }
        case value_type::word:
            for (auto const& w : a.words)
                if (w == input) {
                    stored = input;
                    return true;
                }
            return refuse("not one of the allowed words");
        case value_type::secret: {
            static std::string const clear = "ascii-text none ";
            static std::string const encrypted = "ascii-text encrypted ";
            std::string plain;
            if (input.compare(0, clear.size(), clear) == 0) {
                if (!from_hex(input.substr(clear.size()), plain)) return refuse("secret not hexadecimal");
            } else if (input.size() == encrypted.size() && input == encrypted) {
                // The stored form of an unset secret, sent back as it was read.
                stored.clear();
                return true;
            } else if (input.compare(0, encrypted.size(), encrypted) == 0) {
                // Decrypting here proves that the text is well formed and yields the plain length
                // for the limit below; the plain text itself is not stored.
                if (!qiv_secret::decrypt(input.substr(encrypted.size()), plain))
                    return refuse("not in the encrypted form");
            } else {
                return refuse("unknown input mode");
            }
            if (plain.size() > a.max_length) return refuse("longer than " + std::to_string(a.max_length));
            // An encrypted form sent back as it was read is kept as it is: each
            // encryption gives a new text, and an unchanged secret is no change.
            if (input.compare(0, encrypted.size(), encrypted) == 0)
                stored = input.substr(encrypted.size());
            else
                stored = qiv_secret::encrypt(plain);
            return true;
        }
    }
    // Every case above returns, so this is reached only by a type that has no case.
    return refuse("");
}

// The inverse of normalise_value. An unset secret gives the bare prefix with its trailing space,
// which normalise_value accepts as unset.
std::string command_value(attr_desc const& a, std::string const& stored) {
    if (a.type == value_type::hex) return to_hex(stored);
    if (a.type == value_type::secret) return "ascii-text encrypted " + stored;
    return stored;
}

std::string shown_value(attr_desc const&, std::string const& stored) { return stored; }

// A stored empty string counts as a value and hides the default. A name the description lacks
// gives an empty string, not an error, so an encoder's spelling must match the registered one.
std::string element_view::value(std::string const& attr) const {
    auto it = data.attrs.find(attr);
    if (it != data.attrs.end()) return it->second;
    attr_desc const* a = desc.find_attr(attr);
    return a != nullptr ? a->default_value : std::string();
}

bool element_view::flag(std::string const& attr) const { return value(attr) == "true"; }

// Works on text attributes too: "vlan-priority" is text, but its canonical form is a number. Text
// without a leading number, the empty string included, reads as 0.
long long element_view::integer(std::string const& attr) const {
    std::string v = value(attr);
    char* end = nullptr;
    long long n = std::strtoll(v.c_str(), &end, 10);
    return end == v.c_str() ? 0 : n;
}

std::vector<std::string> element_view::members(std::string const& attr) const {
    auto it = data.sets.find(attr);
    return it != data.sets.end() ? it->second : std::vector<std::string>();
}

std::vector<std::string> element_view::inner_ids(std::string const& list) const {
    std::vector<std::string> ids;
    auto it = data.lists.find(list);
    if (it != data.lists.end())
        for (auto const& e : it->second) ids.push_back(e.first);
    return ids;
}

// An object never set is read as an empty node, so its attributes give their defaults: without a
// "scan" object, "passive-interval" reads 60. The name must be a child in the description, or at()
// throws. The view keeps the parent's id.
element_view element_view::child(std::string const& object) const {
    static node const unset;
    auto it = data.objects.find(object);
    return element_view{id, it != data.objects.end() ? it->second : unset, desc.children.at(object)};
}

}  // namespace devsim::cfg
