// Name patterns, numbering and wildcard rules of the transfer library.

#include <gtest/gtest.h>

#include <filesystem>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/NamePatterns.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace cardwiz;

namespace {

// Covers the naming rules a transfer relies on: patterns with one number field, the next free
// number in a folder, partners that share a picture's name, wildcards, and the splitting and
// cleaning of paths. A pattern can be written out with a number, turned into a wildcard, or used
// to read a number back so that another pattern can write it. Numbering looks at the names present
// in the destination, and a cache passed from call to call carries the last number on. The tests
// that need real files each work in scratch folders.
TEST(NamePatterns, FormatWildcardAndReformat) {
  const struct {
    const char* pattern;
    int64_t number;
    const char* formatted;
    const char* wildcard;
  } cases[] = {
      {"DCIM/%3.3iKAVLO", 123, "DCIM/123KAVLO", "DCIM/*KAVLO"},
      {"DSC%5.5i", 7, "DSC00007", "DSC*"},
      {"IMG%4i", 42, "IMG  42", "IMG*"},
      {"DCIM/%3.3d", 5, "DCIM/%3.3d", "DCIM/%3.3d"},           // only "i" is a number
      {"%s%n%5.5i%x", 9, "%s%n%5.5i%x", "%s%n%5.5i%x"},         // first conversion is not a number: plain text
      {"A%2.2iB%3.3i", 1, "A01B%3.3i", "A*B%3.3i"},             // one number only
      {"plain", 3, "plain", "plain"},
      {"trail%", 3, "trail%", "trail%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatPattern(c.pattern, c.number), c.formatted) << c.pattern;
    EXPECT_EQ(MakeWildcard(c.pattern), c.wildcard) << c.pattern;
  }
  // The output stops at 64 characters, 63 zeros and the digit, however wide the pattern asks for.
  EXPECT_EQ(FormatPattern("%1000.1000i", 1), std::string(63, '0') + "1");  // widths are bounded
  // The first pattern locates and reads 123 in the name, and the second writes it with five
  // digits.
  EXPECT_EQ(ReformatNumber("DCIM/%3.3iKAVLO", "DCIM/123KAVLO", "DSC%5.5i"), "DSC00123");
  // Text after the number is not carried over, so the extension is lost and a caller that needs it
  // must add it again.
  EXPECT_EQ(ReformatNumber("DSC%5.5i", "DSC00042.JPG", "IMG_%4.4i"), "IMG_0042");
  // Without a number field in the first pattern there is nothing to read, and the name comes back
  // unchanged.
  EXPECT_EQ(ReformatNumber("plain", "name", "DSC%5.5i"), "name");
  EXPECT_EQ(ReformatNumber("DSC%5.5i", "DS", "X%2.2i"), "X00");  // a short name reads as 0
  EXPECT_EQ(BuildPatternFolder("DCIM/%3.3iKAVLO", "DCIM/101KAVLO", "%3.3iNEW", "/dest"), "/dest/101NEW");
}

// The new number is one above the highest in use for the same prefix; the number in the requested
// name plays no part, so DSC00009 becomes DSC00006 when 5 is the highest. A name without digits
// keeps up to four letters, filled up with "_", and gets four digits: "photo" gives "phot0001" and
// "ab" gives "ab__0001".
TEST(NamePatterns, NextNumberedName) {
  const struct {
    std::vector<const char*> present;
    const char* path;
    const char* next;  // null: no number is free
  } cases[] = {
      {{"DSC00001.JPG"}, "DSC00001.JPG", "DSC00002.JPG"},
      {{}, "IMG_0001.JPG", "IMG00001.JPG"},            // "_" belongs to the number field
      {{}, "photo.jpg", "phot0001.jpg"},
      {{"LOOS0001.JPG"}, "LOOSE.WAV", "LOOS0002.WAV"},
      {{}, "ab.jpg", "ab__0001.jpg"},
      {{"DSC00001.JPG", "DSC00005.JPG"}, "DSC00009.JPG", "DSC00006.JPG"},  // gaps are not filled
      {{"DSC00007.WAV"}, "DSC00001.JPG", "DSC00008.JPG"},                  // every extension counts
      {{"dsc00003.jpg"}, "DSC00001.JPG", "DSC00004.JPG"},                  // without case
      {{"DSC0000X.JPG", "DSC000077.JPG", "DSC00002"}, "DSC00001.JPG", "DSC00003.JPG"},
      {{"DSC99999.JPG"}, "DSC00001.JPG", nullptr},
      {{}, "0001.JPG", "0001.JPG"},
  };
  // In the row with three odd names, DSC0000X has no number and DSC000077 has one digit too many,
  // so both are ignored. DSC00002 counts even without an extension, which gives 3.
  for (const auto& c : cases) {
    const fs::path dir = vmbtest::MakeScratchDir("numbers");
    for (const char* name : c.present) vmbtest::WriteFile(dir / name, "x");
    std::string out;
    // Drops any earlier error, so the text compared below belongs to this call.
    DiscardLastError();
    const bool ok = NextNumberedName((dir / c.path).string(), out);
    EXPECT_EQ(ok, c.next != nullptr) << c.path;
    if (c.next) {
      EXPECT_EQ(out, (dir / c.next).string());
    } else {
      EXPECT_EQ(GetLastErrorText(), LoadText(kTextNoFreeNumber));
    }
  }
}

TEST(NamePatterns, NumbersOfOneTransferReadTheFolderOnce) {
  const fs::path dir = vmbtest::MakeScratchDir("cached");
  vmbtest::WriteFile(dir / "DSC00004.JPG", "x");
  CNumberCache cache;
  std::string out;
  ASSERT_TRUE(NextNumberedName((dir / "DSC00001.JPG").string(), out, &cache));
  EXPECT_EQ(out, (dir / "DSC00005.JPG").string());
  // Handed out counts as taken, even before the file is there.
  ASSERT_TRUE(NextNumberedName((dir / "DSC00001.WAV").string(), out, &cache));
  // Pictures and sounds with the same prefix draw from one series, so the WAV gets 6 after the JPG
  // got 5.
  EXPECT_EQ(out, (dir / "DSC00006.WAV").string());
  // Someone else took the next one: the folder is read again.
  vmbtest::WriteFile(dir / "DSC00009.JPG", "x");
  // 7 is the number the cache would give next. Finding it taken must lead to a fresh look at the
  // folder: merely stepping on would give 8, whereas the highest name present, 9, leads to 10.
  vmbtest::WriteFile(dir / "DSC00007.JPG", "x");
  ASSERT_TRUE(NextNumberedName((dir / "DSC00001.JPG").string(), out, &cache));
  EXPECT_EQ(out, (dir / "DSC00010.JPG").string());
  // Each prefix has its own series within one cache: IMG starts at 1 although DSC has reached 10.
  ASSERT_TRUE(NextNumberedName((dir / "IMG_0001.JPG").string(), out, &cache));
  EXPECT_EQ(out, (dir / "IMG00001.JPG").string());
}

// A picture's partner shares its name before the extension, case aside,
// and is a picture or a sound of another extension.
TEST(NamePatterns, SoundPartners) {
  const struct {
    const char* candidate;
    bool partner;
  } cases[] = {
      {"IMG0001.WAV", true},  {"img0001.wav", true},   {"IMG0001.TIF", true},  {"IMG0001.JPG", false},
      {"IMG0001.AVI", false}, {"IMG0001.TXT", false},  {"IMG00011.WAV", false}, {"IMG0001.x.WAV", false},
      {"IMG000.WAV", false},  {"IMG0001_audio.AVI", false},
  };
  // Only the last extension is removed before comparing, so "IMG0001.x.WAV" has the base
  // "IMG0001.x" and fails. The AVI shares the base but is a video, which is not accepted as a
  // partner.
  for (const auto& c : cases) EXPECT_EQ(IsPartnerName("IMG0001.JPG", c.candidate), c.partner) << c.candidate;
  // The choice does not follow the order of the list: MP3 wins over the WAV listed before it, just
  // as TIF precedes WAV in the full list below.
  EXPECT_EQ(FindPartnerName("IMG0001.JPG", {"IMG0002.WAV", "IMG0001.WAV", "IMG0001.MP3", "IMG0001.JPG"}), "IMG0001.MP3");
  EXPECT_EQ(FindPartnerName("IMG0001.JPG", {"IMG0002.WAV"}), "");
  EXPECT_EQ(FindPartnerNames("IMG0001.JPG", {"IMG0001.WAV", "IMG0002.WAV", "IMG0001.TIF", "IMG0001.JPG", "IMG0001.AVI"}),
            (std::vector<std::string>{"IMG0001.TIF", "IMG0001.WAV"}));

  const fs::path dir = vmbtest::MakeScratchDir("partners");
  vmbtest::WriteFile(dir / "DSC00001.JPG", "p");
  vmbtest::WriteFile(dir / "dsc00001.wav", "s");
  fs::create_directories(dir / "DSC00001.MP3");  // a folder is nobody's partner
  std::string path, name;
  ASSERT_TRUE(FindPartnerFile((dir / "DSC00001.JPG").string(), path, name));
  // The name comes back as the folder spells it, not in the case of the picture, so it can be
  // opened where case matters.
  EXPECT_EQ(name, "dsc00001.wav");
  EXPECT_EQ(path, (dir / "dsc00001.wav").string());
  EXPECT_FALSE(FindPartnerFile((dir / "DSC00002.JPG").string(), path, name));
}

TEST(NamePatterns, WildcardsPathsAndSafeNames) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } matches[] = {
      {"DSC*", "dsc00001.jpg", true}, {"DSC00001.*", "DSC00001", true}, {"*.JPG", "a.b.jpg", true},
      {"DSC?????.JPG", "DSC0001.JPG", false}, {"DSC*", "IMG1.JPG", false}, {"*", "", true},
  };
  // Matching ignores case, and ".*" also accepts a name with no dot. Each "?" takes exactly one
  // character: five of them cannot match the four digits of DSC0001.
  for (const auto& m : matches) EXPECT_EQ(WildcardMatch(m.pattern, m.name), m.match) << m.pattern << " " << m.name;
  // Overlong names are refused before the pattern matters, since "*" would otherwise match them.
  EXPECT_FALSE(WildcardMatch("*", std::string(300, 'a')));

