/*
 * Turns secrets into printable text and back with AES-256-GCM. encrypt yields a prefix followed by
 * the hex digits of nonce, ciphertext and tag; decrypt checks that form through is_encrypted, then
 * undoes it. Both derive the cipher key anew on each call by hashing the text that key() finds, so
 * a text encrypted under one key text cannot be read after that key text changes. A key must
 * therefore exist before encrypt is called, either in the environment or in the file that
 * create_key_file makes.
 */
#include "qiv_secret.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "device_root.h"

namespace qiv_secret {

namespace {

// Besides marking the format, the prefix goes into the tag computation, so changing it makes
// existing texts undecryptable.
constexpr char kPrefix[] = "$sim2$";
constexpr size_t kPrefixLen = sizeof kPrefix - 1;
constexpr size_t kNonceLen = 12;
constexpr size_t kTagLen = 16;
constexpr char kKeyFile[] = "/etc/qiv/secret.key";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string to_hex(unsigned char const* p, size_t n) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 0x0f]);
    }
    return out;
}

void wipe(void* p, size_t n) {
    // volatile keeps the compiler from dropping these stores as writes to memory that is not read
    // again.
    volatile unsigned char* v = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) v[i] = 0;
}

// The cipher key of the key text in force, wiped when it goes.
struct cipher_key {
    unsigned char bytes[SHA256_DIGEST_LENGTH];
    bool set = false;
    // Without a key text, set stays false and bytes holds nothing usable, so users must test set
    // first.
    cipher_key() {
        std::string text = key();
        if (text.empty()) return;
        SHA256(reinterpret_cast<unsigned char const*>(text.data()), text.size(), bytes);
        wipe(&text[0], text.size());
        set = true;
    }
    ~cipher_key() { wipe(bytes, sizeof bytes); }
};

struct ctx_free {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using cipher_ctx = std::unique_ptr<EVP_CIPHER_CTX, ctx_free>;

// Encrypts (or decrypts) in place; `tag` is written (or checked).
bool run_gcm(bool encrypting, cipher_key const& k, unsigned char const* nonce, unsigned char* data, size_t n,
             unsigned char* tag) {
    cipher_ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    int len = 0;
    auto const init = encrypting ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    auto const update = encrypting ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    // The cipher is chosen first without key or nonce, because the nonce length has to be set
    // before the nonce is passed in.
    if (init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return false;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1) return false;
    if (init(ctx.get(), nullptr, nullptr, k.bytes, nonce) != 1) return false;
    // A null output pointer marks the input as additional data: the prefix is authenticated but
    // not encrypted.
    if (update(ctx.get(), nullptr, &len, reinterpret_cast<unsigned char const*>(kPrefix), kPrefixLen) != 1)
        return false;
    if (n > 0 && update(ctx.get(), data, &len, data, static_cast<int>(n)) != 1) return false;
    if (encrypting) {
        // In GCM the final step writes no data bytes, so the tag area right behind the data is not
        // overwritten.
        if (EVP_EncryptFinal_ex(ctx.get(), data + n, &len) != 1) return false;
        return EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, tag) == 1;
    }
    // The expected tag must be in place before the final call, which does the comparison; until
    // that succeeds the decrypted bytes are unverified.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag) != 1) return false;
    return EVP_DecryptFinal_ex(ctx.get(), data + n, &len) == 1;
}

}  // namespace

// A non-empty environment variable wins over the first line of the key file; an empty result means
// no key.
std::string key() {
    if (char const* env = std::getenv("WLC_SECRET_KEY"); env != nullptr && *env != '\0') return env;
    std::ifstream in(device::device_path(kKeyFile));
    std::string line;
    if (in && std::getline(in, line) && !line.empty()) return line;
    return std::string();
}

