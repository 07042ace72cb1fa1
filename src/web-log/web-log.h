// The audit log of changes: every successful change goes to syslog, the local
// log and TACACS+ accounting.
#pragma once

#include <string>

#include "core/json.h"
#include "core/method-table.h"

// Called by the dispatcher once per request, after the handler, whatever its
// result; decides from the reply and the method what is written.
void log_web(json const& req, json const& resp, std::string const& method, method_table const& table,
             json const& before);
