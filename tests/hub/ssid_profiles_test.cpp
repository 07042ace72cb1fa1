// SSID profiles through the dispatcher against a scripted hub that plays the
// configuration manager: profile and band records built byte by byte from
// their layouts (offsets written out here, not taken from the reader's
// header), the length rules of both reads, max_count, and the MAC object
// groups a profile can name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/hub-rpc2.h"
#include "support/keyed_hub.h"

using testing_support::repeat_record;

namespace {

// Checks how profile, band and MAC group records become JSON, and which reply lengths the reads
// accept. A profile read takes two steps: the list comes from kRead, then a query with the
// profile's id fetches its bands, so a test registers both replies with answer() where bands
// matter. The hub gives an empty list for a query not in its table, and drop() makes it stay
// silent. The MAC group read and max_count go through the same dispatcher under their own method
// names.
constexpr size_t kSize = 2691;
constexpr size_t kBandSize = 18;
std::string const kRead = "CA|wlc|ssids|#|OBJ_GET_BY_FILTER|all";
std::string const kPrefix = "configuration.wlc.ssid_profiles.";

// The profile's id is part of the path, so each profile has a band query of its own.
std::string bands_query(std::string const& id) { return "CA|wlc|ssids|" + id + "|bands|#|OBJ_GET_BY_FILTER|all"; }

// Overwrites in place. The text has to end within the record: past the end, replace() would
// lengthen the string and spoil the length the reads check.
void put(std::string& r, size_t at, std::string const& text) { r.replace(at, text.size(), text); }
// Lowest byte first and one byte at a time, so the odd offsets of these records need no alignment.
// A negative number is passed as its unsigned form: -75 becomes 4294967221 and is stored as b5 ff
// ff ff.
void put_u32(std::string& r, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A valid profile record with its name; the other fields are zero.
std::string profile(std::string const& name) {
    std::string r(kSize, '\0');
    r[4] = '\x01';
    put(r, 13, name);
    return r;
}

// The name starts at 13 and has the last 5 of the 18 bytes.
std::string band(std::string const& name, bool valid = true) {
    std::string r(kBandSize, '\0');
    r[4] = valid ? '\x01' : '\x00';
    put(r, 13, name);
    return r;
}

// Every field set, each number unaligned where it falls.
std::string full_profile() {
    std::string r = profile("corp");
    put(r, 249, "main office");
    r[505] = 1;
    // 506 + 33 = 539 is where the next text starts, so a reader that waits for a NUL would run on
    // into radius-a.
    put(r, 506, std::string(33, 's'));  // the whole width, no NUL
    put(r, 539, "radius-a");
    r[775] = 2;  // any non-zero is true
    put(r, 776, "portal-a");
    put(r, 1012, "10,20-30");
    // Above the largest signed 32-bit value, 2147483647: read as signed it would come out as
    // -294967296.
    put_u32(r, 1076, 4000000000u);  // unsigned
    r[1080] = 1;
    put_u32(r, 1081, 3);
    r[1085] = 1;
    r[1086] = 1;
    r[1087] = 1;
    put(r, 1088, "WPA2");
    put(r, 1108, "junk");  // not read
    put_u32(r, 1112, 64);
    r[1116] = 1;
    r[1117] = 1;
    put_u32(r, 1118, static_cast<uint32_t>(-75));
    put_u32(r, 1122, 30);
    put_u32(r, 1126, static_cast<uint32_t>(-80));
    r[1130] = 1;
    r[1132] = 1;
    // Kind 2 is shown as ascii-text encrypted, and the key's text comes out unchanged.
    put_u32(r, 1133, 2);  // the key's kind
    put(r, 1137, "$sim1$00ff");
    put_u32(r, 1657, 300);
    r[1661] = 1;
    r[1662] = 1;
    r[1663] = 1;
    r[1664] = 1;
    r[1665] = 1;
    put_u32(r, 1670, 1);  // radius
    put_u32(r, 1674, 1);  // deny
    put(r, 1678, "macs-a");
    put(r, 1946, "pol-2g");
    put(r, 2182, "pol-5g");
    put(r, 2418, "pol-6g");
    return r;
}

// Reads are answered from the table (a query not there: an empty list).
class ssid_profiles_hub : public testing_support::keyed_hub {
protected:
    // `op` is a method of the family or, when it holds a dot, a method string.
    json call(std::string const& op, json args) {
        // Set anew on each call, because a full method string clears the prefix and the next short
        // name needs it back.
        prefix = op.find('.') == std::string::npos ? kPrefix : std::string();
        return keyed_hub::call(op, std::move(args));
    }
};

json const kBadLength = {
    {"error", {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}}}};

TEST_F(ssid_profiles_hub, record_and_bands_become_the_profile_object) {
    std::string skipped = profile("ghost");
    skipped[4] = '\x02';  // other flags, not the valid one
    answer(kRead, full_profile() + skipped);
    // The 6g record is not valid and is left out; the others keep the order of the reply.
    answer(bands_query("corp"), band("2g") + band("6g", false) + band("5g"));
    json const expected = {
        {"id", "corp"},
        {"description", "main office"},
        {"enable", true},
        {"ssid", std::string(33, 's')},
        {"radius_profile", "radius-a"},
        {"portal_enable", true},
        {"portal_profile", "portal-a"},
        {"vlan_id", "10,20-30"},
        {"general_vlan_id", 4000000000u},
        {"general_vlan_mode", true},
        {"vlan_priority", "3"},
        {"vlan_trunk", true},
        {"arp_inspection", true},
        {"priority_by_dscp", true},
        {"security_mode", "WPA2"},
        {"sta_limit", 64},
        {"pmksa_caching", true},
        {"check_signal", true},
        {"minimal_signal", -75},
        {"check_signal_timeout", 30},
        {"roaming_signal", -80},
        {"band_steer_mode", true},
        {"hidden", true},
        {"key_wpa", "$sim1$00ff"},
        {"key_wpa_input_mode", "ascii-text encrypted"},
        {"inactivity_timeout", 300},
        {"station_isolation", true},
        {"local_switching", true},
        {"w802_11r", true},
        {"w802_11kv", true},
        {"mac_auth_enabled", true},
        {"mac_auth_mode", "radius"},
        {"mac_auth_policy", "deny"},
        {"mac_auth_objgroup", "macs-a"},
        {"policy_profile_ap_2g", "pol-2g"},
        {"policy_profile_ap_5g", "pol-5g"},
        {"policy_profile_ap_6g", "pol-6g"},
        {"band", {"2g", "5g"}},
    };
    // Guards the list above itself: a key written twice or left out by mistake changes the count
    // before the replies are compared.
    EXPECT_EQ(expected.size(), 38u);
    EXPECT_EQ(call("get_all", json::object()), (json{{"data", {expected}}}));
    // get_one is served by the same list query as get_all and picks its profile from the reply.
    EXPECT_EQ(call("get_one", {{"id", "corp"}}), (json{{"data", expected}}));
    // The record is in the reply, but without the valid flag it counts as not found.
    EXPECT_EQ(call("get_one", {{"id", "ghost"}}),
              (json{{"error", {{"message", "profile not found"}, {"status", 400}}}}));
}

TEST_F(ssid_profiles_hub, vlan_priority_texts) {
    // 8 is the one value here with a word of its own; the others are printed as decimal text, even
    // -1, and not as JSON numbers.
    struct row {
        int32_t stored;
        char const* shown;
    } const rows[] = {{8, "auto"}, {3, "3"}, {0, "0"}, {-1, "-1"}};
    for (auto const& r : rows) {
        SCOPED_TRACE(r.shown);
        std::string p = profile("p");
        put_u32(p, 1081, static_cast<uint32_t>(r.stored));
        answer(kRead, p);
        json resp = call("get_one", {{"id", "p"}});
        EXPECT_EQ(resp["data"]["vlan_priority"], r.shown);
        // No band reply is registered for p, so the hub sends an empty list, which must give an
        // empty array and not null.
        EXPECT_EQ(resp["data"]["band"], json::array());
    }
}

TEST_F(ssid_profiles_hub, list_length_rule) {
    // 400 records, 2691 * 400 = 1076400 bytes, are the longest list accepted. The ragged row below
    // is two records and one byte, 5383, and is refused whole.
    std::string const full = profile("p0") + repeat_record(profile("px"), 399);
    struct row {
        char const* name;
        std::string payload;
        bool accepted;
    } const rows[] = {
        {"empty", "", true},
        {"400 records", full, true},
        {"401 records", full + profile("py"), false},
        {"ragged", full.substr(0, kSize * 2 + 1), false},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        answer(kRead, r.payload);
        json resp = call("get_all", json::object());
        if (r.accepted)
            EXPECT_EQ(resp["data"].size(), r.payload.size() / kSize);
        else
            EXPECT_EQ(resp, kBadLength);
    }
}

// A profile whose bands cannot be read fails the whole read: no element
// without its id in the list.
TEST_F(ssid_profiles_hub, band_length_rule) {
    answer(kRead, profile("p"));
    // A profile has at most three bands: 54 bytes pass, a fourth record makes 72 and is refused.
    // 20 bytes are one record and a rest of 2, refused as well.
    struct row {
        char const* name;
        std::string payload;
        json bands;  // null: the read fails
    } const rows[] = {
        {"none", "", json::array()},
        {"3 records", band("2g") + band("5g") + band("6g"), {"2g", "5g", "6g"}},
        {"4 records", band("2g") + band("5g") + band("6g") + band("2g"), nullptr},
        {"20 bytes", band("2g") + "xx", nullptr},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        answer(bands_query("p"), r.payload);
        // Both methods fetch the bands, so each reply has to fail or succeed in both; the id is
        // simply left unused by get_all.
        for (char const* op : {"get_all", "get_one"}) {
            json resp = call(op, {{"id", "p"}});
            if (r.bands.is_null()) {
                EXPECT_EQ(resp, kBadLength) << op;
            } else {
                // get_all returns an array with the one profile in it, get_one the object itself.
                json const& object = std::string(op) == "get_all" ? resp["data"][0] : resp["data"];
                EXPECT_EQ(object["band"], r.bands) << op;
            }
        }
    }
    // Now the hub gives no answer to the band query, which has its own message, apart from that of
    // a bad length.
    drop(bands_query("p"));
    EXPECT_EQ(call("get_all", json::object()),
              (json{{"error", {{"message", "no reply from the configuration manager"}, {"status", 500}}}}));
}

TEST_F(ssid_profiles_hub, max_count_whatever_the_request) {
    // The answer is the constant 400, the same as the record limit of the list read. An id of the
    // wrong type must not lead to an error, since the arguments play no part.
    for (json const& args : {json::object(), json{{"id", 5}}}) {
        json req = {{"method", kPrefix + "max_count"}, {"args", args}};
        json resp = json::object();
        // Goes to the dispatcher directly, so args arrives exactly as written here.
        hubrpc2_rpc_query(&req, &resp);
        EXPECT_EQ(resp, (json{{"data", {{"max_count", 400}}}}));
    }
}

// MAC group record, 2106 bytes: flags at 4, name (32) at 13, description (256) at 45.
std::string mac_group(std::string const& name, std::string const& description, bool valid = true) {
    // The fields join up: 13 + 32 = 45 and 45 + 256 = 301, where the part that is not read begins.
    std::string r(2106, '\0');
    r[4] = valid ? '\x01' : '\x00';
    put(r, 13, name);
    put(r, 45, description);
    put(r, 301, "members");  // not read
    return r;
}

TEST_F(ssid_profiles_hub, mac_groups_and_their_length_rule) {
    std::string const kMacs = "CA|object-group|macs|#|OBJ_GET_BY_FILTER|all";
    std::string const method = "configuration.object_group_mac.get_all";
    // 255 and 31 characters are the longest texts that leave room for a NUL in their fields of 256
    // and 32 bytes. The invalid group between the two valid ones must leave no gap in the list.
    answer(kMacs, mac_group("staff", std::string(255, 'd')) + mac_group("gone", "x", false) +
                      mac_group(std::string(31, 'n'), ""));
    EXPECT_EQ(call(method, json::object()), (json{{"data",
                                                   {{{"name", "staff"}, {"description", std::string(255, 'd')}},
                                                    {{"name", std::string(31, 'n')}, {"description", ""}}}}}));
    // The same limit of 400 as for profiles, here 842400 bytes. The ragged row is one record and 7
    // bytes, 2113.
    std::string const full = repeat_record(mac_group("g", ""), 400);
    struct row {
        char const* name;
        std::string payload;
        bool accepted;
    } const rows[] = {
        {"empty", "", true},
        {"400 records", full, true},
        {"401 records", full + mac_group("h", ""), false},
        {"ragged", full.substr(0, 2106 + 7), false},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        answer(kMacs, r.payload);
        // The method holds dots, so call() sends it without the SSID profile prefix.
        json resp = call(method, json::object());
        if (r.accepted)
            EXPECT_EQ(resp["data"].size(), r.payload.size() / 2106);
        else
            EXPECT_EQ(resp, kBadLength);
    }
}

}  // namespace
