// Radio profiles on the family engine: one descriptor per band for reads,
// create and copy, with the lookups, the delete and the relationships that
// span the three lists.
#include "configuration/radio-profiles/radio-profiles.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "configuration/ap-location/ap-location.h"
#include "configuration/radio-profiles/radio-profile-changes.h"
#include "core/change.h"
#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/family-engine.h"
#include "core/log.h"
#include "core/object-family.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"
#include "utils/relationships.h"
#include "web-log/web-log.h"

namespace {

// Where each field of a band's record is; 0: the band has no such field.
struct radio_layout {
    // Text of the band, used for the "band" of decoded profiles, the list name and the location
    // member radio_<band>_profile.
    char const* band;
    // Byte offset like the other numbers here; decode tests it for 0 before it reads.
    size_t dfs;
    size_t obss, work_mode, country_code, bandwidth;
    size_t tx_power, eirp, channels, dhcp;
    size_t replication;  // then ARP suppression and drop unknown ARP, one byte each
    size_t supported_rates, basic_rates;
};

// R is the band's record type, so the shared members are found by name at compile time. dfs and
// replication come from the caller because offsetof on a member the record lacks would not
// compile.
template <typename R>
constexpr radio_layout layout_of(char const* band, size_t dfs, size_t replication) {
    return radio_layout{band,
                        dfs,
                        offsetof(R, obss_coexistence),
                        offsetof(R, work_mode),
                        offsetof(R, country_code),
                        offsetof(R, bandwidth),
                        offsetof(R, tx_power),
                        offsetof(R, eirp),
                        offsetof(R, limit_channels),
                        offsetof(R, dhcp),
                        replication,
                        offsetof(R, supported_rates),
                        offsetof(R, basic_rates)};
}

// The layouts live as long as the program, which make_band needs: its decoder keeps a reference to
// them.
radio_layout const kLayout2g = layout_of<QIVconfig_wlc_radio_2g_profile_s>(
    "2g", 0, offsetof(QIVconfig_wlc_radio_2g_profile_s, dhcp_replication_mode));
radio_layout const kLayout5g =
    layout_of<QIVconfig_wlc_radio_5g_profile_s>("5g", offsetof(QIVconfig_wlc_radio_5g_profile_s, dfs),
                                                offsetof(QIVconfig_wlc_radio_5g_profile_s, dhcp_replication_mode));
// With both offsets 0, decoded 6g profiles carry neither "dfs" nor the replication and ARP
// suppression keys.
radio_layout const kLayout6g = layout_of<QIVconfig_wlc_radio_6g_profile_s>("6g", 0, 0);

// Copies the bytes out instead of casting the pointer, since a field of the record need not be
// aligned for T. T must be a plain number type whose size is that of the field.
template <typename T>
T number_at(unsigned char const* r, size_t offset) {
    T v;
    std::memcpy(&v, r + offset, sizeof v);
    return v;
}

// A stored number's text; a number the library does not name shows as its first word.
std::string text_of_enum(char const* (*stringize)(uint32_t), uint32_t value) {
    char const* text = stringize(value);
    // Falls back to the text of 0, and to "" when that has none either, because building a
    // std::string from a null pointer is undefined.
    if (text == nullptr) text = stringize(0);
    return text != nullptr ? text : "";
}

// The words of a template, joined with one blank; never more than the 64
// codes the record holds.
std::string words_at(unsigned char const* r, size_t offset, char const* (*stringize)(uint32_t)) {
    QIVconfig_wlc_radio_profile_words_s words;
    std::memcpy(&words, r + offset, sizeof words);
    uint64_t count = words.count;
    // The count comes from the record, so it is capped before it drives the loop: 70 gives 64
    // reads, 0 gives an empty string.
    size_t const n = count > 64 ? 64 : static_cast<size_t>(count);
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // The blank goes in front of every word but the first, so the text has none at its end.
        if (i != 0) out += ' ';
        out += text_of_enum(stringize, words.codes[i]);
    }
    return out;
}

// N must be the length of the record's array: a larger one would copy the fields that follow it, a
// smaller one would drop elements.
template <size_t N>
json numbers_at(unsigned char const* r, size_t offset) {
    int values[N];
    std::memcpy(values, r + offset, sizeof values);
    return get_attr_array(values);
}

