/*
 * Runs the profile functions on real files and compares both the answers and the exact bytes left
 * on disk. Most tests write a small ini file through MakeIni and pass its full path; one uses a
 * bare name to reach the settings folder. The last test forks two writers to check that changes
 * made at the same time are all kept.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Gathers the awkward cases in one file: blanks around '=', a quoted value, a blank line between
// sections, a line that is no key, and a section repeated in another case. Several tests depend on
// its exact bytes, so a change here means recounting their lengths.
const char kSample[] =
    "; settings of the program\r\n"
    "[INTERNAL]\r\n"
    "Single Instance = 1 \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "\r\n"
    "[Paths]\r\n"
    "# a comment\r\n"
    "Last=/home/user/Pictures\r\n"
    "odd line without equals\r\n"
    "[paths]\r\n"
    "Second=2\r\n";

std::string MakeIni(const std::string& content = kSample) {
  fs::path p = vmbtest::MakeScratchDir() / "test.ini";
  vmbtest::WriteFile(p, content);
  return p.string();
}

// Builds the string from the returned length, not up to the first zero, so a wrong count fails the
// comparison as well.
std::string Get(const char* section, const char* key, const char* def, const std::string& file) {
  char buf[256];
  DWORD n = GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
  return std::string(buf, n);
}

}  // namespace

TEST(Profile, LooksUpValuesWithoutCaseTrimmedAndUnquoted) {
  const std::string ini = MakeIni();
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    std::string want;
  } cases[] = {
      {"INTERNAL", "Single Instance", "0", "1"},
      {"internal", "SINGLE INSTANCE", nullptr, "1"},
      {"INTERNAL", "Quoted", nullptr, "  spaced  "},
      {"Paths", "Last", nullptr, "/home/user/Pictures"},
      {"PATHS", "second", nullptr, "2"},  // from the repeated section
      {"Paths", "odd line without equals", "none", "none"},
      {"INTERNAL", "Missing", "fallback  ", "fallback"},
      {"NoSuchSection", "x", nullptr, ""},
  };
  // The wanted "1" comes from "Single Instance = 1 " with the blanks trimmed, while "  spaced  "
  // keeps its own because the quotes are removed only after trimming.
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def, ini), c.want) << c.key;
  EXPECT_EQ(GetPrivateProfileInt("INTERNAL", "Single Instance", 0, ini.c_str()), 1u);
}

TEST(Profile, IntegersTakeLeadingSignAndDigits) {
  // "b" stops at the 'x'; "d" has no digits and gives 0, while the empty "e" gives the default 99.
  // "f" is 2^32 + 1 and wraps to 1.
  const std::string ini = MakeIni("[N]\na=42\nb= -7x\nc=+3\nd=abc\ne=\nf=4294967297\n");
  struct Case {
    const char* key;
    INT want;
  } cases[] = {{"a", 42}, {"b", -7}, {"c", 3}, {"d", 0}, {"e", 99}, {"missing", 99}, {"f", 1}};
  for (const Case& c : cases) {
    // The function returns unsigned, so the cast is needed for "b": 4294967289 becomes -7.
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileInt("N", c.key, 99, ini.c_str())), c.want) << c.key;
  }
}

TEST(Profile, ListsAndTruncationFollowWindows) {
  const std::string ini = MakeIni();
  char buf[64];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, nullptr, buf, sizeof buf, ini.c_str());
  // Comparing n + 1 bytes takes in the list's end mark, which the count leaves out. The explicit
  // 16 is needed because a plain literal would end at its first zero. "[paths]" adds no second
  // name.
  EXPECT_EQ(std::string(buf, n + 1), std::string("INTERNAL\0Paths\0\0", 16));
  EXPECT_EQ(n, 15u);
  n = GetPrivateProfileString("paths", nullptr, nullptr, buf, sizeof buf, ini.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("Last\0Second\0\0", 13));
  n = GetPrivateProfileSection("Paths", buf, sizeof buf, ini.c_str());
  // 24 + 1 for the first entry, 8 + 1 for the second and 1 for the end mark make 35, so `n` is 34.
  // Both sections of the name contribute.
  EXPECT_EQ(std::string(buf, n + 1), std::string("Last=/home/user/Pictures\0Second=2\0\0", 35));

  // A list that does not fit: size - 2, ending in two zeros.
  std::memset(buf, 'x', sizeof buf);
  n = GetPrivateProfileString(nullptr, nullptr, nullptr, buf, 12, ini.c_str());
  EXPECT_EQ(n, 10u);
  // The first 10 bytes are "INTERNAL", its zero and "P". The buffer was filled with 'x'
  // beforehand, so the two zeros must come from the call itself.
  EXPECT_EQ(std::string(buf, 12), std::string("INTERNAL\0Pa\0\0", 12).substr(0, 10) + std::string(2, '\0'));
  // A value that does not fit: size - 1.
  n = GetPrivateProfileString("Paths", "Last", nullptr, buf, 6, ini.c_str());
  // Size 6 leaves room for 5 characters and the zero, and the cut falls right after "/home".
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buf, "/home");
  // A cut never splits a character.
  const std::string utf = MakeIni("[S]\nk=aé\n");
  n = GetPrivateProfileString("S", "k", nullptr, buf, 3, utf.c_str());
  // The count is still size - 1 although the cut moved back to 1 and only "a" was copied; the
  // other bytes are zeros.
  EXPECT_EQ(n, 2u);
  EXPECT_STREQ(buf, "a");
  EXPECT_EQ(GetPrivateProfileString("S", "k", nullptr, buf, 0, utf.c_str()), 0u);
}

TEST(Profile, WritesChangeOnlyTheirLines) {
  const std::string ini = MakeIni();
  // The names are given in lower case, but the line keeps its old spelling. It loses the blanks
  // around '=' because Set writes the whole line anew.
  ASSERT_TRUE(WritePrivateProfileString("internal", "single instance", "0", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("INTERNAL", "New", "v", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Fresh", "k", "1", ini.c_str()));
  // "New" lands above the blank line that parts the sections, and "[Fresh]" at the end; both take
  // CRLF from the rest of the file.
  EXPECT_EQ(vmbtest::ReadFile(ini),
            "; settings of the program\r\n"
            "[INTERNAL]\r\n"
            "Single Instance=0\r\n"
            "Quoted=\"  spaced  \"\r\n"
            "New=v\r\n"
            "\r\n"
            "[Paths]\r\n"
            "# a comment\r\n"
            "Last=/home/user/Pictures\r\n"
            "odd line without equals\r\n"
            "[paths]\r\n"
            "Second=2\r\n"
            "[Fresh]\r\n"
            "k=1\r\n");

  ASSERT_TRUE(WritePrivateProfileString("INTERNAL", "Quoted", nullptr, ini.c_str()));
  // A null key deletes the section, and with it both "[Paths]" and "[paths]", including the
  // comment and the line without '='.
  ASSERT_TRUE(WritePrivateProfileString("PATHS", nullptr, nullptr, ini.c_str()));
  EXPECT_EQ(vmbtest::ReadFile(ini),
            "; settings of the program\r\n"
            "[INTERNAL]\r\n"
            "Single Instance=0\r\n"
            "New=v\r\n"
            "\r\n"
            "[Fresh]\r\n"
            "k=1\r\n");
}

TEST(Profile, SectionsAreReplacedKeepingComments) {
  // The missing newline at the end is intended: adding "[C]" must first end the line "z=3".
  const std::string ini = MakeIni("[A]\n;keep\nx=1\ny=2\n[B]\nz=3");
  // The literal's own final zero supplies the second one that ends the list. The new entries take
  // the place of "x=1", below the comment, and the header stays "[A]".
  ASSERT_TRUE(WritePrivateProfileSection("a", "p=7\0q=8\0", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileSection("C", "r=9\0", ini.c_str()));
  EXPECT_EQ(vmbtest::ReadFile(ini), "[A]\n;keep\np=7\nq=8\n[B]\nz=3\n[C]\nr=9\n");
  ASSERT_TRUE(WritePrivateProfileSection("B", nullptr, ini.c_str()));
  EXPECT_EQ(vmbtest::ReadFile(ini), "[A]\n;keep\np=7\nq=8\n[C]\nr=9\n");
}

TEST(Profile, BareNamesLiveInTheSettingsFolderAndDeletesMakeNoFile) {
  // The file does not exist, so DeleteKey finds nothing, Change skips the write and still reports
  // success.
  EXPECT_TRUE(WritePrivateProfileString("INTERNAL", "Gone", nullptr, "vmb.ini"));
  EXPECT_FALSE(fs::exists(platform::ProgramSettingsFolder() / "vmb.ini"));
  ASSERT_TRUE(WritePrivateProfileString("INTERNAL", "Single Instance", "0", "vmb.ini"));
  // An empty document holds no CRLF, so a new file gets plain "\n" endings.
  EXPECT_EQ(vmbtest::ReadFile(platform::ProgramSettingsFolder() / "vmb.ini"),
            "[INTERNAL]\nSingle Instance=0\n");
  // The default 1 differs from the stored 0, so the answer can only come from the file.
  EXPECT_EQ(GetPrivateProfileInt("INTERNAL", "Single Instance", 1, "vmb.ini"), 0u);
  // A folder that does not exist is not made for a full path.
  const std::string deep = (vmbtest::TempDir() / "no" / "such" / "x.ini").string();
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", deep.c_str()));
}

// A file the Windows program wrote in its code page reads as text; a write
// keeps the bytes of every line it does not change, and the UTF-8 lines it
// adds read back beside them.
TEST(Profile, WindowsCodePageFilesReadAsTextAndKeepTheirBytes) {
  // In Windows-1252, E9 is é and E0 is à; as UTF-8 these bytes would not be valid here.
  const std::string ini = MakeIni("[Caf\xE9]\r\nName=Ren\xE9\r\nx=caf\xE9\r\n; d\xE9j\xE0\r\n");
  EXPECT_EQ(Get("CAFÉ", "name", nullptr, ini), "René");
  ASSERT_TRUE(WritePrivateProfileString("Café", "Other", "ü", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Café", "Name", "Zoë", ini.c_str()));
  // Only the "Name" line changed to UTF-8; the other old lines keep their single-byte letters.
  // "Other" comes after the comment, the last non-blank line of the section.
  EXPECT_EQ(vmbtest::ReadFile(ini), "[Caf\xE9]\r\nName=Zoë\r\nx=caf\xE9\r\n; d\xE9j\xE0\r\nOther=ü\r\n");
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {{"x", "café"}, {"Name", "Zoë"}, {"Other", "ü"}};
  for (const Case& c : cases) EXPECT_EQ(Get("café", c.key, nullptr, ini), c.want) << c.key;
}

TEST(Profile, LineBreaksAndSeparatorsInNamesAreRefused) {
  const std::string ini = MakeIni("[S]\nk=1\n");
  // Written as it stands, this value would add a section "[Evil]" to the file.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "1\n[Evil]\nx=y", ini.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WritePrivateProfileString("S]x", "k", "1", ini.c_str()));
  // "a=b=1" would read back as key "a" with value "b=1".
  EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "1", ini.c_str()));
  EXPECT_FALSE(WritePrivateProfileSection("S", "a=1\r\n[Evil]\0", ini.c_str()));
  // Each refusal comes before Change is called, so the file keeps its exact bytes.
  EXPECT_EQ(vmbtest::ReadFile(ini), "[S]\nk=1\n");
}

// Each write replaces the whole file from a copy just read. If reading were not under the lock,
// one process could write back a copy lacking the other's newest key, and the final check would
// find it missing.
TEST(Profile, TwoProcessesWritingOneFileKeepBothKeys) {
  const std::string ini = MakeIni("");
  constexpr int kWrites = 30;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = ::fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      for (int i = 0; i < kWrites; ++i) {
        std::string key = "p" + std::to_string(k) + "_" + std::to_string(i);
        // A failed expectation in the child would not reach the parent's test result, so the exit
        // code carries the failure.
        if (!WritePrivateProfileString("S", key.c_str(), "1", ini.c_str())) _exit(3);
      }
      // _exit ends the child here without running exit handlers or flushing copied output buffers,
      // and keeps it from going on with the remaining tests.
      _exit(0);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(::waitpid(kid, &status, 0), kid);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first; a child
    // killed by a signal fails too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < kWrites; ++i) {
      std::string key = "p" + std::to_string(k) + "_" + std::to_string(i);
      // The default is 0, so any of the 60 keys that was lost shows up as a mismatch under its
      // name.
      EXPECT_EQ(GetPrivateProfileInt("S", key.c_str(), 0, ini.c_str()), 1u) << key;
    }
  }
}
