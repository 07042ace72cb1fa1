// The simulated device's encrypted form of secrets ("ascii-text encrypted").
//
// This is a stand-in, not a cipher: it only keeps secrets from being stored
// and shown in the clear, and lets the configuration library's decoding
// (QIVconfig_password_stringize_to_ascii) and the simulated configuration
// manager agree on one reversible form. The form is
//     "$sim1$" + lower-case hex of (secret XOR a key stream)
// where the key stream is derived from the stand-in's key. The key is a
// setting, never a constant of the code that matters: the environment
// variable WLC_SECRET_KEY, else the first line of the device file
// "/etc/qiv/secret.key" (under the device root), else the stand-in's default
// text "wlc-devsim-stand-in-key". Both sides read the same setting.
#pragma once

#include <string>

namespace qiv_secret {

// The key in force (see above).
std::string key();

// The encrypted form of a secret.
std::string encrypt(std::string const& secret);

// Reverses encrypt into `secret` (replacing what it held), making no other
// copy of the clear text; false, `secret` untouched, when the text is not in
// the encrypted form.
bool decrypt(std::string const& encrypted, std::string& secret);

// Whether the text has the encrypted form's prefix and shape.
bool is_encrypted(std::string const& text);

}  // namespace qiv_secret
