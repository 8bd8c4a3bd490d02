#include "kdvdrec/image/ImageNames.h"

#include <algorithm>
#include <array>

namespace kdvdrec {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first `bytes` bytes of s, backed off so that no multibyte character is split.
std::string CutBytes(const std::string& s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  std::size_t n = bytes;
  while (n > 0 && IsContinuation(static_cast<unsigned char>(s[n]))) --n;
  return s.substr(0, n);
}

// The ISO base/extension cut: base + suffix + "." + extension within 30 bytes.
std::string FitIsoFile(std::string base, std::string ext, const std::string& suffix) {
  const std::size_t c = base.size() + suffix.size();
  const std::size_t b = ext.size();
  if (c + b > kIsoNameMax) {
    const std::size_t d = c + b - kIsoNameMax;
    if (base.size() > d) {
      base = CutBytes(base, base.size() - d);
    } else if (b > d) {
      ext = CutBytes(ext, b - d);
    } else {
      ext.clear();
      base = CutBytes(base, kIsoNameMax - std::min(kIsoNameMax, suffix.size()));
    }
  }
  return base + suffix + "." + ext;
}

bool IsWideForbidden(char16_t c) {
  static constexpr std::array<char16_t, 9> kForbidden{u'"', u'*', u'/', u':', u'<', u'>', u'?', u'\\', u'|'};
  return std::find(kForbidden.begin(), kForbidden.end(), c) != kForbidden.end();
}

// Position of the extension's dot (not a dot in the first position), or npos.
std::size_t WideDot(const std::u16string& s) {
  const std::size_t dot = s.rfind(u'.');
  return dot == 0 ? std::u16string::npos : dot;
}

}  // namespace

std::string_view FileNamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string NormaliseIsoName(std::string_view name, bool isFolder) {
  const std::size_t lastDot = name.rfind('.');
  std::string out;
  bool inRun = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    char mapped = 0;
    if (c >= 'a' && c <= 'z') {
      mapped = static_cast<char>(c - 'a' + 'A');
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || c == '~' || c >= 0x80) {
      mapped = static_cast<char>(c);
    } else if (c == '.') {
      mapped = i == lastDot ? '.' : '_';
    }
    if (mapped != 0) {
      out += mapped;
      inRun = false;
    } else if (!inRun) {
      out += '_';
      inRun = true;
    }
  }
  if (out.empty()) out = "_";
  if (isFolder) return CutBytes(out, kIsoNameMax);
  const std::size_t dot = out.rfind('.');
  if (dot != std::string::npos && out.size() < kIsoNameMax + 2) return out;
  if (dot == std::string::npos) return FitIsoFile(out, std::string(), std::string());
  return FitIsoFile(out.substr(0, dot), out.substr(dot + 1), std::string());
}

std::u16string NormaliseWideName(std::u16string_view name) {
  std::size_t i = 0;
  while (i < name.size() && (name[i] < 0x21 || IsWideForbidden(name[i]))) ++i;
  std::u16string out;
  bool inRun = false;
  for (; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || IsWideForbidden(c)) {
      if (!inRun) out += u' ';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  while (!out.empty() && (out.back() == u' ' || out.back() == u'.')) out.pop_back();
  if (out.empty()) out = u"_";
  if (out.size() >= kWideNameMax) {
    const std::size_t excess = out.size() - kWideNameMax;
    const std::size_t dot = WideDot(out);
    std::u16string base = dot == std::u16string::npos ? out : out.substr(0, dot);
    std::u16string ext = dot == std::u16string::npos ? std::u16string() : out.substr(dot + 1);
    if (base.size() > excess) {
      base.resize(base.size() - excess);
    } else if (ext.size() > excess) {
      ext.resize(ext.size() - excess);
    } else {
      ext.clear();
      base.resize(std::min(base.size(), kWideNameMax - 1));
    }
    out = dot == std::u16string::npos ? base : base + u"." + ext;
  }
  return out;
}

std::string IsoNameWithCounter(const std::string& normalised, bool isFolder, int counter) {
  const std::string suffix = "_" + std::to_string(counter);
  if (isFolder) return CutBytes(normalised, kIsoNameMax - std::min(kIsoNameMax, suffix.size())) + suffix;
  const std::size_t dot = normalised.rfind('.');
  if (dot == std::string::npos) return FitIsoFile(normalised, std::string(), suffix);
  return FitIsoFile(normalised.substr(0, dot), normalised.substr(dot + 1), suffix);
}

std::u16string WideNameWithCounter(const std::u16string& normalised, int counter) {
  std::u16string suffix;
  for (char c : "_" + std::to_string(counter)) suffix += static_cast<char16_t>(c);
  const std::size_t dot = WideDot(normalised);
  std::u16string base = dot == std::u16string::npos ? normalised : normalised.substr(0, dot);
  std::u16string ext = dot == std::u16string::npos ? std::u16string() : normalised.substr(dot);  // with the dot
  const std::size_t total = base.size() + suffix.size() + ext.size();
  if (total > kWideNameMax) {
    const std::size_t excess = total - kWideNameMax;
    if (base.size() > excess) {
      base.resize(base.size() - excess);
    } else {
      ext.resize(ext.size() > excess ? ext.size() - excess : 1);
      if (base.size() + suffix.size() + ext.size() > kWideNameMax) {
        base.resize(kWideNameMax - std::min(kWideNameMax, suffix.size() + ext.size()));
      }
    }
  }
  return base + suffix + ext;
}

}  // namespace kdvdrec
