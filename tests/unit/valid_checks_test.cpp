// Validation errors and the core checks: the Latin-text test, type-catalogue
// refusals, value lists, board-type channel and rate lists, regular
// expressions and encrypted passwords.
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "core/validation.h"
#include "ltv.h"
#include "qiv_secret.h"
#include "wlcbt.h"

namespace {

// The refusal text of the Latin-text test, compared in full, so a change of wording in the
// validator has to be repeated here. The error that carries it still names the type the caller
// asked for, not a type of its own.
const char kLatin[] = "String can contain latin letters (A-Z,a-z), numeric and symbols";

TEST(ValidationError, ConstructorsAndCompleteReply) {
    // The expected texts have "desc" before "name" because the JSON object keeps its keys sorted,
    // whatever order they are set in. The four calls pair both kinds of name with a plain-text or
    // an object description.
    EXPECT_EQ(validation_error("id", "argument not found").dump(), R"({"desc":"argument not found","name":"id"})");
    EXPECT_EQ(validation_error("id", std::string("x")).dump(), R"({"desc":"x","name":"id"})");
    EXPECT_EQ(validation_error("id", json{{"msg", "m"}}).dump(), R"({"desc":{"msg":"m"},"name":"id"})");
    EXPECT_EQ(validation_error(std::string("id"), json{{"msg", "m"}}).dump(), R"({"desc":{"msg":"m"},"name":"id"})");

    EXPECT_EQ(web_generate_validation_error_message("network already in use by radius nas",
                                                    "TYPE_IP4_PREFIX_ROUTE_UNIQUE", "network")
                  .dump(),
              R"({"error":{"errors":[{"desc":{"msg":"network already in use by radius nas",)"
              R"("type":"TYPE_IP4_PREFIX_ROUTE_UNIQUE"},"name":"network"}],"status":400}})");
    // A fourth argument adds "value" to the description; the call above, without it, has no such
    // key at all rather than an empty one.
    EXPECT_EQ(web_generate_validation_error_message("m", "T", "n", "v").dump(),
              R"({"error":{"errors":[{"desc":{"msg":"m","type":"T","value":"v"},"name":"n"}],"status":400}})");
}

TEST(ValidationConstants, BoolAndPasswordVariants) {
    EXPECT_EQ(get_bool_variants(), (std::vector<std::string>{"true", "false"}));
    EXPECT_EQ(get_password_variants(), (std::vector<std::string>{"ascii-text none", "ascii-text encrypted"}));
    // Comparing addresses shows that the list is returned by reference and is one object for
    // repeated calls, so a caller may keep the reference instead of copying the list.
    EXPECT_EQ(&get_bool_variants(), &get_bool_variants());
}

TEST(SecretFields, AuditRule) {
    // The names pin a rule that no simple word search gives: "key_wpa_input_mode" counts as secret
    // although it names a mode.
    for (char const* name : {"password", "auth_password", "key_wpa", "shared_key", "key", "key_wpa_input_mode"})
        EXPECT_TRUE(is_secret_field(name)) << name;
    // "web_redirector_password" is expected to be no secret while "auth_password" above is one, so
    // matching the ending "password" would break this list. "Password" and "KEY" show that the
    // comparison is case-sensitive.
    for (char const* name : {"ssid", "id", "web_redirector_password", "session_password_mac_format",
                             "session_password_mac_format_enable", "Password", "KEY"})
        EXPECT_FALSE(is_secret_field(name)) << name;
}

// The Latin-text test runs before the catalogue; one failing value gives exactly one error.
TEST(TypeCheck, LatinTextBytes) {
    struct row {
        char const* text;
        bool latin;
    };
    // The test works on single bytes, not on characters. The lone bytes fix its edges: 0xAF passes
    // and 0xB0 fails, 0xD1 fails and 0xD2 passes, and 0x90 passes between the refused 0x8F and
    // 0x91. So the euro sign (E2 82 AC) passes although it is not Latin, while U+4E2D fails for
    // its middle byte 0xB8.
    const row rows[] = {
        {"192.168.1.1", true},
        {"Guest-Net.5G", true},
        {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", false},  // Cyrillic word
        {"caf\xc3\xa9", false},                                       // U+00E9
        {"20\xc2\xb0", false},                                        // degree sign
        {"\xd1\x91", false},                                          // small io
        {"\xe2\x82\xac", true},                                       // euro sign
        {"\xe6\x97\xa5", true},                                       // U+65E5
        {"\xe4\xb8\xad", false},                                      // U+4E2D holds 0xB8
        {"\x8f", false},
        {"\x91", false},
        {"\x90", true},
        {"\xaf", true},
        {"\xd2", true},
        {"\xd1", false},
        {"\xb0", false},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.text);
        json errors = json::array();
        json obj = {{"description", r.text}};
        // The rows marked latin also have to satisfy TYPE_DESCRIPTION_STR, because the catalogue
        // check follows; a text that passed the byte test and failed there would break the
        // expectation below.
        bool passed = qiv_validate_field_value_by_xml(errors, obj, "description", "TYPE_DESCRIPTION_STR");
        EXPECT_EQ(passed, r.latin);
        if (r.latin) {
            EXPECT_TRUE(errors.empty()) << errors.dump();
        } else {
            // ASSERT leaves the whole test function, so the remaining rows are not run after a
            // wrong count; without it the index below could reach an element that does not exist.
            ASSERT_EQ(errors.size(), 1u);
            // The error is compared as a JSON value and not as dumped text: rows such as the lone
            // 0x8F are not valid UTF-8, and dump() throws on those by default.
            EXPECT_EQ(errors[0],
                      (json{{"name", "description"},
                            {"desc", {{"msg", kLatin}, {"type", "TYPE_DESCRIPTION_STR"}, {"value", r.text}}}}));
        }
    }
}

TEST(TypeCheck, CatalogueRefusalCarriesItsDescription) {
    json errors = json::array();
    json obj = {{"vlan_id", "5000"}};
    EXPECT_FALSE(qiv_validate_field_value_by_xml(errors, obj, "vlan_id", "TYPE_VLAN_ID_1_4094"));
    // The message is taken from the catalogue at run time, so the test holds when the wording of
    // the range changes. Comparing the whole array also proves that 5000, above the limit of 4094,
    // leaves exactly one error.
    EXPECT_EQ(errors, json::array({{{"name", "vlan_id"},
                                    {"desc",
                                     {{"msg", lvt_type_get_range("TYPE_VLAN_ID_1_4094")},
                                      {"type", "TYPE_VLAN_ID_1_4094"},
                                      {"value", "5000"}}}}}));

    // The value argument replaces the member; an unknown type has no description.
    errors = json::array();
    EXPECT_FALSE(qiv_validate_field_value_by_xml(errors, json::object(), "", "TYPE_NO_SUCH", "aa"));
    EXPECT_EQ(errors[0]["desc"]["msg"], "description is nullptr");
    EXPECT_EQ(errors[0]["name"], "");
    // The member still holds "5000", which was refused above; the explicit "100" is what gets
    // checked, so the call succeeds and the count stays at the one error of the unknown type.
    EXPECT_TRUE(qiv_validate_field_value_by_xml(errors, obj, "vlan_id", "TYPE_VLAN_ID_1_4094", "100"));
    EXPECT_EQ(errors.size(), 1u);
}

TEST(TypeCheck, RefusedSecretsAreNotEchoed) {
    struct row {
        char const* field;
        char const* type;
        char const* text;
    };
    // The first two texts are plain ASCII, so their refusal comes from the type. The third is
    // Cyrillic and fails the Latin-text test before the type is consulted; the secret has to be
    // left out on both paths.
    const row rows[] = {
        {"auth_password", "TYPE_WLC_COMMON_PASSWORD", "has\ttab"},
        {"key_wpa", "TYPE_KEY_WPA", "short"},
        {"shared_key", "TYPE_WIDS_SHARED_KEY", "\xd0\x9f\xd0\x9f\xd0\x9f\xd0\x9f"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.field);
        json errors = json::array();
        json obj = {{r.field, r.text}};
        EXPECT_FALSE(qiv_check_args_and_validate_field_value_by_xml(errors, obj, r.field, r.type));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_FALSE(errors[0]["desc"].contains("value")) << errors.dump();
        EXPECT_EQ(errors[0]["desc"]["type"], r.type);
    }
    json errors = json::array();
    // The value-list check has to withhold the text as well. For a field that is not secret, such
    // as "enable" in the value-list test below, the same kind of error does carry "value".
    EXPECT_FALSE(qiv_check_value_direct(errors, "secret1", "password", {"a"}));
    EXPECT_FALSE(errors[0]["desc"].contains("value"));
}

TEST(TypeCheck, PresenceCheckOfTheCheckArgsVariants) {
    // The four shapes are an empty object, an array, a plain text that equals the field name, and
    // an object with another member. The check_args functions treat each of them as a missing
    // argument instead of throwing.
    for (json obj : {json::object(), json::array(), json("id"), json{{"other", "x"}}}) {
        json errors = json::array();
        EXPECT_FALSE(qiv_check_args_and_validate_field_value_by_xml(errors, obj, "id", "TYPE_STRING_COMMUNITY"));
        EXPECT_FALSE(qiv_check_args_and_check_value_in(errors, obj, "enable", get_bool_variants()));
        EXPECT_FALSE(qiv_check_args_and_validate_radio_profile_field_array_by_xml(errors, obj, "limit_channels",
                                                                                  "TYPE_WLC_2G_CHANNEL_LIST"));
        // A missing argument gives a plain text as "desc", not an object with "msg" and "type",
        // and the check ends there: no type or list error follows for the same field.
        EXPECT_EQ(errors, json::array({{{"name", "id"}, {"desc", "argument not found"}},
                                       {{"name", "enable"}, {"desc", "argument not found"}},
                                       {{"name", "limit_channels"}, {"desc", "argument not found"}}}));
    }
    json errors = json::array();
    json obj = {{"id", "corp"}};
    EXPECT_TRUE(
        qiv_check_args_and_validate_field_value_by_xml(errors, obj, std::string("id"), "TYPE_STRING_COMMUNITY"));
    EXPECT_TRUE(errors.empty());
    // A member of another JSON type is read as text: the JSON library's type error.
    json wrong = {{"id", json::array()}};
    // The exception leaves the validator, so a caller of this form must know that the member is a
    // string or be ready to catch. web_validate_string, by contrast, is expected to pass over a
    // member that is not a string.
    EXPECT_THROW(qiv_check_args_and_validate_field_value_by_xml(errors, wrong, "id", "TYPE_STRING_COMMUNITY"),
                 json::type_error);
}

TEST(TypeCheck, BridgeStaticAddressForm) {
    json entry = {{"prefix", "10.0.0.1/40"}, {"id", "3"}};
    // One array collects the errors of the whole test, so the indexes 0, 1 and 2 below depend on
    // the order of the calls.
    json errors = json::array();
    EXPECT_FALSE(
        qiv_validate_field_value_by_xml_bridge_static_addr(errors, entry, "prefix", "TYPE_IP4_PREFIX_ROUTE", true));
    // The prefix length 40 exceeds the 32 bits of an IPv4 address. The error takes "id" from the
    // entry and "secondary" from the last argument, which tells the reader which address of the
    // bridge was refused.
    EXPECT_EQ(errors[0], (json{{"name", "prefix"},
                               {"desc",
                                {{"msg", lvt_type_get_range("TYPE_IP4_PREFIX_ROUTE")},
                                 {"type", "TYPE_IP4_PREFIX_ROUTE"},
                                 {"value", "10.0.0.1/40"},
                                 {"id", "3"},
                                 {"secondary", true}}}}));
    // The Latin-text refusal has neither "id" nor "secondary".
    json cyr = {{"prefix", "\xd0\x9f"}, {"id", "3"}};
    EXPECT_FALSE(
        qiv_validate_field_value_by_xml_bridge_static_addr(errors, cyr, "prefix", "TYPE_IP4_PREFIX_ROUTE", false));
    EXPECT_EQ(errors[1]["desc"], (json{{"msg", kLatin}, {"type", "TYPE_IP4_PREFIX_ROUTE"}, {"value", "\xd0\x9f"}}));

    json unit = {{"unit", "9"}, {"id", "4"}};
    EXPECT_FALSE(qiv_check_value_in_bridge_static_addr(errors, unit, "unit", {"1", "2"}, false));
    // The list form for bridge addresses reports the allowed "values" but not the refused "value",
    // unlike qiv_check_value_in.
    EXPECT_EQ(errors[2]["desc"], (json{{"msg", "invalid value"},
                                       {"values", {"1", "2"}},
                                       {"type", "RequiredField"},
                                       {"id", "4"},
                                       {"secondary", false}}));
    // This entry has no "id"; an accepted value does not need one.
    EXPECT_TRUE(qiv_check_value_in_bridge_static_addr(errors, json{{"unit", "2"}}, "unit", {"1", "2"}, false));
    EXPECT_EQ(errors.size(), 3u);
}

TEST(TypeCheck, ArrayValues) {
    json errors = json::array();
    // The result is true although three of the four elements are refused, so a caller has to look
    // at the errors to learn of a failure. Each refused element gets its own error, in list order,
    // under the name of the list.
    EXPECT_TRUE(qiv_validate_array_values_by_xml(errors, json{"10.0.0.1:80", "bad", "[2001:db8::1]:80", "x"}, "pairs",
                                                 "TYPE_IP_PORT"));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0]["name"], "pairs");
    EXPECT_EQ(errors[0]["desc"]["value"], "bad");
    // TYPE_IP_PORT refuses the bracketed IPv6 form. web_validate_ip_address_port_nullable accepts
    // such a text, so the two are not interchangeable.
    EXPECT_EQ(errors[1]["desc"]["value"], "[2001:db8::1]:80");
    EXPECT_EQ(errors[2]["desc"]["value"], "x");

    // A lone string is one element.
    errors = json::array();
    EXPECT_TRUE(qiv_validate_array_values_by_xml(errors, json("a b"), "urls", "TYPE_URL_STRING"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["desc"]["value"], "a b");
}

