// The shared pieces of the monitoring reads: path markers, the sorting
// handed to the service, the list-reply shapes, the record view over a reply
// frame, and the board-type library's texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bridge-req.h"
#include "core/records.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "wlcbt.h"

namespace {

// Maps the sort names a caller may send to numeric keys, which wlcbt_sort_key_ap_enum_to_str then
// turns into the service's own names. "human_uptime" gives 7 and leaves as "uptime"; "ap_location"
// gives 1 and leaves as "location".
sort_key_table const kKeys = {{"mac", 0}, {"ap_location", 1}, {"human_uptime", 7}};

TEST(monitoring_reads, markers_prefix_the_element) {
    EXPECT_EQ(update_cache("wlc"), "@UPRE|wlc");
    EXPECT_EQ(skip_gc("statistics"), "@NOENDGC|statistics");
}

// Each case runs map_sorting and then json2bridgereq and compares the complete text, so the order
// of the keys and the compact spacing are part of what is checked.
TEST(monitoring_reads, sorting_and_cache_reach_the_bridge_request_as_the_service_names_them) {
    struct bridge_case {
        json args;
        std::string sent;
    };
    // The update-cache texts become booleans: "true" gives true, "false" and the empty string give
    // false. Limits and offsets arrive as text and leave as numbers under "pagination"; " 20x"
    // becomes 20, since the leading space and the trailing letter are ignored.
    bridge_case const cases[] = {
        {{{"key", "human_uptime"}, {"order", "descending"}},
         R"(req-to-bridge <#{"sorting":{"key":"uptime","order":"desc","sorting-enabled":true}}#>)"},
        // Not in the tables: sent as given.
        {{{"key", "ap_location"}, {"order", "Ascending"}},
         R"(req-to-bridge <#{"sorting":{"key":"location","order":"Ascending","sorting-enabled":true}}#>)"},
        {{{"key", "nope"}, {"order", "ascending"}},
         R"(req-to-bridge <#{"sorting":{"key":"nope","order":"asc","sorting-enabled":true}}#>)"},
        // Half a sorting sends none.
        {{{"key", "mac"}}, "req-to-bridge <#{}#>"},
        {{{"order", "ascending"}}, "req-to-bridge <#{}#>"},
        // A key that is not a string leaves both as sent.
        {{{"key", 3}, {"order", "ascending"}},
         R"(req-to-bridge <#{"sorting":{"key":3,"order":"ascending","sorting-enabled":true}}#>)"},
        {{{"update-cache", "false"}}, R"(req-to-bridge <#{"update-cache":false}#>)"},
        {{{"update-cache", ""}}, R"(req-to-bridge <#{"update-cache":false}#>)"},
        {{{"update-cache", "true"}, {"limit", " 20x"}, {"offset", "40"}},
         R"(req-to-bridge <#{"pagination":{"limit":20,"offset":40},"update-cache":true}#>)"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(json2bridgereq(map_sorting(c.args, kKeys, wlcbt_sort_key_ap_enum_to_str)), c.sent) << c.args.dump();
}

TEST(monitoring_reads, sort_orders_match_exactly) {
    // Starts at 7, a value neither order uses, so a lookup that wrote nothing cannot pass for a
    // match.
    WLCBT_SORT_ORDER order = 7;
    EXPECT_TRUE(find_sort_order("descending", &order));
    EXPECT_EQ(order, 1);
    EXPECT_TRUE(find_sort_order("ascending", &order));
    EXPECT_EQ(order, 0);
    // The lookup above stored 0, so 7 is put back; the last check then shows that both failed
    // lookups left the caller's variable alone.
    order = 7;
    EXPECT_FALSE(find_sort_order("Ascending", &order));
    EXPECT_FALSE(find_sort_order(" ascending", &order));
    EXPECT_EQ(order, 7);
}

TEST(monitoring_reads, only_a_table_format_string_selects_the_bare_shape) {
    // One line against a total of 9 shows that total_count comes from the argument and is not
    // counted from the lines.
    json const lines = json::array({{{"mac", "a"}}});
    json const table = {{"lines", lines}, {"total_count", 9}};
    struct shape_case {
        json args;
        // Handed to list_reply_data as its last argument. When false, even a string tableFormat
        // keeps the lines and total_count shape, as the "x" case shows.
        bool honours;
        json data;
    };
    shape_case const cases[] = {
        {json::object(), true, table},
        {{{"tableFormat", 1}}, true, table},
        {{{"tableFormat", true}}, true, table},
        {{{"tableFormat", ""}}, true, lines},
        {{{"tableFormat", "x"}}, false, table},
    };
    for (auto const& c : cases) EXPECT_EQ(list_reply_data(c.args, lines, 9, c.honours), c.data) << c.args.dump();
}

TEST(monitoring_reads, fixed_bridge_requests_escape_the_mac) {
    // With both flags set the address sits in an array and update-cache is added; with both clear
    // it is a plain string and update-cache is left out.
    EXPECT_EQ(fixed_bridge_request("ap-mac-addrs", "aa:bb", true, true),
              R"(req-to-bridge <#{"filter":{"ap-mac-addrs":["aa:bb"]},"update-cache":true}#>)");
    // The quote inside the address must come out as \" or it would end the JSON string early.
    EXPECT_EQ(fixed_bridge_request("ap-mac", "a\"#>", false, false), R"(req-to-bridge <#{"filter":{"ap-mac":"a\"#>"}}#>)");
}

#pragma pack(push, 1)
struct vap_like {
    uint8_t bytes[1202];
};
#pragma pack(pop)

TEST(monitoring_reads, the_view_of_a_frame_never_visits_a_partial_record) {
    // The payload of 2500 bytes holds two records of 1202 bytes and 96 bytes left over, which are
    // too few for a third.
    std::vector<unsigned char> frame(sizeof(message_s) + 2500, 0);
    auto* msg = reinterpret_cast<message_s*>(frame.data());
    // The length counts the payload alone, without the message_s header in front of it.
    msg->length = 2500;
    // Each payload byte carries the number of the record it lies in: bytes 0 to 1201 hold 0, bytes
    // 1202 to 2403 hold 1, the rest 2. Reading a record's first and last byte therefore shows
    // whether the view steps by exactly one record.
    for (size_t i = 0; i < 2500; ++i) msg->payload()[i] = static_cast<unsigned char>(i / 1202);
    EntryArrayWrapper<vap_like> view(msg);
    json seen = view.reduce([](json& out, vap_like const* r, unsigned long i) {
        out.push_back({i, r->bytes[0], r->bytes[1201]});
    });
    EXPECT_EQ(seen, json({{0, 0, 0}, {1, 1, 1}}));
    std::vector<unsigned long> indexes;
    view.foreach ([&](vap_like const*, unsigned long i) { indexes.push_back(i); });
    EXPECT_EQ(indexes, (std::vector<unsigned long>{0, 1}));
    // Index 2 would start at byte 2404, inside the payload but without a full record behind it, so
    // the answer is null.
    EXPECT_EQ(view.at(2), nullptr);
}

TEST(monitoring_reads, ap_mac_argument_check) {
    struct mac_case {
        json req;
        char const* message;
    };
    // A request that is not an object gets the same message as one without args. The number 5
    // passes, because the check asks whether ap_mac is present and not what type it has.
    mac_case const cases[] = {
        {json::array(), "undefined field `args`"},
        {{{"method", "m"}}, "undefined field `args`"},
        {{{"args", {{"mac", "x"}}}}, "undefined field `args.ap_mac`"},
        {{{"args", {{"ap_mac", 5}}}}, nullptr},
    };
    for (auto const& c : cases) {
        json resp;
        EXPECT_EQ(check_ap_mac_arg(c.req, resp), c.message == nullptr) << c.req.dump();
        if (c.message) {
            EXPECT_EQ(resp["error"], json({{"message", c.message}, {"status", 400}}));
        }
    }
}

TEST(board_type_library, texts_of_known_values_and_null_for_unknown_ones) {
    EXPECT_STREQ(wlcbt_get_board_type_name_by_id(2), "wap-tri");
    EXPECT_EQ(wlcbt_get_board_type_name_by_id(3), nullptr);
    EXPECT_STREQ(wlcbt_ap_state_enum_to_str(6), "active");
    EXPECT_EQ(wlcbt_ap_state_enum_to_str(0xffffffffu), nullptr);
    EXPECT_EQ(wlcbt_sort_key_ap_neighbour_enum_to_str(0), nullptr);  // its values begin at 1
    EXPECT_STREQ(wlcbt_sort_key_client_enum_to_str(38), "vlan-id");
    EXPECT_EQ(wlcbt_sort_order_enum_to_str(2), nullptr);
    EXPECT_EQ(cstr_or_empty(wlcbt_band_enum_to_str(9)), "");

    struct band_case {
        char const* board;
        int band;
        int supported;
    };
    // An unknown board name and a null one both answer 0, the same as a known board without that
    // band.
    band_case const bands[] = {{"wap-tri", 2, 1}, {"wap-dual", 2, 0}, {"wap-dual", 1, 1},
                               {"wap-single-2g", 0, 1}, {"nope", 0, 0}, {nullptr, 0, 0}};
    for (auto const& b : bands)
        EXPECT_EQ(wlcbt_is_radio_band_supported_by_board_type(b.board, b.band), b.supported) << b.band;
}

TEST(board_type_library, date_texts_fail_on_demand) {
    char buf[32];
    EXPECT_TRUE(wlcbt_cast_date_from_seconds_to_str(0, buf, sizeof buf));
    EXPECT_EQ(std::strlen(buf), 19u);  // dd.mm.yyyy hh:mm:ss
    // The text needs 19 characters and a closing NUL, so 8 bytes cannot hold it and the cast
    // reports failure.
    EXPECT_FALSE(wlcbt_cast_date_from_seconds_to_str(0, buf, 8));
    // Arms one failure: the next cast fails although its arguments are good, and the one after it
    // works again.
    wlcbt_fail_date_casts(1);
    EXPECT_FALSE(wlcbt_cast_date_from_seconds_to_str(0, buf, sizeof buf));
    EXPECT_TRUE(wlcbt_cast_date_from_seconds_to_str(0, buf, sizeof buf));
}

}  // namespace