  std::string first, rest, folder, name;
  SplitDevicePath("Cam/DCIM/100CAM/IMG.JPG", &first, &rest, &folder, &name);
  EXPECT_EQ(first, "Cam");
  EXPECT_EQ(rest, "DCIM/100CAM/IMG.JPG");
  EXPECT_EQ(folder, "DCIM/100CAM");
  EXPECT_EQ(name, "IMG.JPG");
  SplitDevicePath("Cam", &first, &rest, &folder, &name);
  EXPECT_EQ(first, "Cam");
  // The strings still hold parts of the previous path, so the split must empty the ones it has no
  // value for.
  EXPECT_TRUE(rest.empty() && folder.empty() && name.empty());

  // The dot belongs to the folder, so the search for an extension must not go back past the last
  // slash.
  EXPECT_EQ(GetExtension("/a.b/file"), "");
  EXPECT_EQ(GetExtension("/a/file.jpeg"), "jpeg");
  // Separators become "_", so the result is a single path component. A name that is empty or just
  // "." or ".." becomes "_", while dots inside a longer name stay.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"../x", ".._x"}, {"..", "_"}, {".", "_"}, {"", "_"}, {"a/b\\c", "a_b_c"}, {"ok.JPG", "ok.JPG"}})
    EXPECT_EQ(SafeBaseName(in), out) << in;

  const fs::path dir = vmbtest::MakeScratchDir("tree");
  EXPECT_TRUE(CreateFolderTree((dir / "a" / "b" / "c").string()));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  // True means that a folder was made, so false for an existing tree is not by itself a failure.
  EXPECT_FALSE(CreateFolderTree((dir / "a" / "b").string()));
}

}  // namespace
