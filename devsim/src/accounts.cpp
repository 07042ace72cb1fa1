/*
 * Holds the accounts in one in-memory map keyed by name and writes them out as JSON, passwd and
 * shadow text after a change. A password change takes two steps: a filter on the query code stores
 * a candidate hash, and a successful commit moves it into force and the old hash into the history.
 * Rollback drops candidates, while the lifecycle callbacks copy the hashes at a restore point and
 * put them back later. The module's init loads or creates the accounts before it registers the
 * filters, callbacks and control verbs.
 */
#include "accounts.h"

#include <crypt.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "cfg_lifecycle.h"
#include "devsim.h"
#include "devsim_core.h"

namespace devsim::accounts {
namespace {

constexpr uint32_t kFirstUid = 1000;
constexpr uint16_t kHubQuery = 0x1400;
constexpr uint16_t kHubCommit = 0x1241;
constexpr uint16_t kHubRollback = 0x1242;
constexpr uint16_t kHubConfirm = 0x1247;
constexpr uint8_t kCfgTarget = 3;
constexpr int kHighestPermissions = 15;

struct record {
    account a;
    std::string hash;                  // running configuration; "!" when locked
    std::vector<std::string> history;  // hashes used before
    // Hash waiting for a commit, empty when no change is pending. save() does not write it, so it
    // is lost when the process ends.
    std::optional<std::string> candidate;
};

// A function-local static is built on first use, so the table does not depend on the
// initialisation order of globals in other source files.
std::map<std::string, record>& table() {
    static std::map<std::string, record> t;
    return t;
}

// What was in force when the configuration's restore point was taken.
struct kept_record {
    std::string hash;
    std::vector<std::string> history;
};

// Filled when a restore point is taken and emptied once it has been used.
std::map<std::string, kept_record>& kept() {
    static std::map<std::string, kept_record> k;
    return k;
}

std::string random_bytes(size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
    while (got < n) {
        // getrandom may deliver fewer bytes than asked, so the loop continues from what it has
        // got.
        ssize_t r = ::getrandom(&out[got], n - got, 0);
        if (r <= 0) throw std::runtime_error("no random bytes");
        got += static_cast<size_t>(r);
    }
    return out;
}

std::string random_password() {
    static char const alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string bytes = random_bytes(20);
    std::string out;
    // The modulus leaves out the terminating NUL: 57 characters remain, so a byte of 60 gives
    // index 3, "D".
    for (unsigned char c : bytes) out += alphabet[c % (sizeof alphabet - 1)];
    return out;
}

std::string sha512_crypt(std::string const& password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes passed in, the crypt library draws the salt itself; "$6$" selects
    // SHA-512 and a count of 0 the default cost.
    if (::crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt) == nullptr)
        throw std::runtime_error("cannot make a salt");
    auto data = std::make_unique<crypt_data>();
    char const* hash = ::crypt_r(password.c_str(), salt, data.get());
    // crypt_r may report failure by a string starting with "*" as well as by null. The result
    // points into data, and the return copies it before data is freed.
    if (hash == nullptr || hash[0] == '*') throw std::runtime_error("cannot hash a password");
    return hash;
}

bool matches(std::string const& password, std::string const& hash) {
    // A locked account's "!" stops here, so no password matches it.
    if (hash.size() < 4 || hash[0] != '$') return false;
    auto data = std::make_unique<crypt_data>();
    // The stored hash doubles as the setting, because it carries the method and salt; the right
    // password then reproduces the same string.
    char const* h = ::crypt_r(password.c_str(), hash.c_str(), data.get());
    return h != nullptr && hash == h;
}

void save() {
    json list = json::array();
    std::string passwd, shadow;
    for (auto const& [name, r] : table()) {
        list.push_back(json{{"name", name},
                            {"uid", r.a.uid},
                            {"gid", r.a.gid},
                            {"permissions", r.a.permissions},
                            {"hash", r.hash},
                            {"history", r.history}});
        passwd += name + ":x:" + std::to_string(r.a.uid) + ":" + std::to_string(r.a.gid) + "::/:/bin/false\n";
        shadow += name + ":" + r.hash + ":::::::\n";
    }
    std::string error;
    // The three files go out in one call so that they describe the same table. A failure is only
    // reported: the change stays in force in memory.
    if (!write_state_files({state_file{path("/etc/accounts.json"), list.dump(2) + "\n", 0600},
                            state_file{path("/etc/passwd"), passwd, 0644}, state_file{path("/etc/shadow"), shadow, 0600}},
                           error))
        std::fprintf(stderr, "wlc-devsim: accounts not saved: %s\n", error.c_str());
}

// The lowest user id from kFirstUid on that no account has.
uint32_t next_uid() {
    std::set<uint32_t> used;
    for (auto const& [name, r] : table()) used.insert(r.a.uid);
    // With 1000, 1001 and 1999 in use, the answer is 1002.
    uint32_t uid = kFirstUid;
    while (used.count(uid) != 0) ++uid;
    return uid;
}

// Replaces the whole record, so an existing account loses its history and pending candidate. The
// group id equals the user id. Saving is left to the caller.
void add(std::string const& name, std::string const& hash, int permissions, uint32_t uid) {
    record r;
    r.a = account{name, uid, uid, permissions};
    r.hash = hash;
    table()[name] = r;
}

void load_or_create() {
    table().clear();
    std::ifstream in(path("/etc/accounts.json"));
    if (in) {
        // Parsing without exceptions turns bad JSON into a discarded value, which is not an array
        // and so reaches the throw below.
        json list = json::parse(in, nullptr, false);
        if (list.is_array()) {
            for (auto const& e : list) {
                record r;
                r.a = account{e.value("name", ""), e.value("uid", 0u), e.value("gid", 0u), e.value("permissions", 1)};
                // An entry without a hash loads as locked, not as an account with an empty
                // password.
                r.hash = e.value("hash", "!");
                r.history = e.value("history", std::vector<std::string>());
                if (!r.a.name.empty()) table()[r.a.name] = r;
            }
            // Rewrites passwd and shadow from the loaded list, so they agree with it even if they
            // were changed or removed.
            save();
            return;
        }
        // Saved accounts are never replaced by new ones.
        throw std::runtime_error(path("/etc/accounts.json") + " is not a list of accounts; --reset starts anew");
    }
    // First start: the administrator gets a random password, kept for the owner only.
    std::string password = random_password();
    add("admin", sha512_crypt(password), kHighestPermissions, kFirstUid);
    // Stands for users known only to a remote server; it has no password.
    add("remote", "!", 1, 1999);
    std::string file = path("/etc/initial-admin-password");
    std::string error;
    // Written before save(): if this fails, accounts.json does not exist yet and the next start
    // creates the accounts again.
    if (!write_state_files({state_file{file, password + "\n", 0600}}, error)) throw std::runtime_error(error);
    save();
    std::printf("initial administrator password of \"admin\" written to %s\n", file.c_str());
    std::fflush(stdout);
}

// "CA|access|users|<login>|#|ATTR_SET|hash|sha512 none <hex>": the login and the hex text.
bool parse_password_command(std::string const& text, std::string& login, std::string& hex) {
    static std::string const head = "CA|access|users|";
    static std::string const tail = "|#|ATTR_SET|hash|sha512 none ";
    if (text.compare(0, head.size(), head) != 0) return false;
    size_t end = text.find('|', head.size());
    // The tail must begin right where the login ends: "CA|access|users|bob|#|ATTR_SET|hash|sha512
    // none 6162" gives "bob" and "6162".
    if (end == std::string::npos || text.compare(end, tail.size(), tail) != 0) return false;
    login = text.substr(head.size(), end - head.size());
    hex = text.substr(end + tail.size());
    return !login.empty() && hex.find_first_of("|\n") == std::string::npos;
}

// What the configuration manager answers, or `fallback` while nobody serves
// the code (the accounts then run the commit cycle on their own).
reply pass_on(frame const& f, target_handler const& next, reply fallback) {
    target_handler handler;
    // Looked up for each frame, so a handler registered after this filter is still found.
    if (!core::find_handler(f.header.target, f.header.code, handler)) return fallback;
    return next(f);
}

// The password command and the commit cycle are filters around whatever the
// configuration manager serves for those codes.
void filter_hub() {
    register_filter(kCfgTarget, kHubQuery, [](frame const& f, target_handler const& next) {
        std::string login, hex;
        if (!parse_password_command(f.text(), login, hex)) return next(f);
        std::string error;
        // A password command is answered here and not passed to next.
        if (!set_candidate_password(login, hex, error)) return failure(1, error);
        return ok();
    });
    register_filter(kCfgTarget, kHubCommit, [](frame const& f, target_handler const& next) {
        reply r = pass_on(f, next, ok());
        // Only after a successful answer: a refused commit leaves the candidates pending.
        if (r.status == 0) commit_candidate();
        return r;
    });
    register_filter(kCfgTarget, kHubRollback, [](frame const& f, target_handler const& next) {
        reply r = pass_on(f, next, ok());
        if (r.status == 0)
            for (auto& [name, rec] : table()) rec.candidate.reset();
        return r;
    });
    register_filter(kCfgTarget, kHubConfirm,
                    [](frame const& f, target_handler const& next) { return pass_on(f, next, ok()); });
}

// The hashes follow the configuration in force through restores and expired
// confirms.
void join_commit_cycle() {
    cfg::register_lifecycle_companion(cfg::lifecycle_companion{
        [] {
            // A pending password alone is enough to report a change.
            for (auto const& [name, r] : table())
                if (r.candidate) return true;
            return false;
        },
        [] {
            // Cleared first, so that only accounts present at this restore point are kept.
            kept().clear();
            for (auto const& [name, r] : table()) kept()[name] = kept_record{r.hash, r.history};
        },
        [] {
            bool changed = false;
            for (auto& [name, r] : table()) {
                r.candidate.reset();
                auto k = kept().find(name);
                // An account added since the restore point has no kept entry and retains its hash;
                // only its candidate is dropped.
                if (k == kept().end() || (k->second.hash == r.hash && k->second.history == r.history)) continue;
                r.hash = k->second.hash;
                // The history goes back with the hash: after a commit from A to B it holds A,
                // which would otherwise count as used before.
                r.history = k->second.history;
                changed = true;
            }
            kept().clear();
            if (changed) save();
        },
    });
}

module const accounts_module("accounts", [] {
    load_or_create();
    filter_hub();
    join_commit_cycle();
    register_control("accounts", [](json const&) {
        json list = json::array();
        for (auto const& [name, r] : table())
            list.push_back(json{{"name", name},
                                {"uid", r.a.uid},
                                {"gid", r.a.gid},
                                {"permissions", r.a.permissions},
                                {"has_candidate", r.candidate.has_value()}});
        return json{{"accounts", list}};
    });
    register_control("account_add", [](json const& req) {
        std::string name = req.value("name", "");
        std::string password = req.value("password", "");
        // ":" and a newline would break the lines of passwd and shadow; "|" and "#" are separators
        // in command texts.
        if (name.empty() || name.find_first_of(":\n|#") != std::string::npos || password.empty())
            return json{{"error", "name and password required"}};
        auto old = table().find(name);
        // Replacing an account keeps its user id, so by_uid still finds it under the old number.
        uint32_t uid = old != table().end() ? old->second.a.uid : next_uid();
        add(name, sha512_crypt(password), req.value("permissions", 1), uid);
        save();
        return json{{"ok", true}, {"uid", uid}};
    });
});

}  // namespace