bool create_key_file() {
    std::string const file = device::device_path(kKeyFile);
    // An existing key is kept, since a new one would make everything encrypted under it
    // unreadable.
    if (::access(file.c_str(), F_OK) == 0) return true;
    if (!device::make_dirs(file.substr(0, file.rfind('/')))) return false;
    unsigned char random[32];
    if (RAND_bytes(random, sizeof random) != 1) return false;
    // 32 random bytes become 64 hex digits; key() drops the newline when it reads the line.
    std::string text = to_hex(random, sizeof random) + "\n";
    wipe(random, sizeof random);
    // Written whole under another name, then linked into place: a reader
    // never sees half a key, and a file that appeared meanwhile is kept.
    std::string const tmp = file + ".new";
    // The mode given to open applies only to a new file, so fchmod also covers a leftover
    // temporary file.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
              ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    wipe(&text[0], text.size());
    // Unlike rename, link does not replace an existing file; EEXIST means another creator was
    // first, and its key is used.
    ok = ok && (::link(tmp.c_str(), file.c_str()) == 0 || errno == EEXIST);
    ::unlink(tmp.c_str());
    return ok;
}

std::string encrypt(std::string const& secret) {
    cipher_key k;
    if (!k.set) throw std::runtime_error("no secret key");
    // Nonce, data and tag share one buffer: a 5-byte secret takes 12 + 5 + 16 = 33 bytes, so the
    // result has 6 + 66 = 72 characters.
    std::string raw(kNonceLen + secret.size() + kTagLen, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(&raw[0]);
    // GCM needs a fresh nonce for each encryption under the same key; it also makes equal secrets
    // give different texts.
    if (RAND_bytes(bytes, kNonceLen) != 1) throw std::runtime_error("no random bytes");
    if (!secret.empty()) std::memcpy(bytes + kNonceLen, secret.data(), secret.size());
    bool ok = run_gcm(true, k, bytes, bytes + kNonceLen, secret.size(), bytes + kNonceLen + secret.size());
    if (!ok) {
        // After a failure the buffer may still hold the clear text.
        wipe(bytes, raw.size());
        throw std::runtime_error("cannot encrypt");
    }
    return kPrefix + to_hex(bytes, raw.size());
}

bool is_encrypted(std::string const& text) {
    if (text.compare(0, kPrefixLen, kPrefix) != 0) return false;
    // The shortest valid form is that of an empty secret: 2 * (12 + 16) = 56 digits.
    size_t const digits = text.size() - kPrefixLen;
    if (digits % 2 != 0 || digits < 2 * (kNonceLen + kTagLen)) return false;
    for (size_t i = kPrefixLen; i < text.size(); ++i)
        if (hex_value(text[i]) < 0) return false;
    return true;
}

// Returns false for a malformed text, a missing key or a tag mismatch, and then leaves secret
// untouched.
bool decrypt(std::string const& encrypted, std::string& secret) {
    if (!is_encrypted(encrypted)) return false;
    cipher_key k;
    if (!k.set) return false;
    std::string raw((encrypted.size() - kPrefixLen) / 2, '\0');
    for (size_t i = 0; i < raw.size(); ++i) {
        size_t at = kPrefixLen + 2 * i;
        raw[i] = static_cast<char>(hex_value(encrypted[at]) * 16 + hex_value(encrypted[at + 1]));
    }
    auto* bytes = reinterpret_cast<unsigned char*>(&raw[0]);
    // Cannot wrap below zero, because is_encrypted has ensured at least 28 bytes.
    size_t const n = raw.size() - kNonceLen - kTagLen;
    bool ok = run_gcm(false, k, bytes, bytes + kNonceLen, n, bytes + kNonceLen + n);
    if (ok) {
        // The clear text is written straight into the caller's string, at
        // its final size: no other copy of it is left behind.
        secret.assign(n, '\0');
        if (n > 0) std::memcpy(&secret[0], bytes + kNonceLen, n);
    }
    wipe(bytes, raw.size());
    return ok;
}

}  // namespace qiv_secret
