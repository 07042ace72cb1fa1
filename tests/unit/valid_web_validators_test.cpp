// The web value validators: presence conditions, VLAN and port lists,
// address classification, descriptions, trace settings and secrets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/validation.h"
#include "core/web-validators.h"
#include "ltv.h"

namespace {

// The values of the errors, in order ("" for an error without a value).
std::vector<std::string> values_of(json const& errors) {
    // A refused empty text and an error without a value both come out as "", so an expected ""
    // does not tell the two apart. Each error has to be an object with a "desc"; a bare text
    // error, as the radio lists can give, does not fit here.
    std::vector<std::string> out;
    for (auto const& e : errors)
        out.push_back(e["desc"].is_object() && e["desc"].contains("value") ? e["desc"]["value"].get<std::string>()
                                                                           : std::string());
    return out;
}

// The error of a failed address classification, which does not show the refused text.
// get_type_name_for_prefix and get_type_name_for_addr do report it, so their test adds "value" to
// this object before comparing.
json unknown_addr(char const* field) {
    return {{"name", field}, {"desc", {{"msg", "unknown type of addr"}, {"type", "UNKNOWN_TYPE_ADDR_WEB"}}}};
}

// Which member texts each presence condition examines. The type refuses
// everything given here, so an examined member always leaves one error.
TEST(WebValidators, PresenceConditions) {
    using fn = void (*)(json&, json const&, std::string const&, std::string const&);
    struct row {
        char const* name;
        fn validate;
        json member;
        bool examined;
    };
    fn string_v = web_validate_string;
    // The lambda gives this validator the same four-parameter form as the others; it captures
    // nothing, which is what lets it convert to the plain function pointer stored in a row.
    fn nullable = [](json& e, json const& o, std::string const& f, std::string const& t) {
        web_validate_string_nullable(e, o, f, t);
    };
    fn number = web_validate_number_nullable;
    fn vlan = web_validate_vlan_range_nullable;
    // The validators differ in which texts count as unset. The string form examines even "", the
    // nullable form skips "", the number form skips "0" but examines "", and the VLAN form skips
    // both. A member that is not a string is skipped by all four without an error.
    const row rows[] = {
        {"string", string_v, "x", true},   {"string", string_v, "", true},
        {"string", string_v, "0", true},   {"string", string_v, 5, false},
        {"string", string_v, true, false}, {"string", string_v, nullptr, false},
        {"nullable", nullable, "x", true}, {"nullable", nullable, "", false},
        {"nullable", nullable, "0", true}, {"nullable", nullable, json::array(), false},
        {"number", number, "x", true},     {"number", number, "", true},
        {"number", number, "0", false},    {"number", number, 0, false},
        {"vlan", vlan, "x", true},         {"vlan", vlan, "", false},
        {"vlan", vlan, "0", false},        {"vlan", vlan, 10, false},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.member.dump());
        json errors = json::array();
        r.validate(errors, json{{"f", r.member}}, "f", "TYPE_TCP_UDP_PORT_1_65535_NONE");
        EXPECT_EQ(errors.size(), r.examined ? 1u : 0u) << errors.dump();
        errors = json::array();
        // An absent member and arguments that are not an object at all are both passed over, so
        // none of the four reports a required field that is missing; that is left to the
        // check_args functions.
        r.validate(errors, json::object(), "f", "TYPE_X");
        r.validate(errors, json("not an object"), "f", "TYPE_X");
        EXPECT_TRUE(errors.empty());
    }
}

