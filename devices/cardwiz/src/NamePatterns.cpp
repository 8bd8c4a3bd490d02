/*
 * Works with file names built around a number: formats them from patterns such as "DSC%4.4i",
 * turns patterns into wildcards, moves a number from one pattern to another, and finds the next
 * unused number in a folder. FindConversion parses the pattern for FormatPattern and
 * ReformatNumber, while MakeWildcard does its own looser search. NextNumberedName scans the folder
 * unless the caller's CNumberCache already knows the highest number. The partner functions pair
 * files that share a base name, with IsPartnerName as the common test, and small path helpers
 * close the set.
 */
#include "cardwiz/NamePatterns.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/MediaKinds.h"

namespace cardwiz {

namespace {

constexpr size_t kMaxWildcardText = 259;
constexpr int kMaxPatternWidth = 64;
// Wider number fields do not fit a 64-bit count.
constexpr size_t kMaxNumberField = 18;

// Where the number conversion sits: "%" at `start`, width, digit count, and
// the position just after its "i".
struct Conversion {
  // npos means that the pattern has no usable conversion; callers test this before they use the
  // other fields.
  size_t start = std::string_view::npos;
  size_t end = 0;
  int width = 0;
  // -1 means that no "." was given, which differs from 0: with 0 the number zero prints as
  // nothing.
  int digits = -1;
};

// Looks at the first "%" only. "IMG_%4.4i" gives start 4, end 9, width 4 and digits 4.
Conversion FindConversion(std::string_view pattern) {
  Conversion c;
  const size_t percent = pattern.find('%');
  if (percent == std::string_view::npos) return c;
  size_t i = percent + 1;
  // Up to the first letter: it has to be "i".
  while (i < pattern.size() && !std::isalpha(static_cast<unsigned char>(pattern[i]))) ++i;
  if (i >= pattern.size() || pattern[i] != 'i') return c;
  const std::string_view field = pattern.substr(percent + 1, i - percent - 1);
  // The width and digit count: digits, optionally "." and digits.
  size_t k = 0;
  // Both values are capped at 1000 while they are read, so a long run of digits cannot overflow an
  // int.
  int width = 0, digits = -1;
  while (k < field.size() && std::isdigit(static_cast<unsigned char>(field[k]))) width = std::min(width * 10 + (field[k++] - '0'), 1000);
  if (k < field.size() && field[k] == '.') {
    ++k;
    digits = 0;
    while (k < field.size() && std::isdigit(static_cast<unsigned char>(field[k])))
      digits = std::min(digits * 10 + (field[k++] - '0'), 1000);
  }
  if (k != field.size()) return c;  // something else between "%" and "i"
  c.start = percent;
  c.end = i + 1;
  c.width = std::min(width, kMaxPatternWidth);
  c.digits = std::min(digits, kMaxPatternWidth);
  return c;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Matches without recursion by remembering the latest "*" and letting it swallow one more
// character after each mismatch. For "*.JPG" and "A.B.JPG" the star grows from nothing to "A.B",
// after which ".JPG" fits. Going back to the latest star is enough, as an earlier one could gain
// nothing more.
bool MatchFrom(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    // A "*" in the pattern is kept out of the literal comparison, so it stays a wildcard even when
    // the name has a "*" at that place.
    if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && Lower(p[pi]) == Lower(n[ni])))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool IsLetter(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes of multi-byte characters count as letters, so a name is never cut
  // inside one.
  return std::isalpha(u) || u >= 0x80;
}

}  // namespace

// Follows printf's rules for width and digit count: "IMG_%4.4i" with 7 gives "IMG_0007". A number
// longer than its field is not cut, and a pattern without a conversion comes back unchanged.
std::string FormatPattern(std::string_view pattern, int64_t number) {
  const Conversion c = FindConversion(pattern);
  if (c.start == std::string_view::npos) return std::string(pattern);
  const bool negative = number < 0;
  // Negating as unsigned also works for the lowest int64_t, whose magnitude does not fit the
  // signed type.
  const uint64_t magnitude = negative ? 0ULL - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  std::string digits = std::to_string(magnitude);
  if (c.digits == 0 && number == 0) digits.clear();
  // Zeros go in before the sign and blanks after it, so -7 with four digits and width 6 gives "
  // -0007".
  if (c.digits > 0 && digits.size() < static_cast<size_t>(c.digits)) digits.insert(0, c.digits - digits.size(), '0');
  if (negative) digits.insert(0, 1, '-');
  if (digits.size() < static_cast<size_t>(c.width)) digits.insert(0, c.width - digits.size(), ' ');
  std::string out(pattern.substr(0, c.start));
  out += digits;
  out += pattern.substr(c.end);
  return out;
}

// "DSC%4.4i.JPG" gives "DSC*.JPG". What stands between "%" and "i" is not checked, so this can
// find a number where FindConversion finds none.
std::string MakeWildcard(std::string_view pattern) {
  const size_t percent = pattern.find('%');
  if (percent == std::string_view::npos) return std::string(pattern);
  size_t i = percent + 1;
  while (i < pattern.size() && !std::isalpha(static_cast<unsigned char>(pattern[i]))) ++i;
  if (i >= pattern.size() || pattern[i] != 'i') return std::string(pattern);
  return std::string(pattern.substr(0, percent)) + "*" + std::string(pattern.substr(i + 1));
}

// Reads the number at the place where `pattern` has its conversion: with "DSC%4.4i" and
// "SND%4.4i", "DSC0012" becomes "SND0012". The text before the number is not compared. Reading
// stops at the first non-digit or at the width, so a conversion without a width gives 0. If
// `pattern` has no conversion, `name` comes back and `newPattern` is not used.
std::string ReformatNumber(std::string_view pattern, std::string_view name, std::string_view newPattern) {
  const Conversion c = FindConversion(pattern);
  if (c.start == std::string_view::npos) return std::string(name);
  int64_t number = 0;
  if (c.start < name.size()) {
    const std::string_view field = name.substr(c.start, static_cast<size_t>(c.width));
    for (char ch : field) {
      if (!std::isdigit(static_cast<unsigned char>(ch))) break;
      // Further digits are dropped once the number has 18 of them, which keeps it inside int64_t.
      if (number < 100000000000000000LL) number = number * 10 + (ch - '0');
    }
  }
  return FormatPattern(newPattern, number);
}

std::string BuildPatternFolder(std::string_view pattern, std::string_view name, std::string_view newPattern,
                               std::string_view root) {
  return std::string(root) + "/" + ReformatNumber(pattern, name, newPattern);
}

// A name without a dot is matched as if it ended in one, so "*.*" also takes "README". The pattern
// then has to allow for that dot: a plain "README" does not match the name "README".
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern.size() > kMaxWildcardText || name.size() > kMaxWildcardText) return false;
  if (name.find('.') == std::string_view::npos) {
    const std::string dotted = std::string(name) + ".";
    return MatchFrom(pattern, dotted);
  }
  return MatchFrom(pattern, name);
}

