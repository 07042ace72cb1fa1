// Requests to the device's file manager: the request block every call takes,
// the copy, unmount and tech-support operations, their callbacks, and the
// cancel of a running operation through the session's operation history.
#pragma once

#include <string>

#include "core/json.h"
#include "fm_api.h"

// A context for the directory and firmware reads, on the main hub connection.
void init_fm_api(fm_api_ctx_t* ctx);

// The result of a library call on the main hub connection; a connection that
// broke is closed so that the next call opens a new one.
int fm_api_result(int rc);

// Copies a file through the file manager; text is "<source> <destination>"
// (two meta paths). Writes the reply: "data.message" with the manager's
// output, the generic success, or the output's lines as a 400 errors array.
bool cfg_mgr_copy_file(std::string const& text, json& resp);

// Unmounts a removable storage device on behalf of session sid.
bool unmount_storage_device(std::string const& device, int sid);

// Runs the tech-support dump for session sid, pushing its progress, its
// result or its error to that session under "qiv-techsupport".
void file_mgr_show_tech_support(int const& sid);

// Cancels the latest running operation of kind op of session sid.
bool cancel_file_mgr_operation(int const& sid, fm_op_t const& op);

// Callbacks registered in request blocks.
int file_mgr_callback_finished(fm_history_entry_t const* entry, void* arg, char const* text);
int qiv_techsupport_progress_print_callback(fm_progress_record_t const* record, void* arg);
int fm_keep_alive_callback(void* arg);

// Pushes {"type": "error", "message": {"error": text}} to the session whose
// decimal id sid holds.
void send_qiv_techsupport_error_to_ws(std::string const& text, std::string const& sid);

// The tech-support error text as shown to the user: after the first ':'
// (without one blank right after it), or the whole text.
std::string techsupport_error_reason(std::string const& text);

// The failure output of a copy as an array of lines (runs of line feeds split once).
json copy_output_lines(std::string const& output);
