// AP profiles on the family engine: the record's decoder, driven by the
// table of the daemons' trace blocks, and the family's description.
#include "configuration/ap-profiles/ap-profiles.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "configuration/ap-location/ap-location.h"
#include "configuration/ap-location/location-relationships.h"
#include "configuration/ap-profiles/ap-profile-settings.h"
#include "core/mac-text.h"
#include "core/records.h"
#include "utils/conversions.h"

namespace {

using level_text = char const* (*)(uint32_t);

// One daemon's trace block: where it is, the prefix of its keys and, for a
// daemon with a log level, the level's text function.
struct trace_block {
    // Distance in bytes from the start of the record, so add_trace can reach any daemon's block
    // from the record pointer alone.
    size_t offset;
    char const* prefix;
    // With nullptr here add_trace writes no "_loglevel" key and ap_trace_daemons reports has_level
    // false, which also keeps the level out of the settings' member table and checks.
    level_text level;
};

// A level function may be paired only with a field laid out as
// QIVconfig_wlc_approfile_trace_level_s: its presence alone makes add_trace read a loglevel from
// the block.
#define AP_TRACE(field, prefix, level) \
    { offsetof(QIVconfig_wlc_approfile_s, field), prefix, level }
// The row order matters beyond decoding: ap_trace_daemons passes it on, and the settings are
// checked and sent in it, apart from neighbour_scan, which goes last. The settings code also
// compares the prefixes "neighbour_scan", "bandsteer" and "captive_portal" as text, so renaming
// one here changes the order or drops the checks tied to it.
trace_block const kTraceBlocks[] = {
    AP_TRACE(trace_networkd, "networkd", QIVconfig_wlc_approfile_trace_networkd_loglevel_stringize),
    AP_TRACE(trace_monitord, "monitord", QIVconfig_wlc_approfile_trace_monitord_loglevel_stringize),
    AP_TRACE(trace_skyloom, "skyloom", QIVconfig_wlc_approfile_trace_skyloom_loglevel_stringize),
    AP_TRACE(trace_hostapd, "hostapd", QIVconfig_wlc_approfile_trace_hostapd_loglevel_stringize),
    AP_TRACE(trace_neighbour_scan, "neighbour_scan", QIVconfig_wlc_approfile_trace_neighbour_scan_loglevel_stringize),
    AP_TRACE(trace_configd, "configd", nullptr),
    AP_TRACE(trace_dmesg, "dmesg", nullptr),
    AP_TRACE(trace_ftd, "ftd", nullptr),
    AP_TRACE(trace_snmp, "snmp", nullptr),
    AP_TRACE(trace_netconf, "netconf", nullptr),
    AP_TRACE(trace_wlc_activator, "wlc_activator", nullptr),
    AP_TRACE(trace_wlc_activator_server, "wlc_activator_server", nullptr),
    AP_TRACE(trace_bandsteer, "bandsteer", QIVconfig_wlc_approfile_trace_bandsteer_loglevel_stringize),
    AP_TRACE(trace_captive_portal, "captive_portal", QIVconfig_wlc_approfile_trace_captive_portal_loglevel_stringize),
    AP_TRACE(trace_captive_portal_apbd, "captive_portal_apbd",
             QIVconfig_wlc_approfile_trace_captive_portal_apbd_loglevel_stringize),
    AP_TRACE(trace_captive_portal_tinyproxy, "captive_portal_tinyproxy", nullptr),
    AP_TRACE(trace_acsd, "acsd", QIVconfig_wlc_approfile_trace_acsd_loglevel_stringize),
};
#undef AP_TRACE

// Any input mode other than "ascii-text none" makes the settings check a secret as
// TYPE_WLC_COMMON_PASSWORD_SECRET, so a section that is read and sent back unchanged is checked as
// the stored form, not as a plain password.
char const kEncrypted[] = "ascii-text encrypted";

// A text the library does not name shows as "".
std::string enum_text(char const* text) { return text != nullptr ? text : ""; }

std::string address_text(network_ip_address_s const& address) {
    // The longest IPv6 text has 45 characters; the last byte is for the terminating NUL.
    char buf[46];
    stringize_ip(&address, buf, sizeof buf);
    return buf;
}

// The keys of one trace block. The level and the limit are copied out of
// the packed record, never read in place.
void add_trace(json& traces, unsigned char const* record, trace_block const& b) {
    // Blocks with and without a level are both read through this type, so the enable flag and the
    // two logfile fields must lie at the same place in either layout.
    auto const& t = *reinterpret_cast<QIVconfig_wlc_approfile_trace_s const*>(record + b.offset);
    std::string const p = b.prefix;
    traces[p + "_enable"] = t.enable != 0;
    traces[p + "_logfile"] = record_text(t.logfile);
    // The braces make a temporary of the field's value; the json constructor would otherwise bind
    // a reference to a member of a packed record.
    traces[p + "_logfile_limit"] = uint32_t{t.logfile_limit};
    if (b.level != nullptr) {
        uint32_t level;
        // The level's position is the sum of two offsets, the block's in the record and loglevel's
        // within the block.
        std::memcpy(&level, record + b.offset + offsetof(QIVconfig_wlc_approfile_trace_level_s, loglevel),
                    sizeof level);
        traces[p + "_loglevel"] = enum_text(b.level(level));
    }
}

family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.ap_profiles";
    f.list = "approfiles";
    // The locations that name a deleted profile stop naming it.
    f.after_delete = remove_from_locations("ap_profile");
    f.record_size = sizeof(QIVconfig_wlc_approfile_s);
    f.reader_limit = QIVCONFIG_WLC_APPROFILES_MAX;
    f.max_count = QIVCONFIG_WLC_APPROFILES_MAX;
    // The cast relies on the engine handing over a whole record, which is why record_size above is
    // the size of the same type.
    f.decode = [](unsigned char const* record) {
        return approfile2json(*reinterpret_cast<QIVconfig_wlc_approfile_s const*>(record));
    };
    // This call reaches ap_trace_daemons but must not reach ap_profiles_family, whose static is
    // still being initialised while make_family runs.
    f.members = ap_profile_members();
    return f;
}

}  // namespace

