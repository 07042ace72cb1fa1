// Client calls of the device's syslog manager, exported for other code of the
// host (nothing inside the plug-in calls them). Each makes one call with the
// process-wide messaging handle and, when the syslog manager accepted it,
// returns the callback's result; a failed call is logged and returns false
// without calling the callback.
#pragma once

#include <functional>

#include "syslog_mgr.h"

// Sets one debug flag; the callback gets a null pointer.
bool hubrpc2_query_debug(syslog_flag_t const& flag, std::function<bool(void*)> const& callback);
// Reads the logging configuration; the callback gets the syslog_config_t the
// client library handed out, valid only during the call.
bool hubrpc2_query_syslog(std::function<bool(void*)> const& callback);
