// The device's local accounts ("access users" of the configuration): name,
// uid/gid, permission level and the salted SHA-512 crypt hash of the password,
// with the hashes used before.
//
// The accounts of the running configuration are written where the rest of the
// system reads them: <root>/etc/passwd (0644) and <root>/etc/shadow (0600).
// The module keeps its own state in <root>/etc/accounts.json (0600). On the
// first start (no accounts.json) it creates the administrator "admin" with a
// random password, written to <root>/etc/initial-admin-password (0600); the
// password itself is never printed or logged.
//
// The password command of the configuration manager,
//   "CA|access|users|<login>|#|ATTR_SET|hash|sha512 none <hex of the password>",
// sets the candidate hash; a password that matches the account's current or
// an earlier hash is refused with a text holding "password already used".
// A successful commit puts candidate hashes in force (a pending one makes the
// commit a change of the configuration); a restore, or the rollback of an
// unconfirmed commit, returns the hashes in force at the restore point.
//
// Control verbs: {"cmd": "accounts"} -> {"accounts": [{name, uid, gid,
// permissions, has_candidate}]}; {"cmd": "account_add", "name", "password",
// "permissions"} adds or replaces an account of the running configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace devsim::accounts {

struct account {
    std::string name;
    uint32_t uid = 0;
    uint32_t gid = 0;
    int permissions = 1;
};

// Looks an account up (the caller holds the state mutex).
std::optional<account> by_uid(uint32_t uid);
std::optional<account> by_name(std::string const& name);

// Sets the candidate password of `login` from its hexadecimal text. False with
// the device's refusal text on failure.
bool set_candidate_password(std::string const& login, std::string const& hex, std::string& error);

// Puts the candidate passwords in force and rewrites the account files.
void commit_candidate();

}  // namespace devsim::accounts
