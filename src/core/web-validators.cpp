/*
 * Decides for one request member at a time whether it needs checking, and hands those that do to
 * the shared type and list checks or to the network parsers. string_member and non_empty_member
 * are the usual gates: a null from them ends a validator without an error. Several address
 * validators add a step in which a parser classifies the text as IPv4, IPv6 or a host name, and
 * that result picks the type name for the check. Nothing is kept between calls except the caller's
 * errors array, so the order of calls decides only the order of its entries.
 */
#include "core/web-validators.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/validation.h"
#include "network_ip.h"
#include "qivconfig_iface.h"

namespace {

// The member as a string, or null when it is absent or of another JSON type.
std::string const* string_member(json const& obj, std::string const& field) {
    // The returned pointer refers to the string inside obj, not to a copy, so it must not be used
    // after obj changes or goes away. The object test is needed because array entries reach this
    // helper too and may be of another JSON type.
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(field);
    if (it == obj.end() || !it->is_string()) return nullptr;
    return &it->get_ref<std::string const&>();
}

std::string const* non_empty_member(json const& obj, std::string const& field) {
    std::string const* s = string_member(obj, field);
    return (s != nullptr && !s->empty()) ? s : nullptr;
}

void type_check(json& errors, json const& obj, std::string const& field, std::string const& type) {
    qiv_validate_field_value_by_xml(errors, obj, field.c_str(), type.c_str());
}

// Checks a piece of text that is no member by itself, such as one bound of a VLAN range. The empty
// object is only a placeholder: the explicit text is what gets checked, and field just names the
// error.
void type_check_text(json& errors, std::string const& field, std::string const& type, std::string const& text) {
    qiv_validate_field_value_by_xml(errors, json::object(), field.c_str(), type.c_str(), text.c_str());
}

void list_check(json& errors, json const& obj, std::string const& field, std::vector<std::string> const& values) {
    qiv_check_value_in(errors, obj, field.c_str(), values);
}

void unknown_addr(json& errors, std::string const& field, std::string const* value) {
    json desc = {{"msg", "unknown type of addr"}, {"type", "UNKNOWN_TYPE_ADDR_WEB"}};
    if (value != nullptr) desc["value"] = *value;
    errors.push_back(validation_error(field, desc));
}

// Splits at every sep; empty parts are kept.
std::vector<std::string> split_keep_empty(std::string const& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Each pass adds a part before it tests for the end, so there is at least one part and callers
    // may read element 0 at once. With ',' the text "10,,20" gives "10", "" and "20"; an empty
    // text gives one empty part.
    while (true) {
        size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The leading decimal integer of text (leading blanks and a sign allowed, the
// rest ignored), within the signed 32-bit range.
bool leading_int(std::string const& text, long& out) {
    char const* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an ERANGE left by an earlier call
    // would refuse a good number. The INT limits matter where long has 64 bits. " 20x" gives 20,
    // while "x20" has no leading number and is refused.
    errno = 0;
    long v = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = v;
    return true;
}

void validate_password_common(json& errors, json const& obj, std::string const& field,
                              password_type_for_mode const& type_of_mode) {
    std::string mode_field = field + "_input_mode";
    std::string const* mode = string_member(obj, mode_field);
    if (mode == nullptr) return;
    // A refused mode does not end the check: type_of_mode still gets its text, so one call can
    // report both the mode and the secret. Without a string mode neither is checked, since the
    // secret's type depends on it.
    qiv_check_args_and_check_value_in(errors, obj, mode_field.c_str(), get_password_variants());
    std::string type = type_of_mode(*mode);
    qiv_check_args_and_validate_field_value_by_xml(errors, obj, field.c_str(), type.c_str());
}

// A port: digits only, from 1 to 65535 (leading zeros allowed).
bool is_port(std::string const& text) {
    if (text.empty()) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Stopping here keeps v from overflowing however many digits follow: it is at most INT_MAX
        // before the next step, and ten times that fits in 64 bits. "00080" ends as 80 and passes;
        // "0" and "65536" fail the final range test.
        if (v > INT_MAX) return false;
    }
    return v >= 1 && v <= 65535;
}

// Runs an init and parse pair on a fresh record and takes the IP version out of it. init must come
// before parse because the record is declared without values. A parser result of 0 means success,
// and out is written only then.
template <typename Record, typename Init, typename Parse, typename Version>
bool parse_with(std::string const& text, Init init, Parse parse, Version version, uint32_t& out) {
    Record record;
    init(&record);
    if (parse(text.c_str(), &record) != 0) return false;
    out = version(record);
    return true;
}

// Classifies text with one parser and checks it with the type of its family.
template <typename Record, typename Init, typename Parse, typename Version>
void classified_check(json& errors, json const& obj, std::string const& field, Init init, Parse parse, Version version,
                      char const* v4_type, char const* v6_type) {
    std::string const* text = non_empty_member(obj, field);
    if (text == nullptr) return;
    uint32_t v = 0;
    // The version is tested only after a successful parse. A text that parses but belongs to
    // neither IP family gets the same error as one that does not parse, and no type check follows.
    if (!parse_with<Record>(*text, init, parse, version, v) ||
        (v != NETWORK_IP_VERSION_4 && v != NETWORK_IP_VERSION_6)) {
        unknown_addr(errors, field, nullptr);
        return;
    }
    type_check(errors, obj, field, v == NETWORK_IP_VERSION_4 ? v4_type : v6_type);
}

bool parse_address(std::string const& text, uint32_t& version) {
    return parse_with<network_ip_address_s>(
        text, network_ip_address_init, network_ip_parse_address,
        [](network_ip_address_s const& r) { return r.version; }, version);
}

// Repeats the steps of parse_with because web_validate_subnet needs the parsed record as well as
// its version. Both outputs stay untouched on failure.
bool parse_prefix(std::string const& text, uint32_t& version, network_ip_prefix_s* out = nullptr) {
    network_ip_prefix_s record;
    network_ip_prefix_init(&record);
    if (network_ip_parse_prefix(text.c_str(), &record) != 0) return false;
    version = record.address.version;
    if (out != nullptr) *out = record;
    return true;
}

}  // namespace

bool web_validate_text(json& errors, json const& obj, std::string const& field, std::string const& name) {
    if (!obj.is_object()) return true;
    auto it = obj.find(field);
    if (it == obj.end() || !(it->is_array() || it->is_object())) return true;
    std::string const& shown = name.empty() ? field : name;
    json desc = {{"msg", "must be a text"}, {"type", "TYPE_STRING"}};
    // The replace handler substitutes invalid UTF-8; with the default handler dump would throw and
    // no error entry would be added.
    if (!is_secret_field(shown)) desc["value"] = it->dump(-1, ' ', false, json::error_handler_t::replace);
    errors.push_back(validation_error(shown, desc));
    return false;
}

bool web_validate_texts(json& errors, json const& obj, std::initializer_list<char const*> fields) {
    bool all = true;
    // The call stands left of && so that it runs for every field: with all on the left, the first
    // refusal would short-circuit and later fields would get no error.
    for (char const* field : fields) all = web_validate_text(errors, obj, field) && all;
    return all;
}

bool web_validate_texts(json& errors, json const& obj, std::vector<std::string> const& fields) {
    bool all = true;
    for (auto const& field : fields) all = web_validate_text(errors, obj, field) && all;
    return all;
}

void web_validate_string(json& errors, json const& obj, std::string const& field, std::string const& type) {
    if (string_member(obj, field) != nullptr) type_check(errors, obj, field, type);
}

void web_validate_string_nullable(json& errors, json const& obj, std::string const& field, std::string const& type) {
    if (non_empty_member(obj, field) != nullptr) type_check(errors, obj, field, type);
}

void web_validate_string_nullable(json& errors, json const& obj, std::vector<std::string> const& fields,
                                  std::string const& type) {
    for (auto const& f : fields) web_validate_string_nullable(errors, obj, f, type);
}

void web_validate_string_nullable(json& errors, json const& obj, std::initializer_list<std::string> fields,
                                  std::string const& type) {
    for (auto const& f : fields) web_validate_string_nullable(errors, obj, f, type);
}

void web_validate_number_nullable(json& errors, json const& obj, std::string const& field, std::string const& type) {
    std::string const* text = string_member(obj, field);
    if (text != nullptr && *text != "0") type_check(errors, obj, field, type);
}

void web_validate_vlan_range_nullable(json& errors, json const& obj, std::string const& field,
                                      std::string const& type) {
    std::string const* text = string_member(obj, field);
    if (text == nullptr || text->empty() || *text == "0") return;
    // For "10,20-30" the parts are "10", checked as a single id, and "20-30", which splits into
    // the bounds 20 and 30. An empty part, as in "10,,20", is checked as an id with empty text. A
    // bad part does not end the loop, so one call can report several.
    for (auto const& part : split_keep_empty(*text, ',')) {
        auto pieces = split_keep_empty(part, '-');
        if (pieces.size() == 1) {
            type_check_text(errors, field, type, pieces[0]);
            continue;
        }
        long first = 0, second = 0;
        // The size test comes first because it guards pieces[1]. "30-20", "1-2-3" and "-5" (an
        // empty first bound) end here, while "5-5" goes on to the type checks.
        if (pieces.size() != 2 || !leading_int(pieces[0], first) || !leading_int(pieces[1], second) || second < first) {
            errors.push_back(validation_error(field, json{{"msg", "Invalid range " + part}, {"type", type}}));
            continue;
        }
        // leading_int served only to compare the bounds and ignores trailing text, so each bound
        // is now checked as written: "20x" compares as 20 but reaches the type check as "20x".
        type_check_text(errors, field, type, pieces[0]);
        type_check_text(errors, field, type, pieces[1]);
    }
}

void web_validate_bool(json& errors, json const& obj, std::string const& field) {
    if (string_member(obj, field) != nullptr) list_check(errors, obj, field, get_bool_variants());
}

void web_validate_bool(json& errors, json const& obj, std::vector<std::string> const& fields) {
    for (auto const& f : fields) web_validate_bool(errors, obj, f);
}

void web_validate_bool(json& errors, json const& obj, std::initializer_list<std::string> fields) {
    for (auto const& f : fields) web_validate_bool(errors, obj, f);
}

void web_validate_bool_nullable(json& errors, json const& obj, std::string const& field) {
    if (non_empty_member(obj, field) != nullptr) list_check(errors, obj, field, get_bool_variants());
}

void web_validate_bool_nullable(json& errors, json const& obj, std::vector<std::string> const& fields) {
    for (auto const& f : fields) web_validate_bool_nullable(errors, obj, f);
}

void web_validate_bool_nullable(json& errors, json const& obj, std::initializer_list<std::string> fields) {
    for (auto const& f : fields) web_validate_bool_nullable(errors, obj, f);
}

void web_check_value_in(json& errors, json const& obj, std::string const& field,
                        std::vector<std::string> const& values) {
    if (string_member(obj, field) != nullptr) list_check(errors, obj, field, values);
}

void web_check_value_in_nullable(json& errors, json const& obj, std::string const& field,
                                 std::vector<std::string> const& values) {
    if (non_empty_member(obj, field) != nullptr) list_check(errors, obj, field, values);
}

void web_validate_password(json& errors, json const& obj, std::string const& field,
                           password_type_for_mode const& type_of_mode) {
    if (string_member(obj, field) != nullptr) validate_password_common(errors, obj, field, type_of_mode);
}

void web_validate_password_nullable(json& errors, json const& obj, std::string const& field,
                                    password_type_for_mode const& type_of_mode) {
    // With an empty secret its input mode is not checked either.
    if (non_empty_member(obj, field) != nullptr) validate_password_common(errors, obj, field, type_of_mode);
}

void web_validate_array(json& errors, json const& obj, std::string const& field, std::string const& type) {
    if (!obj.is_object()) return;
    auto it = obj.find(field);
    if (it == obj.end() || !it->is_array()) return;
    for (auto const& element : *it) {
        // The shared check reads its text from an object by field name, so each element is wrapped
        // in a one-member object under the array's own name. Elements must be strings, because get
        // throws a type error for other JSON types.
        json one = {{field, element.get<std::string>()}};
        qiv_check_args_and_validate_field_value_by_xml(errors, one, field.c_str(), type.c_str());
    }
}

void web_validate_string_bridge_static_addr(json& errors, json const& obj, std::string const& field,
                                            std::string const& type, bool secondary) {
    if (string_member(obj, field) != nullptr)
        qiv_validate_field_value_by_xml_bridge_static_addr(errors, obj, field.c_str(), type.c_str(), secondary);
}

void web_validate_entries(json& errors, json const& args, entry_list_rule const& rule,
                          std::function<bool(json const& entry)> const& also) {
    // contains must come before the lookup: operator[] on a const object requires the key to
    // exist.
    if (!args.is_object() || !args.contains(rule.list) || !args[rule.list].is_array()) return;
    for (auto const& entry : args[rule.list]) {
        // The text test runs first, so also sees only entries whose field is a string; an empty
        // also accepts them. An entry that is not an object fails the first test and is reported
        // with the id "".
        if (string_member(entry, rule.field) == nullptr || (also && !also(entry))) {
            std::string const* id = string_member(entry, "id");
            errors.push_back(validation_error(
                rule.list,
                json{{"msg", rule.msg}, {"type", rule.entry_type}, {"id", id != nullptr ? *id : std::string()}}));
            continue;
        }
        web_validate_string_bridge_static_addr(errors, entry, rule.field, rule.type, false);
    }
}

void web_validate_subnet(json& errors, json const& obj, std::string const& field) {
    std::string const* text = string_member(obj, field);
    if (text == nullptr) return;
    network_ip_prefix_s prefix;
    uint32_t version = 0;
    char const* msg = nullptr;
    // prefix holds a parsed value only after success, so the subnet test belongs in the else
    // branch. msg stays null for an accepted value and otherwise picks the single error to report.
    if (!parse_prefix(*text, version, &prefix))
        msg = "invalid addr";
    else if (!network_ip_prefix_is_subnet(&prefix))
        msg = "not subnet";
    if (msg != nullptr)
        errors.push_back(
            validation_error(field, json{{"msg", msg}, {"type", "WEB_IP_ADDR_IS_NOT_SUBNET"}, {"value", *text}}));
}

void web_validate_iface_name(json& errors, json const& obj, std::string const& field) {
    std::string const* text = string_member(obj, field);
    if (text == nullptr) return;
    QIVconfig_iface_desc_s desc;
    QIVconfig_iface_desc_init(&desc);
    if (QIVconfig_iface_parse_desc(text->c_str(), &desc) != 0)
        errors.push_back(validation_error(
            field, json{{"msg", "invalid iface name"}, {"type", "WEB_TYPE_INVALID_IFACE_NAME"}, {"value", *text}}));
}

void web_validate_ip_addr(json& errors, json const& obj, std::string const& field) {
    std::string const* text = string_member(obj, field);
    if (text == nullptr) return;
    std::string type;
    if (get_ip_addr_type_name(*text, type, errors, field)) type_check(errors, obj, field, type);
}

void web_validate_ip_addr_nullable(json& errors, json const& obj, std::string const& field) {
    std::string const* text = non_empty_member(obj, field);
    if (text == nullptr) return;
    std::string type;
    // When classification fails it has already added one error, and the check of the same text as
    // TYPE_IP_ADDR can add a second under the same field.
    if (get_ip_addr_type_name(*text, type, errors, field))
        type_check(errors, obj, field, type);
    else
        web_validate_string(errors, obj, field, "TYPE_IP_ADDR");
}

void web_validate_ip_addr_or_dns_name(json& errors, json const& obj, std::string const& field, bool short_names) {
    std::string const* text = string_member(obj, field);
    if (text == nullptr) return;
    uint32_t version = 0;
    char const* type = nullptr;
    // type stays null both when the text does not parse and when its version is none of the three,
    // and both cases share the error path below. A host name is accepted here, unlike in
    // web_validate_ip_addr, and short_names chooses between its two types.
    if (parse_address(*text, version)) {
        if (version == NETWORK_IP_VERSION_4)
            type = "TYPE_IP_ADDR";
        else if (version == NETWORK_IP_VERSION_6)
            type = "TYPE_IPV6_ADDRESS";
        else if (version == NETWORK_IP_VERSION_HOSTNAME)
            type = short_names ? "TYPE_DNS_NAME_SHORT" : "TYPE_DNS_NAME_LONG";
    }
    if (type != nullptr) {
        type_check(errors, obj, field, type);
        return;
    }
    unknown_addr(errors, field, nullptr);
    web_validate_string(errors, obj, field, "TYPE_IP_ADDR");
}

void web_validate_prefix_nullable(json& errors, json const& obj, std::string const& field) {
    classified_check<network_ip_prefix_s>(
        errors, obj, field, network_ip_prefix_init, network_ip_parse_prefix,
        [](network_ip_prefix_s const& r) { return r.address.version; }, "TYPE_IP4_PREFIX", "TYPE_IPV6_ADDRESS_MASK");
}

// The family of the range is taken from its first address alone; the type check then gets the
// whole member.
void web_validate_ip_range_nullable(json& errors, json const& obj, std::string const& field) {
    classified_check<network_ip_address_range_s>(
        errors, obj, field, network_ip_address_range_init, network_ip_address_range_parse,
        [](network_ip_address_range_s const& r) { return r.first.version; }, "TYPE_IP_RANGE_REDUCE",
        "TYPE_IPV6_ADDRESS_RANGE_PAIR");
}

void web_validate_ip_address_port_nullable(json& errors, json const& obj, std::string const& field) {
    classified_check<network_ip_address_port_s>(
        errors, obj, field, network_ip_address_port_init, network_ip_parse_address_port,
        [](network_ip_address_port_s const& r) { return r.address.version; }, "TYPE_IP_PORT", "TYPE_IPV6_ADDRESS_PORT");
}

bool validate_description(json& errors, json const& obj) {
    std::string const* text = non_empty_member(obj, "description");
    if (text == nullptr) return true;
    for (unsigned char c : *text) {
        // A NUL ends the scan without an error. c is unsigned so that bytes of 0x80 and above, as
        // in UTF-8 text, do not turn negative and fall below 0x20 where char is signed. Tab (9)
        // and newline (10) are refused, and a refusal skips the type check.
        if (c == 0) break;
        if (c < 0x20) {
            errors.push_back(validation_error(
                "description", json{{"msg", "incorrect symbol(s)"}, {"type", "TYPE_DESCRIPTION_INCORRECT_SYMB_WEB"}}));
            return false;
        }
    }
    return qiv_validate_field_value_by_xml(errors, obj, "description", "TYPE_DESCRIPTION_STR");
}

void validate_trace(json& errors, json const& obj, std::string const& prefix, bool has_level) {
    web_validate_bool(errors, obj, prefix + "_enable");
    web_validate_string_nullable(errors, obj, prefix + "_logfile", "TYPE_STRING_COMMUNITY");
    web_validate_string(errors, obj, prefix + "_logfile_limit", "TYPE_UINT_1_30000");
    if (has_level) web_validate_string_nullable(errors, obj, prefix + "_loglevel", "TYPE_WLC_AP_TRACE_LOGLEVEL");
}

bool validate_port_range_string(std::string const& text) {
    if (text.empty() || text[0] == '-') return false;
    // "80,1000-2000" passes: 80 is a port, and 1000 and 2000 are ports in rising order. "80,"
    // fails because the split keeps the empty part after the comma and is_port refuses it. Equal
    // bounds such as "80-80" pass.
    for (auto const& part : split_keep_empty(text, ',')) {
        auto pieces = split_keep_empty(part, '-');
        if (pieces.size() == 1) {
            if (!is_port(pieces[0])) return false;
        } else if (pieces.size() == 2) {
            if (!is_port(pieces[0]) || !is_port(pieces[1])) return false;
            if (std::atol(pieces[0].c_str()) > std::atol(pieces[1].c_str())) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool get_ip_addr_type_name(std::string const& text, std::string& type, json& errors, std::string const& field) {
    uint32_t version = 0;
    // A host name may parse too but matches neither family, so it falls through to the error. type
    // is written only when the result is true.
    if (parse_address(text, version)) {
        if (version == NETWORK_IP_VERSION_4) {
            type = "TYPE_IP_ADDR";
            return true;
        }
        if (version == NETWORK_IP_VERSION_6) {
            type = "TYPE_IPV6_ADDRESS";
            return true;
        }
    }
    unknown_addr(errors, field, nullptr);
    return false;
}

bool get_type_name_for_prefix(std::string const& value, std::string& type, json& errors, std::string const& field) {
    uint32_t version = 0;
    if (!parse_prefix(value, version)) {
        unknown_addr(errors, field, &value);
        return false;
    }
    if (version == NETWORK_IP_VERSION_4) {
        type = "TYPE_IP_MASK_RANGE_8";
        return true;
    }
    if (version == NETWORK_IP_VERSION_6) {
        type = "TYPE_IPV6_ADDRESS_MASK_8";
        return true;
    }
    unknown_addr(errors, field, nullptr);
    return false;
}

bool get_type_name_for_addr(std::string const& value, std::string& type, json& errors, std::string const& field) {
    uint32_t version = 0;
    if (!parse_address(value, version) || (version != NETWORK_IP_VERSION_4 && version != NETWORK_IP_VERSION_6)) {
        unknown_addr(errors, field, &value);
        return false;
    }
    bool v4 = version == NETWORK_IP_VERSION_4;
    // The type depends on both field and family: "ip_addr" with an IPv6 text gives
    // TYPE_IPV6_ADDRESS_MASK_8. Another field name leaves type as the caller set it, and the
    // result is still true.
    if (field == "range_start" || field == "range_end")
        type = v4 ? "TYPE_IP_RANGE_PAIRS" : "TYPE_IPV6_RANGE_PAIRS";
    else if (field == "ip_addr")
        type = v4 ? "TYPE_IP_MASK_RANGE_8" : "TYPE_IPV6_ADDRESS_MASK_8";
    return true;
}

bool parse_address_range(std::string const& value, json& errors, std::string const& field) {
    network_ip_address_range_s range;
    network_ip_address_range_init(&range);
    if (network_ip_address_range_parse(value.c_str(), &range) == 0) return true;
    errors.push_back(validation_error(
        field,
        json{{"msg", "invalid format of address range"}, {"type", "WEB_INVALID_ADDRESS_RANGE"}, {"value", value}}));
    return false;
}
