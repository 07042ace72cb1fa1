// The audit log of changes: every successful change goes to syslog, the local
// log and TACACS+ accounting.
//
// Each audit line is written to three sinks, in this order: a syslog line
// (command lines "%WEB-I-CMD: " at level 6 behind gate 8, critical lines
// "%WEB-D-CRIT: " at level 7 behind gate 2), a local log line at level 2
// whatever the gate says, and one accounting record. Accounting records go out
// on the main hub socket: every writer runs with the main socket's mutex held
// (by the dispatcher, or by the writer itself where it says so).
#pragma once

#include <string>

#include "core/json.h"
#include "core/method-table.h"

// Called by the dispatcher once per request, after the handler, whatever its
// result; writes what the method's facts name (facts.audit), on success, or
// also on a partial success where the facts say so. `before` is the get_one
// reply read before the change (null when none was read). Never throws: a
// failure of the audit itself is logged and does not change the request's
// result.
void log_web(json const& req, json const& resp, std::string const& method, method_facts const& facts,
             json const& before);

// The audit identity: args.user.name, args.user.hostname and args.breadcrumbs
// (each empty when absent; all empty when args holds no "user").
void get_log_identity(json const& args, std::string& user, std::string& address, std::string& page);

// Object-change kinds of write_log.
enum log_kind {
    LOG_CREATED = 0,        // value: the object's name (string)
    LOG_COPIED = 1,         // value: {"old_value", "new_value"}
    LOG_ATTR_CHANGED = 2,   // value: {"key", "old_value", "new_value"}
    LOG_DELETED = 3,        // value: the object's name (string)
    LOG_SECRET_CHANGED = 4  // value: {"key", "old_value", "new_value", "input_mode"} (masks)
};

// One object line of the given kind.
void write_log(int kind, std::string const& user, std::string const& address, std::string const& page,
               json const& value);

// One attribute line per member changed between before and after, depth
// first, members in name order; secrets masked.
void log_object_changes(json const& before, json const& after, std::string const& user, std::string const& address,
                        std::string const& page);

// Whether a member name names a secret (its values are masked).
bool is_secret_member(std::string const& name);

void log_deleted_locations(json const& req, json const& resp);
void log_deleted_radio_profiles(json const& req, json const& resp);
// One created object, named by args.id, or by args.mac when it is present.
void log_created_object(json const& req);
// The line of an object created inside another: both named, the outer
// (args[outer]) first, as "<outer> <inner>".
void log_created_inner_object(json const& req, char const* outer, char const* inner);
// One created object per element of args.ids.
void log_created_vlans(json const& req);
void log_copied_object(json const& req);

// A referring family's set_one, audited as if it were its own request: used by
// the relationships.edit handlers for every object they re-point. The returned
// handler reads the object's old value with get_one (candidate configuration),
// runs set_one and, when it succeeded, writes the attribute lines of the change
// with the identity of the request it is given and the page of `outer_req`.
rpc_handler audited_set_one(json const& outer_req, rpc_handler set_one, rpc_handler get_one);

// The lines of individual methods.
void log_file_mgr_download_started(json const& req);
void log_file_mgr_download_finished(json const& req);
void log_file_mgr_get_directory(json const& req);
void log_file_mgr_delete_file(json const& req);
void log_file_mgr_unmount(json const& req);
void log_file_mgr_copy_cancel(json const& req);
// Called by the file-copy thread when a copy has finished; takes the main
// socket's mutex itself (the caller must hold no lock).
void log_file_mgr_copy_file(json const& req);

void log_uploaded_config(json const& req);
void log_uploaded_firmware(json const& req);
void log_uploaded_ap_firmware(json const& req);
void log_reset_to_factory(json const& req);
void log_archive_config_copy(json const& req, json const& resp);
void log_archive_config_delete(json const& req, json const& resp);
void log_active_firmware(json const& req, json const& resp);
void log_ap_firmware_delete(json const& req, json const& resp);

void log_update_aps(json const& req, json const& resp);
void log_deauthenticated_client(json const& req, json const& resp);
void log_unregistered_ap(json const& req, json const& resp);
void log_registered_ap(json const& req, json const& resp);
void log_start_optimization(json const& req);
void log_terminate_session(json const& req, json const& resp);
void log_journal_clear(json const& req);
void log_uploaded_cert(json const& req);
void log_edited_vlans(json const& req);
void log_edited_domains(json const& req);
// Called by the object-family deletion, inside the request's lock.
void log_deleted_profile_from_location(std::string const& user, std::string const& address, std::string const& page,
                                       std::string const& profile, std::string const& location);

void log_cancel_reload(json const& req);
void log_reload_schedule(json const& req, json const& resp);
void log_change_password(json const& req);
// action: 0 commit (also any other value), 1 confirm, 2 restore, 3 rollback.
void log_configuration_action(json const& req, int action);
std::string format_reload_time(std::string const& year, std::string const& month, std::string const& day,
                               std::string const& hours, std::string const& minutes);

// Changes that the fixed rows do not name.
void log_deleted_vlans(json const& req, json const& resp);
void log_uploaded_radius_certificate(json const& req);
void log_uploaded_radius_private_key(json const& req);
void log_radius_certificates_set(json const& req);
void log_rebooted_aps(json const& req, json const& resp);
void log_relocated_aps(json const& req, json const& resp);
void log_added_service_vlan(json const& req);
