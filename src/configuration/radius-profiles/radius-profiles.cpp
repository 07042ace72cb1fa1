// RADIUS-client profiles on the family engine: the record's decoder, the
// member table, the one particular member (the session password, which
// sets two attributes) and the relationship to the SSID profiles that name
// a profile (listed and re-pointed through the SSID family).
#include "configuration/radius-profiles/radius-profiles.h"

#include <cstring>
#include <string>
#include <vector>

#include "configuration/ssid-profiles/ssid-relationships.h"
#include "core/records.h"
#include "core/validation.h"

namespace {

std::vector<std::string> const& mac_formats() {
    static std::vector<std::string> const formats = {
        "uppercase-separator-dash", "uppercase-separator-colon", "uppercase-separator-no",
        "lowercase-separator-dash", "lowercase-separator-colon", "lowercase-separator-no",
    };
    return formats;
}

char const kMacFormat[] = "session_password_mac_format";

// "true" or "false"; when "true" the MAC format must be given, as one of the six.
void check_session_password(json& errors, json const& args, std::string const& name) {
    if (!args.contains(name)) return;
    qiv_check_value_in(errors, args, name, get_bool_variants());
    if (args[name] != "true") return;
    if (args.contains(kMacFormat) && !args[kMacFormat].is_string()) {
        errors.push_back(validation_error(kMacFormat, "argument not found"));
        return;
    }
    qiv_check_args_and_check_value_in(errors, args, kMacFormat, mac_formats());
}

// Enabled: the session password is the station's MAC address in the given
// format; otherwise both attributes return to their defaults.
void session_password_commands(std::vector<std::string>& commands, json const& args, attr_params p) {
    if (!args.contains(p.name)) return;
    bool enabled = args[p.name] == "true";
    p.name.clear();
    for (auto const& [attribute, value] :
         {std::pair<char const*, std::string>{"session-password", "session-password-mac"},
          std::pair<char const*, std::string>{"session-password-mac-format", get_value_from_args(args, kMacFormat)}}) {
        p.attribute = attribute;
        p.value2 = enabled ? value : std::string();
        commands.push_back(p.perform_operation(enabled ? ATTR_SET : ATTR_DEFAULT));
    }
}

family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.radius_profiles";
    f.list = "radius-profiles";
    f.record_size = sizeof(QIVconfig_wlc_radius_profile_s);
    f.reader_limit = QIVCONFIG_WLC_RADIUS_PROFILES_MAX;
    f.max_count = QIVCONFIG_WLC_RADIUS_PROFILES_MAX;
    f.decode = [](unsigned char const* record) {
        return radius_profile2json(*reinterpret_cast<QIVconfig_wlc_radius_profile_s const*>(record));
    };
    member_check const secret_check = check_secret("TYPE_WLC_COMMON_PASSWORD", "TYPE_WLC_COMMON_PASSWORD_SECRET");
    // In the order the commands are sent.
    f.members = {
        hex("description", check_description()),
        hex("nas_id", check_type_nullable("TYPE_ROUTING_DESC")),
        custom("session_password_mac_format_enable", check_session_password, session_password_commands),
        plain("domain", check_type("TYPE_DNS_NAME_LONG")),
        plain("tls_enable", check_bool()),
        plain("auth_address", check_type("TYPE_DNS_NAME_LONG")),
        plain("auth_port", check_type("TYPE_INT_1_65535")),
        plain("auth_acct_id_send", check_bool()),
        plain("acct_enable", check_bool()),
        plain("acct_port", check_type("TYPE_INT_1_65535")),
        plain("acct_interval", check_type("TYPE_UINT_1_86400")),
        plain("acct_periodic", check_bool()),
        plain("acct_address", check_type("TYPE_DNS_NAME_LONG")),
        // An empty authentication password is set as such; an empty
        // accounting password returns to the default.
        secret("auth_password", secret_check, true),
        secret("acct_password", secret_check, false),
    };
    f.check_order = {
        "description", "tls_enable",    "auth_acct_id_send", "acct_enable",   "acct_periodic",
        "nas_id",      "domain",        "auth_address",      "auth_port",     "acct_address",
        "acct_port",   "acct_interval", "auth_password",     "acct_password", "session_password_mac_format_enable",
    };
    return f;
}

}  // namespace

family_relationship const& radius_profiles_ssids() {
    static family_relationship const r = ssids_naming("radius_profile");
    return r;
}

// The numbers of the packed record are copied out (uint32_t{...}), never bound by reference.
json radius_profile2json(QIVconfig_wlc_radius_profile_s const& r) {
    char const* session = QIVconfig_wlc_radius_profile_session_password_stringize(r.session_password);
    char const* format =
        QIVconfig_wlc_radius_profile_session_password_mac_format_stringize(r.session_password_mac_format);
    return json{
        {"id", record_text(r.name)},
        {"description", record_text(r.description)},
        {"auth_address", record_text(r.auth_address)},
        {"auth_port", uint32_t{r.auth_port}},
        {"auth_password", record_text(r.auth_password)},
        {"auth_password_input_mode", "ascii-text encrypted"},
        {"auth_acct_id_send", r.auth_acct_id_send != 0},
        {"acct_enable", r.acct_enable != 0},
        {"acct_address", record_text(r.acct_address)},
        {"acct_port", uint32_t{r.acct_port}},
        {"acct_password", record_text(r.acct_password)},
        {"acct_password_input_mode", "ascii-text encrypted"},
        {"acct_periodic", r.acct_periodic != 0},
        {"acct_interval", uint32_t{r.acct_interval}},
        {"tls_enable", r.tls_enable != 0},
        {"nas_id", record_text(r.nas_id)},
        {"domain", record_text(r.domain)},
        {"session_password_mac_format_enable", session != nullptr && std::strcmp(session, "session-password-mac") == 0},
        // A value the library does not name shows as the first format.
        {"session_password_mac_format", format != nullptr ? format : mac_formats().front().c_str()},
    };
}

family_desc const& radius_profiles_family() {
    static family_desc const family = make_family();
    return family;
}

json get_relationships_radius_profiles_ssid_profiles(json const& profiles, json const& ssids) {
    return get_relationships_profiles_ssids(profiles, ssids, "radius_profile");
}
