#include "download/LinkExtractor.h"

#include <array>
#include <cctype>
#include <utility>

#include "download/DownloadUrl.h"

using download::EqualNoCase;
using download::LowerCase;
using download::UpperCase;

namespace {

struct LinkTag {
  const char* tag;
  const char* attribute;  // null: a link tag without a link attribute
};

constexpr std::array<LinkTag, 7> kLinkTags{{{"TAG_A", "HREF"},
                                            {"TAG_AREA", "HREF"},
                                            {"TAG_LINK", "HREF"},
                                            {"TAG_IMG", "SRC"},
                                            {"TAG_OBJECT", "CODEBASE"},
                                            {"TAG_BODY", "BACKGROUND"},
                                            {"TAG_BASE", nullptr}}};

constexpr std::array<const char*, 9> kPageExtensions{".htm",  ".html", ".shtml", ".shtm", ".htms",
                                                     ".asp", ".perl", ".pl",    ".cgi"};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool StartsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace

void CLinkExtractor::SetPage(std::string_view scheme, std::string_view server, std::string_view path) {
  m_fileLinks.clear();
  m_pageLinks.clear();
  m_scheme = LowerCase(scheme) == "https" ? "https" : "http";
  m_server = std::string(server);
  m_path = std::string(path);
  const std::string folderPath = m_path.substr(0, m_path.find_first_of("?#"));
  const size_t slash = folderPath.rfind('/');
  m_base = m_server + (slash == std::string::npos ? std::string("/") : folderPath.substr(0, slash + 1));
}

void CLinkExtractor::Parse(const char* body, size_t length) {
  size_t pos = 0;
  std::string tag;
  std::string attributes;
  while (pos < length) {
    if (!NextTag(body, pos, length, tag, attributes)) break;
    if (!tag.empty()) AddLink(tag, attributes);
  }
}

bool CLinkExtractor::FindPattern(std::string_view pattern, const char* body, size_t& pos, size_t length) {
  if (pos >= length) return false;
  for (size_t i = pos; i + pattern.size() <= length; ++i) {
    size_t k = 0;
    while (k < pattern.size() && std::toupper(static_cast<unsigned char>(body[i + k])) == pattern[k]) ++k;
    if (k == pattern.size()) {
      pos = i + pattern.size() - 1;
      return true;
    }
  }
  pos = length;
  return false;
}

bool CLinkExtractor::NextTag(const char* body, size_t& pos, size_t length, std::string& tag,
                             std::string& attributes) const {
  tag.clear();
  attributes.clear();
  if (!FindPattern("<", body, pos, length)) return false;
  size_t p = pos + 1;
  while (p < length && body[p] == ' ') ++p;
  const size_t nameStart = p;
  while (p < length && (std::isalpha(static_cast<unsigned char>(body[p])) || body[p] == '/' || body[p] == '!')) ++p;
  const std::string name = "TAG_" + UpperCase(std::string_view(body + nameStart, p - nameStart));
  if (name == "TAG_SCRIPT") {
    size_t q = p;
    if (!FindPattern("</SCRIPT>", body, q, length)) return false;
    pos = q + 1;
    return true;  // no tag reported
  }
  size_t q = p;
  if (!FindPattern(">", body, q, length)) return false;
  attributes.assign(body + p, q - p);
  tag = name;
  pos = q;
  return true;
}

std::string CLinkExtractor::GetAttribute(std::string_view attributes, std::string_view name) {
  // Quoted text is blanked in the copy that is searched, so a name inside a
  // value is never taken for an attribute; outside quotes the text itself is
  // upper-cased (a value keeps its case only when quoted).
  std::string text(attributes);
  std::string search(attributes);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) {
      search[i] = ' ';
    } else {
      text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
      search[i] = text[i];
    }
  }
  const size_t at = search.find(name);
  if (at == std::string::npos) return {};
  std::string_view rest = Trim(std::string_view(text).substr(at + name.size()));
  if (rest.empty() || rest.front() != '=') return {};
  rest = Trim(rest.substr(1));
  if (rest.empty() || rest.front() != '"') return {};
  rest.remove_prefix(1);
  const size_t close = rest.find('"');
  if (close == std::string_view::npos) return {};
  return std::string(Trim(rest.substr(0, close)));
}

std::string CLinkExtractor::ResolveLink(std::string_view linkIn) const {
  std::string link(linkIn.substr(0, linkIn.find_first_of("#?")));
  if (download::HasScheme(link)) {
    const auto address = download::ParseWebAddress(link);
    if (!address) return {};
    // The scheme and port stay as the link gives them: an https file is
    // fetched over https, and a server on another port is another server.
    return address->scheme + "://" + address->server + address->path;
  }
  if (StartsNoCase(link, "vbscript:") || StartsNoCase(link, "javascript:") || StartsNoCase(link, "mailto:")) return {};
  if (link.empty()) return {};
  if (link.front() == '/') {
    if (link.size() > 1 && link[1] == '/') {
      // A scheme-relative link names a server of its own.
      const auto address = download::ParseWebAddress(m_scheme + ":" + link);
      return address ? address->Text() : std::string();
    }
    link = m_scheme + "://" + m_server + link;
  } else {
    link = m_scheme + "://" + m_base + link;
  }
  // The parsed form resolves "." and ".." against the page's folder.
  const auto address = download::ParseWebAddress(link);
  return address ? address->Text() : std::string();
}

bool CLinkExtractor::IsPageLink(std::string_view addressText) {
  const auto address = download::ParseWebAddress(addressText);
  if (!address) return false;
  if (address->path == "/") return true;
  const std::string path = LowerCase(address->path);
  const std::string last = path.substr(path.rfind('/') + 1);
  const size_t dot = last.rfind('.');
  if (dot == std::string::npos) return true;
  const std::string ext = last.substr(dot);
  for (const char* page : kPageExtensions)
    if (ext == page) return true;
  return false;
}

void CLinkExtractor::AddLink(const std::string& tag, const std::string& attributes) {
  for (const LinkTag& t : kLinkTags) {
    if (tag != t.tag) continue;
    if (!t.attribute) return;
    const std::string value = GetAttribute(attributes, t.attribute);
    if (value.empty()) return;
    std::string address = ResolveLink(value);
    if (address.empty()) return;
    (IsPageLink(address) ? m_pageLinks : m_fileLinks).push_back(std::move(address));
    return;
  }
}
