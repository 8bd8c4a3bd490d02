#include "download/DownloadUrl.h"

#include <cctype>

namespace download {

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

bool HasScheme(std::string_view text) {
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  for (size_t i = 0; i < sep; ++i)
    if (!std::isalpha(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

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
  if (const size_t colon = server.rfind(':'); colon != std::string_view::npos && server.find(']') == std::string_view::npos) {
    if (colon == 0) return std::nullopt;
    std::string_view port = server.substr(colon + 1);
    if (port.empty()) {
      server = server.substr(0, colon);
    } else {
      for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
  }
  a.server = std::string(server);
  std::string path(end == std::string_view::npos ? std::string_view() : rest.substr(end));
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  for (char c : path)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return std::nullopt;
  a.path = std::move(path);
  return a;
}

}  // namespace download
