// Host entry points of the plug-in.
#pragma once

#include <string>

#include "core/json.h"
#include "core/method-table.h"

// Registers the device's configuration and information libraries.
void hubrpc2_init();

// Serves one JSON-RPC request; true on success. Whenever it returns false the
// reply holds an "error" member.
extern "C" bool hubrpc2_rpc_query(json const* request, json* response);

// The dispatcher behind hubrpc2_rpc_query, on a given method table (the
// process-wide one in production; tests hand it tables of their own).
bool hubrpc2_dispatch(json const* request, json* response, method_table const& table);

// Whether the process's first request has run hubrpc2_init (for tests).
bool hubrpc2_initialised();
