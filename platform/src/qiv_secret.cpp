#include "qiv_secret.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "device_root.h"

namespace qiv_secret {

namespace {

constexpr char kPrefix[] = "$sim1$";
constexpr size_t kPrefixLen = sizeof kPrefix - 1;

// A byte stream seeded from the key (FNV-1a, then xorshift64*).
class key_stream {
public:
    explicit key_stream(std::string const& k) {
        state_ = 1469598103934665603ull;
        for (unsigned char c : k) {
            state_ ^= c;
            state_ *= 1099511628211ull;
        }
        if (state_ == 0) state_ = 0x9e3779b97f4a7c15ull;
    }
    unsigned char next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<unsigned char>((state_ * 2685821657736338717ull) >> 56);
    }

private:
    uint64_t state_;
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string key() {
    if (char const* env = std::getenv("WLC_SECRET_KEY"); env != nullptr && *env != '\0') return env;
    std::ifstream in(device::device_path("/etc/qiv/secret.key"));
    std::string line;
    if (in && std::getline(in, line) && !line.empty()) return line;
    return "wlc-devsim-stand-in-key";
}

std::string encrypt(std::string const& secret) {
    static char const digits[] = "0123456789abcdef";
    key_stream stream(key());
    std::string out = kPrefix;
    for (unsigned char c : secret) {
        unsigned char b = c ^ stream.next();
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0f]);
    }
    return out;
}

bool is_encrypted(std::string const& text) {
    if (text.compare(0, kPrefixLen, kPrefix) != 0) return false;
    if ((text.size() - kPrefixLen) % 2 != 0) return false;
    for (size_t i = kPrefixLen; i < text.size(); ++i)
        if (hex_value(text[i]) < 0) return false;
    return true;
}

bool decrypt(std::string const& encrypted, std::string& secret) {
    if (!is_encrypted(encrypted)) return false;
    key_stream stream(key());
    // The clear text is written straight into the caller's string, at its
    // final size: no other copy of it (a buffer outgrown, a moved-from short
    // string) is left behind.
    secret.assign((encrypted.size() - kPrefixLen) / 2, '\0');
    for (size_t i = 0; i < secret.size(); ++i) {
        size_t at = kPrefixLen + 2 * i;
        int b = hex_value(encrypted[at]) * 16 + hex_value(encrypted[at + 1]);
        secret[i] = static_cast<char>(static_cast<unsigned char>(b) ^ stream.next());
    }
    return true;
}

}  // namespace qiv_secret
