/*
 * Gives the album tests their resources, scratch folders and sample pictures, and reads generated
 * pages back. A test passes Resources() to a model or generator, lets pictures and albums be
 * written below a TempFolder, and then inspects the pages with StartTags, TitleText and the
 * decoders. Comparisons are thus made on names and values as a browser would understand them, not
 * on raw markup. The functions are inline so that several test sources can include them.
 */
#pragma once
// The album's resource library and a private work folder for the tests.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "albumgen/AlbumGenerator.h"
#include "k32Base/OwnedHandles.h"
#include "k32File/k32File.h"
#include "platform/ResourceBlob.h"
#include "platform/ResourceLibrary.h"

namespace albumtest {

// Loaded on the first call and kept for the rest of the run; the callbacks in Resources() share
// this one handle.
inline HINSTANCE Library() {
  static HINSTANCE h = LoadResourceLibrary("Albumgen_Res");
  return h;
}

// The callbacks capture nothing and fetch the handle when called, so the result can be copied and
// kept freely.
inline albumgen::AlbumResources Resources() {
  albumgen::AlbumResources r;
  r.text = [](unsigned id) { return platform::LoadResourceString(Library(), id); };
  // An unknown id or an unavailable library gives an empty vector. The bytes are copied out of the
  // library's entry.
  r.data = [](unsigned id) {
    std::vector<uint8_t> bytes;
    if (auto* lib = platform::ResourceLibrary::FromHandle(Library()))
      if (const auto* e = lib->Find(platform::res::kTypeData, id))
        bytes.assign(e->data.begin(), e->data.end());
    return bytes;
  };
  return r;
}

// Owns one folder on disk and removes it with all its contents at the end of the scope. Do not
// copy an object: the copy's destructor would remove the same folder.
class TempFolder {
 public:
  TempFolder() {
    std::string dir = (std::filesystem::temp_directory_path() / "albumgen-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer, and `dir` holds
    // the real name only afterwards.
    if (::mkdtemp(dir.data())) path_ = dir;
  }
  ~TempFolder() {
    // The error code overload reports failures without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Ends in a slash, so a file name can be appended directly.
  std::string Path() const { return path_.string() + "/"; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A w x h JPEG of noisy colour (hard to compress, so byte limits bite).
inline bool MakeJpeg(const std::string& path, int w, int h) {
  HBUF32 raw = nullptr;
  if (!buf32Alloc(&raw, 24, w, h, BUF32_KIND_PLAIN, nullptr)) return false;
  // Takes over the buffer, which is then released on return whether or not the write succeeds.
  k32base::OwnedBuffer b(raw);
  // A fixed seed makes the same picture on each run.
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    BYTE* row = buf32PointAddr(raw, 0, y);
    for (int x = 0; x < w * 3; ++x) {
      seed = seed * 1103515245u + 12345u;
      // A diagonal ramp plus noise of 0 to 63, drawn anew for each colour byte. Sums above 255
      // wrap: pixel 1000 in row 20 gives 255, and noise of 1 turns it into 0.
      row[x] = static_cast<BYTE>((x / 3 + y) / 4 + ((seed >> 16) & 63));
    }
  }
  return kfFileWriteBuffer(path.c_str(), k32FileGetFormatID("jpg", 0), raw, nullptr, IMGTYPE_RGB24,
                           0, 0, nullptr, nullptr) == KF_OK;
}

// One start tag of a page as a browser's tokenizer reads it: the name in
// lower case and the attributes with their values, character references
// decoded.
struct Tag {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  // The first of several equal names wins. Null means the attribute is absent, while one without a
  // value gives an empty string. The pointer refers into this tag.
  const std::string* Find(const std::string& attribute) const {
    for (const auto& [n, v] : attributes)
      if (n == attribute) return &v;
    return nullptr;
  }
};

// One pass only: "&amp;lt;" becomes "&lt;" and is not decoded again. References outside the table
// are copied as they stand.
inline std::string DecodeReferences(const std::string& s) {
  static const std::pair<const char*, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool found = false;
    for (const auto& [ref, c] : kNamed) {
      const std::string r(ref);
      if (s.compare(i, r.size(), r) == 0) {
        out.push_back(c);
        i += r.size();
        found = true;
        break;
      }
    }
    if (!found) out.push_back(s[i++]);
  }
  return out;
}

// The start tags of `page`, attributes read by the rules of HTML's tokenizer
// (a value in double or single quotes, or unquoted up to a blank or '>').
inline std::vector<Tag> StartTags(const std::string& page) {
  std::vector<Tag> tags;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
  size_t i = 0;
  while ((i = page.find('<', i)) != std::string::npos) {
    ++i;
    // End tags, comments and a lone '<' are passed over; `i` is already beyond the '<', so the
    // search moves on.
    if (i >= page.size() || !std::isalpha(static_cast<unsigned char>(page[i]))) continue;
    Tag tag;
    while (i < page.size() && !blank(page[i]) && page[i] != '/' && page[i] != '>')
      tag.name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(page[i++]))));
    while (i < page.size()) {
      while (i < page.size() && (blank(page[i]) || page[i] == '/')) ++i;
      if (i >= page.size() || page[i] == '>') break;
      // The first character is taken whatever it is, even '=', so each round consumes something
      // and the loop ends.
      std::string name(1, static_cast<char>(std::tolower(static_cast<unsigned char>(page[i++]))));
      while (i < page.size() && !blank(page[i]) && page[i] != '/' && page[i] != '>' && page[i] != '=')
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(page[i++]))));
      while (i < page.size() && blank(page[i])) ++i;
      std::string value;
      if (i < page.size() && page[i] == '=') {
        ++i;
        while (i < page.size() && blank(page[i])) ++i;
        if (i < page.size() && (page[i] == '"' || page[i] == '\'')) {
          const char quote = page[i++];
          // A '>' or blank inside quotes belongs to the value. If the closing quote is missing,
          // the value runs to the end of the page.
          const size_t end = page.find(quote, i);
          value = page.substr(i, end == std::string::npos ? std::string::npos : end - i);
          i = end == std::string::npos ? page.size() : end + 1;
        } else {
          while (i < page.size() && !blank(page[i]) && page[i] != '>') value.push_back(page[i++]);
        }
      }
      // Decoded only after the value has been cut out, so a "&quot;" in it cannot end it early.
      tag.attributes.emplace_back(name, DecodeReferences(value));
    }
    tags.push_back(std::move(tag));
  }
  return tags;
}

// A percent-encoded reference back to the bytes it stands for.
inline std::string DecodePercent(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must be there: "%4" at the end or "%zz" is copied unchanged, while "%20" becomes
    // a blank.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The text between <title> and </title>, references decoded.
inline std::string TitleText(const std::string& page) {
  const size_t open = page.find("<title>");
  const size_t close = page.find("</title>");
  // A missing or misplaced tag gives the same empty result as an empty title.
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  // 7 is the length of "<title>".
  return DecodeReferences(page.substr(open + 7, close - open - 7));
}

}  // namespace albumtest
