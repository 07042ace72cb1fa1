#include "configuration/radio-profiles/radio-profile-changes.h"

#include <pcre.h>

#include <initializer_list>

#include "configuration/radio-profiles/radio-profiles.h"
#include "core/command-guard.h"
#include "core/json-reflection.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"

namespace {

using words = std::vector<std::string>;

// The three word lists of the templates and delimiters, built once.
words const& cid_template_words() {
    static words const w = {"ssid", "ap-hostname", "interface", "ap-mac", "ap-mac-hex", "vlan-id", "vlan-id-hex"};
    return w;
}
words const& rid_template_words() {
    static words const w = {"ssid", "ap-location", "ap-mac", "ap-mac-hex", "client-mac", "client-mac-hex"};
    return w;
}
words const& delimiter_words() {
    static words const w = {"dot", "comma", "semicolon", "hash", "slash", "space", "colon"};
    return w;
}

struct band_rules {
    std::string channels, rates;  // the board-type list types
    words bandwidths, work_modes, countries;
    bool switches;  // DHCP replication and ARP suppression
    bool dfs;
};

band_rules rules_of(std::string const& band) {
    if (band == "5g")
        return {"TYPE_WLC_5G_CHANNEL_LIST",
                "TYPE_WLC_5G_RATE_LIST",
                {"20", "40L", "40U", "80", "160"},
                {"anac", "anacax", "anacaxbe"},
                {"RU", "US", "CN"},
                true,
                true};
    if (band == "6g")
        return {"TYPE_WLC_6G_CHANNEL_LIST",
                "TYPE_WLC_6G_RATE_LIST",
                {"20", "40L", "40U", "80", "160", "320L", "320U"},
                {"ax", "axbe", "be"},
                {"RU"},
                false,
                false};
    return {"TYPE_WLC_2G_CHANNEL_LIST",
            "TYPE_WLC_2G_RATE_LIST",
            {"20", "40L", "40U"},
            {"bg", "bgn", "nax", "bgnax", "bgnaxbe"},
            {"RU", "US", "CN"},
            true,
            false};
}

char const* const kSwitches[] = {"arp_suppression_enable", "arp_suppression_drop_unknown_arp_ip_disable",
                                 "dhcp_replication_mode"};
char const* const kLists[] = {"limit_channels", "supported_rates", "basic_rates"};

std::string const& text(json const& args, char const* name) { return args[name].get_ref<std::string const&>(); }

// A member that must be given: absent is "argument not found"; a text is
// one of values. A member of another JSON type is neither checked nor sent.
void required_in(json& errors, json const& args, char const* name, words const& values) {
    if (!args.contains(name) || args[name].is_string()) qiv_check_args_and_check_value_in(errors, args, name, values);
}
// As required_in, with "" (how a read shows a member never set) taken as
// the default.
void required_in_or_unset(json& errors, json const& args, char const* name, words const& values) {
    if (!has_text(args, name) || !text(args, name).empty()) required_in(errors, args, name, values);
}
void required_type(json& errors, json const& args, char const* name, char const* type) {
    if (!args.contains(name) || args[name].is_string())
        qiv_check_args_and_validate_field_value_by_xml(errors, args, name, type);
}
void optional_in(json& errors, json const& args, char const* name, words const& values) {
    if (has_text(args, name)) qiv_check_value_in(errors, args, name, values);
}

// Whether the case-insensitive search for a Cyrillic letter finds one in
// text, byte by byte (the pattern compiled without UTF-8 support).
bool cyrillic_found(std::string const& text, int longest) {
    static pcre* const short_re = [] {
        char const* error = nullptr;
        int offset = 0;
        return pcre_compile("[а-яё№]{1,52}", PCRE_CASELESS, &error, &offset, nullptr);
    }();
    static pcre* const long_re = [] {
        char const* error = nullptr;
        int offset = 0;
        return pcre_compile("[а-яё№]{1,63}", PCRE_CASELESS, &error, &offset, nullptr);
    }();
    pcre* re = longest == 52 ? short_re : long_re;
    if (re == nullptr) return true;  // refuse rather than let an unchecked text through
    int ovector[30];
    return pcre_exec(re, nullptr, text.data(), static_cast<int>(text.size()), 0, 0, ovector, 30) >= 0;
}

// A custom circuit or remote id: no Cyrillic letter. The search
// runs over the text itself: its JSON form adds only ASCII quotes and
// escapes, which the pattern does not match, and a text that is not valid
// UTF-8 has no JSON form.
void check_custom_id(json& errors, json const& args, char const* name, int longest, char const* type) {
    if (!has_text(args, name)) return;
    std::string const& value = text(args, name);
    // "" is how a read shows an id never set: sent back, it stays unset.
    if (!value.empty() && cyrillic_found(value, longest))
        errors.push_back(validation_error(
            name, json{{"msg", "String can contain latin letters (A-Z,a-z), numeric and symbols"}, {"type", type}}));
}

// A template: no separator character, then every word one of its words.
void check_template(json& errors, json const& args, char const* name, words const& allowed) {
    if (!has_text(args, name)) return;
    std::string const& value = text(args, name);
    if (!command_text_allowed(value, command_slot::value)) {
        errors.push_back(validation_error(
            name, json{{"msg", "must not contain '|' or a control character"}, {"type", "RequiredField"}}));
        return;
    }
    for (auto const& word : split_words(value)) qiv_check_value_direct(errors, word, name, allowed);
}

void check_switches(json& errors, json const& args) {
    for (char const* name : kSwitches) web_validate_bool(errors, args, name);
}

// Members sent as their own text ("" returns them to the default).
void add_plain(std::vector<family_member>& members, std::initializer_list<char const*> names) {
    for (char const* name : names) members.push_back(plain(name, nullptr));
}

}  // namespace

