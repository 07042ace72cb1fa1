/*
 * Checks request values and turns refusals into JSON error entries. Most checks append to the
 * caller's errors array and return a bool, so a handler can run several and report the refusals
 * together. Text passes a byte test and then the type catalogue, while other checks compare with
 * fixed lists, radio values from the wireless context, the regex compiler or the password library.
 * The forms with "check_args" in their name test presence first; the plain field forms read the
 * member with at() and rely on it being there.
 */
#include "core/validation.h"

#include <pcre.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "classes/wlcbt-context-wrapper.h"
#include "ltv.h"
#include "qiv_password.h"
#include "wlcbt.h"

namespace {

const char kLatinMsg[] = "String can contain latin letters (A-Z,a-z), numeric and symbols";

// The bytes that the case-insensitive bracket of the Cyrillic letters matches
// byte by byte: 0x8F, 0x91 and 0xB0 to 0xD1.
bool latin_text(std::string const& text) {
    // The unsigned type matters: with a signed char, bytes above 0x7F would be negative and miss
    // the range. The test works on bytes, not letters: UTF-8 "é" is C3 A9 and is refused because
    // C3 lies between B0 and D1, while "€" is E2 82 AC and passes.
    for (unsigned char c : text)
        if (c == 0x8F || c == 0x91 || (c >= 0xB0 && c <= 0xD1)) return false;
    return true;
}

// The desc of a refused value; a secret's value is left out.
json refused_desc(json msg, char const* type, std::string const& field, std::string const& text) {
    json desc = {{"msg", std::move(msg)}, {"type", type}};
    if (!is_secret_field(field)) desc["value"] = text;
    return desc;
}

std::string range_text(char const* type) {
    char const* range = lvt_type_get_range(type);
    // A std::string must not be built from a null pointer, so a type without a range description
    // gets a fixed text.
    return range != nullptr ? range : "description is nullptr";
}

// The catalogue takes zero-terminated texts: a text holding NUL is refused
// rather than checked only up to its first NUL.
bool catalogue_valid(char const* type, std::string const& text) {
    return text.find('\0') == std::string::npos && ltv_value_valid(type, text.c_str());
}

// Latin-text test, then the type catalogue; one error at most.
bool check_text(json& errors, std::string const& field, char const* type, std::string const& text) {
    // This test runs first and returns at once, so a text failing both tests is reported only with
    // the Latin message.
    if (!latin_text(text)) {
        errors.push_back(validation_error(field, refused_desc(kLatinMsg, type, field, text)));
        return false;
    }
    if (catalogue_valid(type, text)) return true;
    errors.push_back(validation_error(field, refused_desc(range_text(type), type, field, text)));
    return false;
}

bool present(json& errors, json const& obj, char const* field) {
    // Presence says nothing about the member's type; a member that is not a string passes here and
    // fails later in get<std::string>().
    if (obj.is_object() && obj.contains(field)) return true;
    errors.push_back(validation_error(field, "argument not found"));
    return false;
}

bool listed(std::string const& text, std::vector<std::string> const& values) {
    for (auto const& v : values)
        if (v == text) return true;
    return false;
}

// The object's "id" as text for the bridge error forms.
std::string id_text(json const& obj) {
    auto it = obj.find("id");
    // A missing id or one that is not a string becomes "", so building an error entry does not
    // fail on it.
    return (it != obj.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// The kind numbers are those of radio_profile_types(); a new list needs an entry in both places.
// An unknown kind returns null, which the caller treats like a failed lookup.
wlcbt_array_t const* radio_values(int kind) {
    wlcbt_context_t* ctx = nweb::getWlcbtCtx();
    switch (kind) {
        case 1:
            return wlcbt_get_all_2g_channels(ctx);
        case 2:
            return wlcbt_get_all_5g_channels(ctx);
        case 3:
            return wlcbt_get_all_6g_channels(ctx);
        case 4:
            return wlcbt_get_all_2g_rates(ctx);
        case 5:
            return wlcbt_get_all_5g_rates(ctx);
        case 6:
            return wlcbt_get_all_6g_rates(ctx);
    }
    return nullptr;
}

std::map<std::string, int> const& radio_profile_types() {
    static const std::map<std::string, int> types = {
        {"TYPE_WLC_2G_CHANNEL_LIST", 1}, {"TYPE_WLC_5G_CHANNEL_LIST", 2}, {"TYPE_WLC_6G_CHANNEL_LIST", 3},
        {"TYPE_WLC_2G_RATE_LIST", 4},    {"TYPE_WLC_5G_RATE_LIST", 5},    {"TYPE_WLC_6G_RATE_LIST", 6},
    };
    return types;
}

// Clears memory that held a decrypted secret; the compiler may not drop it.
void wipe(void* p, size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--) *b++ = 0;
}

}  // namespace

// The separate overload for C strings is needed: a literal converts equally well to json and to
// std::string, so without it a call such as the one in present() would be ambiguous.
json validation_error(char const* name, char const* desc) { return json{{"name", name}, {"desc", desc}}; }
json validation_error(char const* name, json const& desc) { return json{{"name", name}, {"desc", desc}}; }
json validation_error(char const* name, std::string const& desc) { return json{{"name", name}, {"desc", desc}}; }
json validation_error(std::string const& name, json const& desc) { return json{{"name", name}, {"desc", desc}}; }

json web_generate_validation_error_message(std::string const& msg, std::string const& type, std::string const& name) {
    json desc = {{"msg", msg}, {"type", type}};
    // The explicit array() keeps a single error inside a list, the same shape as a reply with
    // several.
    json errors = json::array({validation_error(name, desc)});
    return json{{"error", {{"errors", errors}, {"status", 400}}}};
}

json web_generate_validation_error_message(std::string const& msg, std::string const& type, std::string const& name,
                                           std::string const& value) {
    json reply = web_generate_validation_error_message(msg, type, name);
    // Index 0 exists because the shorter form puts exactly one entry in the list.
    reply["error"]["errors"][0]["desc"]["value"] = value;
    return reply;
}

// Decides by substring, case-sensitively, whether a value must stay out of error entries.
// "wpa_key" is secret, and so is any name that merely contains "key"; "web_redirector_password"
// contains "password" but is on the exception list, so its value may be shown.
bool is_secret_field(std::string const& field) {
    if (field.find("password") == std::string::npos && field.find("key") == std::string::npos) return false;
    for (char const* allowed : {"web_redirector_password", "session_password_mac_format"})
        if (field.find(allowed) != std::string::npos) return false;
    return true;
}

bool qiv_validate_field_value_by_xml(json& errors, json const& obj, char const* field, char const* type,
                                     char const* value) {
    // A non-null value is checked in place of the member, and obj is then not read; field still
    // names the error entry.
    std::string text = value != nullptr ? std::string(value) : obj.at(field).get<std::string>();
    return check_text(errors, field, type, text);
}

bool qiv_validate_field_value_by_xml(json& errors, json const& obj, std::string const& field, std::string const& type) {
    return qiv_validate_field_value_by_xml(errors, obj, field.c_str(), type.c_str());
}

bool qiv_check_args_and_validate_field_value_by_xml(json& errors, json const& obj, char const* field,
                                                    char const* type) {
    if (!present(errors, obj, field)) return false;
    return qiv_validate_field_value_by_xml(errors, obj, field, type);
}

bool qiv_check_args_and_validate_field_value_by_xml(json& errors, json const& obj, std::string const& field,
                                                    std::string const& type) {
    return qiv_check_args_and_validate_field_value_by_xml(errors, obj, field.c_str(), type.c_str());
}

// Applies the same two tests as check_text, but a catalogue refusal also carries the object's id
// and the secondary flag, so the client can tell which of several addresses was refused. A
// Latin-text refusal has neither.
bool qiv_validate_field_value_by_xml_bridge_static_addr(json& errors, json const& obj, char const* field,
                                                        char const* type, bool const& secondary) {
    std::string text = obj.at(field).get<std::string>();
    if (!latin_text(text)) {
        errors.push_back(validation_error(field, refused_desc(kLatinMsg, type, field, text)));
        return false;
    }
    if (catalogue_valid(type, text)) return true;
    json desc = refused_desc(range_text(type), type, field, text);
    desc["id"] = id_text(obj);
    desc["secondary"] = secondary;
    errors.push_back(validation_error(field, desc));
    return false;
}

bool qiv_validate_array_values_by_xml(json& errors, json const& array, std::string const& field, char const* type) {
    // Each refused element adds its own entry under the same field name. The return value does not
    // reflect refusals, so a caller has to look at errors to learn of them.
    for (auto const& element : array) check_text(errors, field, type, element.get<std::string>());
    return true;
}

bool qiv_check_value_direct(json& errors, std::string const& value, std::string const& field,
                            std::vector<std::string> const& values) {
    if (listed(value, values)) return true;
    // The permitted values go into the entry so that the client can show them; the refused value
    // is added only when the field is not secret.
    json desc = {{"msg", "invalid value"}, {"values", values}, {"type", "RequiredField"}};
    if (!is_secret_field(field)) desc["value"] = value;
    errors.push_back(validation_error(field, desc));
    return false;
}

bool qiv_check_value_in(json& errors, json const& obj, char const* field, std::vector<std::string> const& values) {
    return qiv_check_value_direct(errors, obj.at(field).get<std::string>(), field, values);
}

bool qiv_check_value_in(json& errors, json const& obj, std::string const& field,
                        std::vector<std::string> const& values) {
    return qiv_check_value_in(errors, obj, field.c_str(), values);
}

bool qiv_check_args_and_check_value_in(json& errors, json const& obj, char const* field,
                                       std::vector<std::string> const& values) {
    if (!present(errors, obj, field)) return false;
    return qiv_check_value_in(errors, obj, field, values);
}

bool qiv_check_args_and_check_value_in(json& errors, json const& obj, std::string const& field,
                                       std::vector<std::string> const& values) {
    return qiv_check_args_and_check_value_in(errors, obj, field.c_str(), values);
}

bool qiv_check_value_in_bridge_static_addr(json& errors, json const& obj, char const* field,
                                           std::vector<std::string> const& values, bool const& secondary) {
    // Unlike qiv_check_value_in, this form tests presence itself, and a missing field is reported
    // without id or secondary.
    if (!present(errors, obj, field)) return false;
    if (listed(obj.at(field).get<std::string>(), values)) return true;
    json desc = {{"msg", "invalid value"},
                 {"values", values},
                 {"type", "RequiredField"},
                 {"id", id_text(obj)},
                 {"secondary", secondary}};
    errors.push_back(validation_error(field, desc));
    return false;
}

bool qiv_validate_radio_profile_field_array_by_xml(json& errors, json const& obj, std::string const& field,
                                                   std::string const& type) {
    auto member = obj.is_object() ? obj.find(field) : obj.end();
    // A missing, null or empty list counts as valid: there is nothing to compare, and the wireless
    // context is not consulted.
    if (!obj.is_object() || member == obj.end() || member->empty()) return true;

    auto kind = radio_profile_types().find(type);
    if (kind == radio_profile_types().end()) {
        // This entry is a bare string and the next failure's has only a msg, so code reading
        // errors cannot expect a name in every entry.
        errors.push_back("type " + type + " is not known");
        return false;
    }
    wlcbt_array_t const* allowed = radio_values(kind->second);
    if (allowed == nullptr) {
        errors.push_back(json{{"msg", "failed to get wlcbt context"}});
        return false;
    }
    std::vector<int32_t> numbers;
    fill_vector_from_wlcbt_array(allowed, numbers);
    json texts = json::array();
    // The allowed numbers become texts because request elements are compared as JSON strings: "36"
    // matches the number 36, but a JSON number 36 in the request does not equal "36" and is
    // refused.
    for (int32_t n : numbers) texts.push_back(std::to_string(n));

    bool ok = true;
    for (auto const& element : *member) {
        bool found = false;
        for (auto const& t : texts)
            if (element == t) found = true;
        if (!found) {
            // The whole list of allowed values serves as the message. The loop goes on after a
            // refusal, so two bad elements give two entries.
            errors.push_back(validation_error(field, json{{"msg", texts}, {"type", type}}));
            ok = false;
        }
    }
    return ok;
}

bool qiv_check_args_and_validate_radio_profile_field_array_by_xml(json& errors, json const& obj,
                                                                  std::string const& field, std::string const& type) {
    if (!present(errors, obj, field.c_str())) return false;
    return qiv_validate_radio_profile_field_array_by_xml(errors, obj, field, type);
}

bool validate_regex(std::string const& pattern, json& errors) {
    char const* error = nullptr;
    int offset = 0;
    // The pattern is compiled only to learn whether it is well formed; the result is freed at
    // once. On failure offset holds the position in the pattern where the compiler stopped, which
    // goes into the message.
    pcre* compiled = pcre_compile(pattern.c_str(), 0, &error, &offset, nullptr);
    if (compiled != nullptr) {
        pcre_free(compiled);
        return true;
    }
    std::string msg = "pattern format error '" + pattern + "', symbol: " + std::to_string(offset) + ": " +
                      (error != nullptr ? error : "");
    errors.push_back(validation_error("regexps", json{{"msg", msg}, {"type", "TYPE_REGEXP"}, {"value", pattern}}));
    return false;
}

bool validate_encrypted_password_web(json& errors, json const& obj, char const* field, std::string const& /*type*/) {
    std::string value = obj.at(field).get<std::string>();
    QIVconfig_password_s record;
    // Clearing the whole record first leaves zeros behind a short value; the copy below takes at
    // most 517 bytes.
    std::memset(&record, 0, sizeof record);
    record.mode = QIVCONFIG_PASSWORD_MODE_ENCRYPTED;
    std::memcpy(record.text, value.data(), std::min<size_t>(value.size(), 517));

    char out[130];
    std::memset(out, 0, sizeof out);
    bool ok = true;
    char const* msg = nullptr;
    if (QIVconfig_password_stringize_to_ascii(&record, out, sizeof out) < 0) {
        ok = false;
        msg = "can't convert password to ascii";
    } else {
        // The length is capped at 129, so the scan stays inside the buffer even if no terminator
        // was written.
        size_t n = strnlen(out, sizeof out - 1);
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(out[i]);
            // Space (0x20) to tilde (0x7E) pass; a tab (0x09) or a byte of a UTF-8 sequence such
            // as 0xC3 is refused, and the first one found settles the result.
            if (c < 0x20 || c > 0x7E) {
                ok = false;
                msg = "decrypted password must contain only ascii printable characters";
                break;
            }
        }
    }
    // Wiped on success and failure alike, and before the error entry is built, since that
    // allocates and could throw. msg points to a literal, so it outlives the wipe, and the entry
    // leaves the value out.
    wipe(out, sizeof out);
    if (!ok) errors.push_back(validation_error(field, json{{"msg", msg}, {"type", "TYPE_ENCRYPTED_KEY_ASCII_WEB"}}));
    return ok;
}

// The list is a function-local static built on the first call, so callers may keep the reference
// rather than copy it.
std::vector<std::string> const& get_bool_variants() {
    static const std::vector<std::string> variants = {"true", "false"};
    return variants;
}

std::vector<std::string> const& get_password_variants() {
    static const std::vector<std::string> variants = {"ascii-text none", "ascii-text encrypted"};
    return variants;
}

namespace {
// Both lists are built when the library is loaded, the bool list first, and
// are ready for any initialiser that needs them earlier.
struct build_lists_at_load {
    build_lists_at_load() {
        get_bool_variants();
        get_password_variants();
    }
} g_build_lists_at_load;
}  // namespace
