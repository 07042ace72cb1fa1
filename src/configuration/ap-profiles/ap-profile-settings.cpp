// AP profile changes. The sections common_settings and syslog and the
// autolog keys of traces are attributes of the profile itself; the daemon
// keys of traces go to its object "trace", the others to "services",
// "captive-portal" and "wlc-connections". Checks and commands run in
// different orders: the member table sends, and each section's checks,
// listed below in their order, are given to its members.
#include "configuration/ap-profiles/ap-profile-settings.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "configuration/ap-profiles/ap-profiles.h"
#include "core/json-reflection.h"
#include "core/setters.h"
#include "core/web-validators.h"

namespace {

std::string text(json const& section, char const* name) { return get_value_from_args(section, name); }

// The type a secret of the profile is checked with, by its input mode.
std::string secret_type(std::string const& mode) {
    return mode == "ascii-text none" ? "TYPE_WLC_COMMON_PASSWORD" : "TYPE_WLC_COMMON_PASSWORD_SECRET";
}

// A secret given with its input mode; without one of the two nothing is checked.
member_check check_secret_of_mode(bool nullable) {
    return [nullable](json& errors, json const& obj, std::string const& name) {
        if (nullable)
            web_validate_password_nullable(errors, obj, name, secret_type);
        else
            web_validate_password(errors, obj, name, secret_type);
    };
}

// A server text that is sent is always checked; it may be empty only when
// the feature does not need it.
member_check check_server(std::string type, std::function<bool(json const& section)> needed) {
    return [type, needed](json& errors, json const& section, std::string const& name) {
        if (needed(section))
            web_validate_string(errors, section, name, type);
        else
            web_validate_string_nullable(errors, section, name, type);
    };
}

bool syslog_to_server(json const& syslog) {
    return text(syslog, "syslog_disable") == "false" && text(syslog, "syslog_mode") == "ServerAndFile";
}

bool autolog_on(json const& traces) { return text(traces, "autolog_enable") == "true"; }

// The redirector's parameter names, set only while they are redefined.
char const* const kRedirectorNames[] = {"web_redirector_original_url", "web_redirector_error_url",
                                        "web_redirector_username", "web_redirector_password"};
char const kRedefining[] = "redefining_parameter_names";

bool redefining(json const& portal) { return text(portal, kRedefining) == "true"; }

void check_redirector_names(json& errors, json const& portal, std::string const&) {
    if (!redefining(portal)) return;
    for (char const* name : kRedirectorNames) web_validate_string_nullable(errors, portal, name, "TYPE_STRING_255");
}

// "true": each name given is set (hexadecimal; "" resets it); any other text
// resets all four; without the flag the names are left as they are.
void redirector_commands(std::vector<std::string>& commands, json const& portal, attr_params path) {
    if (!portal.contains(kRedefining)) return;
    std::vector<std::string> const names(std::begin(kRedirectorNames), std::end(kRedirectorNames));
    path.attribute.clear();
    if (redefining(portal))
        set_hex_string_params(commands, portal, names, path);
    else
        set_default_params(commands, portal, names, path);
}

// The daemons in the order their trace settings are checked and sent:
// record order, the neighbour scan's (whose block follows hostapd's) last.
std::vector<ap_trace_daemon> daemon_order() {
    std::vector<ap_trace_daemon> daemons = ap_trace_daemons();
    std::stable_partition(daemons.begin(), daemons.end(),
                          [](ap_trace_daemon const& d) { return d.prefix != "neighbour_scan"; });
    return daemons;
}

// Under "trace": the daemons with a log level, then those without, then the
// further trace keys.
std::vector<family_member> trace_members() {
    std::vector<family_member> members;
    std::vector<ap_trace_daemon> const daemons = daemon_order();
    for (bool level : {true, false})
        for (auto const& d : daemons) {
            if (d.has_level != level) continue;
            for (char const* key : {"_enable", "_logfile", "_logfile_limit"})
                members.push_back(plain(d.prefix + key, nullptr));
            if (level) members.push_back(plain(d.prefix + "_loglevel", nullptr));
        }
    for (char const* key : {"captive_portal_redirector_debug", "acsd_debug_chanim", "acsd_debug_dfsr", "acsd_debug_5g",
                            "bandsteer_sta_mac"})
        members.push_back(plain(key, nullptr));
    return members;
}

using check_list = std::vector<std::pair<std::string, member_check>>;

check_list trace_checks() {
    check_list checks = {
        {"autolog_enable", check_bool()},
        {"autolog_server", check_server("TYPE_IP_ADDR", autolog_on)},
        {"autolog_period", check_type("TYPE_UINT_0_86400")},
        {"autolog_logfile_limit", check_type("TYPE_UINT_0_20000")},
        {"autolog_retry", check_type("TYPE_UINT_0_5")},
    };
    for (auto const& d : daemon_order()) {
        checks.emplace_back(d.prefix + "_enable", check_bool());
        checks.emplace_back(d.prefix + "_logfile", check_type_nullable("TYPE_STRING_COMMUNITY"));
        checks.emplace_back(d.prefix + "_logfile_limit", check_type("TYPE_UINT_1_30000"));
        if (d.has_level) checks.emplace_back(d.prefix + "_loglevel", check_type_nullable("TYPE_WLC_AP_TRACE_LOGLEVEL"));
        // A feature's further keys follow its daemon.
        if (d.prefix == "bandsteer") checks.emplace_back("bandsteer_sta_mac", check_type_nullable("TYPE_MAC_ADDR"));
        if (d.prefix == "captive_portal") checks.emplace_back("captive_portal_redirector_debug", check_bool());
    }
    for (char const* key : {"acsd_debug_chanim", "acsd_debug_dfsr", "acsd_debug_5g"})
        checks.emplace_back(key, check_bool());
    return checks;
}

struct section_checks {
    std::string section;
    check_list checks;
};

// The sections' checks, each section's in the order they are reported.
std::vector<section_checks> build_checks() {
    member_check const port = check_type("TYPE_AP_SERVICE_PORT");
    member_check const sink = check_type_nullable("TYPE_IP_ADDR");
    member_check const community = check_type("TYPE_SNMP_COMMUNITY_NAME");
    return {
        {"common_settings",
         {
             {"description", check_description()},
             {"password", check_secret_of_mode(false)},
             {"neighbour_scan", check_bool()},
         }},
        {"syslog",
         {
             {"syslog_disable", check_bool()},
             {"syslog_mode", check_type("TYPE_WLC_AP_SYSLOG_MODE")},
             {"syslog_size", check_type("TYPE_UINT_1_1000")},
             {"syslog_port", check_type("TYPE_TCP_UDP_PORT_1_65535")},
             {"syslog_server", check_server("TYPE_DNS_NAME_LONG", syslog_to_server)},
         }},
        {"traces", trace_checks()},
        {"services",
         {
             {"telnet_enable", check_bool()},
             {"telnet_port", port},
             {"ssh_enable", check_bool()},
             {"ssh_port", port},
             {"web_configurator_enable", check_bool()},
             {"web_configurator_http_port", check_type("TYPE_AP_SERVICE_HTTP_PORT")},
             {"web_configurator_https_port", check_type("TYPE_AP_SERVICE_HTTPS_PORT")},
             {"snmp_enable", check_bool()},
             {"snmp_trapsink", sink},
             {"snmp_trap2sink", sink},
             {"snmp_informsink", sink},
             {"snmp_rocommunity", community},
             {"snmp_rwcommunity", community},
             {"das_server_enable", check_bool()},
             {"das_server_port", port},
             {"das_server_key", check_secret_of_mode(true)},
         }},
        {"captive_portal",
         {
             {"ap_ip_alias", check_type_nullable("TYPE_DNS_NAME")},
             {kRedefining, check_redirector_names},
             {"proxy_https", check_bool()},
             {"captive_adaptive", check_bool()},
             {"crypto_cert", check_type_nullable("TYPE_STRING_COMMUNITY")},
             {"crypto_private_key_password", check_secret_of_mode(true)},
         }},
        {"wlc_connections",
         {
             {"keepalive", check_type_nullable("TYPE_AP_WLC_CONNECTIONS_KEEPALIVE_TIME")},
             {"require_time_sync", check_bool()},
         }},
    };
}

// An autolog key of "traces": an attribute of the profile itself, beside
// the daemon keys that go to its object "trace".
family_member on_profile(std::string name) {
    return custom(std::move(name), nullptr, [](std::vector<std::string>& commands, json const& obj, attr_params path) {
        path.included_obj.clear();
        path.value2 = get_value_from_args(obj, path.name);
        set_string_params(commands, obj, path);
    });
}

std::vector<family_member> traces_members() {
    std::vector<family_member> members = trace_members();
    for (char const* key :
         {"autolog_period", "autolog_logfile_limit", "autolog_server", "autolog_retry", "autolog_enable"})
        members.push_back(on_profile(key));
    return members;
}

// The members of the sections as the table sends them, each with its check
// and each section with the order of its checks.
std::vector<family_member> with_checks(std::vector<family_member> sections) {
    static std::vector<section_checks> const all = build_checks();
    for (auto& section : sections)
        for (auto const& s : all) {
            if (s.section != section.name) continue;
            for (auto const& [name, check] : s.checks) {
                section.check_order.push_back(name);
                for (auto& m : section.inner)
                    if (m.name == name) m.check = check;
            }
        }
    return sections;
}

}  // namespace

