// Login records of web sessions, read back byte by byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "auth/auth.h"

namespace {

// Offsets of the login record on this build's C library, written out by hand:
// 384 bytes with 32-bit times where 32-bit programs share the file, 400 bytes
// with 64-bit times otherwise.
struct layout {
    // Byte offsets from the start of the record, apart from size. The address takes 16 bytes and
    // ends where the reserved bytes begin: 348 + 16 = 364, or 360 + 16 = 376.
    size_t size, tv_sec, tv_sec_width, addr, reserved;
};
// Only a size of exactly 384 picks the first row. Any other size falls to the 400-byte row, so an
// unexpected layout is caught by the size assertion in the first test.
layout const kLayout = sizeof(struct utmp) == 384 ? layout{384, 340, 4, 348, 364} : layout{400, 344, 8, 360, 376};

// Holds a copy of the whole record as raw bytes, so fields are found by offset and not through the
// member names of the struct under test.
struct bytes {
    std::string b;
    explicit bytes(struct utmp const& r) : b(reinterpret_cast<char const*>(&r), sizeof r) {}
    int32_t i32(size_t at) const {
        // Copied out with memcpy because an offset into the string gives no promise of alignment.
        // The value is read in the host's byte order.
        int32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    int16_t i16(size_t at) const {
        int16_t v;
        std::memcpy(&v, b.data() + at, 2);
        return v;
    }
    // Text of a field up to its NUL, never past its width.
    std::string text(size_t at, size_t width) const {
        std::string f = b.substr(at, width);
        // A field filled to its last byte has no NUL. find then returns npos and substr keeps the
        // full width.
        return f.substr(0, f.find('\0'));
    }
    std::string raw(size_t at, size_t width) const { return b.substr(at, width); }
};

TEST(auth_utmp, record_fields_for_each_kind_of_host) {
    // Checked first and fatal, since the offsets below mean nothing for a record of another size.
    ASSERT_EQ(sizeof(struct utmp), kLayout.size);
    struct row {
        char const* host;
        std::string address;  // the 16 address bytes
    };
    row const rows[] = {
        {"", std::string(16, '\0')},
        {"192.0.2.10", std::string("\xc0\x00\x02\x0a", 4) + std::string(12, '\0')},
        {"2001:db8::1", std::string("\x20\x01\x0d\xb8", 4) + std::string(11, '\0') + "\x01"},
        {"client.example", std::string(16, '\0')},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.host);
        struct utmp record;
        ASSERT_TRUE(fill_utmp_record(record, "admin", r.host, 7, USER_PROCESS));
        bytes b(record);
        // This 7 is the value of USER_PROCESS; the session number only happens to be 7 as well.
        // The number itself shows in "web7" and "w7".
        EXPECT_EQ(b.i16(0), 7);
        EXPECT_EQ(b.i32(4), static_cast<int32_t>(::getpid()));
        EXPECT_EQ(b.text(8, 32), "web7");
        // Compared raw, so that the bytes after the id are known to be NUL too.
        EXPECT_EQ(b.raw(40, 4), std::string("w7\0\0", 4));
        EXPECT_EQ(b.text(44, 32), "admin");
        EXPECT_EQ(b.text(76, 256), r.host);
        EXPECT_NE(b.i32(kLayout.tv_sec), 0);
        EXPECT_EQ(b.raw(kLayout.addr, 16), r.address);
        EXPECT_EQ(static_cast<unsigned char>(b.b[kLayout.reserved]), 3);
        EXPECT_EQ(b.raw(kLayout.reserved + 1, 19), std::string(19, '\0'));
    }
}

TEST(auth_utmp, long_texts_are_cut_to_their_fields) {
    struct utmp record;
    std::string user(40, 'u');
    std::string host(300, 'h');
    ASSERT_TRUE(fill_utmp_record(record, user, host, 5, USER_PROCESS));
    bytes b(record);
    // One byte of each field is kept for the NUL: 40 letters become 31 in the 32-byte user field,
    // and 300 become 255 in the 256-byte host field.
    EXPECT_EQ(b.text(44, 32), std::string(31, 'u'));
    EXPECT_EQ(b.b[44 + 31], '\0');
    EXPECT_EQ(b.text(76, 256), std::string(255, 'h'));
}

TEST(auth_utmp, cleared_record_is_dead_without_user_or_host) {
    struct utmp record;
    ASSERT_TRUE(fill_utmp_record(record, "", "", 12, DEAD_PROCESS));
    bytes b(record);
    // DEAD_PROCESS is 8. The line and the id are still filled in, as they name the session being
    // closed.
    EXPECT_EQ(b.i16(0), 8);
    EXPECT_EQ(b.text(8, 32), "web12");
    EXPECT_EQ(b.raw(40, 4), std::string("w12\0", 4));
    EXPECT_EQ(b.raw(44, 32), std::string(32, '\0'));
    EXPECT_EQ(b.raw(76, 256), std::string(256, '\0'));
}

// Records are found again by their id: two session numbers must never share one.
TEST(auth_utmp, every_session_number_has_an_id_of_its_own) {
    std::set<std::string> ids;
    auto id_of = [](int n) {
        struct utmp record;
        EXPECT_TRUE(fill_utmp_record(record, "u", "", n, USER_PROCESS));
        // The length is given because an id using all four bytes has no terminator.
        return std::string(record.ut_id, sizeof record.ut_id);
    };
    for (int n = 0; n < 70000; ++n) ASSERT_TRUE(ids.insert(id_of(n)).second) << n;
    // The set still holds the first 70000 ids, so these large numbers are compared with those as
    // well as with each other.
    for (int n : {100000, 1000000, 16000000, kMaxUtmpSessionNumber - 1, kMaxUtmpSessionNumber})
        ASSERT_TRUE(ids.insert(id_of(n)).second) << n;
    // Session 12 has the id "w12" and a NUL, so an id that cut or padded 123 carelessly could
    // collide with it.
    EXPECT_NE(id_of(12), id_of(123));
    EXPECT_EQ(id_of(123)[0], 'w');
    EXPECT_EQ(id_of(123).find('\0'), std::string::npos);
}

TEST(auth_utmp, session_numbers_without_an_id_are_refused) {
    struct utmp record;
    // The accepted range is 0 to kMaxUtmpSessionNumber. Both neighbours outside it must fail,
    // while the upper end itself is accepted in the test above.
    EXPECT_FALSE(fill_utmp_record(record, "u", "", -1, USER_PROCESS));
    EXPECT_FALSE(fill_utmp_record(record, "u", "", kMaxUtmpSessionNumber + 1, USER_PROCESS));
    EXPECT_TRUE(fill_utmp_record(record, "u", "", 0, USER_PROCESS));
}

}  // namespace