// The two DHCP option identifiers a profile adds (circuit and remote id):
// where each keeps its format, custom text, delimiter and template.
struct dhcp_identifier {
    // Ending of the JSON keys: "cid" gives dhcp_opt_format_cid, dhcp_opt_custom_cid,
    // dhcp_opt_custom_cid_delimiter and dhcp_opt_custom_cid_template.
    char const* name;
    // Offsets inside the DHCP options, not the record, so decode adds the band's dhcp offset to
    // them. custom_size is the exception: a byte count, the bound for reading the custom text.
    size_t format, custom, custom_size, delimiter, words;
    // Each identifier has its own format and wildcard names; the delimiter names are common to
    // both, so decode passes that function itself.
    char const* (*format_text)(uint32_t);
    char const* (*wildcard_text)(uint32_t);
};

using dhcp_opt = QIVconfig_wlc_radio_profile_dhcp_opt_s;
dhcp_identifier const kDhcpIdentifiers[] = {
    {"cid", offsetof(dhcp_opt, format_cid), offsetof(dhcp_opt, custom_cid), 53, offsetof(dhcp_opt, cid_delimiter),
     offsetof(dhcp_opt, cid_template), QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_cid_stringize,
     QIVconfig_wlc_radio_Xg_profile_custom_cid_wildcard_stringize},
    {"rid", offsetof(dhcp_opt, format_rid), offsetof(dhcp_opt, custom_rid), 64, offsetof(dhcp_opt, rid_delimiter),
     offsetof(dhcp_opt, rid_template), QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_rid_stringize,
     QIVconfig_wlc_radio_Xg_profile_custom_rid_wildcard_stringize},
};

// Turns one raw record into the profile object. The head is read at fixed offsets for all bands:
// the id takes bytes 13 to 248 (13 + 236 = 249), disable is byte 249 and the description starts at
// 250. The compiler does not check these numbers, so they must be changed together with the
// record; the rest is found through l.
json decode(unsigned char const* r, radio_layout const& l) {
    size_t const d = l.dhcp;
    // The two flags read in opposite ways: "disable" is true for a nonzero byte,
    // "obss_coexistence" is true when its stored number is 0.
    json o = {
        {"id", record_text(reinterpret_cast<char const*>(r + 13), 236)},
        {"band", l.band},
        {"disable", r[249] != 0},
        {"description", record_text(reinterpret_cast<char const*>(r + 250), 256)},
        {"obss_coexistence", number_at<uint32_t>(r, l.obss) == 0},
        {"work_mode", record_text(reinterpret_cast<char const*>(r + l.work_mode), 10)},
        {"country_code", record_text(reinterpret_cast<char const*>(r + l.country_code), 10)},
        {"bandwidth", record_text(reinterpret_cast<char const*>(r + l.bandwidth), 10)},
        {"limit_channels", numbers_at<60>(r, l.channels)},
        {"dhcp_opt_action", text_of_enum(QIVconfig_wlc_radio_Xg_profile_dhcp_opt_action_stringize,
                                         number_at<uint32_t>(r, d + offsetof(dhcp_opt, action)))},
        {"dhcp_opt_format_mac", text_of_enum(QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_mac_stringize,
                                             number_at<uint32_t>(r, d + offsetof(dhcp_opt, format_mac)))},
        {"supported_rates", numbers_at<20>(r, l.supported_rates)},
        {"basic_rates", numbers_at<20>(r, l.basic_rates)},
    };
    // The transmit power and the EIRP: the value, then its minimum and maximum.
    char const* const kRange[] = {"", "_min", "_max"};
    // Relies on three adjacent 4-byte numbers in the record: i = 1 reads at tx_power + 4 and fills
    // tx_power_min, i = 2 reads at + 8 and fills tx_power_max.
    for (size_t i = 0; i < 3; ++i) {
        o[std::string("tx_power") + kRange[i]] =
            text_of_enum(QIVconfig_wlc_radio_Xg_profile_tx_power_stringize, number_at<uint32_t>(r, l.tx_power + 4 * i));
        // Read as signed, so a negative EIRP keeps its sign; unlike the transmit power it is a
        // plain number, not a named value.
        o[std::string("eirp") + kRange[i]] = number_at<int32_t>(r, l.eirp + 4 * i);
    }
    for (dhcp_identifier const& id : kDhcpIdentifiers) {
        std::string const custom = std::string("dhcp_opt_custom_") + id.name;
        o[std::string("dhcp_opt_format_") + id.name] =
            text_of_enum(id.format_text, number_at<uint32_t>(r, d + id.format));
        o[custom] = record_text(reinterpret_cast<char const*>(r + d + id.custom), id.custom_size);
        o[custom + "_delimiter"] = text_of_enum(QIVconfig_wlc_radio_Xg_profile_custom_delimiter_stringize,
                                                number_at<uint32_t>(r, d + id.delimiter));
        o[custom + "_template"] = words_at(r, d + id.words, id.wildcard_text);
    }
    // A band without the field gets no key at all, rather than a null or a default.
    if (l.dfs != 0)
        o["dfs"] = text_of_enum(QIVconfig_wlc_radio_5g_profile_dfs_stringize, number_at<uint32_t>(r, l.dfs));
    // The three flags are consecutive single bytes, so only the first offset is kept; reordering
    // them in the record would swap the keys silently.
    if (l.replication != 0) {
        o["dhcp_replication_mode"] = r[l.replication] != 0;
        o["arp_suppression_enable"] = r[l.replication + 1] != 0;
        o["arp_suppression_drop_unknown_arp_ip_disable"] = r[l.replication + 2] != 0;
    }
    return o;
}

