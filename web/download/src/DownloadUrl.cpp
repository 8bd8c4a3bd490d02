/*
 * Takes web addresses apart and brings them into one form, so that the same place compares equal
 * however it was written. ParseWebAddress is the gate: it accepts http and https, checks the
 * server, drops the scheme's own port and passes the path through RemoveDotSegments. It refuses a
 * server part with "@", so an address that may carry a login has to go through TakeLogin first.
 */
#include "download/DownloadUrl.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace download {

// Compares byte by byte. The casts are needed because tolower is undefined for negative values,
// which a plain char above 127 can have.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string WebAddress::Origin() const {
  std::string host = LowerCase(server);
  // The default port is the same origin written without it.
  if (scheme == "http" && host.size() > 3 && host.ends_with(":80")) host.resize(host.size() - 3);
  if (scheme == "https" && host.size() > 4 && host.ends_with(":443")) host.resize(host.size() - 4);
  return scheme + "://" + host;
}

// Resolves "." and ".." and leaves the query and fragment untouched: "/a/./b/../c?x=.." becomes
// "/a/c?x=..". The result begins with a slash, and empty segments are kept, so "/a/" stays "/a/".
std::string RemoveDotSegments(std::string_view full) {
  const size_t end = full.find_first_of("?#");
  const std::string_view path = full.substr(0, end);
  const std::string_view tail = end == std::string_view::npos ? std::string_view() : full.substr(end);
  std::vector<std::string_view> kept;
  bool endsInFolder = false;
  size_t at = path.starts_with('/') ? 1 : 0;
  for (;;) {
    const size_t slash = path.find('/', at);
    const std::string_view segment = path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    const bool last = slash == std::string_view::npos;
    if (segment == ".") {
      endsInFolder = last;
    } else if (segment == "..") {
      // At the root there is nothing to remove, so extra ".." segments are ignored and "/../a"
      // becomes "/a".
      if (!kept.empty()) kept.pop_back();
      endsInFolder = last;
    } else {
      kept.push_back(segment);
      endsInFolder = false;
    }
    if (last) break;
    at = slash + 1;
  }
  std::string out = "/";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  // A path ending in a dot segment names a folder: "/a/b/.." becomes "/a/". With no segments left,
  // the slash is there already and a second would be wrong.
  if (endsInFolder && !kept.empty()) out += '/';
  out += tail;
  return out;
}

bool HasScheme(std::string_view text) {
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  for (size_t i = 0; i < sep; ++i)
    if (!std::isalpha(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in a single pass: "%2541" becomes "%41" and is not decoded again. A percent sign without
// two hex digits after it stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

AddressLogin TakeLogin(std::string_view text) {
  AddressLogin out;
  out.address = std::string(text);
  const size_t sep = text.find("://");
  const size_t start = sep == std::string_view::npos ? 0 : sep + 3;
  // The search for "@" ends where the path, query or fragment begins, so one in a path is not
  // taken for a login.
  const size_t end = std::min(text.find_first_of("/?#", start), text.size());
  const std::string_view authority = text.substr(start, end - start);
  // The server follows the last "@": a password may hold one of its own.
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return out;
  const std::string_view login = authority.substr(0, at);
  // The first colon ends the user name, so the password may contain more of them. Splitting before
  // decoding lets a user name hold a colon written as "%3A".
  const size_t colon = login.find(':');
  out.user = PercentDecoded(login.substr(0, colon));
  if (colon != std::string_view::npos) out.password = PercentDecoded(login.substr(colon + 1));
  out.hasLogin = true;
  out.address = std::string(text.substr(0, start)) + std::string(text.substr(start + at + 1));
  return out;
}

// Returns nothing for an address it cannot accept. Otherwise the scheme is in lower case, the
// server keeps its letter case, and the path starts with a slash and still holds any query and
// fragment.
std::optional<WebAddress> ParseWebAddress(std::string_view text) {
  if (!HasScheme(text)) return std::nullopt;
  const size_t sep = text.find("://");
  WebAddress a;
  a.scheme = LowerCase(text.substr(0, sep));
  if (a.scheme != "http" && a.scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(sep + 3);
  const size_t end = rest.find_first_of("/?#");
  std::string_view server = rest.substr(0, end);
  if (server.empty()) return std::nullopt;
  for (char c : server) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u == 127 || c == '@' || c == '\\') return std::nullopt;
  }
  // An IPv6 address in brackets has colons of its own, so the port tests below are not applied to
  // it.
  const bool bracketed = server.find(']') != std::string_view::npos;
  // An empty port ("host:") is the scheme's own.
  if (!bracketed && server.size() > 1 && server.back() == ':') server.remove_suffix(1);
  if (const size_t colon = server.rfind(':'); colon != std::string_view::npos && !bracketed) {
    if (colon == 0) return std::nullopt;
    const std::string_view port = server.substr(colon + 1);
    if (port.empty()) return std::nullopt;
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  a.server = std::string(server);
  // The scheme's own port is the same server written without it (unless the
  // rest would not read as a host by itself).
  const std::string_view defaultPort = a.scheme == "http" ? ":80" : ":443";
  if (a.server.size() > defaultPort.size() && a.server.ends_with(defaultPort)) {
    const std::string_view host = std::string_view(a.server).substr(0, a.server.size() - defaultPort.size());
    // With http, "host:80" becomes "host" and "[::1]:80" becomes "[::1]". An unbracketed "::1:80"
    // is left alone, since the remaining "::1" could be read as a host with a port.
    if (host.find(':') == std::string_view::npos || (host.front() == '[' && host.back() == ']'))
      a.server.resize(host.size());
  }
  std::string path(end == std::string_view::npos ? std::string_view() : rest.substr(end));
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  // Control characters are refused, among them line breaks, which would split the log line that
  // shows the path.
  for (char c : path)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return std::nullopt;
  a.path = RemoveDotSegments(path);
  return a;
}

}  // namespace download
