#pragma once
// Finds the links of an HTML page without building a document tree: the
// tags that carry links are read from the bytes, their link attribute made
// absolute against the page, and each link filed as a page (one the crawl
// may follow) or a file (a download candidate). Links keep the order of the
// page; duplicates are kept (the engine drops them).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CLinkExtractor {
 public:
  virtual ~CLinkExtractor() = default;

  // The page being parsed: its scheme ("http" or "https"), server and path.
  // Clears both lists.
  void SetPage(std::string_view scheme, std::string_view server, std::string_view path);
  void Parse(const char* body, size_t length);

  const std::vector<std::string>& FileLinks() const { return m_fileLinks; }
  const std::vector<std::string>& PageLinks() const { return m_pageLinks; }

  // Pieces, public for the tests.
  // The value of `name` (upper case) in a tag's attribute text; empty when
  // the attribute is missing or its value is not in double quotes.
  static std::string GetAttribute(std::string_view attributes, std::string_view name);
  // The absolute address of a link found on the page, or empty when the
  // link is refused (another scheme, script code).
  std::string ResolveLink(std::string_view link) const;
  static bool IsPageLink(std::string_view address);

 private:
  // Reads the next tag from `pos`; false when parsing ends.
  bool NextTag(const char* body, size_t& pos, size_t length, std::string& tag, std::string& attributes) const;
  static bool FindPattern(std::string_view pattern, const char* body, size_t& pos, size_t length);
  void AddLink(const std::string& tag, const std::string& attributes);

  std::vector<std::string> m_fileLinks;
  std::vector<std::string> m_pageLinks;
  std::string m_scheme = "http";
  std::string m_server;
  std::string m_path;
  std::string m_base;  // server and page folder, ending in "/"
};