TEST(ValueList, ExactCaseSensitiveMatch) {
    // Nothing is normalised before the comparison: "1" is no synonym, "true " is not trimmed, and
    // the empty text is refused like any other value outside the list.
    for (char const* bad : {"True", "1", "", "true "}) {
        json errors = json::array();
        EXPECT_FALSE(qiv_check_value_in(errors, json{{"enable", bad}}, "enable", get_bool_variants()));
        EXPECT_EQ(errors, json::array({{{"name", "enable"},
                                        {"desc",
                                         {{"msg", "invalid value"},
                                          {"values", {"true", "false"}},
                                          {"type", "RequiredField"},
                                          {"value", bad}}}}}));
    }
    json errors = json::array();
    EXPECT_TRUE(qiv_check_value_in(errors, json{{"enable", "false"}}, std::string("enable"), get_bool_variants()));
    EXPECT_TRUE(qiv_check_value_direct(errors, "ascii-text none", "mode", get_password_variants()));
    // "none" is a part of the allowed "ascii-text none", but an entry has to match as a whole.
    EXPECT_FALSE(qiv_check_value_direct(errors, "none", "mode", get_password_variants()));
    EXPECT_EQ(errors[0]["desc"]["values"], json({"ascii-text none", "ascii-text encrypted"}));
}

