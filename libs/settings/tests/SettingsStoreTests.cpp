/*
 * Checks CSettingsStore against the registry and ini files. Values go in through a store and come
 * back through a store, while RawSet and RawExists plant odd values and look for keys without
 * relying on the class under test. The tests reuse the same sections, and ReadingNeverCreatesKeys
 * expects no company key at all, so they count on starting with an empty registry. The default
 * product key is process-wide, so a test that changes it has to put it back.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Spelled out and not built from kBuiltInProductKey, so that a change to the stored layout makes
// these tests fail.
constexpr char kLayoutKey[] = "Software\\Kavlo Systems\\Kavlo Vimbra\\8.5\\Layout";

// Writes a raw value, as another program or an older version might have.
void RawSet(const char* keyPath, const char* name, DWORD type, const void* data, DWORD size,
            HKEY root = HKEY_CURRENT_USER) {
  HKEY h = nullptr;
  // Makes all missing levels of the path. A failed ASSERT ends only this helper; the calling test
  // runs on.
  ASSERT_EQ(RegCreateKeyEx(root, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(h, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(h);
}

// Opens without creating, so the check itself can't bring the key into being. With a null name the
// key alone is looked for.
bool RawExists(const char* keyPath, const char* name = nullptr, HKEY root = HKEY_CURRENT_USER) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(root, keyPath, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  bool found = name == nullptr ||
               RegQueryValueEx(h, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(h);
  return found;
}

}  // namespace

TEST(SettingsStore, ValuesLiveBelowCompanyProductAndSection) {
  CSettingsStore store;
  ASSERT_TRUE(store.WriteInt("Layout", "ThumbSize", -120));
  ASSERT_TRUE(store.WriteString("Layout", "Folder", "/home/ü/Pictures"));
  // The zeros inside show that the blob is kept by its length and not cut like a text.
  const BYTE blob[5] = {1, 0, 2, 0, 3};
  ASSERT_TRUE(store.WriteBinary("Layout", "Bars", blob, sizeof blob));
  EXPECT_TRUE(RawExists(kLayoutKey, "ThumbSize"));

  CSettingsStore reader;
  // Section and value names are found whatever their case.
  EXPECT_EQ(reader.GetInt("layout", "thumbsize", 0), -120);
  EXPECT_EQ(reader.GetString("Layout", "Folder"), "/home/ü/Pictures");
  std::unique_ptr<BYTE[]> data;
  UINT size = 0;
  ASSERT_TRUE(reader.GetBinary("Layout", "Bars", data, size));
  ASSERT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(data.get(), blob, 5), 0);

  // The local-machine flag selects the other root.
  EXPECT_EQ(reader.GetInt("Layout", "ThumbSize", 7, nullptr, TRUE), 7);
  ASSERT_TRUE(store.WriteInt("Layout", "ThumbSize", 3, nullptr, TRUE));
  EXPECT_TRUE(RawExists(kLayoutKey, "ThumbSize", HKEY_LOCAL_MACHINE));
  // Writing 3 under the local-machine root has left the user's -120 untouched.
  EXPECT_EQ(reader.GetInt("Layout", "ThumbSize", 7), -120);
}

TEST(SettingsStore, IntegersReadTheFirstFourBytesOfAnyValue) {
  // The sizes count the terminating zero: "abc" fills exactly four bytes and is read, while "abcd"
  // takes five and gives the default.
  RawSet(kLayoutKey, "Three", REG_SZ, "abc", 4);
  RawSet(kLayoutKey, "One", REG_SZ, "7", 2);
  RawSet(kLayoutKey, "Four", REG_SZ, "abcd", 5);
  // A single FF byte must read as 255, not -1: the missing bytes are zeros, with no sign
  // extension.
  RawSet(kLayoutKey, "Short", REG_BINARY, "\xFF", 1);
  CSettingsStore store;
  struct Case {
    const char* name;
    int want;
  } cases[] = {
      {"Three", 'a' | ('b' << 8) | ('c' << 16)},
      {"One", '7'},      // the bytes that are not there read as zero
      {"Short", 0xFF},
      {"Four", -5},      // too long: the default
      {"Missing", -5},
  };
  // The default -5 matches none of the stored bytes, so a result of -5 can only be the default.
  for (const Case& c : cases) EXPECT_EQ(store.GetInt("Layout", c.name, -5), c.want) << c.name;
  // Here opening the section fails, whereas "Missing" above fails at the value query.
  EXPECT_EQ(store.GetInt("NoSuchSection", "x", 9), 9);
}

TEST(SettingsStore, StringsAndTheirDefaults) {
  CSettingsStore store;
  EXPECT_EQ(store.GetString("Layout", "Missing"), "");
  EXPECT_EQ(store.GetString("Layout", "Missing", "dflt"), "dflt");
  // A text stored without its terminating zero is not read past its end.
  RawSet(kLayoutKey, "Unterminated", REG_SZ, "abc", 3);
  EXPECT_EQ(store.GetString("Layout", "Unterminated"), "abc");
  // Size 0 stores a value without even a zero byte; it exists, so "dflt" must not come back.
  RawSet(kLayoutKey, "Empty", REG_SZ, "", 0);
  EXPECT_EQ(store.GetString("Layout", "Empty", "dflt"), "");
}

TEST(SettingsStore, DeletingAValueOrAWholeSection) {
  CSettingsStore store;
  ASSERT_TRUE(store.WriteString("Recent Path", "File1", "/a"));
  ASSERT_TRUE(store.WriteString("Recent Path", "File2", "/b"));
  ASSERT_TRUE(store.WriteString("Recent Path", "File1", nullptr));
  // The default "gone" tells a deleted value from one that was merely emptied.
  EXPECT_EQ(store.GetString("Recent Path", "File1", "gone"), "gone");
  EXPECT_EQ(store.GetString("Recent Path", "File2"), "/b");
  // File2 is still in the section: values don't prevent its deletion, only sub-keys do.
  ASSERT_TRUE(store.WriteString("Recent Path", nullptr, nullptr));
  EXPECT_FALSE(RawExists("Software\\Kavlo Systems\\Kavlo Vimbra\\8.5\\Recent Path"));

  // A section that still has sub-keys stays.
  ASSERT_TRUE(store.WriteInt("Preference\\General", "x", 1));
  EXPECT_FALSE(store.WriteString("Preference", nullptr, nullptr));
  EXPECT_EQ(store.GetInt("Preference\\General", "x", 0), 1);
}

TEST(SettingsStore, BinaryReadsOnlyNonEmptyBinaryValues) {
  const DWORD dw = 5;
  RawSet(kLayoutKey, "Dword", REG_DWORD, &dw, sizeof dw);
  RawSet(kLayoutKey, "Nothing", REG_BINARY, nullptr, 0);
  CSettingsStore store;
  // One case for each refusal: wrong type, zero length and no value.
  for (const char* name : {"Dword", "Nothing", "Missing"}) {
    // Both outputs start out filled, so the checks below prove that a failed read clears them.
    auto data = std::make_unique<BYTE[]>(1);
    UINT size = 77;
    EXPECT_FALSE(store.GetBinary("Layout", name, data, size)) << name;
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST(SettingsStore, ReadingNeverCreatesKeys) {
  CSettingsStore store;
  EXPECT_EQ(store.GetInt("Layout", "x", 1), 1);
  // The read-only calls come before the writable open below, which makes the very keys that must
  // still be absent here.
  EXPECT_EQ(store.OpenProductKey(FALSE, TRUE), nullptr);
  EXPECT_EQ(store.OpenSectionKey("Layout", FALSE, TRUE), nullptr);
  EXPECT_FALSE(RawExists("Software\\Kavlo Systems"));
  // The writable open makes company, product and section in one go, and the handle is the caller's
  // to close.
  HKEY h = store.OpenSectionKey("Layout", FALSE, FALSE);
  ASSERT_NE(h, nullptr);
  RegCloseKey(h);
  EXPECT_TRUE(RawExists(kLayoutKey));
}

TEST(SettingsStore, IniModeUsesTheFileAndLeavesTheRegistryAlone) {
  const std::string ini = (vmbtest::MakeScratchDir() / "Camera.Ini").string();
  CSettingsStore store;
  ASSERT_TRUE(store.WriteInt("Options", "Count", -3, ini.c_str()));
  ASSERT_TRUE(store.WriteString("Options", "Long", std::string(400, 'x').c_str(), ini.c_str()));
  // The whole 400 characters reach the file; the limit applies only on reading, where the 280-byte
  // buffer leaves 279 for text.
  EXPECT_EQ(vmbtest::ReadFile(ini), "[Options]\nCount=-3\nLong=" + std::string(400, 'x') + "\n");
  EXPECT_EQ(store.GetInt("options", "count", 0, ini.c_str()), -3);
  EXPECT_EQ(store.GetString("Options", "Long", nullptr, ini.c_str()), std::string(279, 'x'));
  EXPECT_EQ(store.GetString("Options", "Missing", nullptr, ini.c_str()), "");
  // Null text removes the Count line alone, so the next read falls back to 8.
  ASSERT_TRUE(store.WriteString("Options", "Count", nullptr, ini.c_str()));
  EXPECT_EQ(store.GetInt("Options", "Count", 8, ini.c_str()), 8);
  ASSERT_TRUE(store.WriteString("Options", nullptr, nullptr, ini.c_str()));
  // Options was the only section, so deleting it leaves an empty file.
  EXPECT_EQ(vmbtest::ReadFile(ini), "");
  // Holds only if nothing has written user.hive to this settings folder earlier.
  EXPECT_FALSE(fs::exists(platform::ProgramSettingsFolder() / "user.hive"));

  // A bare name is the program's own ini file.
  ASSERT_TRUE(store.WriteInt("INTERNAL", "Single Instance", 0, "vmb.ini"));
  EXPECT_TRUE(fs::exists(platform::ProgramSettingsFolder() / "vmb.ini"));
}

TEST(SettingsStore, ProductKeyPerObjectAndProcessWide) {
  CSettingsStore store;
  store.SetProductKey("Kavlo Pellow\\1.0");
  ASSERT_TRUE(store.WriteInt("Upload", "Port", 21));
  EXPECT_TRUE(RawExists("Software\\Kavlo Systems\\Kavlo Pellow\\1.0\\Upload", "Port"));
  store.SetProductKey(nullptr);
  // The 21 lies under the other product key, so the default key has no Port yet and the read gives
  // 0.
  EXPECT_EQ(store.GetInt("Upload", "Port", 0), 0);
  ASSERT_TRUE(store.WriteInt("Upload", "Port", 22));
  EXPECT_TRUE(RawExists("Software\\Kavlo Systems\\Kavlo Vimbra\\8.5\\Upload", "Port"));

  // A store made before start-up sets the default follows it afterwards.
  CSettingsStore early;
  // Set after early was constructed; the write below must land under the new key, which shows that
  // the default is looked up at each call.
  CSettingsStore::SetDefaultProductKey("Kavlo Screen Saver\\8.5");
  ASSERT_TRUE(early.WriteInt("Saver", "x", 1));
  EXPECT_TRUE(RawExists("Software\\Kavlo Systems\\Kavlo Screen Saver\\8.5\\Saver", "x"));
  // Null restores the built-in key for whatever runs later in this process.
  CSettingsStore::SetDefaultProductKey(nullptr);
  EXPECT_EQ(CSettingsStore::GetDefaultProductKey(), CSettingsStore::kBuiltInProductKey);
}