TEST(WebValidators, ListFormsAndBooleans) {
    json obj = {{"a", "true"}, {"b", "yes"}, {"c", ""}, {"d", "1"}};
    json errors = json::array();
    // "missing" is not in the object and leaves no error, while the present but empty "c" is
    // refused. The nullable form below skips "c" and goes on to refuse "1", which is no boolean
    // here.
    web_validate_bool(errors, obj, {"a", "b", "c", "missing"});
    EXPECT_EQ(values_of(errors), (std::vector<std::string>{"yes", ""}));
    errors = json::array();
    web_validate_bool_nullable(errors, obj, std::vector<std::string>{"a", "b", "c", "d"});
    EXPECT_EQ(values_of(errors), (std::vector<std::string>{"yes", "1"}));
    errors = json::array();
    // One type serves the whole list: "yes" is refused, the empty "c" is skipped, and "1" lies
    // within 1 to 10.
    web_validate_string_nullable(errors, obj, {"b", "c", "d"}, "TYPE_INT_1_10");
    EXPECT_EQ(values_of(errors), (std::vector<std::string>{"yes"}));
    errors = json::array();
    // Of these three calls just the first leaves an error: "" is not in the list. The nullable
    // form skips the same empty text, and "yes" matches its list.
    web_check_value_in(errors, obj, "c", {"x"});
    web_check_value_in_nullable(errors, obj, "c", {"x"});
    web_check_value_in_nullable(errors, obj, "b", {"yes"});
    EXPECT_EQ(values_of(errors), (std::vector<std::string>{""}));
    EXPECT_EQ(errors[0]["desc"]["values"], json({"x"}));
}

TEST(WebValidators, VlanLists) {
    struct row {
        char const* text;
        // The marker "!" keeps both kinds of error in one vector, so their relative order is
        // checked too, as in "30-20,4095,1-2".
        std::vector<std::string> refused;  // values of type errors, "!" + part for "Invalid range"
    };
    // A part with one dash is a range, and its two ends are checked against the type separately,
    // so "5000,6000-7000" gives three errors. A malformed or reversed range gives one error and
    // its ends are not reported. "5a-7" still counts as a range and is refused for its end "5a",
    // but "a-5" is not. Equal ends are fine in "20-20"; the pair of 99999999999 is refused as a
    // range, not by type. Empty parts at the start, middle or end are refused with the value "".
    const row rows[] = {
        {"10,20-30", {}},
        {"5000,6000-7000", {"5000", "6000", "7000"}},
        {"30-20", {"!30-20"}},
        {"1-2-3", {"!1-2-3"}},
        {"1--5", {"!1--5"}},
        {"5-", {"!5-"}},
        {"-5", {"!-5"}},
        {"a-5", {"!a-5"}},
        {"10,,20", {""}},
        {",10", {""}},
        {"10,", {""}},
        {"5a-7", {"5a"}},
        {"20-20", {}},
        {"99999999999-99999999999", {"!99999999999-99999999999"}},
        {"30-20,4095,1-2", {"!30-20", "4095"}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.text);
        json errors = json::array();
        web_validate_vlan_range_nullable(errors, json{{"vlan", r.text}}, "vlan", "TYPE_VLAN_ID_1_4094_RANGE");
        std::vector<std::string> got;
        for (auto const& e : errors) {
            EXPECT_EQ(e["name"], "vlan");
            EXPECT_EQ(e["desc"]["type"], "TYPE_VLAN_ID_1_4094_RANGE");
            std::string msg = e["desc"]["msg"];
            // A range error has no "value"; the offending part is in the message, after the 14
            // characters of "Invalid range ". For "Invalid range 30-20" the rest is "30-20",
            // stored as "!30-20".
            if (msg.rfind("Invalid range ", 0) == 0) {
                EXPECT_FALSE(e["desc"].contains("value"));
                got.push_back("!" + msg.substr(14));
            } else {
                got.push_back(e["desc"]["value"]);
            }
        }
        EXPECT_EQ(got, r.refused);
    }
}

TEST(WebValidators, PortRangeStrings) {
    // Leading zeros are allowed, as in "0080", and so is a range of one port, "1-1". The limits 1
    // and 65535 are themselves valid.
    for (char const* good : {"80", "1000-2000,8080", "1", "65535", "0080", "1-1", "22,80,443-445"})
        EXPECT_TRUE(validate_port_range_string(good)) << good;
    // The whole text has to be well formed: a blank, a plus sign, a trailing letter or an empty
    // part spoils it. The eleven-digit numbers are too large for 32 bits and have to be refused,
    // not wrapped into the valid range. The function returns just a bool, so the caller has to
    // create the error.
    for (char const* bad : {"1,,2", "1--2", "0", "65536", "80-", "-80", "2000-1000", "8a", "80,", ",80", "", "1-2-3",
                            " 80", "+80", "99999999999", "80-99999999999"})
        EXPECT_FALSE(validate_port_range_string(bad)) << bad;
}

