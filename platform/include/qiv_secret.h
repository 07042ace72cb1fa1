// The simulated device's encrypted form of secrets ("ascii-text encrypted").
//
// The form the configuration library's decoding
// (QIVconfig_password_stringize_to_ascii) and the simulated configuration
// manager agree on:
//     "$sim2$" + lower-case hex of (nonce || ciphertext || tag)
// AES-256-GCM (OpenSSL) with a random 12-byte nonce per secret and the
// 16-byte tag, the marker as associated data: the same secret encrypts to a
// new text each time, and a text changed or encrypted under another key does
// not decrypt. The cipher key is the SHA-256 of the key text in force: the
// environment variable WLC_SECRET_KEY (tests set it), else the first line of
// the device file "/etc/qiv/secret.key" (under the device root), which the
// device creates with a random key on its first start. Both sides read the
// same setting.
#pragma once

#include <string>

namespace qiv_secret {

// The key text in force (see above); "" when there is none.
std::string key();

// Creates the device's key file with a random key, readable by its owner
// only, when it is missing; a file already there is kept. False when the
// file cannot be written.
bool create_key_file();

// The encrypted form of a secret; throws std::runtime_error when no key is
// set.
std::string encrypt(std::string const& secret);

// Reverses encrypt into `secret` (replacing what it held), making no other
// copy of the clear text; false, `secret` untouched, when the text is not in
// the encrypted form, does not authenticate under the key, or no key is set.
bool decrypt(std::string const& encrypted, std::string& secret);

// Whether the text has the encrypted form's prefix and shape.
bool is_encrypted(std::string const& text);

}  // namespace qiv_secret
