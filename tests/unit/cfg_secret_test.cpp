// The stand-in's encrypted form of secrets: reversible, keyed by a setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "device_root.h"
#include "qiv_secret.h"
#include "support/temp_root.h"

namespace {

class Secret : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("WLC_SECRET_KEY"); }
    void TearDown() override { unsetenv("WLC_SECRET_KEY"); }
    testing_support::temp_root root_;
};

TEST_F(Secret, RoundTripAndShape) {
    // One result string for every case: a shorter secret after a longer one
    // keeps nothing of the longer.
    std::string back = "a longer text than any of the secrets below";
    for (std::string const& secret : std::vector<std::string>{"", "a", "s3cr3t pass", std::string("\x01\xff|#\n", 5),
                                                              "a", std::string(40, 'x'), "b"}) {
        std::string enc = qiv_secret::encrypt(secret);
        EXPECT_TRUE(qiv_secret::is_encrypted(enc)) << enc;
        EXPECT_EQ(enc.find_first_of("|#\n"), std::string::npos);
        if (!secret.empty()) {
            EXPECT_EQ(enc.find(secret), std::string::npos);
        }
        ASSERT_TRUE(qiv_secret::decrypt(enc, back));
        EXPECT_EQ(back, secret);
    }
    std::string out = "kept";
    for (char const* bad : {"plain", "$sim1$abc", "$sim1$zz", "$sim2$00"}) {
        EXPECT_FALSE(qiv_secret::decrypt(bad, out)) << bad;
        EXPECT_EQ(out, "kept");
    }
}

TEST_F(Secret, KeyComesFromTheSettings) {
    std::string const by_default = qiv_secret::encrypt("secret");

    device::make_dirs(root_.path("/etc/qiv"));
    std::ofstream(root_.path("/etc/qiv/secret.key")) << "file-key\n";
    EXPECT_EQ(qiv_secret::key(), "file-key");
    std::string const by_file = qiv_secret::encrypt("secret");
    EXPECT_NE(by_file, by_default);

    setenv("WLC_SECRET_KEY", "env-key", 1);
    EXPECT_EQ(qiv_secret::key(), "env-key");
    std::string const by_env = qiv_secret::encrypt("secret");
    EXPECT_NE(by_env, by_file);
    std::string back;
    ASSERT_TRUE(qiv_secret::decrypt(by_env, back));
    EXPECT_EQ(back, "secret");
    // a text encrypted under another key does not come back as the secret
    ASSERT_TRUE(qiv_secret::decrypt(by_file, back));
    EXPECT_NE(back, "secret");
}

}  // namespace