std::vector<family_member> ap_profile_members() {
    return with_checks({
        nested("common_settings", "",
               {
                   hex("description", nullptr),
                   // An empty password is set as such, never reset.
                   secret("password", nullptr, true),
                   plain("neighbour_scan", nullptr),
               }),
        nested("syslog", "",
               {
                   plain("syslog_disable", nullptr),
                   plain("syslog_mode", nullptr),
                   plain("syslog_size", nullptr),
                   plain("syslog_port", nullptr),
                   plain("syslog_server", nullptr),
               }),
        nested("traces", "trace", traces_members()),
        nested("services", "services",
               {
                   plain("telnet_port", nullptr),
                   plain("ssh_port", nullptr),
                   plain("web_configurator_http_port", nullptr),
                   plain("web_configurator_https_port", nullptr),
                   plain("snmp_rocommunity", nullptr),
                   plain("snmp_rwcommunity", nullptr),
                   plain("das_server_port", nullptr),
                   plain("telnet_enable", nullptr),
                   plain("ssh_enable", nullptr),
                   plain("web_configurator_enable", nullptr),
                   plain("snmp_enable", nullptr),
                   plain("das_server_enable", nullptr),
                   plain("snmp_trapsink", nullptr, "snmp-traps1"),
                   plain("snmp_trap2sink", nullptr, "snmp-traps2c"),
                   plain("snmp_informsink", nullptr, "snmp-informs"),
                   secret("das_server_key", nullptr, false),
               }),
        nested("captive_portal", "captive-portal",
               {
                   secret("crypto_private_key_password", nullptr, false),
                   plain("ap_ip_alias", nullptr),
                   plain("crypto_cert", nullptr),
                   plain("proxy_https", nullptr),
                   plain("captive_adaptive", nullptr),
                   custom(kRedefining, nullptr, redirector_commands),
               }),
        nested("wlc_connections", "wlc-connections",
               {
                   plain("keepalive", nullptr),
                   plain("require_time_sync", nullptr),
               }),
    });
}
