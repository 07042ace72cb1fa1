// The plug-in's whole JSON-RPC surface: method string -> handler, with the
// facts the dispatcher and the audit log act on.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json.h"

using rpc_handler = std::function<bool(json const&, json&)>;

// An audit writer: the lines of one request, from the request, its reply
// and (for a set_one) the object as it was before the change.
using audit_writer = void (*)(json const& req, json const& resp, json const& before);

enum class method_kind { read, change };

// What the dispatcher and the audit log know about a method, declared with
// the method instead of guessed from its name.
struct method_facts {
    method_kind kind = method_kind::read;
    // The audit lines of a success (null: none).
    audit_writer audit = nullptr;
    // Also audited when the reply holds "error": deletions that went through
    // for some elements (the reply's "data" names those that were deleted).
    bool audit_partial = false;
    // The get_one whose reply is the audit's "before": read from the
    // candidate configuration before the change runs. Null: nothing read.
    char const* before = nullptr;
    // Read before even when the request names no "id" or "mac" (singletons).
    bool before_unkeyed = false;

    // Also audited when the reply holds "error".
    constexpr method_facts partial() const {
        method_facts f = *this;
        f.audit_partial = true;
        return f;
    }
    // The audit's before is the reply of get_one, when the request names an
    // "id" or a "mac".
    constexpr method_facts read_before(char const* get_one) const {
        method_facts f = *this;
        f.before = get_one;
        return f;
    }
    // The audit's before is the reply of get_one, whatever the request names.
    constexpr method_facts read_before_unkeyed(char const* get_one) const {
        method_facts f = read_before(get_one);
        f.before_unkeyed = true;
        return f;
    }
};

constexpr method_facts reads(audit_writer audit = nullptr) { return {method_kind::read, audit}; }
constexpr method_facts changes(audit_writer audit = nullptr) { return {method_kind::change, audit}; }

// A method as the dispatcher serves it: its handler and its facts. A bare
// handler is a read that nothing audits (tests build tables of those).
struct method_binding {
    rpc_handler handler;
    method_facts facts;

    method_binding() = default;
    template <class F, class = std::enable_if_t<std::is_constructible_v<rpc_handler, F>>>
    method_binding(F f, method_facts with = {}) : handler(std::move(f)), facts(with) {}
};

using method_table = std::unordered_map<std::string, method_binding>;

// One row of the fixed list the table is built from. The rows live beside
// the families that serve them; the library gathers them in one list.
struct method_entry {
    char const* method;
    char const* handler_name;
    bool (*handler)(json const&, json&);
    method_facts facts;
};

// The process-wide table, built once at load (with the library's other
// process-wide objects) and never changed.
method_table const& get_method_table();
method_table build_method_table();

// The fixed list, in the order the table lists it.
std::vector<method_entry> const& method_entries();

// The row of a method string, or null.
method_entry const* find_method_entry(std::string const& method);
