#pragma once
// Name patterns of camera cards and the small routines around them. A
// pattern holds at most one number conversion: "%", a width, optionally "."
// and a digit count, and "i" ("DCIM/%3.3iKAVLO", "DSC%5.5i"); any other
// letter leaves the pattern plain text. Patterns come from settings files,
// so they go through FormatPattern and never through printf.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cardwiz {

// The pattern with its first number conversion written with `number`
// (width and digit count as printf's "%w.di" would, both at most 64); the
// rest of the text, any other "%" included, stays as it is.
std::string FormatPattern(std::string_view pattern, int64_t number);
// The search wildcard of a pattern: the number conversion becomes "*".
std::string MakeWildcard(std::string_view pattern);
// Reads the number of a name made with `pattern` and writes it with
// `newPattern`; the name itself when the pattern has no number.
std::string ReformatNumber(std::string_view pattern, std::string_view name, std::string_view newPattern);
// root + "/" + ReformatNumber(...).
std::string BuildPatternFolder(std::string_view pattern, std::string_view name, std::string_view newPattern,
                               std::string_view root);

// The path with the next free number for its base name in its folder, or
// false (and the last-error text) when the number field is full. The number
// field is the run of non-letters at the end of the base name; a name
// without one gets a 4-wide field after its first four characters (padded
// with "_"), as the older camera names of eight characters had it. Every
// extension counts and gaps are not filled.
bool NextNumberedName(const std::string& path, std::string& out);

// The highest numbers found in folders during one transfer, so that a folder
// is read once per name field and not once per file. Each name handed out
// counts as taken.
class CNumberCache {
 public:
  bool Find(const std::string& key, uint64_t& highest) const;
  void Set(const std::string& key, uint64_t highest);
  void Clear() { m_entries.clear(); }

 private:
  std::vector<std::pair<std::string, uint64_t>> m_entries;
};
bool NextNumberedName(const std::string& path, std::string& out, CNumberCache* cache);

// Whether `candidate`, a name in the folder of the file named `file`, goes
// with it as its picture or sound: the same name before the extension (case
// aside), another extension, and of picture or sound kind.
bool IsPartnerName(std::string_view file, std::string_view candidate);
// Every one of `names` that is a partner of `file`, in name order: the
// pictures and sounds that go with it under its new name. `names` are the
// file names of one folder, on a disk or on a camera.
std::vector<std::string> FindPartnerNames(std::string_view file, const std::vector<std::string>& names);
// The first of them; empty when there is none.
std::string FindPartnerName(std::string_view file, const std::vector<std::string>& names);
// The first other file of the same folder with the same name before the
// extension, another extension, and of picture or sound kind.
bool FindPartnerFile(const std::string& path, std::string& outPath, std::string& outName);
// Index of the first entry of `paths` that is the sound of `picture` (the
// same base with a sound extension, or base + "_audio" with a video one);
// -1 when none.
int FindSoundPartnerInList(const std::vector<std::string>& paths, const std::string& picture, std::string* out);

// Case-insensitive match of a whole name: "?" one character, "*" any run;
// a name without "." matches as if it ended with one. Texts over 259 bytes
// do not match.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// device "/" folder "/" name. Each output is optional.
void SplitDevicePath(std::string_view path, std::string* first, std::string* rest, std::string* folder,
                     std::string* name);
// The text after the last "."; empty when there is none or a "/" follows it.
std::string GetExtension(std::string_view path);
// Makes every folder along the path; false when the last one already existed
// or could not be made.
bool CreateFolderTree(const std::string& path);

// A name that came from a device, made safe as one file name: separators and
// control characters become "_", "." and ".." and empty names become "_".
std::string SafeBaseName(std::string_view name);

}  // namespace cardwiz
