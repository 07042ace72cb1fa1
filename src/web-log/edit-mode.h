// Edit mode as the session manager grants it, for the handlers that must not
// act while another session holds it.
#pragma once

#include "core/json.h"
#include "session_mgr.h"

// The 409 of a session manager's "another session holds edit mode" answer,
// naming the holder; false.
bool edit_mode_locked(json& resp, session_mgr_cfg_cmd_t const& reply);

// True when no session other than sid holds edit mode. While another one
// holds it: false with edit_mode_locked's 409. False without an error when
// the session manager cannot be asked.
bool check_edit_mode_not_held_by_another(json& resp, int sid);
