#pragma once
// Web addresses as the downloader handles them: a scheme (http or https), a
// server ("host" or "host:port") and a path beginning with "/".

#include <optional>
#include <string>
#include <string_view>

namespace download {

struct WebAddress {
  std::string scheme;  // "http" or "https", lower case
  std::string server;  // host, with ":port" when the address names one
  std::string path;    // "/..." (query and fragment included as given)

  std::string Text() const { return scheme + "://" + server + path; }
  // Scheme, host and port: where credentials of the start address may go.
  std::string Origin() const;
};

// Parses an absolute address. Nullopt for other schemes, an empty or
// malformed server, or user information in the server part. The address
// comes back in one form for one resource: the scheme's default port is
// dropped and the path's "." and ".." segments are resolved, so that two
// links to one file are fetched and counted once.
std::optional<WebAddress> ParseWebAddress(std::string_view text);
// The path with its "." and ".." segments resolved (a ".." above the root
// stays at the root); a query or fragment is kept as it is.
std::string RemoveDotSegments(std::string_view path);
// True when the text starts with a scheme ("letters://").
bool HasScheme(std::string_view text);

// An address typed with a login in it ("http://user:password@host/pics/"):
// the address without the login, and the user name and password it named
// (their %XX escapes decoded). The login goes with the requests; the address
// is shown and stored without it, and the password is kept as the other
// passwords are.
struct AddressLogin {
  std::string address;
  bool hasLogin = false;
  std::string user;
  std::string password;
};
AddressLogin TakeLogin(std::string_view text);

bool EqualNoCase(std::string_view a, std::string_view b);
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);

}  // namespace download