TEST(WebValidators, Subnets) {
    struct row {
        char const* text;
        char const* msg;  // null: accepted
    };
    const row rows[] = {
        {"192.168.1.0/24", nullptr},      {"2001:db8::/32", nullptr}, {"192.168.1.1/24", "not subnet"},
        {"2001:db8::1/64", "not subnet"}, {"abc", "invalid addr"},    {"", "invalid addr"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.text);
        json errors = json::array();
        web_validate_subnet(errors, json{{"network", r.text}}, "network");
        if (r.msg == nullptr) {
            EXPECT_TRUE(errors.empty());
        } else {
            // Both failures share one type, although it speaks of the subnet case; only the
            // message separates a text that does not parse from one that has host bits.
            EXPECT_EQ(
                errors,
                json::array({{{"name", "network"},
                              {"desc", {{"msg", r.msg}, {"type", "WEB_IP_ADDR_IS_NOT_SUBNET"}, {"value", r.text}}}}}));
        }
    }
}

TEST(WebValidators, InterfaceNames) {
    json errors = json::array();
    web_validate_iface_name(errors, json{{"iface", "bridge 1"}}, "iface");
    EXPECT_TRUE(errors.empty());
    // The name differs from the accepted one by "|x"; the blank inside "bridge 1" is allowed. The
    // array was empty before this call, so the comparison shows exactly one error.
    web_validate_iface_name(errors, json{{"iface", "bridge 1|x"}}, "iface");
    EXPECT_EQ(
        errors,
        json::array(
            {{{"name", "iface"},
              {"desc",
               {{"msg", "invalid iface name"}, {"type", "WEB_TYPE_INVALID_IFACE_NAME"}, {"value", "bridge 1|x"}}}}}));
}

TEST(WebValidators, AddressClassification) {
    std::string type = "unchanged";
    json errors = json::array();
    // The type name is an output argument: on success it receives the catalogue type that fits the
    // address family, for use in a later check.
    EXPECT_TRUE(get_ip_addr_type_name("10.0.0.1", type, errors, "a"));
    EXPECT_EQ(type, "TYPE_IP_ADDR");
    EXPECT_TRUE(get_ip_addr_type_name("fe80::1", type, errors, "a"));
    EXPECT_EQ(type, "TYPE_IPV6_ADDRESS");
    EXPECT_FALSE(get_ip_addr_type_name("host.example", type, errors, "a"));
    // A bare address is required, so a prefix is refused here although its address part is valid.
    EXPECT_FALSE(get_ip_addr_type_name("10.0.0.1/8", type, errors, "a"));
    EXPECT_EQ(errors, json::array({unknown_addr("a"), unknown_addr("a")}));

    struct row {
        char const* value;
        char const* field;
        char const* prefix_type;  // null: refused
        char const* addr_type;    // null: refused; "" leaves the type as it was
    };
    // For a bare address the field name selects the type: "range_start" and "range_end" give the
    // range types, "ip_addr" the mask types. The family of the address then picks the IPv4 or IPv6
    // variant. The two functions complement each other: in these rows no value is accepted by
    // both, since one demands a prefix length and the other refuses it.
    const row rows[] = {
        {"10.0.0.0/8", "ip_addr", "TYPE_IP_MASK_RANGE_8", nullptr},
        {"2001:db8::/32", "ip_addr", "TYPE_IPV6_ADDRESS_MASK_8", nullptr},
        {"10.0.0.1", "range_start", nullptr, "TYPE_IP_RANGE_PAIRS"},
        {"2001:db8::1", "range_end", nullptr, "TYPE_IPV6_RANGE_PAIRS"},
        {"10.0.0.1", "ip_addr", nullptr, "TYPE_IP_MASK_RANGE_8"},
        {"2001:db8::1", "ip_addr", nullptr, "TYPE_IPV6_ADDRESS_MASK_8"},
        {"10.0.0.1", "other", nullptr, ""},
        {"junk!", "ip_addr", nullptr, nullptr},
        {"host.example", "range_start", nullptr, nullptr},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(std::string(r.value) + " " + r.field);
        json expected_error = unknown_addr(r.field);
        expected_error["desc"]["value"] = r.value;

        // A recognisable start value shows whether the function wrote to its output argument.
        std::string t = "before";
        errors = json::array();
        EXPECT_EQ(get_type_name_for_prefix(r.value, t, errors, r.field), r.prefix_type != nullptr);
        if (r.prefix_type != nullptr) {
            EXPECT_EQ(t, r.prefix_type);
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_EQ(errors, json::array({expected_error}));
        }

        t = "before";
        errors = json::array();
        EXPECT_EQ(get_type_name_for_addr(r.value, t, errors, r.field), r.addr_type != nullptr);
        if (r.addr_type != nullptr) {
            // With the field "other" the call succeeds and leaves the type as it was. A caller
            // therefore has to give the variable a usable value beforehand, because true does not
            // mean that a type was chosen.
            EXPECT_EQ(t, *r.addr_type ? r.addr_type : "before");
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_EQ(errors, json::array({expected_error}));
        }
    }

    errors = json::array();
    EXPECT_TRUE(parse_address_range("10.0.0.1-10.0.0.9", errors, "range"));
    // A range whose start lies after its end is reported as a format error, with the complete text
    // as its value.
    EXPECT_FALSE(parse_address_range("10.0.0.9-10.0.0.1", errors, "range"));
    EXPECT_EQ(errors, json::array({{{"name", "range"},
                                    {"desc",
                                     {{"msg", "invalid format of address range"},
                                      {"type", "WEB_INVALID_ADDRESS_RANGE"},
                                      {"value", "10.0.0.9-10.0.0.1"}}}}}));
}

