// The stand-in's encrypted form of secrets: authenticated, a new text each
// time, keyed by a setting or by the device root's own key file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "device_root.h"
#include "qiv_secret.h"
#include "support/temp_root.h"

namespace {

class Secret : public ::testing::Test {
protected:
    void SetUp() override { setenv("WLC_SECRET_KEY", "test key", 1); }
    void TearDown() override { unsetenv("WLC_SECRET_KEY"); }
    testing_support::temp_root root_;
};

TEST_F(Secret, RoundTripAndShape) {
    // One result string for every case: a shorter secret after a longer one
    // keeps nothing of the longer.
    std::string back = "a longer text than any of the secrets below";
    for (std::string const& secret : std::vector<std::string>{"", "a", "s3cr3t pass", std::string("\x01\xff|#\n", 5),
                                                              "a", std::string(128, 'x'), "b"}) {
        std::string enc = qiv_secret::encrypt(secret);
        EXPECT_TRUE(qiv_secret::is_encrypted(enc)) << enc;
        EXPECT_EQ(enc.rfind("$sim2$", 0), 0u) << enc;
        EXPECT_EQ(enc.find_first_of("|#\n "), std::string::npos);
        // It fits the records' 517-byte field of a stored secret.
        EXPECT_LT(enc.size(), 517u);
        if (secret.size() > 2) {  // a letter or two may be hex digits
            EXPECT_EQ(enc.find(secret), std::string::npos);
        }
        ASSERT_TRUE(qiv_secret::decrypt(enc, back));
        EXPECT_EQ(back, secret);
    }
}

TEST_F(Secret, RefusesWhatItDidNotWriteUnderItsKey) {
    std::string const good = qiv_secret::encrypt("secret");
    std::string flipped_tag = good;
    flipped_tag.back() = flipped_tag.back() == '0' ? '1' : '0';
    std::string flipped_text = good;
    flipped_text[6 + 24] = flipped_text[6 + 24] == '0' ? '1' : '0';
    std::string out = "kept";
    for (std::string const& bad : {std::string("plain"), std::string("$sim1$abcd"), std::string("$sim2$zz"),
                                   std::string("$sim2$00"), "$sim2$" + std::string(56, '0'), flipped_tag, flipped_text,
                                   good.substr(0, good.size() - 2)}) {
        EXPECT_FALSE(qiv_secret::decrypt(bad, out)) << bad;
        EXPECT_EQ(out, "kept");
    }
    setenv("WLC_SECRET_KEY", "another key", 1);
    EXPECT_FALSE(qiv_secret::decrypt(good, out));
    EXPECT_EQ(out, "kept");
}

// The same secret, or two that share their first letters, give texts that
// share nothing: a known pair tells nothing about another text.
TEST_F(Secret, EachTextHasANonceOfItsOwn) {
    std::string const a = qiv_secret::encrypt("password-one");
    std::string const b = qiv_secret::encrypt("password-one");
    std::string const c = qiv_secret::encrypt("password-two");
    EXPECT_NE(a, b);
    EXPECT_NE(a.substr(6, 24), b.substr(6, 24));
    EXPECT_NE(a.substr(6 + 24, 16), c.substr(6 + 24, 16));
}

TEST_F(Secret, KeyComesFromTheSettingOrTheRootsFile) {
    unsetenv("WLC_SECRET_KEY");
    // No setting and no file: nothing is encrypted or decrypted.
    EXPECT_EQ(qiv_secret::key(), "");
    EXPECT_THROW(qiv_secret::encrypt("secret"), std::runtime_error);

    ASSERT_TRUE(qiv_secret::create_key_file());
    std::string const file = root_.path("/etc/qiv/secret.key");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string const created = qiv_secret::key();
    EXPECT_EQ(created.size(), 64u) << created;
    EXPECT_EQ(created.find_first_not_of("0123456789abcdef"), std::string::npos) << created;
    std::string const by_file = qiv_secret::encrypt("secret");
    // A key already there is kept.
    ASSERT_TRUE(qiv_secret::create_key_file());
    EXPECT_EQ(qiv_secret::key(), created);

    setenv("WLC_SECRET_KEY", "env-key", 1);
    EXPECT_EQ(qiv_secret::key(), "env-key");
    std::string back;
    EXPECT_FALSE(qiv_secret::decrypt(by_file, back));
    ASSERT_TRUE(qiv_secret::decrypt(qiv_secret::encrypt("secret"), back));
    EXPECT_EQ(back, "secret");
    unsetenv("WLC_SECRET_KEY");
    ASSERT_TRUE(qiv_secret::decrypt(by_file, back));
    EXPECT_EQ(back, "secret");

    // Another root gets a key of its own.
    {
        testing_support::temp_root other;
        ASSERT_TRUE(qiv_secret::create_key_file());
        EXPECT_NE(qiv_secret::key(), created);
        EXPECT_FALSE(qiv_secret::decrypt(by_file, back));
    }
}

}  // namespace
