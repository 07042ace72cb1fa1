// The SoftGRE service VLANs end to end: the plug-in against the simulated
// device, whose configuration manager keeps the set and lays it out in the
// record's VLAN bit field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plugin_device.h"
#include "support/record_bytes.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// Adds service VLANs through the plug-in and follows each value outward: the reply, the command
// text that reaches the configuration manager, the log, and the set as get_all shows it. The first
// test carries accepted values down to the bytes of the stored record, and the second shows how
// far a refused value gets. configuration_texts() hands over the commands sent since its previous
// call, so a test calls it once at the start and again after the step it checks.
std::string const kAdd = "CA|softgre-controller|#|ATTR_SET_BF|service-vlan|vlan ";

class service_vlans_e2e : public testing_support::plugin_device {
protected:
    // The page name has to be set before a call is made, so the constructor does it.
    service_vlans_e2e() { breadcrumbs = "SoftGRE"; }
    json add(json vlan) {
        return call("configuration.softgre_controller.service_vlan.add", {{"vlan", std::move(vlan)}});
    }
    json vlans() { return call("configuration.softgre_controller.service_vlan.get_all")["data"]["service_vlans"]; }
};

TEST_F(service_vlans_e2e, added_and_shown) {
    // Drops what was sent during set-up, so that the comparison below sees the add command alone.
    configuration_texts();
    EXPECT_EQ(add("10,20-30"), (json{{"data", {{"status", 200}, {"message", "ok"}}}}));
    EXPECT_TRUE(last_result);
    EXPECT_EQ(configuration_texts(), texts{kAdd + "10,20-30"});
    EXPECT_EQ(logged("added service VLAN 10,20-30"), 1u);
    EXPECT_EQ(vlans(), "10,20-30");
    // Added to the set, which joins them.
    ASSERT_TRUE(add("31,5").contains("data"));
    // The set is sorted, and 31 adjoins 20-30, so that range grows to 20-31 while 5 goes to the
    // front.
    EXPECT_EQ(vlans(), "5,10,20-31");

    // The record's bit field as the library's header lays it out.
    control({{"cmd", "cfg_seed"}, {"datastore", "CA"}, {"lines", texts{}}});
    // The empty seed above has cleared the earlier set, so the bit field holds just these five
    // ids.
    ASSERT_TRUE(add("1,100-102,4094").contains("data"));
    json const read = control({{"cmd", "cfg_apply"}, {"text", "CA|softgre-controller|#|OBJ_GET"}});
    std::string const hex = read["payload_hex"].get<std::string>();
    // Two hex digits per byte make 1398 digits for the 699-byte record. The loop below reads at
    // fixed offsets, so a wrong size must end the test here.
    ASSERT_EQ(hex.size(), 2u * 699);
    std::string field;
    // Byte i starts at digit 2 * i: byte 184 is digits 368 and 369, and the last one taken is byte
    // 697.
    for (size_t i = 184; i < 184 + 514; ++i)
        field.push_back(static_cast<char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16)));
    // The range 100-102 is written out as three ids, since each id has its own bit.
    EXPECT_EQ(field, testing_support::vlan_bit_field({1, 100, 101, 102, 4094}));
    EXPECT_EQ(vlans(), "1,100-102,4094");
}

TEST_F(service_vlans_e2e, refused_values) {
    configuration_texts();
    // Malformed ranges and ids out of the type: nothing sent.
    for (char const* vlan : {"30-20", "1-2-3", "4095", "10,,20", "x"}) {
        json const resp = add(vlan);
        ASSERT_TRUE(resp.contains("error")) << vlan;
        EXPECT_EQ(resp["error"]["status"], 400) << vlan;
    }
    // The message quotes the range that failed, and the type says which check refused it.
    EXPECT_EQ(add("30-20")["error"]["errors"][0]["desc"],
              (json{{"msg", "Invalid range 30-20"}, {"type", "TYPE_VLAN_ID_1_4094_RANGE"}}));
    EXPECT_EQ(add("1-2-3")["error"]["errors"][0]["desc"]["msg"], "Invalid range 1-2-3");
    // One look covers the five values and the two repeats, because the log has not been read since
    // the start of the test.
    EXPECT_EQ(configuration_texts(), texts{});

    // "" and "0" pass the checks; the device refuses both.
    for (char const* vlan : {"", "0"}) {
        json const resp = add(vlan);
        ASSERT_TRUE(resp.contains("error")) << vlan;
        // Status 500 marks a refusal by the device, where the plug-in's own checks answer 400.
        EXPECT_EQ(resp["error"]["status"], 500) << vlan << resp.dump();
        EXPECT_FALSE(last_result);
        // The command did go out; for "" it ends right after "vlan ".
        EXPECT_EQ(configuration_texts(), texts{kAdd + vlan});
    }
    // The log line belongs to a successful add, so neither kind of refusal writes it.
    EXPECT_EQ(logged("added service VLAN"), 0u);

    // The value is valid here, which leaves the mode as the reason for the refusal.
    EXPECT_EQ(call_as(in_mode("RU"), "configuration.softgre_controller.service_vlan.add", {{"vlan", "10"}}),
              (json{{"error", {{"message", "Edit Mode not enabled"}, {"status", 400}}}}));
    // A JSON number is refused even though the same id passes as a string.
    EXPECT_EQ(call("configuration.softgre_controller.service_vlan.add", {{"vlan", 10}})["error"]["status"], 400);
    EXPECT_EQ(configuration_texts(), texts{});
    EXPECT_EQ(vlans(), "");

    // Kept for the end, as nothing in this test brings the target back.
    control({{"cmd", "offline"}, {"target", 3}, {"value", true}});
    EXPECT_EQ(call("configuration.softgre_controller.service_vlan.get_all"),
              (json{{"error", {{"message", "no reply from the configuration manager"}, {"status", 500}}}}));
    EXPECT_EQ(add("10")["error"]["status"], 500);
}

}  // namespace