char const* const kBands[] = {"2g", "5g", "6g"};

// Builds the engine's descriptor of one band. l is captured by reference and must outlive the
// descriptor, and record_size must be that of the record type l was made from, since decode
// applies l's offsets to such records.
family_desc make_band(radio_layout const& l, size_t record_size) {
    family_desc f;
    f.prefix = "configuration.wlc.radio_profiles";
    f.list = radio_profile_list_name(l.band);
    // For "5g" this is "radio_5g_profile", the same member of a location that the relationship
    // functions compare and set.
    f.after_delete = remove_from_locations(std::string("radio_") + l.band + "_profile");
    f.record_size = record_size;
    f.reader_limit = QIVCONFIG_WLC_RADIO_PROFILES_MAX;
    f.max_count = QIVCONFIG_WLC_RADIO_PROFILES_MAX;
    f.decode = [&l](unsigned char const* record) { return decode(record, l); };
    // A new profile starts at the full transmit power range.
    f.follow_up = [](json const& /*args*/, attr_params const& path, std::vector<std::string>& commands,
                     json& /*errors*/) {
        // Adds three set commands behind those already collected. Neither the arguments nor the
        // errors are looked at, so the same three are added whatever the request holds.
        for (auto const& [attribute, value] : {std::pair<char const*, char const*>{"tx-power", "maximal"},
                                               {"tx-power-min", "minimal"},
                                               {"tx-power-max", "maximal"}}) {
            // A fresh copy for each attribute keeps path itself unchanged for the next round.
            attr_params p = path;
            p.attribute = attribute;
            p.value2 = value;
            commands.push_back(p.perform_operation(ATTR_SET));
        }
    };
    std::string const band = l.band;
    f.members = radio_profile_members(band);
    // The engine passes errors first, the validator takes args first. Its bool result can be
    // dropped because the outcome is in errors. band is captured as a copy, so the check depends
    // on no local.
    f.check = [band](json& errors, json const& args) { validate_radio_profile_fields(args, errors, band); };
    f.commands = radio_profile_list_commands;
    return f;
}

// The band's descriptor; null for a text that names no band.
family_desc const* band_family(std::string const& band) {
    // All three are built on the first call, whichever band is asked for, and stay at the same
    // address until the program ends, so their pointers may be kept.
    static family_desc const b2g = make_band(kLayout2g, sizeof(QIVconfig_wlc_radio_2g_profile_s));
    static family_desc const b5g = make_band(kLayout5g, sizeof(QIVconfig_wlc_radio_5g_profile_s));
    static family_desc const b6g = make_band(kLayout6g, sizeof(QIVconfig_wlc_radio_6g_profile_s));
    if (band == "2g") return &b2g;
    if (band == "5g") return &b5g;
    if (band == "6g") return &b6g;
    // Callers that dereference the result must have limited the band to the three texts first.
    return nullptr;
}

}  // namespace