TEST(WebValidators, AddressChecks) {
    json errors = json::array();
    // Neither family needs a hint from the caller, and the empty text passes in the nullable form.
    web_validate_ip_addr(errors, json{{"a", "10.0.0.1"}}, "a");
    web_validate_ip_addr(errors, json{{"a", "2001:db8::1"}}, "a");
    web_validate_ip_addr_nullable(errors, json{{"a", ""}}, "a");
    EXPECT_TRUE(errors.empty());

    // Unparsable: the plain form reports the classification only, the nullable
    // form also the "TYPE_IP_ADDR" check.
    web_validate_ip_addr(errors, json{{"a", "10.0.0.300"}}, "a");
    EXPECT_EQ(errors, json::array({unknown_addr("a")}));
    errors = json::array();
    // The nullable form goes on after a failed classification and checks the text as an IPv4
    // address, so one bad input gives two errors in this order. Code that counts errors per field
    // has to allow for that.
    web_validate_ip_addr_nullable(errors, json{{"a", "10.0.0.300"}}, "a");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], unknown_addr("a"));
    EXPECT_EQ(errors[1]["desc"]["type"], "TYPE_IP_ADDR");
    EXPECT_EQ(errors[1]["desc"]["value"], "10.0.0.300");

    // Host names take the short or long DNS type by the flag.
    std::string long_label = std::string(40, 'a') + "." + std::string(40, 'b');
    errors = json::array();
    // The name has two labels of 40 characters and a dot, 81 in total. It fits the long type,
    // chosen with false, and exceeds the short one, chosen with true.
    web_validate_ip_addr_or_dns_name(errors, json{{"h", long_label}}, "h", false);
    EXPECT_TRUE(errors.empty());
    web_validate_ip_addr_or_dns_name(errors, json{{"h", long_label}}, "h", true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["desc"]["type"], "TYPE_DNS_NAME_SHORT");
    errors = json::array();
    // An address of either family is accepted whatever the flag says; the flag matters for host
    // names.
    web_validate_ip_addr_or_dns_name(errors, json{{"h", "2001:db8::1"}}, "h", true);
    web_validate_ip_addr_or_dns_name(errors, json{{"h", "10.0.0.1"}}, "h", true);
    EXPECT_TRUE(errors.empty());
    // A text that is neither an address nor a host name gets the classification error first and
    // then a second one from the check as TYPE_IP_ADDR, not as a DNS type.
    web_validate_ip_addr_or_dns_name(errors, json{{"h", "bad name!"}}, "h", true);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], unknown_addr("h"));
    EXPECT_EQ(errors[1]["desc"]["type"], "TYPE_IP_ADDR");

    // The three validators share one signature without a type argument, because they derive the
    // type from the text; that lets one table drive them.
    struct row {
        void (*validate)(json&, json const&, std::string const&);
        char const* text;
        bool unknown;  // refused as "unknown type of addr"; else accepted
    };
    const row rows[] = {
        {web_validate_prefix_nullable, "10.0.0.0/8", false},
        {web_validate_prefix_nullable, "2001:db8::/129", true},
        {web_validate_prefix_nullable, "host.example/8", true},
        {web_validate_prefix_nullable, "", false},
        {web_validate_ip_range_nullable, "10.0.0.1-10.0.0.2", false},
        {web_validate_ip_range_nullable, "2001:db8::1-2001:db8::2", false},
        {web_validate_ip_range_nullable, "10.0.0.1", true},
        {web_validate_ip_address_port_nullable, "10.0.0.1:1812", false},
        {web_validate_ip_address_port_nullable, "[2001:db8::1]:1812", false},
        {web_validate_ip_address_port_nullable, "10.0.0.1", true},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.text);
        errors = json::array();
        r.validate(errors, json{{"f", r.text}}, "f");
        if (r.unknown) {
            // The comparison of the whole array shows that these validators stop after a failed
            // classification, unlike web_validate_ip_addr_nullable, which adds a second error.
            EXPECT_EQ(errors, json::array({unknown_addr("f")}));
        } else {
            EXPECT_TRUE(errors.empty()) << errors.dump();
        }
    }
}

