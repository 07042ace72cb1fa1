// The SoftGRE service VLANs read through the dispatcher against a scripted
// hub: the 699-byte record built by hand, its VLAN bit field at 184 laid out
// bit by bit as the record library's header states, and the length rule of
// the read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/hub_test.h"
#include "support/record_bytes.h"
#include "support/scripted_hub.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::noise;
using testing_support::put;
using testing_support::vlan_bit_field;

namespace {

std::string const kRead = "CA|softgre-controller|#|OBJ_GET";

// The record with `field` at 184 and noise everywhere else.
std::string record(std::string const& field) {
    std::string r = noise(699);
    put(r, 184, field);
    return r;
}

json error(std::string const& message, int status) { return {{"error", {{"message", message}, {"status", status}}}}; }

class service_vlans_hub : public testing_support::hub_test {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~service_vlans_hub() override { hub_.stop(); }

    void SetUp() override {
        hub_.set_responder([this](hub_request const& r) {
            if (r.header.target == 49) return hub_reply{0, std::string(4, '\0'), -1, false};
            requests_.push_back(r.text());
            return hub_reply{0, payload_, -1, drop_};
        });
    }
    json get_all(std::string const& mode = "CA") {
        return serve({{"method", "configuration.softgre_controller.service_vlan.get_all"},
                      {"args", {{"user", {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", mode}}}}}});
    }

    std::string payload_;
    bool drop_ = false;
    std::vector<std::string> requests_;
};

TEST_F(service_vlans_hub, bit_field_printed_by_the_library) {
    std::string unused = vlan_bit_field({0, 4095, 7});
    unused[512] = unused[513] = '\xff';
    struct row {
        std::string field;
        char const* shown;
    } const rows[] = {
        {vlan_bit_field({10, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}), "10,20-30"},
        {vlan_bit_field({1, 100, 101, 102, 4094}), "1,100-102,4094"},
        {vlan_bit_field({5, 6}), "5-6"},
        {vlan_bit_field({}), ""},
        // Bits that are no VLAN id are never printed.
        {unused, "7"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.shown);
        payload_ = record(r.field);
        EXPECT_EQ(get_all(), (json{{"data", {{"service_vlans", r.shown}}}}));
    }
    EXPECT_EQ(requests_.back(), kRead);

    // A set whose text does not fit the library's buffer is shown as "".
    std::string every_other(514, '\0');
    for (size_t i = 0; i < 511; ++i) every_other[i] = '\x55';
    payload_ = record(every_other);
    EXPECT_EQ(get_all(), (json{{"data", {{"service_vlans", ""}}}}));

    // The running configuration may be read.
    get_all("RU");
    EXPECT_EQ(requests_.back(), "RU|softgre-controller|#|OBJ_GET");
}

TEST_F(service_vlans_hub, one_record_of_699_bytes_only) {
    for (size_t length : {698u, 700u, 0u, 1398u}) {
        SCOPED_TRACE(length);
        payload_ = noise(length);
        EXPECT_EQ(get_all(), error("invalid response from qiv ref mgr: invalid header len", 500));
    }
    drop_ = true;
    EXPECT_EQ(get_all(), error("no reply from the configuration manager", 500));
}

}  // namespace