std::optional<account> by_uid(uint32_t uid) {
    for (auto const& [name, r] : table())
        if (r.a.uid == uid) return r.a;
    return std::nullopt;
}

std::optional<account> by_name(std::string const& name) {
    auto it = table().find(name);
    if (it == table().end()) return std::nullopt;
    return it->second.a;
}

bool set_candidate_password(std::string const& login, std::string const& hex, std::string& error) {
    auto it = table().find(login);
    if (it == table().end()) {
        error = "% user '" + login + "' does not exist";
        return false;
    }
    std::string password;
    // A NUL byte is refused because crypt_r reads a C string and would hash only the part before
    // it.
    if (!core::from_hex(hex, password) || password.empty() || password.find('\0') != std::string::npos) {
        error = "% invalid password value";
        return false;
    }
    record& r = it->second;
    bool used = matches(password, r.hash) || (r.candidate && matches(password, *r.candidate));
    // Each hash has its own salt, so the password is hashed anew against each old one until a
    // match is found.
    for (auto const& h : r.history) used = used || matches(password, h);
    if (used) {
        error = "% Error: this password already used, choose another one";
        return false;
    }
    // Replaces an earlier candidate, which does not enter the history as it was never in force.
    r.candidate = sha512_crypt(password);
    return true;
}

void commit_candidate() {
    bool changed = false;
    for (auto& [name, r] : table()) {
        if (!r.candidate) continue;
        // The old hash must be saved before the next line overwrites it. A locked account has no
        // earlier password to remember.
        if (!r.hash.empty() && r.hash != "!") r.history.push_back(r.hash);
        r.hash = *r.candidate;
        r.candidate.reset();
        changed = true;
    }
    if (changed) save();
}

}  // namespace devsim::accounts
