/*
 * Checks version comparison, folder lookups and the upkeep of file type choices in the registry.
 * Expected paths are built from the platform's own folder functions and GetProgramFolder, so no
 * fixed machine path is assumed. The registry, the local data folder and the remembered folder
 * answers live outside the test bodies, so the order of steps matters: the sample folder is
 * blocked before a lookup that has to fall back, and registry values are stored before the sync
 * that judges them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "appcore/KnownPaths.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"

using namespace appcore;
namespace fs = std::filesystem;

namespace {

// The record is zeroed first because strncpy is told one byte less than the buffer: the last byte
// stays zero and even a long pack text is terminated.
OSVERSIONINFOA Record(DWORD platformId, DWORD major, DWORD minor, const char* pack = "") {
  OSVERSIONINFOA r{};
  r.dwOSVersionInfoSize = sizeof r;
  r.dwPlatformId = platformId;
  r.dwMajorVersion = major;
  r.dwMinorVersion = minor;
  std::strncpy(r.szCSDVersion, pack, sizeof r.szCSDVersion - 1);
  return r;
}

// Makes the common library's sample folders impossible: their parent is a
// plain file.
void BlockSampleFolders() {
  const fs::path parent = platform::LocalAppDataFolder();
  fs::create_directories(parent);
  // A folder left here by an earlier lookup would keep the file from being opened, so the whole
  // tree goes first. The temporary stream closes at the end of its statement.
  fs::remove_all(parent / "vmb");
  std::ofstream(parent / "vmb") << "blocked";
}

void UnblockSampleFolders() { fs::remove(platform::LocalAppDataFolder() / "vmb"); }

}  // namespace

TEST(AppCoreVersion, FamiliesAndServicePacks) {
  // The pair a, b is the lowest version for the Windows 9x family, c, d the lowest for NT, and e
  // the lowest service pack. A record is held to its own family's pair: NT 5.0 ignores 4, 90 and
  // passes with 5, 0, and 0xFFFF, 0xFFFF shuts out the 9x records. The pack number comes from the
  // text, so "Service Pack 3" meets 3 but not 4, and "Beta" does not meet 1.
  const struct {
    OSVERSIONINFOA r;
    DWORD a, b, c, d;
    int e;
    int result;
  } cases[] = {
      {Record(VER_PLATFORM_WIN32_WINDOWS, 4, 10), 4, 90, 5, 0, 0, 0},  // Windows 98
      {Record(VER_PLATFORM_WIN32_WINDOWS, 4, 90), 4, 90, 5, 0, 0, 1},  // Windows Me
      {Record(VER_PLATFORM_WIN32_WINDOWS, 4, 90), 0xFFFF, 0xFFFF, 5, 1, 0, 0},
      {Record(VER_PLATFORM_WIN32_NT, 5, 0), 4, 90, 5, 0, 0, 1},  // Windows 2000
      {Record(VER_PLATFORM_WIN32_NT, 5, 0), 0xFFFF, 0xFFFF, 5, 1, 0, 0},
      {Record(VER_PLATFORM_WIN32_NT, 5, 1), 0xFFFF, 0xFFFF, 5, 1, 0, 1},  // XP
      {Record(VER_PLATFORM_WIN32_NT, 5, 0, "Service Pack 3"), 4, 90, 5, 0, 3, 1},
      {Record(VER_PLATFORM_WIN32_NT, 5, 0, "Service Pack 3"), 4, 90, 5, 0, 4, 0},
      {Record(VER_PLATFORM_WIN32_NT, 5, 0, "Beta"), 4, 90, 5, 0, 1, 0},
      {Record(VER_PLATFORM_WIN32_NT, 4, 0), 4, 90, 5, 0, 0, 0},
      {Record(0, 9, 9), 0, 0, 0, 0, 0, 0},  // Win32s
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsVersionRecordAtLeast(c.r, c.a, c.b, c.c, c.d, c.e), c.result)
        << c.r.dwPlatformId << " " << c.r.dwMajorVersion << "." << c.r.dwMinorVersion << " " << c.r.szCSDVersion;
  // This system answers as the newest family: every newer-system test holds.
  EXPECT_EQ(IsWindowsVersionAtLeast(4, 90, 5, 0, 0), 1);
  EXPECT_EQ(IsWindowsVersionAtLeast(0xFFFF, 0xFFFF, 5, 1, 0), 1);
}

TEST(AppCoreKnownPaths, SampleFoldersAndProgramFallbacks) {
  const std::string program = GetProgramFolder();
  ASSERT_EQ(program.back(), '/');
  char favorites[MAX_PATH];
  GetFavoritesFolder(favorites, sizeof favorites);
  EXPECT_EQ(std::string(favorites), (platform::LocalAppDataFolder() / "vmb" / "Favorite").string());

  // GetFavoritesFolder looks again on a new call, so the answer above now changes to the program
  // folder. GetDataFolder keeps its first answer for a flag value, so the block must stand before
  // its first call with 0.
  BlockSampleFolders();
  GetFavoritesFolder(favorites, sizeof favorites);
  EXPECT_EQ(std::string(favorites), program + "Favorite");
  std::string data;
  EXPECT_EQ(GetDataFolder(data, 0), program + "Kavlo.dat/");
  std::string root;
  EXPECT_EQ(GetAppRootFolder(root, 0), program);

  // Worked out once: the sample folder appearing later changes nothing.
  UnblockSampleFolders();
  EXPECT_EQ(GetDataFolder(data, 0), program + "Kavlo.dat/");
  // The other flag value is worked out on its own.
  EXPECT_EQ(GetDataFolder(data, 1), (platform::LocalAppDataFolder() / "vmb" / "Kavlo.dat").string() + "/");
  EXPECT_EQ(GetAppRootFolder(root, 1), (platform::LocalAppDataFolder() / "vmb").string() + "/");
}

TEST(AppCoreKnownPaths, ProgramDataFolderAndOemFile) {
  // One byte less than the 260 of MAX_PATH is refused, and the 'x' fill shows that the refused
  // buffer was not written to. A null buffer is refused too.
  char small[259];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(GetProgramDataFolder(small, sizeof small), 0);
  EXPECT_EQ(small[0], 'x');
  EXPECT_EQ(GetProgramDataFolder(nullptr, MAX_PATH), 0);
  char folder[MAX_PATH];
  ASSERT_EQ(GetProgramDataFolder(folder, sizeof folder), 1);
  EXPECT_EQ(std::string(folder), GetProgramFolder() + "Kavlo.dat/");
  std::string oem;
  ASSERT_EQ(GetOemDataFilePath(oem), 1);
  EXPECT_EQ(oem, std::string(folder) + "oem.dat");
  // Without an OEM data file its values are the defaults.
  if (!fs::exists(oem)) {
    EXPECT_EQ(GetOemDataString("SKIN", "DEFAULTSKIN", "none"), "none");
    EXPECT_EQ(GetOemDataInt("Main Menu", "Digital Media Mode", 7), 7);
  }
  std::string beside;
  GetProgramFilePath("vmb.chm", beside);
  EXPECT_EQ(beside, GetProgramFolder() + "vmb.chm");
}

TEST(AppCoreKnownPaths, ShellFolders) {
  char path[MAX_PATH];
  ASSERT_EQ(GetShellFolderPath(nullptr, CSIDL_APPDATA, nullptr, 0, path), 0);
  EXPECT_EQ(std::string(path), platform::AppDataFolder().string());
  // CSIDL_FLAG_CREATE is combined with the folder number, and the folder must exist afterwards. As
  // before, 0 means success.
  ASSERT_EQ(GetShellFolderPath(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_CREATE, nullptr, 0, path), 0);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(GetShellFolderPath(nullptr, 0x3F, nullptr, 0, path), 1);
}

namespace {

constexpr char kFileExts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// Makes the key if needed. A null name sets the key's default value, which is where an extension
// names its class. The length counts the closing zero, as REG_SZ data should.
void SetText(HKEY root, const std::string& key, const char* name, const char* value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::strlen(value) + 1)),
            ERROR_SUCCESS);
  RegCloseKey(h);
}

std::string GetText(HKEY root, const std::string& key, const char* name) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
  char data[256] = {};
  DWORD size = sizeof data - 1;
  const LONG rc = RegQueryValueEx(h, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS ? std::string(data) : "<none>";
}

}  // namespace

TEST(AppCoreKnownPaths, ExplorerChoicesFollowTheClass) {
  // .jpg belongs to us: a stale choice of another program is replaced.
  SetText(HKEY_CLASSES_ROOT, ".jpg", nullptr, "VMB85.Image");
  SetText(HKEY_CURRENT_USER, std::string(kFileExts) + ".jpg", "Application", "other.exe");
  SetText(HKEY_CURRENT_USER, std::string(kFileExts) + ".jpg", "Progid", "Other.Image");
  // .png was given away: our per-user choice goes.
  SetText(HKEY_CLASSES_ROOT, ".png", nullptr, "Other.Image");
  // The case differs from the VMB85.Image given to the sync, so the removal also shows that names
  // are compared without regard to case.
  SetText(HKEY_CURRENT_USER, std::string(kFileExts) + ".png", "Progid", "vmb85.image");
  // .gif belongs to another program whose own choice stays.
  SetText(HKEY_CLASSES_ROOT, ".gif", nullptr, "Other.Image");
  SetText(HKEY_CURRENT_USER, std::string(kFileExts) + ".gif", "Progid", "Other.Image");
  // .bmp has no per-user key: passed over, nothing is made.
  SetText(HKEY_CLASSES_ROOT, ".bmp", nullptr, "VMB85.Image");

  SyncExplorerProgIds("VMB85.Image", "*.jpg;*.png;*.gif;*.bmp;*.tif;");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, std::string(kFileExts) + ".jpg", "Progid"), "VMB85.Image");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, std::string(kFileExts) + ".jpg", "Application"), "<none>");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, std::string(kFileExts) + ".png", "Progid"), "<none>");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, std::string(kFileExts) + ".gif", "Progid"), "Other.Image");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, std::string(kFileExts) + ".bmp", "Progid"), "<no key>");
}

TEST(AppCoreKnownPaths, DefaultProgramOfAFileType) {
  // A private data folder with one desktop entry that claims JPEG pictures.
  const fs::path apps = platform::LocalAppDataFolder() / "applications";
  fs::create_directories(apps);
  std::ofstream(apps / "testviewer.desktop") << "[Desktop Entry]\nType=Application\nName=Test Viewer\n"
                                                "Exec=true %f\nMimeType=image/jpeg;\n";
  std::ofstream(apps / "mimeapps.list") << "[Default Applications]\nimage/jpeg=testviewer.desktop\n";
  std::string name;
  std::string program;
  if (!GetDefaultProgramForFile("photo.jpg", name, program))
    GTEST_SKIP() << "the desktop's content types are not installed";
  EXPECT_EQ(name, "Test Viewer");
  // The program is the command of the Exec line without its %f placeholder.
  EXPECT_EQ(program, "true");
  EXPECT_FALSE(GetDefaultProgramForFile("", name, program));
}