TEST(WebValidators, Descriptions) {
    struct row {
        json description;
        bool valid;
        char const* type;
    };
    // Two checks can refuse a description. The symbol scan catches line breaks and tabs under its
    // own type; what it lets through, DEL included, goes to TYPE_DESCRIPTION_STR. A number is
    // accepted unchecked. The text with NUL is given its length of 10, since the constructor would
    // otherwise stop at the NUL; the 0x01 behind it would fail the scan if the scan got that far.
    const row rows[] = {
        {"", true, nullptr},
        {42, true, nullptr},
        {"Main office, 2nd floor", true, nullptr},
        {"euro \xe2\x82\xac and DEL \x7f?", false, "TYPE_DESCRIPTION_STR"},
        {"line\nbreak", false, "TYPE_DESCRIPTION_INCORRECT_SYMB_WEB"},
        {"tab\there", false, "TYPE_DESCRIPTION_INCORRECT_SYMB_WEB"},
        // The scan stops at NUL; the catalogue then refuses the NUL itself.
        {std::string("nul\0after\x01", 10), false, "TYPE_DESCRIPTION_STR"},
        {"caf\xc3\xa9", false, "TYPE_DESCRIPTION_STR"},
        {std::string(256, 'd'), false, "TYPE_DESCRIPTION_STR"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.description.dump());
        json errors = json::array();
        json obj = {{"description", r.description}};
        EXPECT_EQ(validate_description(errors, obj), r.valid);
        if (r.valid) {
            EXPECT_TRUE(errors.empty());
            // The type of an accepted row is null, and the code below builds a std::string from
            // it, which must not happen with a null pointer.
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]["desc"]["type"], r.type);
        if (std::string(r.type) == "TYPE_DESCRIPTION_INCORRECT_SYMB_WEB") {
            // The symbol error has no "value", so the control characters are not sent back in the
            // reply.
            EXPECT_EQ(errors[0],
                      (json{{"name", "description"}, {"desc", {{"msg", "incorrect symbol(s)"}, {"type", r.type}}}}));
        }
    }
    json errors = json::array();
    // A description is optional: with the member absent the result is true, the same as for an
    // empty one.
    EXPECT_TRUE(validate_description(errors, json::object()));
}