// The lists are turned into decimal texts because the validator reports the permitted channels and
// rates as strings; an array of numbers would not compare equal. The pointer must not be null.
json all_texts(wlcbt_array_t const* a) {
    json texts = json::array();
    for (uint64_t i = 0; i < a->count; ++i) texts.push_back(std::to_string(a->values[i]));
    return texts;
}

TEST(RadioList, ChannelsAndRatesAgainstTheBoardTypeLibrary) {
    wlcbt_context_t* ctx = wlcbt_alloc_context();
    ASSERT_NE(ctx, nullptr);
    // The values are copied into JSON while the context exists, so nothing taken from it is used
    // after it is freed.
    json channels_2g = all_texts(wlcbt_get_all_2g_channels(ctx));
    json rates_5g = all_texts(wlcbt_get_all_5g_rates(ctx));
    wlcbt_free_context(ctx);

    struct row {
        json member;
        char const* type;
        size_t errors;
    };
    // Elements match by their text, not by their number: "06", "+6" and the JSON number 6 are
    // refused although "6" is a 2.4 GHz channel, and each refused element adds one error. An empty
    // array, null and an object count as nothing to check. In {"60", "10"} it is the "10" that the
    // 5 GHz list lacks, as the check of "basic_rates" below shows.
    const row rows[] = {
        {json::array(), "TYPE_WLC_2G_CHANNEL_LIST", 0},
        {nullptr, "TYPE_WLC_2G_CHANNEL_LIST", 0},
        {json::object(), "TYPE_WLC_2G_CHANNEL_LIST", 0},
        {json{"1", "6", "11"}, "TYPE_WLC_2G_CHANNEL_LIST", 0},
        {json{"1", "36"}, "TYPE_WLC_2G_CHANNEL_LIST", 1},
        {json{6}, "TYPE_WLC_2G_CHANNEL_LIST", 1},
        {json{"06", "+6", "36", "x"}, "TYPE_WLC_2G_CHANNEL_LIST", 4},
        {json{"36", "165"}, "TYPE_WLC_5G_CHANNEL_LIST", 0},
        {json{"233"}, "TYPE_WLC_6G_CHANNEL_LIST", 0},
        {json{"10", "55", "540"}, "TYPE_WLC_2G_RATE_LIST", 0},
        {json{"60", "10"}, "TYPE_WLC_5G_RATE_LIST", 1},
        {json{"540"}, "TYPE_WLC_6G_RATE_LIST", 0},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.member.dump() + " " + r.type);
        json errors = json::array();
        json obj = {{"f", r.member}};
        // Here the result does follow the errors, unlike qiv_validate_array_values_by_xml, which
        // returns true even with refused elements.
        EXPECT_EQ(qiv_validate_radio_profile_field_array_by_xml(errors, obj, "f", r.type), r.errors == 0);
        EXPECT_EQ(errors.size(), r.errors);
    }

    json errors = json::array();
    EXPECT_FALSE(qiv_validate_radio_profile_field_array_by_xml(errors, json{{"limit_channels", {"1", "36"}}},
                                                               "limit_channels", "TYPE_WLC_2G_CHANNEL_LIST"));
    // The message is the complete channel list of the band as an array of texts. The error does
    // not say which element was refused, here "36".
    EXPECT_EQ(errors, json::array({{{"name", "limit_channels"},
                                    {"desc", {{"msg", channels_2g}, {"type", "TYPE_WLC_2G_CHANNEL_LIST"}}}}}));
    errors = json::array();
    EXPECT_FALSE(qiv_validate_radio_profile_field_array_by_xml(errors, json{{"basic_rates", {"10"}}}, "basic_rates",
                                                               "TYPE_WLC_5G_RATE_LIST"));
    EXPECT_EQ(errors[0]["desc"]["msg"], rates_5g);

    // A list kind outside the six: a bare text, no element examined.
    errors = json::array();
    EXPECT_FALSE(qiv_validate_radio_profile_field_array_by_xml(errors, json{{"f", {"1"}}}, "f", "TYPE_VLAN_ID"));
    // This error is a bare string without "name" or "desc", so code that walks the errors must not
    // assume that each one is an object.
    EXPECT_EQ(errors, json::array({"type TYPE_VLAN_ID is not known"}));
}