// Leaves `highest` untouched when the key is not there.
bool CNumberCache::Find(const std::string& key, uint64_t& highest) const {
  for (const auto& [k, v] : m_entries)
    if (k == key) {
      highest = v;
      return true;
    }
  return false;
}

void CNumberCache::Set(const std::string& key, uint64_t highest) {
  for (auto& [k, v] : m_entries)
    if (k == key) {
      v = highest;
      return;
    }
  m_entries.emplace_back(key, highest);
}

bool NextNumberedName(const std::string& path, std::string& out) { return NextNumberedName(path, out, nullptr); }

// Everything after the last letter of the base name is the number field. "DSC0007.JPG" gives the
// base "DSC" and width 4; if the highest file there is "DSC0012.AVI", the result is "DSC0013.JPG".
// No file is created, and `out` is set on success only.
bool NextNumberedName(const std::string& path, std::string& out, CNumberCache* cache) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string file = path.substr(folder.size());
  const size_t dot = file.rfind('.');
  std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);

  // Signs such as "_" are not letters and belong to the field: "IMG_0007" leaves "IMG" and a width
  // of 5.
  size_t keep = base.size();
  while (keep > 0 && !IsLetter(base[keep - 1])) --keep;
  size_t width = base.size() - keep;
  base.resize(keep);
  // A name that ends in a letter gets a four-character base and four digits: "party" starts at
  // "part0001" and "ab" at "ab__0001".
  if (width == 0) {
    base.resize(std::min<size_t>(base.size(), 4));
    // Never cut a multi-byte character in two.
    while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0xC0) base.pop_back();
    base.resize(4, '_');
    width = 4;
  }
  if (width > kMaxNumberField) {
    SetLastErrorText(LoadText(kTextNoFreeNumber));
    return false;
  }

  // The highest number among the names of this base, any extension.
  std::string key = folder + "\n" + std::to_string(width) + "\n";
  // Lower case, because the folder scan ignores case too. The extension is left out of the key, as
  // files of different extensions share one run of numbers.
  for (char c : base) key += Lower(c);
  // The first number too big for the field, 10000 for width 4. nameFor needs n below it, or the
  // count of zeros to insert would wrap around.
  uint64_t limit = 1;
  for (size_t i = 0; i < width; ++i) limit *= 10;
  auto nameFor = [&](uint64_t n) {
    std::string number = std::to_string(n);
    number.insert(0, width - number.size(), '0');
    return folder + base + number + extension;
  };
  uint64_t highest = 0;
  bool known = cache && cache->Find(key, highest);
  // A remembered number whose name got taken meanwhile sends us to the folder.
  struct stat st {};
  if (known && highest + 1 < limit && ::stat(nameFor(highest + 1).c_str(), &st) == 0) known = false;
  if (!known) {
    // Also the result when the folder cannot be opened, so numbering then starts at 1.
    highest = 0;
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Shorter names are dropped first, which keeps the indexing and the substr below in range.
        if (name.size() < base.size() + width) continue;
        bool same = true;
        for (size_t i = 0; i < base.size() && same; ++i) same = Lower(name[i]) == Lower(base[i]);
        if (!same) continue;
        const std::string_view field = name.substr(base.size(), width);
        if (!std::all_of(field.begin(), field.end(),
                         [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }))
          continue;
        // Without this test "DSC00123.JPG" would count as number 12 for width 4.
        if (name.size() > base.size() + width && name[base.size() + width] != '.') continue;
        // The field holds 1 to 18 digits, so stoull neither throws nor overflows.
        highest = std::max<uint64_t>(highest, std::stoull(std::string(field)));
      }
      ::closedir(dir);
    }
  }
  if (highest + 1 >= limit) {
    SetLastErrorText(LoadText(kTextNoFreeNumber));
    return false;
  }
  // Stores the number just given out, so the next call with this cache moves on even if the file
  // has not been written yet.
  if (cache) cache->Set(key, highest + 1);
  out = nameFor(highest + 1);
  return true;
}

