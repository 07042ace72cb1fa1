// The controller addresses of AP profiles through the dispatcher against a
// scripted hub that plays the configuration manager: address records built
// byte by byte from their layout (offsets written out here, not taken from
// the reader's header), the length rule of the list, and what set_one sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/keyed_hub.h"

namespace {

using texts = std::vector<std::string>;

constexpr size_t kSize = 309;
std::string const kList = "wlc|approfiles|branch|wlc-connections|wlc-connections-addresses";
std::string const kRead = "CA|" + kList + "|#|OBJ_GET_BY_FILTER|all";
std::string const kPrefix = "configuration.wlc.ap_profiles.wlc_connections.";

// A valid record of IPv4 address a.b.c.d (version 1 at 13, its bytes at 17).
std::string address_record(unsigned char const (&ip)[4], uint8_t priority = 0, uint16_t port = 0, uint8_t mode = 0,
                           std::string const& description = "", char flags = '\x01') {
    std::string r(kSize, '\0');
    r[4] = flags;
    r[13] = '\x01';
    for (int i = 0; i < 4; ++i) r[17 + i] = static_cast<char>(ip[i]);
    r[49] = static_cast<char>(priority);
    r[50] = static_cast<char>(port & 0xff);
    r[51] = static_cast<char>(port >> 8);
    r[52] = static_cast<char>(mode);
    r.replace(53, description.size(), description);
    return r;
}

json entry(std::string const& id, unsigned priority, unsigned port, bool tunnel, std::string const& description) {
    return {{"id", id}, {"priority", priority}, {"port", port}, {"mode_tunnel", tunnel}, {"description", description}};
}

json error(std::string const& message, int status) { return {{"error", {{"message", message}, {"status", status}}}}; }

// Reads are answered from the table (a query not there: an empty list);
// changes are accepted.
class wlc_connections_hub : public testing_support::keyed_hub {
protected:
    wlc_connections_hub() { prefix = kPrefix; }

    json call(std::string const& op, json args) {
        if (!args.contains("profile_id")) args["profile_id"] = "branch";
        return keyed_hub::call(op, std::move(args));
    }

    // The texts sent since the last call of this function.
    texts sent() {
        texts out;
        auto const all = hub_.requests();
        for (size_t i = seen_; i < all.size(); ++i)
            if (all[i].header.target != 49) out.push_back(all[i].text());
        seen_ = all.size();
        return out;
    }

    size_t seen_ = 0;
};

TEST_F(wlc_connections_hub, records_become_address_objects) {
    std::string invalid = address_record({10, 0, 0, 9});
    invalid[13] = '\x07';  // no address version the library knows
    answer(kRead, address_record({192, 0, 2, 10}, 2, 8080, 1, "main site") +
                      address_record({192, 0, 2, 11}, 9, 9, 0, "hidden", '\x02') + invalid +
                      address_record({10, 0, 0, 1}, 255, 65535, 7, std::string(256, 'd')));
    json const all = call("get_all", json::object());
    EXPECT_EQ(all, (json{{"data",
                          {entry("192.0.2.10", 2, 8080, true, "main site"), entry("", 0, 0, false, ""),
                           entry("10.0.0.1", 255, 65535, true, std::string(256, 'd'))}}}))
        << all.dump();
    EXPECT_EQ(sent(), texts{kRead});
    EXPECT_EQ(call("get_one", {{"id", "10.0.0.1"}})["data"]["port"], 65535);
    EXPECT_EQ(call("get_one", {{"id", "192.0.2.11"}}), error("wlc connection not found", 400));
}

TEST_F(wlc_connections_hub, length_rule_and_failed_reads) {
    std::string const one = address_record({192, 0, 2, 10});
    json const bad_length = error("invalid response from qiv ref mgr: invalid header len", 500);
    struct row {
        std::string payload;
        size_t shown;  // records shown, or SIZE_MAX for the length error
    } const rows[] = {
        {one + one + one + one, 4},
        {one + one + one + one + one, SIZE_MAX},  // 1545 bytes: five records
        {one + std::string(1, '\0'), SIZE_MAX},   // 310 bytes
        {std::string(308, '\0'), SIZE_MAX},
        {"", 0},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.payload.size());
        answer(kRead, r.payload);
        json const all = call("get_all", json::object());
        if (r.shown == SIZE_MAX) {
            EXPECT_EQ(all, bad_length);
            EXPECT_EQ(call("get_one", {{"id", "192.0.2.10"}}), bad_length);
            EXPECT_EQ(call("set_one", {{"id", "192.0.2.10"}, {"port", "1"}}), bad_length);
        } else {
            EXPECT_EQ(all["data"].size(), r.shown) << all.dump();
        }
    }
    drop(kRead);
    EXPECT_EQ(call("get_all", json::object()), error("no reply from the configuration manager", 500));
}

TEST_F(wlc_connections_hub, set_one_sends_the_fields_as_text) {
    answer(kRead, address_record({192, 0, 2, 10}));
    sent();
    call("set_one",
         {{"id", "192.0.2.10"}, {"mode_tunnel", true}, {"priority", 3}, {"port", 4000}, {"description", ""}});
    std::string const at = kList + "|192.0.2.10|#|";
    // The dispatcher's read of the old value (set_one's own read is
    // answered by the request's memo of it), the change, its read back.
    EXPECT_EQ(sent(), (texts{kRead,
                             "@A|CA|" + at + "ATTR_DEFAULT|description\n" + at + "ATTR_SET|priority|3\n" + at +
                                 "ATTR_SET|port|4000\n" + at + "ATTR_SET|mode-tunnel|true",
                             kRead}));
}

}  // namespace