TEST(WebValidators, TraceSettingsCheckTheKeysTheRecordsCarry) {
    // Each member is wrong on purpose, so a key that is checked shows up as an error.
    // "skyloom_level" is a decoy next to "skyloom_loglevel": it must stay unreported.
    json obj = {{"skyloom_enable", "on"},
                {"skyloom_logfile", "bad name"},
                {"skyloom_logfile_limit", ""},
                {"skyloom_loglevel", "verbose"},
                {"skyloom_level", "verbose"}};
    json errors = json::array();
    validate_trace(errors, obj, "skyloom", true);
    std::vector<std::string> names;
    for (auto const& e : errors) names.push_back(e["name"]);
    // The keys are formed from the prefix and fixed endings and are checked in this order. An
    // empty file limit is refused.
    EXPECT_EQ(names, (std::vector<std::string>{"skyloom_enable", "skyloom_logfile", "skyloom_logfile_limit",
                                               "skyloom_loglevel"}));
    EXPECT_EQ(errors[3]["desc"]["type"], "TYPE_WLC_AP_TRACE_LOGLEVEL");

    errors = json::array();
    // The last argument switches the log level check. With false the same object gives three
    // errors instead of four, so a wrong level passes unnoticed.
    validate_trace(errors, obj, "skyloom", false);
    EXPECT_EQ(errors.size(), 3u);

    errors = json::array();
    // The file name and the log level may be empty, but the limit has to hold a number, as the
    // refusal of an empty limit above shows.
    validate_trace(
        errors, json{{"ftd_enable", "true"}, {"ftd_logfile", ""}, {"ftd_logfile_limit", "100"}, {"ftd_loglevel", ""}},
        "ftd", true);
    EXPECT_TRUE(errors.empty()) << errors.dump();
}

// The callback with which a caller maps the input mode to the type of the secret. Anything other
// than "ascii-text none" gives the secret type, even a mode that is itself invalid, which explains
// the second error in the row with "ascii-text".
std::string plain_or_secret(std::string const& mode) {
    return mode == "ascii-text none" ? "TYPE_WLC_COMMON_PASSWORD" : "TYPE_WLC_COMMON_PASSWORD_SECRET";
}

TEST(WebValidators, PasswordsInBothInputModes) {
    struct row {
        json obj;
        std::vector<std::string> error_names;
        std::vector<std::string> error_types;
    };
    // The mode is read from the field name with "_input_mode" appended and is checked before the
    // secret, so its error comes first. Both members have to be strings for anything to be
    // examined; otherwise even the tab in the password stays unreported.
    const row rows[] = {
        {{{"password", "plain pass"}, {"password_input_mode", "ascii-text none"}}, {}, {}},
        {{{"password", "$sim1$0a0b"}, {"password_input_mode", "ascii-text encrypted"}}, {}, {}},
        // The encrypted form is one token; a clear text with a blank is refused in that mode.
        {{{"password", "plain pass"}, {"password_input_mode", "ascii-text encrypted"}},
         {"password"},
         {"TYPE_WLC_COMMON_PASSWORD_SECRET"}},
        // A wrong mode is refused and the secret is still checked with the type the mode gives.
        {{{"password", "plain pass"}, {"password_input_mode", "ascii-text"}},
         {"password_input_mode", "password"},
         {"RequiredField", "TYPE_WLC_COMMON_PASSWORD_SECRET"}},
        {{{"password", "tab\t"}, {"password_input_mode", "ascii-text none"}},
         {"password"},
         {"TYPE_WLC_COMMON_PASSWORD"}},
        // Without its mode as a string, or as a non-string, the secret is left alone.
        {{{"password", "tab\t"}}, {}, {}},
        {{{"password", "tab\t"}, {"password_input_mode", 1}}, {}, {}},
        {{{"password", 5}, {"password_input_mode", "x"}}, {}, {}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.obj.dump());
        json errors = json::array();
        web_validate_password(errors, r.obj, "password", plain_or_secret);
        std::vector<std::string> names, types;
        for (auto const& e : errors) {
            names.push_back(e["name"]);
            types.push_back(e["desc"]["type"]);
            // This holds for errors on the mode as well as on the password. It matches the audit
            // rule, where "key_wpa_input_mode" is a secret field too.
            EXPECT_FALSE(e["desc"].contains("value"));
        }
        EXPECT_EQ(names, r.error_names);
        EXPECT_EQ(types, r.error_types);
    }

    // The empty secret, the stored form of one never set, passes in both modes;
    // an empty input mode does not.
    json empty = {{"key", ""}, {"key_input_mode", "ascii-text encrypted"}};
    json errors = json::array();
    web_validate_password_nullable(errors, empty, "key", plain_or_secret);
    web_validate_password(errors, empty, "key", plain_or_secret);
    EXPECT_TRUE(errors.empty()) << errors.dump();
    // The secret is still empty and passes, so the single error expected below belongs to the
    // mode. The nullable form is not tried with an empty mode.
    empty["key_input_mode"] = "";
    web_validate_password(errors, empty, "key", plain_or_secret);
    EXPECT_EQ(errors.size(), 1u);
}

