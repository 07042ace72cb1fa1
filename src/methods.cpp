// The method table. Each family keeps the rows of its methods in the
// methods.inc file of its own directory; methods.inc beside this file lists
// those files. A row is one of:
//
//   METHOD(string, handler, facts)
//       a handler of its own, bool handler(json const&, json&);
//   ENGINE_METHOD(string, handler_name, descriptor, operation, facts)
//       an engine operation on the family's descriptor, e.g.
//       portal_profiles_family with family_get_one;
//   RELATION_METHOD(string, handler_name, descriptor, relationship, operation, facts)
//       a relationship operation on the family and one of its relationships;
//
// and its facts (core/method-table.h) say whether it reads or changes, what
// the audit log writes of it, and which get_one gives the audit's before.
// The same lists declare what the rows name and build the table, so a method
// string can only be bound to a handler, descriptor or operation that exists
// with the signature it needs.
#include <unordered_map>

#include "core/family-engine.h"
#include "core/method-table.h"
#include "web-log/audit-writers.h"

namespace {

// The descriptor type an engine operation takes first, and the relationship
// type a relationship operation takes second.
template <class Op>
struct descriptor_of;
template <class D, class... A>
struct descriptor_of<bool (*)(D const&, A...)> {
    using type = D;
};
template <class Op>
struct relationship_of;
template <class D, class R, class... A>
struct relationship_of<bool (*)(D const&, R const&, A...)> {
    using type = R;
};

}  // namespace

#define METHOD(method, handler, facts) bool handler(json const&, json&);
#define ENGINE_METHOD(method, handler, descriptor, operation, facts) \
    descriptor_of<decltype(&operation)>::type const& descriptor();
#define RELATION_METHOD(method, handler, descriptor, relationship, operation, facts) \
    descriptor_of<decltype(&operation)>::type const& descriptor();                   \
    relationship_of<decltype(&operation)>::type const& relationship();
#include "methods.inc"
#undef METHOD
#undef ENGINE_METHOD
#undef RELATION_METHOD

namespace {

std::vector<method_entry> const& entries() {
    static std::vector<method_entry> const list = {
#define METHOD(method, handler, facts) {method, #handler, &handler, facts},
#define ENGINE_METHOD(method, handler, descriptor, operation, facts) \
    {method, #handler, &engine_method<&descriptor, &operation>, facts},
#define RELATION_METHOD(method, handler, descriptor, relationship, operation, facts) \
    {method, #handler, &relation_method<&descriptor, &relationship, &operation>, facts},
#include "methods.inc"
#undef METHOD
#undef ENGINE_METHOD
#undef RELATION_METHOD
    };
    return list;
}

}  // namespace

std::vector<method_entry> const& method_entries() { return entries(); }

method_entry const* find_method_entry(std::string const& method) {
    static std::unordered_map<std::string, method_entry const*> const rows = [] {
        std::unordered_map<std::string, method_entry const*> by_method;
        for (auto const& entry : entries()) by_method.emplace(entry.method, &entry);
        return by_method;
    }();
    auto it = rows.find(method);
    return it == rows.end() ? nullptr : it->second;
}

method_table build_method_table() {
    method_table table;
    for (auto const& entry : entries()) table.emplace(entry.method, method_binding(entry.handler, entry.facts));
    return table;
}
