// The stand-in's record of the per-board calls (wlcbt_board_query_calls).
#pragma once

#include <string>

// Counts one call of `function` and keeps its arguments as text.
void wlcbt_note_board_query(const char* function, std::string const& arguments);