TEST(Regex, CompiledWithPcre) {
    json errors = json::array();
    EXPECT_TRUE(validate_regex("^www\\.(example|test)\\.com$", errors));
    EXPECT_TRUE(errors.empty());

    // The offset is 4, the length of "(abc", because the missing parenthesis is noticed at the end
    // of the pattern.
    EXPECT_FALSE(validate_regex("(abc", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["name"], "regexps");
    EXPECT_EQ(errors[0]["desc"]["type"], "TYPE_REGEXP");
    EXPECT_EQ(errors[0]["desc"]["value"], "(abc");
    std::string msg = errors[0]["desc"]["msg"];
    // rfind with start position 0 tests for a prefix. The tail of the message is the library's own
    // text, so just the fragment "missing )" is looked for there.
    EXPECT_EQ(msg.rfind("pattern format error '(abc', symbol: 4: ", 0), 0u) << msg;
    EXPECT_NE(msg.find("missing )"), std::string::npos) << msg;

    EXPECT_FALSE(validate_regex("a[", errors));
    // The array still holds the error of the previous pattern, hence index 1. The offset is again
    // the pattern length, 2 for "a[".
    EXPECT_NE(errors[1]["desc"]["msg"].get<std::string>().find("symbol: 2: "), std::string::npos);
}

TEST(EncryptedPassword, DecodesToPrintableAscii) {
    // The key is set before the rows are built, because building them already calls encrypt. It
    // stays in the environment of the process for the tests that run afterwards.
    setenv("WLC_SECRET_KEY", "test key", 1);
    struct row {
        // A std::string, because the rows are built from temporaries; a plain pointer would be
        // left dangling.
        std::string stored;
        char const* error;  // null: accepted
    };
    // There are two kinds of refusal: a text that decrypts to something outside printable ASCII,
    // and one that yields no password at all. Length falls under the second: 129 characters are
    // accepted, 130 give "can't convert". An empty password is accepted in its encrypted form.
    const row rows[] = {
        {qiv_secret::encrypt("s3cret pass~"), nullptr},
        {qiv_secret::encrypt(""), nullptr},
        {qiv_secret::encrypt("tab\there"), "decrypted password must contain only ascii printable characters"},
        {qiv_secret::encrypt("caf\xc3\xa9"), "decrypted password must contain only ascii printable characters"},
        {qiv_secret::encrypt(std::string(129, 'a')), nullptr},
        {qiv_secret::encrypt(std::string(130, 'a')), "can't convert password to ascii"},
        {"plain text", "can't convert password to ascii"},
        {"$sim1$zz", "can't convert password to ascii"},
        {"$sim2$" + std::string(2 * 28, '0'), "can't convert password to ascii"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.stored);
        json errors = json::array();
        json obj = {{"key_wpa", r.stored}};
        // The type argument does not reach the result: the error below names
        // TYPE_ENCRYPTED_KEY_ASCII_WEB although "ignored" was passed. It has no "value" either, so
        // the stored text is not repeated to the client.
        EXPECT_EQ(validate_encrypted_password_web(errors, obj, "key_wpa", "ignored"), r.error == nullptr);
        if (r.error == nullptr) {
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_EQ(errors, json::array({{{"name", "key_wpa"},
                                            {"desc", {{"msg", r.error}, {"type", "TYPE_ENCRYPTED_KEY_ASCII_WEB"}}}}}));
        }
    }
}

}  // namespace