// The same base in any case, another extension, and a picture or sound as candidate: "DSC1.WAV" is
// a partner of "DSC1.JPG", "DSC1.AVI" is not.
bool IsPartnerName(std::string_view file, std::string_view candidate) {
  if (candidate == file) return false;
  const size_t dot = file.rfind('.');
  const std::string_view base = dot == std::string_view::npos ? file : file.substr(0, dot);
  const size_t d = candidate.rfind('.');
  // Equal lengths are checked here so that the loop can index both names.
  if (d == std::string_view::npos || d != base.size()) return false;
  for (size_t i = 0; i < d; ++i)
    if (Lower(candidate[i]) != Lower(base[i])) return false;
  if (GetExtension(candidate) == GetExtension(file)) return false;
  return IsPictureFile(candidate) || IsSoundFile(candidate);
}

std::vector<std::string> FindPartnerNames(std::string_view file, const std::vector<std::string>& names) {
  std::vector<std::string> partners;
  for (const std::string& name : names)
    if (IsPartnerName(file, name)) partners.push_back(name);
  std::sort(partners.begin(), partners.end());
  partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
  return partners;
}

// The first partner in byte order, whatever the order of `names`; empty if there is none.
std::string FindPartnerName(std::string_view file, const std::vector<std::string>& names) {
  const std::vector<std::string> partners = FindPartnerNames(file, names);
  return partners.empty() ? std::string() : partners.front();
}

bool FindPartnerFile(const std::string& path, std::string& outPath, std::string& outName) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string file = path.substr(folder.size());
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsPartnerName(file, name)) continue;
    struct stat st {};
    // A folder or other special entry with a fitting name is no partner.
    if (::stat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  const std::string name = FindPartnerName(file, names);
  if (name.empty()) return false;
  outPath = folder + name;
  outName = name;
  return true;
}

// Returns the index of the first match, or -1 with `out` untouched. For "/c/DSC1.JPG" it accepts a
// sound "/c/DSC1.WAV" or a video "/c/DSC1_audio.AVI".
int FindSoundPartnerInList(const std::vector<std::string>& paths, const std::string& picture, std::string* out) {
  const size_t slash = picture.rfind('/');
  const size_t dot = picture.rfind('.');
  // A dot before the last "/" belongs to a folder, so the path is then used whole.
  const std::string base = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                               ? picture
                               : picture.substr(0, dot);
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& p = paths[i];
    const bool sound = WildcardMatch(base + ".*", p) && IsSoundFile(p);
    const bool video = WildcardMatch(base + "_audio.*", p) && IsVideoFile(p);
    if (!sound && !video) continue;
    if (out) *out = p;
    return static_cast<int>(i);
  }
  return -1;
}

// "card/DCIM/100A/x.jpg" gives "card", "DCIM/100A/x.jpg", "DCIM/100A" and "x.jpg". Null outputs
// are skipped. The outputs are cleared first, so `path` must not view one of them.
void SplitDevicePath(std::string_view path, std::string* first, std::string* rest, std::string* folder,
                     std::string* name) {
  for (std::string* s : {first, rest, folder, name})
    if (s) s->clear();
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) {
    if (first) *first = path;
    return;
  }
  if (first) *first = path.substr(0, slash);
  const std::string_view r = path.substr(slash + 1);
  if (rest) *rest = r;
  const size_t last = r.rfind('/');
  if (folder && last != std::string_view::npos) *folder = r.substr(0, last);
  if (name) *name = last == std::string_view::npos ? r : r.substr(last + 1);
}

std::string GetExtension(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  // A dot followed by a "/" sits in a folder name and starts no extension.
  if (path.find('/', dot) != std::string_view::npos) return {};
  return std::string(path.substr(dot + 1));
}

// Results for the parents are ignored, as mkdir also fails for those that exist. True means that
// the last folder was created by this call; one that was already there gives false.
bool CreateFolderTree(const std::string& path) {
  for (size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1))
    ::mkdir(path.substr(0, i).c_str(), 0777);
  return ::mkdir(path.c_str(), 0777) == 0;
}

// The result is a single path component: "../x" becomes ".._x", and an empty name, "." or ".."
// becomes "_".
std::string SafeBaseName(std::string_view name) {
  std::string out;
  for (char c : name) out += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
  if (out.empty() || out == "." || out == "..") out = "_";
  return out;
}

}  // namespace cardwiz