// The member name must be the one given to after_delete and to the relationship listing below, or
// deleting and listing would look at different references.
family_relationship const& ap_profiles_locations() {
    static family_relationship const r = locations_naming("ap_profile");
    return r;
}

json approfile2json(QIVconfig_wlc_approfile_s const& r) {
    json traces = json::object();
    // Each row adds three keys, or four with a level: "networkd" gives networkd_enable,
    // networkd_logfile, networkd_logfile_limit and networkd_loglevel, while "configd" has no
    // fourth.
    for (auto const& b : kTraceBlocks) add_trace(traces, reinterpret_cast<unsigned char const*>(&r), b);
    traces["bandsteer_sta_mac"] = record_mac_text(&r.bandsteer_sta_mac, "", mac_failure_log::none);
    traces["captive_portal_redirector_debug"] = r.captive_portal_redirector_debug != 0;
    traces["acsd_debug_chanim"] = r.acsd_debug_chanim != 0;
    traces["acsd_debug_dfsr"] = r.acsd_debug_dfsr != 0;
    traces["acsd_debug_5g"] = r.acsd_debug_5g != 0;
    // The autolog keys share the section with the daemon keys here, although a change sends them
    // to the profile itself and not to its object "trace".
    traces["autolog_enable"] = r.autolog_enable != 0;
    traces["autolog_period"] = uint32_t{r.autolog_period};
    traces["autolog_logfile_limit"] = uint32_t{r.autolog_logfile_limit};
    traces["autolog_server"] = address_text(r.autolog_server);
    traces["autolog_retry"] = uint32_t{r.autolog_retry};

    // The four names are read ahead because they are used twice: shown as they are, and combined
    // into redefining_parameter_names. The record is not asked for such a flag; one non-empty name
    // makes it true. With only the error URL set it is true, and with all four empty it is false,
    // even if the last change sent "true".
    std::string const original_url = record_text(r.web_redirector_original_url);
    std::string const error_url = record_text(r.web_redirector_error_url);
    std::string const username = record_text(r.web_redirector_username);
    std::string const password = record_text(r.web_redirector_password);

    // The json library turns a braced list into an object only if every element is a pair that
    // starts with a string; one entry of another shape would make the whole list an array.
    return json{
        {"id", record_text(r.name)},
        {"common_settings",
         {
             {"description", record_text(r.description)},
             {"password", record_text(r.password)},
             {"password_input_mode", kEncrypted},
             {"neighbour_scan", r.neighbour_scan != 0},
         }},
        {"syslog",
         {
             {"syslog_disable", r.syslog_disable != 0},
             {"syslog_mode", enum_text(QIVconfig_wlc_approfile_syslog_mode_stringize(r.syslog_mode))},
             {"syslog_size", uint32_t{r.syslog_size}},
             {"syslog_port", uint32_t{r.syslog_port}},
             {"syslog_server", record_text(r.syslog_server)},
         }},
        {"traces", traces},
        {"services",
         {
             {"telnet_enable", r.telnet_enable != 0},
             {"telnet_port", uint32_t{r.telnet_port}},
             {"ssh_enable", r.ssh_enable != 0},
             {"ssh_port", uint32_t{r.ssh_port}},
             {"web_configurator_enable", r.web_configurator_enable != 0},
             {"web_configurator_http_port", uint32_t{r.web_configurator_http_port}},
             {"web_configurator_https_port", uint32_t{r.web_configurator_https_port}},
             {"snmp_enable", r.snmp_enable != 0},
             {"snmp_trapsink", address_text(r.snmp_trapsink)},
             {"snmp_trap2sink", address_text(r.snmp_trap2sink)},
             {"snmp_informsink", address_text(r.snmp_informsink)},
             {"snmp_rocommunity", record_text(r.snmp_rocommunity)},
             {"snmp_rwcommunity", record_text(r.snmp_rwcommunity)},
             {"das_server_enable", r.das_server_enable != 0},
             {"das_server_port", uint32_t{r.das_server_port}},
             {"das_server_key", record_text(r.das_server_key)},
             {"das_server_key_input_mode", kEncrypted},
         }},
        {"captive_portal",
         {
             {"ap_ip_alias", record_text(r.ap_ip_alias)},
             {"captive_adaptive", r.captive_adaptive != 0},
             {"web_redirector_original_url", original_url},
             {"web_redirector_error_url", error_url},
             {"web_redirector_username", username},
             {"web_redirector_password", password},
             {"redefining_parameter_names",
              !original_url.empty() || !error_url.empty() || !username.empty() || !password.empty()},
             {"proxy_https", r.proxy_https != 0},
             {"crypto_cert", record_text(r.crypto_cert)},
             {"crypto_private_key_password", record_text(r.crypto_private_key_password)},
             {"crypto_private_key_password_input_mode", kEncrypted},
         }},
        {"wlc_connections",
         {
             {"keepalive", uint32_t{r.keepalive}},
             {"require_time_sync", r.require_time_sync != 0},
         }},
    };
}

json get_relationships_ap_profiles_locations(json const& profiles, json const& locations) {
    return get_relationships_profiles_locations(profiles, locations, "ap_profile");
}

// Derived from the decoder's table, so a daemon added there is also checked and sent. The list is
// built once and shared by reference; daemon_order copies it before reordering.
std::vector<ap_trace_daemon> const& ap_trace_daemons() {
    static std::vector<ap_trace_daemon> const daemons = [] {
        std::vector<ap_trace_daemon> out;
        for (auto const& b : kTraceBlocks) out.push_back({b.prefix, b.level != nullptr});
        return out;
    }();
    return daemons;
}

// Built on the first call, not at program start, so it does not depend on the order in which
// static objects of other source files are initialised.
family_desc const& ap_profiles_family() {
    static family_desc const family = make_family();
    return family;
}