// The three bands' lists as one family.
family_group const& radio_profiles() {
    // Built on first use, so it does not depend on the order in which source files are
    // initialised. It holds pointers to the descriptors, which are complete before it and are
    // destroyed after it.
    static family_group const g{{band_family("2g"), band_family("5g"), band_family("6g")}};
    return g;
}

namespace {

// The profile named args.id of any band (found stays null when none holds
// it); false with resp the failed read's error.
bool look_up_profile(json const& args, std::string const& mode, json& found, json& resp) {
    return group_look_up(radio_profiles(), mode, get_value_from_args(args, "id"), found, resp);
}

// The const request is indexed by key, which requires the keys to exist; the relationship handlers
// therefore call this only after check_contains.
std::string mode_arg(json const& req) { return get_value_from_args(req["args"]["user"], "edit_mode"); }

std::vector<std::string> const& band_texts() {
    static std::vector<std::string> const texts = {"2g", "5g", "6g"};
    return texts;
}

// A change the band's own handler makes once the band is known (args stay as
// given for it): the checks of `names` and of the band before any read.
change_recipe band_change(char const* what, json required, std::vector<std::string> names) {
    // Common part of create, copy and set_one; each caller adds its lookup, messages and send
    // step. required lists the arguments that must be present.
    change_recipe r;
    r.method = std::string("configuration.wlc.radio_profiles.") + what;
    r.required = std::move(required);
    r.stringify = false;
    // A malformed name or band is reported without the cost of reading the lists.
    r.checks = check_at::before_lookup;
    // names is captured by value because the recipe outlives this function's parameter.
    r.check = [names](json const& args, json& errors) {
        for (auto const& name : names)
            qiv_check_args_and_validate_field_value_by_xml(errors, args, name, "TYPE_STRING_COMMUNITY");
        // An empty names also switches off the band check: set_one passes none, as its band comes
        // from the stored profile and not from the request.
        if (!names.empty()) qiv_check_value_in(errors, args, "radio_band", band_texts());
    };
    return r;
}

}  // namespace

std::string radio_profile_list_name(std::string const& band) {
    // Only the three known bands are put into a name, so no other text can reach a command path
    // through here.
    if (band == "2g" || band == "5g" || band == "6g") return "radio-" + band + "-profiles";
    return "";
}

