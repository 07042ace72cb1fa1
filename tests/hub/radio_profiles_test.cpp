// Radio profiles of the three bands through the dispatcher against a
// scripted hub: records built by hand per band from the layout table
// (offsets written out here), the band order of get_all, the length rule
// of each band and the lookup that counts a failed band as empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/hub-rpc2.h"
#include "support/keyed_hub.h"
#include "support/record_bytes.h"
#include "syslog_lib.h"

using testing_support::le;
using testing_support::noise;
using testing_support::put;
using testing_support::repeat_record;

namespace {

// Per band: record size and the offsets of the fields that move.
struct band_offsets {
    std::string band;
    size_t size, dfs, obss, work_mode, tx_power, eirp, channels, dhcp, replication, rates;
};
band_offsets const k2g{"2g", 1719, 0, 506, 510, 544, 557, 569, 809, 1478, 1481};
band_offsets const k5g{"5g", 1768, 506, 510, 514, 548, 561, 573, 813, 1482, 1485};
band_offsets const k6g{"6g", 1642, 0, 510, 514, 544, 557, 569, 809, 0, 1481};

// A valid record with its id; the bytes not read are noise.
std::string record(band_offsets const& b, std::string const& id) {
    std::string r = noise(b.size);
    // Every field read is given: zeros where the test does not care.
    for (size_t at : {size_t{249}, b.obss, b.tx_power, b.tx_power + 4, b.tx_power + 8, b.eirp, b.eirp + 4, b.eirp + 8})
        put(r, at, le(0, 4));
    put(r, 4, "\x01");
    put(r, 13, id + std::string(236 - id.size(), '\0'));
    put(r, 250, std::string(256, '\0'));
    if (b.dfs) put(r, b.dfs, le(0, 4));
    put(r, b.work_mode, std::string(30, '\0'));
    put(r, b.channels, std::string(240, '\0'));
    put(r, b.dhcp, std::string(669, '\0'));
    if (b.replication) put(r, b.replication, std::string(3, '\0'));
    put(r, b.rates, std::string(160, '\0'));
    return r;
}

std::string words(uint64_t count, std::initializer_list<uint32_t> codes) {
    std::string w = le(count, 8);
    for (uint32_t c : codes) w += le(c, 4);
    w.resize(264, '\0');
    return w;
}

class radio_profiles_hub : public testing_support::keyed_hub {
protected:
    radio_profiles_hub() {
        prefix = "configuration.wlc.radio_profiles.";
        accounting = false;
    }
    void SetUp() override { syslog_flags_set(93, 8, true); }
    // The list read of one band's profiles answers `payload`.
    void answer(std::string const& band, std::string payload) {
        keyed_hub::answer("CA|wlc|radio-" + band + "-profiles|#|OBJ_GET_BY_FILTER|all", std::move(payload));
    }
};

TEST_F(radio_profiles_hub, records_of_each_band_become_objects) {
    std::string a = record(k2g, "a");
    put(a, k2g.obss, le(0, 4));
    put(a, k2g.channels, le(1, 4) + le(0, 4) + le(11, 4));
    put(a, k2g.tx_power, le(4, 4) + le(0, 4) + le(99, 4));  // an unknown grade shows the first word
    put(a, k2g.eirp, le(static_cast<uint32_t>(-3), 4));
    put(a, k2g.dhcp + 65, words(2, {0, 3}));  // ssid ap-mac
    put(a, k2g.replication, std::string("\x01\x00\x01", 3));
    put(a, k2g.rates, le(60, 4) + le(0, 4) + le(120, 4));
    std::string ghost = record(k2g, "ghost");
    ghost[4] = '\x02';
    std::string b = record(k5g, "b");
    put(b, 506, le(1, 4));  // forced
    put(b, k5g.obss, le(3, 4));
    put(b, k5g.channels, le(36, 4) + le(0, 4) + le(40, 4));
    put(b, k5g.dhcp + 401, words(0, {5}));
    put(b, k5g.dhcp + 65, words(70, {6, 6}));  // more than the record holds: its 64 codes
    put(b, k5g.work_mode, std::string("ac\0", 3));
    std::string c = record(k6g, "c");
    put(c, k6g.work_mode + 10, std::string("US\0", 3));
    answer("2g", a + ghost);
    answer("5g", b);
    answer("6g", c);

    json data = call("get_all", json::object())["data"];
    ASSERT_EQ(data.size(), 3u) << data;
    EXPECT_EQ(data[0]["id"], "a");
    EXPECT_EQ(data[1]["id"], "b");
    EXPECT_EQ(data[2]["id"], "c");
    for (auto const& [i, band] : {std::pair<int, char const*>{0, "2g"}, {1, "5g"}, {2, "6g"}})
        EXPECT_EQ(data[i]["band"], band);

    json const& o2 = data[0];
    EXPECT_EQ(o2.size(), 30u);
    EXPECT_EQ(o2["obss_coexistence"], true);
    EXPECT_EQ(o2["limit_channels"], json({1, 11}));
    EXPECT_EQ(o2["tx_power"], "maximal");
    EXPECT_EQ(o2["tx_power_min"], "minimal");
    EXPECT_EQ(o2["tx_power_max"], "minimal");
    EXPECT_EQ(o2["eirp"], -3);
    EXPECT_EQ(o2["dhcp_opt_custom_cid_template"], "ssid ap-mac");
    EXPECT_EQ(o2["dhcp_replication_mode"], true);
    EXPECT_EQ(o2["arp_suppression_enable"], false);
    EXPECT_EQ(o2["arp_suppression_drop_unknown_arp_ip_disable"], true);
    EXPECT_EQ(o2["supported_rates"], json({60, 120}));
    EXPECT_FALSE(o2.contains("dfs"));

    json const& o5 = data[1];
    EXPECT_EQ(o5.size(), 31u);
    EXPECT_EQ(o5["dfs"], "forced");
    EXPECT_EQ(o5["obss_coexistence"], false);
    EXPECT_EQ(o5["limit_channels"], json({36, 40}));
    EXPECT_EQ(o5["work_mode"], "ac");
    EXPECT_EQ(o5["dhcp_opt_custom_rid_template"], "");
    // The first two codes, then the zeros of the rest of the record's 64.
    std::string sixty_four = "vlan-id-hex vlan-id-hex";
    for (int i = 2; i < 64; ++i) sixty_four += " ssid";
    EXPECT_EQ(o5["dhcp_opt_custom_cid_template"], sixty_four);

    json const& o6 = data[2];
    EXPECT_EQ(o6.size(), 27u);
    EXPECT_EQ(o6["country_code"], "US");
    for (char const* absent :
         {"arp_suppression_enable", "arp_suppression_drop_unknown_arp_ip_disable", "dhcp_replication_mode", "dfs"})
        EXPECT_FALSE(o6.contains(absent)) << absent;
}

TEST_F(radio_profiles_hub, length_rule_per_band) {
    answer("5g", record(k5g, "five"));
    struct row {
        std::string payload;
        bool accepted;
    };
    for (auto const& r : {row{repeat_record(record(k2g, "x"), 400), true},
                          row{repeat_record(record(k2g, "x"), 401), false}, row{record(k2g, "x") + "y", false}}) {
        answer("2g", r.payload);
        json all = call("get_all", json::object());
        json one = call("get_one", {{"id", "five"}});
        if (r.accepted) {
            EXPECT_EQ(all["data"].size(), 401u);
        } else {
            EXPECT_EQ(all["error"]["status"], 500) << all;
            EXPECT_NE(all["error"]["message"].get<std::string>().find("invalid header len"), std::string::npos);
            // A band that cannot be read ends the lookup with that read's error.
            EXPECT_EQ(one["error"], all["error"]) << one;
            EXPECT_EQ(call("get_one", {{"id", "x"}})["error"], all["error"]);
        }
    }
}

}  // namespace
