#pragma once
// Account passwords (the web album's upload and the site downloader's web
// and proxy accounts), kept in the desktop keyring (the Secret Service).
// Where no keyring answers, a password is kept in memory for the run of the
// program only and never written anywhere.

#include <optional>
#include <string>

namespace platform::secrets {

// True when the keyring answers; the answer is asked once per run.
bool KeyringAvailable();

// Keeps or forgets the password of `user` (an empty password forgets it).
// False when it is kept in memory only.
bool StorePassword(const std::string& user, const std::string& password);
// The kept password of `user`, from memory first, then the keyring.
std::optional<std::string> LookupPassword(const std::string& user);
void ForgetPassword(const std::string& user);

// Tests: forget what memory holds and ask for the keyring again.
void ResetPasswordStoreForTests();

}  // namespace platform::secrets