// A blank closes the current word, and further blanks find it empty and add nothing: " a  b" gives
// "a" and "b". Empty or all-blank text gives an empty list.
std::vector<std::string> split_words(std::string const& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        // The cast is needed because isspace is undefined for negative values, which a plain char
        // can have for non-ASCII bytes.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified content, so it is cleared before the next
            // word is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank behind it to close it.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The record is viewed as bytes for decode, so each of these three functions must pass the layout
// made from its own record type.
json radio_2g_profile2json(QIVconfig_wlc_radio_2g_profile_s const& record) {
    return decode(reinterpret_cast<unsigned char const*>(&record), kLayout2g);
}
json radio_5g_profile2json(QIVconfig_wlc_radio_5g_profile_s const& record) {
    return decode(reinterpret_cast<unsigned char const*>(&record), kLayout5g);
}
json radio_6g_profile2json(QIVconfig_wlc_radio_6g_profile_s const& record) {
    return decode(reinterpret_cast<unsigned char const*>(&record), kLayout6g);
}

// Hands get_relationships three functions: the match, the entry for a matching location and the
// key of a profile. The key is a pointer into the profile's own string, hence get_ref: a copy
// would be gone when the function returns. It needs "id" to be a string.
json get_relationships_radio_profiles_locations(json const& profiles, json const& locations) {
    return get_relationships(
        profiles, locations,
        [](json const& profile, json const& location) {
            // A profile without a text "band" matches no location, as the member to compare cannot
            // be named.
            if (!profile.is_object() || !location.is_object() || !profile.contains("band") ||
                !profile["band"].is_string())
                return false;
            std::string const member = "radio_" + profile["band"].get<std::string>() + "_profile";
            // The band decides which member counts: profile "a" of 5g matches a location with
            // radio_5g_profile "a", not one with radio_2g_profile "a".
            return location.contains(member) && profile.contains("id") && location[member] == profile["id"];
        },
        [](json const& location) {
            // A location lacking either member gets null there, so every entry has both keys.
            return json{{"location", location.value("id", json())},
                        {"description", location.value("description", json())}};
        },
        [](json const& profile) { return profile["id"].get_ref<std::string const&>().c_str(); });
}


bool rpc_radio_profile_create(json const& req, json& resp) {
    change_recipe r = band_change("create", {{"args.id", ""}, {"args.radio_band", ""}}, {"id"});
    // Looks in all three bands, not just radio_band: since a profile is named by its id alone, an
    // "a" in 2g counts as present for a create in 5g.
    r.look_up = look_up_profile;
    r.present = "profile already created";
    // The create and its transmit powers in one transaction, on the band's list.
    r.send = [&req](json const& args, json const&, std::vector<std::string> const&, json& out) {
        // The dereference relies on the recipe's check, which has limited radio_band to the three
        // band texts.
        return family_create(*band_family(get_value_from_args(args, "radio_band")), req, out);
    };
    return run_change(r, req, resp);
}

bool rpc_radio_profile_copy(json const& req, json& resp) {
    change_recipe r =
        band_change("copy", {{"args.id", ""}, {"args.new_id", ""}, {"args.radio_band", ""}}, {"id", "new_id"});
    // The source may be of any band: the command names the list of
    // radio_band and the device decides.
    r.send = [&req](json const& args, json const&, std::vector<std::string> const&, json& out) {
        // False means the read failed and all holds its error; a name that is in no band is a
        // successful lookup with found false.
        copy_lookup lookup = [&req](std::string const& name, bool& found, json& all) {
            if (!group_read(radio_profiles(), mode_arg(req), all)) return false;
            found = find_object(all, "id", name) != nullptr;
            return true;
        };
        return copy_profiles(req, out, radio_profile_list_name(get_value_from_args(args, "radio_band")), "wlc", lookup,
                             {"profile already created", "profile being copied does not exist"});
    };
    // Reads back all three bands, matching the lookup, not only the list of radio_band.
    r.read_back = engine_method<&radio_profiles, &group_get_all>;
    r.audit = [](json const& q, json const&) { log_copied_object(q); };
    return run_change(r, req, resp);
}

// The band is that of the stored profile; the engine's set_one then checks,
// sends and reads back on that band's list.
bool rpc_radio_profile_set_one(json const& req, json& resp) {
    change_recipe r = band_change("set_one", {{"args.id", ""}}, {});
    r.look_up = look_up_profile;
    r.absent = "profile not found";
    r.send = [&req](json const&, json const& profile, std::vector<std::string> const&, json& out) {
        // The band was written by decode from a layout, so it is one of the three and the
        // descriptor is not null. A radio_band in the request has no influence.
        return family_set_one(*band_family(profile["band"].get<std::string>()), req, out);
    };
    return run_change(r, req, resp);
}

bool rpc_radio_profile_max_count(json const& /*req*/, json& resp) {
    // The limit applies to each list separately; it is not a total shared by the bands.
    size_t const n = QIVCONFIG_WLC_RADIO_PROFILES_MAX;
    return rpc_success(resp, json{{"max_count_2g", n}, {"max_count_5g", n}, {"max_count_6g", n}});
}

bool rpc_radio_profile_relationship_locations(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    std::string const mode = mode_arg(req);
    if (!check_mode_sendable(resp, mode)) return false;
    json profile;
    if (!look_up_profile(req["args"], mode, profile, resp)) return false;
    // A null profile after a successful lookup means no band holds the id, which is answered
    // differently from a failed read.
    if (profile.is_null()) return rpc_generic_error(resp, radio_profiles().not_found);
    json locations;
    if (!get_all_locations(locations, mode, true)) return rpc_read_error(resp, locations);
    // The single profile is wrapped in an array so that this answer has the same form, keyed by
    // id, as the one for all profiles.
    resp = json{{"data", get_relationships_radio_profiles_locations(json::array({profile}), locations)}};
    return true;
}

// Needs no id. Both lists are read in full before matching, and the first read that fails decides
// the answer.
bool rpc_radio_profile_relationship_locations_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args", json::object()}, {"args.user.edit_mode", ""}})) return false;
    std::string const mode = mode_arg(req);
    if (!check_mode_sendable(resp, mode)) return false;
    json locations, profiles;
    if (!get_all_locations(locations, mode, true)) return rpc_read_error(resp, locations);
    if (!group_read(radio_profiles(), mode, profiles)) return rpc_read_error(resp, profiles);
    resp = json{{"data", get_relationships_radio_profiles_locations(profiles, locations)}};
    return true;
}