TEST(WebValidators, ArraysAndBridgeAddresses) {
    json errors = json::array();
    web_validate_array(errors, json{{"macs", {"aa:bb:cc:dd:ee:ff", "nope"}}}, "macs", "TYPE_MAC_ADDR");
    EXPECT_EQ(values_of(errors), (std::vector<std::string>{"nope"}));
    // A lone string is skipped and the count stays at 1, although "aa" is no MAC address.
    // qiv_validate_array_values_by_xml would treat such a string as a list of one element.
    web_validate_array(errors, json{{"macs", "aa"}}, "macs", "TYPE_MAC_ADDR");
    EXPECT_EQ(errors.size(), 1u);
    // The leniency ends at the list itself: an element that is not a string raises the JSON
    // library's type error, which the caller has to expect.
    EXPECT_THROW(web_validate_array(errors, json{{"macs", {1}}}, "macs", "TYPE_MAC_ADDR"), json::type_error);

    errors = json::array();
    web_validate_string_bridge_static_addr(errors, json{{"addr", "10.0.0.1/99"}, {"id", "2"}}, "addr",
                                           "TYPE_IP_MASK_OPT", false);
    // The member is a number, so the validator passes over it; the one error counted below comes
    // from the prefix length 99.
    web_validate_string_bridge_static_addr(errors, json{{"addr", 7}, {"id", "2"}}, "addr", "TYPE_IP_MASK_OPT", false);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["desc"]["id"], "2");
    EXPECT_EQ(errors[0]["desc"]["secondary"], false);
}

// Lists of entries: an incomplete entry is named by its id, a complete one
// has its member checked.
TEST(WebValidators, EntryLists) {
    // The rule names the list, then the message and type for an incomplete entry, and last the
    // member each entry needs with the catalogue type for its value.
    entry_list_rule const rule{"virtual_ips", "an entry needs its addr", "TYPE_VRRP_VIRTUAL_IP", "addr",
                               "TYPE_IP_MASK_OPT"};
    auto incomplete = [](char const* id) {
        return json{{"name", "virtual_ips"},
                    {"desc", {{"msg", "an entry needs its addr"}, {"type", "TYPE_VRRP_VIRTUAL_IP"}, {"id", id}}}};
    };
    json errors = json::array();
    // A member that is not an array is not treated as a list of one, and an absent list is no
    // error, so a required list needs a presence check of its own.
    web_validate_entries(errors, json{{"virtual_ips", "10.0.0.1/24"}}, rule);
    web_validate_entries(errors, json::object(), rule);
    EXPECT_TRUE(errors.empty()) << errors.dump();

    // The first entry is right. The second lacks "addr", the third has it as a number, the fourth
    // is no object: all three count as incomplete. The fifth is complete, and its prefix length 99
    // is refused by the member's type. That makes four errors, in list order.
    json const args = {{"virtual_ips",
                        {{{"addr", "10.0.0.1/24"}, {"id", "1"}},
                         {{"id", "2"}},
                         {{"addr", 5}, {"id", 3}},
                         "10.0.0.4/24",
                         {{"addr", "10.0.0.5/99"}, {"id", "5"}}}}};
    web_validate_entries(errors, args, rule);
    ASSERT_EQ(errors.size(), 4u) << errors.dump();
    EXPECT_EQ(errors[0], incomplete("2"));
    // The third entry does have an id, but as the number 3; an id that is not a string is reported
    // as "". The entry that is a plain text has none to give and looks the same.
    EXPECT_EQ(errors[1], incomplete(""));
    EXPECT_EQ(errors[2], incomplete(""));
    EXPECT_EQ(errors[3]["desc"]["id"], "5");

    // The extra test refuses an entry that has its member.
    errors = json::array();
    // The callback returns true for an entry it accepts. It would itself throw for the plain-text
    // entry and for the numeric id, so the call completes only because entries without a usable
    // "addr" are refused before the callback is asked.
    web_validate_entries(errors, args, rule, [](json const& entry) { return entry.value("id", "") != "1"; });
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], incomplete("1"));
}

}  // namespace
