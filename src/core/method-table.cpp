// The method table. Each group of methods lives in its own list file under
// methods/, one METHOD(string, handler) line per method; the same lists
// declare the handlers and build the table, so a method string can only be
// bound to a handler that exists with the handler signature.
#include "core/method-table.h"

#define METHOD(method, handler) bool handler(json const&, json&);
#include "core/methods/all.inc"
#undef METHOD

namespace {

std::vector<method_entry> const& entries() {
    static std::vector<method_entry> const list = {
#define METHOD(method, handler) {method, #handler, &handler},
#include "core/methods/all.inc"
#undef METHOD
    };
    return list;
}

}  // namespace

std::vector<method_entry> const& method_entries() { return entries(); }

method_table build_method_table() {
    method_table table;
    for (auto const& entry : entries()) table.emplace(entry.method, entry.handler);
    return table;
}
