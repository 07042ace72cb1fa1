// The tech-support archive: a start launches the file manager's dump on a
// detached thread, which pushes its progress and its result or error to the
// caller's session under "qiv-techsupport"; one dump runs at a time.
#pragma once

#include "core/json.h"

// True from an accepted start until the dump thread has finished.
bool techsupport_dump_running();

bool rpc_start_qiv_techsupport(json const& req, json& resp);
bool rpc_cancel_qiv_techsupport(json const& req, json& resp);