bool validate_radio_profile_fields(json const& args, json& errors, std::string const& band) {
    static words const powers = {"", "minimal", "low", "middle", "high", "maximal"};
    static words const mac_formats = {"radius", "default"};
    band_rules const rules = rules_of(band);

    validate_description(errors, args);
    web_validate_bool(errors, args, {"obss_coexistence", "disable"});
    for (char const* name : {"tx_power", "tx_power_max", "tx_power_min"}) required_in(errors, args, name, powers);
    required_type(errors, args, "dhcp_opt_action", "TYPE_RELAY_ACTION");
    optional_in(errors, args, "dhcp_opt_format_mac", mac_formats);
    web_validate_string(errors, args, "dhcp_opt_format_cid", "TYPE_WLC_CIRCUIT_ID");
    web_validate_string(errors, args, "dhcp_opt_format_rid", "TYPE_WLC_REMOTE_ID");
    check_custom_id(errors, args, "dhcp_opt_custom_cid", 52, "TYPE_WLC_CIRCUIT_ID");
    check_custom_id(errors, args, "dhcp_opt_custom_rid", 63, "TYPE_WLC_REMOTE_ID");
    optional_in(errors, args, "dhcp_opt_custom_cid_delimiter", delimiter_words());
    optional_in(errors, args, "dhcp_opt_custom_rid_delimiter", delimiter_words());
    check_template(errors, args, "dhcp_opt_custom_cid_template", cid_template_words());
    check_template(errors, args, "dhcp_opt_custom_rid_template", rid_template_words());

    required_in(errors, args, "bandwidth", rules.bandwidths);
    if (rules.dfs) required_type(errors, args, "dfs", "TYPE_RADIO_DFS");
    required_in_or_unset(errors, args, "work_mode", rules.work_modes);
    qiv_check_args_and_validate_radio_profile_field_array_by_xml(errors, args, "limit_channels", rules.channels);
    qiv_check_args_and_validate_radio_profile_field_array_by_xml(errors, args, "supported_rates", rules.rates);
    qiv_check_args_and_validate_radio_profile_field_array_by_xml(errors, args, "basic_rates", rules.rates);
    if (rules.switches) check_switches(errors, args);
    required_in_or_unset(errors, args, "country_code", rules.countries);
    return errors.empty();
}

std::vector<family_member> radio_profile_members(std::string const& band) {
    band_rules const rules = rules_of(band);
    std::vector<family_member> m;
    m.push_back(hex("description", nullptr));
    m.push_back(
        custom("obss_coexistence", nullptr, [](std::vector<std::string>& commands, json const& args, attr_params path) {
            if (!has_text(args, "obss_coexistence")) return;
            path.value2 = text(args, "obss_coexistence") == "true" ? "on" : "off";
            set_string_params(commands, args, path);
        }));
    // A transmit power of its own sets the EIRP limits back first.
    m.push_back(custom("tx_power", nullptr, [](std::vector<std::string>& commands, json const& args, attr_params path) {
        if (!has_text(args, "tx_power")) return;
        if (!text(args, "tx_power").empty()) set_default_params(commands, args, {"eirp", "eirp_min", "eirp_max"}, path);
        path.value2 = text(args, "tx_power");
        set_string_params(commands, args, path);
    }));
    add_plain(m, {"tx_power_min", "tx_power_max", "work_mode", "bandwidth", "country_code", "disable"});
    if (rules.switches) add_plain(m, {kSwitches[0], kSwitches[1], kSwitches[2]});
    add_plain(m, {"dhcp_opt_action", "dhcp_opt_format_mac", "dhcp_opt_format_cid", "dhcp_opt_format_rid",
                  "dhcp_opt_custom_cid_delimiter", "dhcp_opt_custom_rid_delimiter", "dhcp_opt_custom_cid_template",
                  "dhcp_opt_custom_rid_template"});
    m.push_back(hex("dhcp_opt_custom_cid", nullptr));
    m.push_back(hex("dhcp_opt_custom_rid", nullptr));
    if (rules.dfs) add_plain(m, {"dfs"});
    return m;
}

void radio_profile_list_commands(std::vector<std::string>& commands, json const& args, attr_params const& path) {
    for (char const* name : kLists) {
        if (!args.contains(name)) continue;
        attr_params p = path;
        p.name = name;
        p.attribute.clear();
        p.value2.clear();
        commands.push_back(p.perform_operation(ATTR_DEFAULT));
        json const& list = args[name];
        if (!list.is_array() || list.empty()) continue;
        for (auto const& element : list)
            p.value2 += (element.is_string() ? element.get<std::string>() : element.dump()) + ",";
        commands.push_back(p.perform_operation(ATTR_SET));
    }
}
