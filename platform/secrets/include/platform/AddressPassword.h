#pragma once
// A password written into an address ("http://bob:secret@host/"): found, so
// that it is treated as any other password (asked about before it crosses
// the network unencrypted, kept in the keyring), and taken out of what is
// stored, shown or handed on. The user name stays.

#include <string>
#include <string_view>

namespace platform::secrets {

// The password of the address's user part, "" for none.
std::string PasswordInAddress(std::string_view address);
// The address without its password ("http://bob@host/"); any other address
// as it is.
std::string AddressWithoutPassword(std::string_view address);
// `address` (without a password) with `password` put back after its user
// name; as it is when it has no user part or the password is empty.
std::string AddressWithPassword(std::string_view address, std::string_view password);

}  // namespace platform::secrets
