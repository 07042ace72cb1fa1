// Client calls of the device's session manager: sessions, their timers and the
// edit-mode lock. Each function fills one request, makes one call with the
// process-wide messaging handle and, when the session manager accepted it,
// hands the reply to the callback (called at most once, before the function
// returns, with a pointer valid only during the call) and returns its result.
// A failed call is logged and returns false without calling the callback.
#pragma once

#include <functional>

#include "session_mgr.h"

using mgr_callback = std::function<bool(void*)>;

// Edit mode; the callback gets the session_mgr_cfg_cmd_t reply.
bool hubrpc2_query_cfg_enable_edit_mode(int sid, mgr_callback const& cb);
bool hubrpc2_query_cfg_disable_edit_mode(int sid, mgr_callback const& cb);
bool hubrpc2_query_is_edit_mode_available(int sid, mgr_callback const& cb);

// Opens a session on terminal "web<session_number>"; the callback gets the
// session_mgr_init_resp_t reply.
bool hubrpc2_query_sess_login(char const* user, int session_number, int pid, mgr_callback const& cb);
// Closes a session; the callback gets a null pointer.
bool hubrpc2_query_sess_logout(int sid, mgr_callback const& cb);
// The session table; the callback gets a session_mgr_sessions_t.
bool hubrpc2_query_sess_get_all_sessions(mgr_callback const& cb);
// Refreshes a session's timers; the callback gets the session_mgr_timers_resp_t reply.
bool hubrpc2_query_sess_update_timers(char const* user, int session_number, int sid, int pid, mgr_callback const& cb);
