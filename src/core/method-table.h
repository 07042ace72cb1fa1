// The plug-in's whole JSON-RPC surface: method string -> handler.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json.h"

using rpc_handler = std::function<bool(json const&, json&)>;
using method_table = std::unordered_map<std::string, rpc_handler>;

// One entry of the fixed list the table is built from.
struct method_entry {
    char const* method;
    char const* handler_name;
    bool (*handler)(json const&, json&);
};

// The process-wide table, built once at load (with the library's other
// process-wide objects) and never changed.
method_table const& get_method_table();
method_table build_method_table();

// The fixed list, in the order the table lists it.
std::vector<method_entry> const& method_entries();
