// The rows of the audit log, in their fixed order: the first row whose test
// matches the method name decides, and nothing else is written for the
// request. Exact names stand before the generic rows ("contains set_one",
// "delete_by", "create", "copy") that would otherwise take them.
//
// Changes that no fixed row names have their rows in `g_extra_rows`, tested
// after the fixed ones; a new change method whose name no fixed row matches
// gets its line there.
#include "web-log/web-log-rows.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "web-log/web-log-text.h"
#include "web-log/web-log.h"

namespace weblog_audit {

namespace {

// Adapters from the writers' own signatures to the row signature.
template <void (*F)(json const&)>
void req_only(json const& req, json const&, json const&) {
    F(req);
}

template <void (*F)(json const&, json const&)>
void req_resp(json const& req, json const& resp, json const&) {
    F(req, resp);
}

template <int Action>
void configuration_action(json const& req, json const&, json const&) {
    log_configuration_action(req, Action);
}

bool is_radio_list(std::string const& name) {
    return name == "radio-2g-profiles" || name == "radio-5g-profiles" || name == "radio-6g-profiles";
}

// The objects a family deletion removed: its list (named by
// args.qiv_profiles_name) and the per-band radio-profile lists. A request
// that names no list (families that fix their list themselves), or names
// another list than the one the family deleted from (the per-AP settings
// replace the name), has its deleted objects in the one list the reply's
// data holds.
void deleted_objects(json const& req, json const& resp, json const&) {
    identity id = identity_of(req);
    json const& args = member(req, "args");
    std::string list = member_text(args, "qiv_profiles_name");
    json const& data = member(resp, "data");
    bool named = args.is_object() && args.contains("qiv_profiles_name") && data.is_object() && data.contains(list);
    if (!named && data.is_object() && data.size() == 1 && !is_radio_list(data.begin().key())) list = data.begin().key();
    if (data.is_object() && data.contains(list))
        for (auto const& name : member_list(data, list.c_str()))
            write_log(LOG_DELETED, id.user, id.address, id.page, name);
    log_deleted_radio_profiles(req, resp);
}

void deleted_locations(json const& req, json const& resp, json const&) { log_deleted_locations(req, resp); }

// The attribute lines of a set_one: its get_one form before and after.
void changed_attributes(json const& req, json const& resp, json const& before) {
    identity id = identity_of(req);
    json const& old_data = member(before, "data");
    json const& new_data = member(resp, "data");
    if (!old_data.is_object() || !new_data.is_object()) return;
    log_object_changes(old_data, new_data, id.user, id.address, id.page);
}

void copied_object(json const& req, json const&, json const&) { log_copied_object(req); }

// An access-list rule: its list and its index, as the rule's key reads.
void created_acl_rule(json const& req, json const&, json const&) { log_created_inner_object(req, "id", "rule_id"); }

// A per-AP SSID override: the AP's MAC address and the override.
void created_ap_ssid_override(json const& req, json const&, json const&) {
    log_created_inner_object(req, "mac", "id");
}

using R = audit_row;

std::vector<audit_row> const g_fixed_rows = {
    {R::equals, "administration.file_manager.is_file_download_allowed", false, req_only<log_file_mgr_download_started>},
    {R::equals, "administration.file_manager.file_downloaded", false, req_only<log_file_mgr_download_finished>},
    {R::equals, "administration.file_manager.directory.get", false, req_only<log_file_mgr_get_directory>},
    {R::equals, "configuration.wlc.ap_locations.delete_by_ids_list", true, deleted_locations},
    {R::equals, "configuration.network.vlans.create", false, req_only<log_created_vlans>},
    {R::equals, "configuration.network.vlans.edit", false, req_only<log_edited_vlans>},
    {R::equals, "configuration.aaa.radius_server.domain.edit", false, req_only<log_edited_domains>},
    {R::equals, "administration.file_management.copy", false, req_only<log_uploaded_config>},
    {R::equals, "administration.firmware.copy", false, req_only<log_uploaded_firmware>},
    {R::equals, "administration.ap_firmwares.upload", false, req_only<log_uploaded_ap_firmware>},
    {R::equals, "monitoring.wlc.update_access_point.update", true, req_resp<log_update_aps>},
    {R::equals, "administration.file_management.reset_to_factory", false, req_only<log_reset_to_factory>},
    {R::equals, "administration.firmware.put", false, req_resp<log_active_firmware>},
    {R::equals, "system.reload.cancel", false, req_only<log_cancel_reload>},
    {R::contains, "system.reload.set", false, req_resp<log_reload_schedule>},
    {R::equals, "administration.file_management.archive_config.copy", false, req_resp<log_archive_config_copy>},
    {R::equals, "administration.file_management.archive_config.delete", false, req_resp<log_archive_config_delete>},
    {R::equals, "administration.ap_firmwares.delete", false, req_resp<log_ap_firmware_delete>},
    {R::equals, "monitoring.wlc.journal.clear", false, req_only<log_journal_clear>},
    {R::equals, "monitoring.wlc.clients.delete_by_macs_list", true, req_resp<log_deauthenticated_client>},
    {R::equals, "monitoring.wlc.registration.remove", true, req_resp<log_unregistered_ap>},
    {R::equals, "monitoring.wlc.registration.add", true, req_resp<log_registered_ap>},
    {R::equals, "monitoring.wlc.skyloom.rrm_optimization_reload", false, req_only<log_start_optimization>},
    {R::equals, "monitoring.wlc.skyloom.sessions.terminate", true, req_resp<log_terminate_session>},
    {R::contains, "set_one", false, changed_attributes},
    {R::equals, "administration.file_manager.directory.delete_by_paths_list", false,
     req_only<log_file_mgr_delete_file>},
    {R::equals, "administration.file_manager.device.unmount", false, req_only<log_file_mgr_unmount>},
    {R::contains, "delete_by", true, deleted_objects},
    {R::equals, "configuration.acl.rules.create", false, created_acl_rule},
    {R::equals, "configuration.wlc.ap_personal_settings.ssid_override.create", false, created_ap_ssid_override},
    {R::contains, "create", false, req_only<log_created_object>},
    // The copy thread writes the line of a finished copy itself.
    {R::equals, "administration.file_manager.file.copy.start", false, nullptr},
    {R::equals, "administration.file_manager.file.copy.get_all", false, nullptr},
    {R::equals, "administration.file_manager.file.copy.cancel", false, req_only<log_file_mgr_copy_cancel>},
    {R::contains, "copy", false, copied_object},
    {R::equals, "configuration.user.change_password", false, req_only<log_change_password>},
    {R::equals, "configuration.wlc.ap_profiles.upload.crypto_cert", false, req_only<log_uploaded_cert>},
    {R::equals, "configuration.commit", false, configuration_action<0>},
    {R::equals, "configuration.confirm", false, configuration_action<1>},
    {R::equals, "configuration.restore", false, configuration_action<2>},
    {R::equals, "configuration.rollback", false, configuration_action<3>},
};

// Changes whose methods no fixed row names. The relationships.edit methods
// are audited while they run (audited_set_one), one object at a time.
std::vector<audit_row> const g_extra_rows = {
    {R::equals, "configuration.network.vlans.delete", true, req_resp<log_deleted_vlans>},
    {R::equals, "configuration.aaa.radius-server.upload.certificate", false, req_only<log_uploaded_radius_certificate>},
    {R::equals, "configuration.aaa.radius-server.upload.private_key", false, req_only<log_uploaded_radius_private_key>},
    {R::equals, "configuration.aaa.radius-server.certificate.set", false, req_only<log_radius_certificates_set>},
    {R::equals, "monitoring.wlc.reboot_access_point.reboot", true, req_resp<log_rebooted_aps>},
    {R::equals, "monitoring.wlc.access_point.change_location", true, req_resp<log_relocated_aps>},
    {R::equals, "configuration.softgre_controller.service_vlan.add", false, req_only<log_added_service_vlan>},
};

bool matches(audit_row const& row, std::string const& method) {
    return row.test == audit_row::equals ? method == row.text : method.find(row.text) != std::string::npos;
}

audit_row const* scan_rows(std::string const& method) {
    for (auto const* rows : {&g_fixed_rows, &g_extra_rows})
        for (auto const& row : *rows)
            if (matches(row, method)) return &row;
    return nullptr;
}

}  // namespace

// The row of a method depends on its name alone: each name is looked up in
// the rows once. The names are those of the method table, so the memo stays
// small; past its bound a name is simply looked up every time.
audit_row const* find_row(std::string const& method) {
    constexpr size_t kMaxRemembered = 4096;
    static std::mutex mutex;
    static std::unordered_map<std::string, audit_row const*> rows_of;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = rows_of.find(method);
    if (it != rows_of.end()) return it->second;
    audit_row const* row = scan_rows(method);
    if (rows_of.size() < kMaxRemembered) rows_of.emplace(method, row);
    return row;
}

}  // namespace weblog_audit
