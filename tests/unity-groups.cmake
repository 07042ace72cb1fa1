# The unity groups of the unit and end-to-end tests (WLC_TEST_UNITY): the
# files of one group compile as one source, so no two of them may define the
# same file-local name. A file that no group lists compiles on its own: a
# new test file changes no group, and joins one (or starts one) once it
# builds there. The hub tests' record layouts (kSize, kRead, put, ...) are
# named alike in every file: they stay one file at a time.
set(WLC_UNITY_GROUPS_unit
  "ap_board_queries_test ap_channels_test ap_location_lookups_test auth_utmp_test cfg_secret_test cfgfiles_comparison_test checks_test conversions_test"
  "family_engine_commands_test file_manager_paths_test generate_name_test json_reflection_test method_table_test monitoring_reads_test network_ip_test push_channel_test"
  "qiv_monitor_test radio_options_test radio_profile_checks_test refusal_and_number_text_test relationships_test reply_test schedule_checks_test setters_test"
  "ssid_relationships_test valid_catalogue_test valid_checks_test valid_web_validators_test wlcbt_context_test"
)
set(WLC_UNITY_GROUPS_e2e
  "accounting_test acl_changes_e2e_test acl_e2e_test ap_locations_e2e_test ap_operations_e2e_test ap_operations_webd_test ap_personal_settings_e2e_test ap_personal_settings_webd_test"
  "ap_profile_certificates_e2e_test ap_profile_settings_e2e_test ap_profile_wlc_connections_e2e_test ap_profile_wlc_connections_webd_test ap_profiles_e2e_test ap_settings_changes_e2e_test ap_ssid_overrides_e2e_test ap_ssid_overrides_webd_test"
  "ap_traffic_dump_e2e_test audit_lifecycle_test bridge_dhcp_e2e_test bridges_change_e2e_test bridges_e2e_test cfg_manager_test cfgfiles_test change_refusals_e2e_test"
  "clients_neighbours_e2e_test clients_webd_test common_settings_e2e_test connected_aps_e2e_test create_read_back_e2e_test dashboard_e2e_test dashboard_mgr_test dashboard_webd_test"
  "devsim_test family_delete_e2e_test file_copy_test file_manager_test firmware_test harness_test hub_transport_test lifecycle_e2e_test"
  "monitoring_wlc_e2e_test monitoring_wlc_webd_test object_groups_change_e2e_test object_groups_e2e_test optimization_report_e2e_test push_listener_test qiv_monitor_test qiv_monitor_webd_test"
  "radio_profile_set_one_e2e_test radio_profiles_e2e_test radius_certificates_e2e_test radius_profiles_e2e_test radius_server_e2e_test radius_vserver_e2e_test radius_vserver_overrides_e2e_test reboot_notice_test"
  "registration_locations_e2e_test reload_test schedulers_e2e_test sessions_test skyloom_e2e_test skyloom_profiles_e2e_test skyloom_webd_test softgre_service_vlans_e2e_test"
  "spectrum_analyser_e2e_test ssid_profiles_e2e_test ssid_referred_profiles_e2e_test system_info_test system_syslog_mgr_test techsupport_test vlans_e2e_test vrrp_changes_e2e_test"
  "vrrp_e2e_test webd_auth_test wids_profiles_e2e_test"
)
