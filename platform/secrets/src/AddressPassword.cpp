#include "platform/AddressPassword.h"

namespace platform::secrets {

namespace {

// Where the user part of "scheme://user:password@host/path" lies: from
// `begin` to the '@' at `at`; false without one.
bool UserPart(std::string_view address, size_t& begin, size_t& at) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return false;
  begin = scheme + 3;
  const size_t hostEnd = address.find_first_of("/?#", begin);
  const std::string_view authority =
      address.substr(begin, hostEnd == std::string_view::npos ? hostEnd : hostEnd - begin);
  const size_t last = authority.rfind('@');
  if (last == std::string_view::npos) return false;
  at = begin + last;
  return true;
}

}  // namespace

std::string PasswordInAddress(std::string_view address) {
  size_t begin = 0, at = 0;
  if (!UserPart(address, begin, at)) return {};
  const size_t colon = address.substr(begin, at - begin).find(':');
  if (colon == std::string_view::npos) return {};
  return std::string(address.substr(begin + colon + 1, at - begin - colon - 1));
}

std::string AddressWithoutPassword(std::string_view address) {
  size_t begin = 0, at = 0;
  if (!UserPart(address, begin, at)) return std::string(address);
  const size_t colon = address.substr(begin, at - begin).find(':');
  if (colon == std::string_view::npos) return std::string(address);
  return std::string(address.substr(0, begin + colon)) + std::string(address.substr(at));
}

std::string AddressWithPassword(std::string_view address, std::string_view password) {
  size_t begin = 0, at = 0;
  if (password.empty() || !UserPart(address, begin, at) || !PasswordInAddress(address).empty())
    return std::string(address);
  return std::string(address.substr(0, at)) + ":" + std::string(password) + std::string(address.substr(at));
}

}  // namespace platform::secrets