// Moves locations from one profile to another. For each change it compares the bands of from and
// to, then lets change_relationship_for_profile go through from's locations with the functions
// given here. Failures are collected, and the remaining changes still run.
bool rpc_radio_profile_relationships_profile_edit(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.relationships", json::array()}, {"args.user.edit_mode", ""}})) return false;
    std::string const mode = mode_arg(req);
    if (!check_edit_mode(resp, mode) || !check_mode_sendable(resp, mode)) return false;
    json const& args = req["args"];
    json errors = json::array();
    // One malformed change rejects the whole request before anything is read or set; the loop
    // below relies on this when it takes from and to as strings.
    if (!validate_relationships_changes_obj(args["relationships"], errors)) return rpc_errors_array(resp, errors);
    // The profiles as they are, on one read of each band before any change.
    json profiles;
    // Every change is judged against this one reading; it is not repeated between changes.
    if (!group_read(radio_profiles(), mode, profiles)) return rpc_read_error(resp, profiles);

    rpc_handler const audited =
        audited_set_one(req, engine_method<&locations_family, &family_set_one>,
                        engine_method<&locations_family, &family_get_one>);
    for (auto const& change : args["relationships"]) {
        std::string const from = change["from"].get<std::string>();
        std::string const to = change["to"].get<std::string>();
        json const* found_from = find_object(profiles, "id", from);
        json const* found_to = find_object(profiles, "id", to);
        // Copies, with null standing for a profile that was not found.
        json const source = found_from ? *found_from : json(), target = found_to ? *found_to : json();
        // has_source matters only for the band comparison; has_target also decides whether
        // anything may be set.
        bool const has_source = found_from != nullptr, has_target = found_to != nullptr;
        // A location names one profile per band: a profile of another band
        // cannot take the place of from.
        if (has_source && has_target && source["band"] != target["band"]) {
            // Example: from in 2g and to in 5g adds this 400 error and leaves from's locations
            // untouched.
            errors.push_back(rpc_error_response(
                400, "profile '" + to + "' of band " + target["band"].get<std::string>() + " cannot replace profile '" +
                         from + "' of band " + source["band"].get<std::string>()));
            continue;
        }
        // Empty when to was not found; set_reference then adds no profile member.
        std::string const member = has_target ? "radio_" + target["band"].get<std::string>() + "_profile" : "";
        // Builds the arguments of a location's set_one from an entry of the relationship list,
        // whose "location" is the location's id. For to "b" in 5g they get that id and
        // radio_5g_profile "b".
        relationship_build_set const set_reference = [&member](json& a, json const& location, char const*,
                                                               char const* to_id) {
            a["id"] = location.value("location", json());
            if (!member.empty()) a[member] = to_id;
        };
        // A to in no band changes none of from's locations: each is reported.
        relationship_handler const set_one = [&](json const& q, json& s) {
            if (has_target) return audited(q, s);
            s = json{{"error", "profile " + to + " doesn't exists"}};
            return false;
        };
        // Starts anew for each change; if it stays null, the loop over it runs zero times.
        json element_errors;
        change_relationship_for_profile(
            args["user"], json::array({change}), [](json& a, std::string const& id) { a["id"] = id; },
            rpc_radio_profile_relationship_locations, set_reference, set_one, element_errors);
        for (auto& e : element_errors) errors.push_back(std::move(e));
    }
    // One failed change makes the whole answer an error, even when others were carried out; those
    // are not undone here.
    if (!errors.empty()) return rpc_errors_array(resp, errors);
    return rpc_generic_success(resp);
}
