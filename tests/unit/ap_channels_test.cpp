// The text of the AP-channel bit field: bit n - 1 for channel n.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qivconfig_ap_channels.h"

namespace {

QIVconfig_bf_ap_channels_t with(std::initializer_list<int> channels) {
    QIVconfig_bf_ap_channels_t bf{};
    for (int n : channels) bf.bits[(n - 1) / 8] |= static_cast<uint8_t>(1u << ((n - 1) % 8));
    return bf;
}

TEST(ap_channels, text_of_the_bit_field) {
    QIVconfig_bf_ap_channels_t all{};
    std::memset(all.bits, 0xff, sizeof all.bits);
    struct text_case {
        QIVconfig_bf_ap_channels_t bf;
        size_t len;
        int rc;
        std::string text;
    };
    text_case const cases[] = {
        {with({1, 6, 11}), 256, 0, "1,6,11"},         {with({}), 256, 0, ""},
        {with({36, 165, 224}), 256, 0, "36,165,224"}, {with({1, 6, 11}), 6, -1, ""},  // one byte short of the NUL
        {with({1, 6, 11}), 7, 0, "1,6,11"},           {all, 256, -1, ""},  // every channel does not fit in 256 bytes
    };
    for (auto const& c : cases) {
        char buf[256];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(QIVconfig_bf_ap_channels_stringize(&c.bf, buf, c.len), c.rc) << c.text;
        EXPECT_EQ(std::string(buf), c.text);
    }
    char buf[8] = "x";
    EXPECT_EQ(QIVconfig_bf_ap_channels_stringize(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(std::string(buf), "");
}

}  // namespace
