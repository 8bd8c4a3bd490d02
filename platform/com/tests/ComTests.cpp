/*
 * Exercises the component layer against a real server module and the classes registry, then checks
 * late binding and the object base in-process. RunServerExport loads the server and runs one of
 * its registration exports, and ClassesDefault reads back what was written. The ComServer tests
 * share one registry, so those that need an unregistered start call DllUnregisterServer first. The
 * TypeLibDispatch and ComObject tests use local objects and need neither the registry nor the
 * server module.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestServer.h"
#include "platform/ComObject.h"
#include "platform/ComRegistration.h"
#include "platform/ComTypeLib.h"
#include "platform/KnownFolders.h"
#include "platform/Modules.h"
#include "platform/Registry.h"
#include "testing/FileReplacements.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Folds three outcomes into one string so that a test can compare them directly: "<missing>" when
// the key can't be opened, "<no value>" when the key opens but the value can't be read, and
// otherwise the text.
std::string ClassesDefault(const std::string& path, const char* value = "") {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return "<missing>";
  }
  char buffer[1024] = {};
  // One byte is held back from the query. With the zeroed buffer, this leaves a terminating null
  // even when the stored text has none.
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  const LONG rc =
      RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

// Runs one of the server's registration exports, as a registration tool does.
HRESULT RunServerExport(const char* name) {
  HMODULE m = LoadLibrary("VmbComTest");
  EXPECT_NE(m, nullptr) << platform::LastModuleErrorText();
  if (!m) return E_FAIL;
  auto fn = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(m, name));
  const HRESULT hr = fn ? fn() : E_FAIL;
  // Gives back the reference taken above. If it were kept, the later checks that the module has
  // been unloaded would fail.
  FreeLibrary(m);
  return hr;
}

// Brings COM up and down around each test on the test's thread. Unused servers are unloaded before
// CoUninitialize, so a module left loaded by one test doesn't show up in the next one's
// LoadedServerCount.
class ComServer : public ::testing::Test {
 protected:
  // S_OK rather than S_FALSE also shows that an earlier test left no initialization open on this
  // thread.
  void SetUp() override { EXPECT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override {
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
};

// Follows one server through its whole life. The order matters: the module can be seen to unload
// only after the last object is released, and the failures at the end need the keys to be gone.
TEST_F(ComServer, RegisterCreateCallReleaseUnloadUnregister) {
  ASSERT_EQ(RunServerExport("DllRegisterServer"), S_OK);
  const std::string clsid = platform::GuidToString(CLSID_VmbTestCalc);
  // The path is compared as text with the registered one, so symbolic links have to be resolved
  // first.
  const fs::path module = fs::canonical(vmbtest::SelfExe().parent_path() / "libVmbComTest.so");
  EXPECT_EQ(ClassesDefault("CLSID\\" + clsid + "\\InprocServer32"), module.string());
  EXPECT_EQ(ClassesDefault("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ClassesDefault("CLSID\\" + clsid + "\\ProgID"), kCalcProgId);
  // The names form a chain: the version-independent ProgID leads through CurVer to the versioned
  // one, that leads to the CLSID, and the CLSID leads to the module.
  EXPECT_EQ(ClassesDefault(std::string(kCalcVersionIndependentProgId) + "\\CurVer"), kCalcProgId);
  EXPECT_EQ(ClassesDefault(std::string(kCalcProgId) + "\\CLSID"), clsid);

  for (const char* progId : {kCalcProgId, kCalcVersionIndependentProgId}) {
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID(progId, &found), S_OK) << progId;
    EXPECT_TRUE(IsEqualCLSID(found, CLSID_VmbTestCalc)) << progId;
  }
  LPSTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_VmbTestCalc, &progId), S_OK);
  EXPECT_STREQ(progId, kCalcProgId);
  // The string was allocated for the caller, who has to free it.
  CoTaskMemFree(progId);

  // By CLSID.
  ICalc* calc = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_VmbTestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_ICalc,
                             reinterpret_cast<void**>(&calc)),
            S_OK);
  long sum = 0;
  EXPECT_EQ(calc->Add(40, 2, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  // One identity through IUnknown; unknown interfaces are refused cleanly.
  IUnknown* unknown = nullptr;
  EXPECT_EQ(calc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(calc), unknown);
  // QueryInterface added a reference. Without this release, the final calc->Release() below would
  // not return 0.
  unknown->Release();
  // Starts out non-null, so the null check below proves that the failed call cleared it.
  void* other = &sum;
  EXPECT_EQ(calc->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  // By ProgID, while the first object lives.
  ICalc* second = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID(kCalcVersionIndependentProgId, nullptr, IID_ICalc,
                                               reinterpret_cast<void**>(&second)),
            S_OK);
  // The factory makes a new object for a second request instead of handing out the first.
  EXPECT_NE(second, calc);
  second->Release();

  // A live object keeps its module loaded.
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::LoadedServerCount(), 1u);
  EXPECT_NE(GetModuleHandle(module.c_str()), nullptr);
  // Zero means that the last reference is gone, which lets the next CoFreeUnusedLibraries unload
  // the module.
  EXPECT_EQ(calc->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::LoadedServerCount(), 0u);
  EXPECT_EQ(GetModuleHandle(module.c_str()), nullptr);

  // The module was unloaded above, so this loads it afresh just to run the export.
  ASSERT_EQ(RunServerExport("DllUnregisterServer"), S_OK);
  EXPECT_EQ(ClassesDefault("CLSID\\" + clsid), "<missing>");
  EXPECT_EQ(ClassesDefault(kCalcProgId), "<missing>");
  EXPECT_EQ(ClassesDefault(kCalcVersionIndependentProgId), "<missing>");
  EXPECT_NE(ClassesDefault("CLSID"), "<missing>");  // the root of all classes stays

  void* none = &sum;
  EXPECT_EQ(CoCreateInstance(CLSID_VmbTestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_ICalc, &none),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(none, nullptr);
  // The same missing ProgID is reported in two ways: creation by ProgID says the class is not
  // registered, while CLSIDFromProgID below calls it a bad class string.
  EXPECT_EQ(platform::CoCreateInstanceByProgID(kCalcProgId, nullptr, IID_ICalc, &none),
            REGDB_E_CLASSNOTREG);
  CLSID gone;
  EXPECT_EQ(CLSIDFromProgID(kCalcProgId, &gone), CO_E_CLASSSTRING);
  EXPECT_EQ(ProgIDFromCLSID(CLSID_VmbTestCalc, &progId), REGDB_E_CLASSNOTREG);
}

TEST_F(ComServer, ProgramFolderServerIsRegisteredOnlyWhenNoClassNamesIt) {
  // An earlier test may have left the server registered. The call succeeds even when there is
  // nothing to remove.
  ASSERT_EQ(RunServerExport("DllUnregisterServer"), S_OK);
  const fs::path module = fs::canonical(vmbtest::SelfExe().parent_path() / "libVmbComTest.so");
  const std::string server = "CLSID\\" + platform::GuidToString(CLSID_VmbTestCalc) + "\\InprocServer32";
  EXPECT_FALSE(platform::IsServerRegistered(module));
  ASSERT_EQ(platform::RegisterServerIfMissing("VmbComTest"), S_OK);
  EXPECT_TRUE(platform::IsServerRegistered(module));
  EXPECT_EQ(ClassesDefault(server), module.string());
  // Registered already: the server's export is not run again (it would put
  // the threading model back).
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, server.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const char kMarked[] = "Marked";
  // The marker works as a probe: the export would overwrite it with "Apartment", so finding it
  // unchanged later proves that the export didn't run. The size includes the terminating null.
  ASSERT_EQ(RegSetValueEx(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(kMarked), sizeof kMarked),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(platform::RegisterServerIfMissing("VmbComTest"), S_OK);
  EXPECT_EQ(ClassesDefault(server, "ThreadingModel"), kMarked);
  // A class that names another copy of the server counts for nothing.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, server.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // The file name is the same and only the folder differs, so a comparison by name alone would
  // wrongly take the server as registered.
  const std::string elsewhere = (vmbtest::TempDir() / "old" / "libVmbComTest.so").string();
  ASSERT_EQ(RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(elsewhere.c_str()),
                          static_cast<DWORD>(elsewhere.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_FALSE(platform::IsServerRegistered(module));
  ASSERT_EQ(platform::RegisterServerIfMissing("VmbComTest"), S_OK);
  EXPECT_EQ(ClassesDefault(server), module.string());
  // The marker is gone, which shows that this time the export ran in full and didn't just correct
  // the path.
  EXPECT_EQ(ClassesDefault(server, "ThreadingModel"), "Apartment");
  EXPECT_EQ(platform::RegisterServerIfMissing("VmbNoSuchServer"), CO_E_DLLNOTFOUND);
  ASSERT_EQ(RunServerExport("DllUnregisterServer"), S_OK);
}

// Checks the refusals of the class factory, then how a server lock affects unloading, then
// creation calls that must fail before an object is made.
TEST_F(ComServer, FactoryRulesAndServerLocks) {
  ASSERT_EQ(RunServerExport("DllRegisterServer"), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_VmbTestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  void* out = nullptr;
  IUnknown* outer = factory;  // any non-null outer object asks for aggregation
  EXPECT_EQ(factory->CreateInstance(outer, IID_ICalc, &out), CLASS_E_NOAGGREGATION);
  // The object is made by a class that lacks this interface, so the request fails and the output
  // is cleared.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ICalc, nullptr), E_POINTER);

  // A server lock keeps the module even after the factory is released.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::LoadedServerCount(), 1u);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::LoadedServerCount(), 0u);

  // Another CLSID from the same server, and servers not registered at all.
  const CLSID unknown = platform::GuidFromText("{00000000-1111-2222-3333-444444444444}");
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_ICalc, &out),
            REGDB_E_CLASSNOTREG);
  // The class is registered at this point, but as an in-process server. Asking for a local server
  // alone must not fall back to it.
  EXPECT_EQ(CoCreateInstance(CLSID_VmbTestCalc, nullptr, CLSCTX_LOCAL_SERVER, IID_ICalc, &out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_VmbTestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_ICalc, nullptr),
            E_POINTER);
  // SetUp made the first call. This one still counts, so it needs its own CoUninitialize, leaving
  // the fixture's for TearDown.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // second call of this thread
  CoUninitialize();
}

TEST_F(ComServer, MissingOrBrokenServerModules) {
  platform::ComClassInfo info{CLSID_VmbTestCalc, "VmbTest.Broken", {}, "Broken", "Both", {}, true};
  // Registration doesn't check that the module exists. The missing file shows up at creation, as
  // CO_E_DLLNOTFOUND.
  ASSERT_EQ(platform::RegisterComClass(info, "/nonexistent/libGone.so"), S_OK);
  // "<no value>" is the wanted answer here: the key exists and has no default value, whereas
  // "<missing>" would mean it wasn't written.
  EXPECT_EQ(ClassesDefault("CLSID\\" + platform::GuidToString(CLSID_VmbTestCalc) + "\\Programmable"),
            "<no value>");
  void* out = nullptr;
  EXPECT_EQ(platform::CoCreateInstanceByProgID("VmbTest.Broken", nullptr, IID_ICalc, &out),
            CO_E_DLLNOTFOUND);
  // Registering the same class again replaces the module path, so the next creation gets as far as
  // loading a real library.
  ASSERT_EQ(platform::RegisterComClass(info, vmbtest::SelfExe().parent_path() / "libVmbModTest.so"),
            S_OK);
  // A module without DllGetClassObject.
  EXPECT_EQ(platform::CoCreateInstanceByProgID("VmbTest.Broken", nullptr, IID_ICalc, &out),
            CO_E_ERRORINDLL);

  // Unregistering leaves a ProgID that names another class alone.
  ASSERT_TRUE(RunServerExport("DllRegisterServer") == S_OK);
  // This class has its own CLSID but claims the server's ProgID. Removing it must look at which
  // CLSID the ProgID names before deleting that key.
  platform::ComClassInfo other{platform::GuidFromText("{11111111-2222-3333-4444-555555555555}"),
                               kCalcProgId, {}, "Other", "Apartment", {}, false};
  EXPECT_EQ(platform::UnregisterComClass(other), S_OK);
  EXPECT_EQ(ClassesDefault(std::string(kCalcProgId) + "\\CLSID"),
            platform::GuidToString(CLSID_VmbTestCalc));
  EXPECT_EQ(RunServerExport("DllUnregisterServer"), S_OK);
  // An unknown ProgID counts as already removed, so cleanup can be repeated.
  EXPECT_EQ(platform::UnregisterComClassByProgId("VmbTest.NeverRegistered"), S_OK);

  // A ProgID never leads into other keys of the hive.
  ASSERT_EQ(RunServerExport("DllRegisterServer"), S_OK);
  CLSID found;
  // Used as a path, this text would open an existing key under the classes root, yet it must be
  // refused as a ProgID.
  EXPECT_EQ(CLSIDFromProgID(("CLSID\\" + platform::GuidToString(CLSID_VmbTestCalc)).c_str(), &found),
            CO_E_CLASSSTRING);
  platform::ComClassInfo bad = info;
  // The rest is copied from info, which registered without trouble above, so the backslash alone
  // accounts for the refusal.
  bad.progId = "Bad\\Name";
  EXPECT_EQ(platform::RegisterComClass(bad, "/x/libX.so"), SELFREG_E_CLASS);
  EXPECT_EQ(RunServerExport("DllUnregisterServer"), S_OK);
}

// Counts how often the hive file is replaced. A registration writes many keys, and saving after
// each one would rewrite the whole file every time.
TEST_F(ComServer, RegisteringServersSavesTheClassesOnceForAll) {
  ASSERT_EQ(RunServerExport("DllUnregisterServer"), S_OK);
  std::error_code ec;
  // The folder is made before it is handed to the counter below, and before the first save needs
  // it.
  ASSERT_TRUE(platform::MakeProgramSettingsFolder(ec)) << ec.message();
  vmbtest::FileReplacements saves(platform::ProgramSettingsFolder());
  // One server: its dozen keys reach the file in one save.
  ASSERT_EQ(platform::RegisterServer("VmbComTest"), S_OK);
  EXPECT_EQ(saves.Count("classes.hive"), 1);
  ASSERT_EQ(RunServerExport("DllUnregisterServer"), S_OK);
  // Counts run on from the counter's creation, so the later checks compare against this figure and
  // not against zero.
  const int afterUnregister = saves.Count("classes.hive");
  // Several servers registered as a program's first start does: one save
  // at the end, the file untouched until then.
  constexpr int kOthers = 6;
  std::vector<platform::ComClassInfo> others;
  for (int i = 0; i < kOthers; ++i) {
    const std::string n = std::to_string(i);
    // The digit completes the eight-digit first group: i = 5 gives 00000005. With kOthers above 10
    // the group would get nine digits, and the parsed result is dereferenced unchecked.
    others.push_back({*platform::ParseGuid("{0000000" + n + "-1111-2222-3333-444444444444}"),
                      "VmbTest.Other" + n + ".1", "VmbTest.Other" + n, "Other " + n, "Apartment", {}, false});
  }
  {
    platform::RegistryBatch batch;
    ASSERT_EQ(platform::RegisterServerIfMissing("VmbComTest"), S_OK);
    for (const auto& info : others) {
      ASSERT_EQ(platform::RegisterComClass(info, "/opt/vmb/libOther.so"), S_OK);
    }
    // Reads inside the batch already see the new keys, although the next check shows that the file
    // hasn't been replaced yet.
    EXPECT_EQ(ClassesDefault(std::string(kCalcProgId) + "\\CLSID"), platform::GuidToString(CLSID_VmbTestCalc));
    EXPECT_EQ(saves.Count("classes.hive"), afterUnregister);
    EXPECT_EQ(batch.End(), ERROR_SUCCESS);
  }
  // Exactly one more save: End wrote the file, and the batch's destructor added no second write.
  EXPECT_EQ(saves.Count("classes.hive"), afterUnregister + 1);
  EXPECT_EQ(ClassesDefault("VmbTest.Other5\\CurVer"), "VmbTest.Other5.1");
  for (const auto& info : others) EXPECT_EQ(platform::UnregisterComClass(info), S_OK);
  ASSERT_EQ(RunServerExport("DllUnregisterServer"), S_OK);
}

// A type library registers under its id and version with the module that
// holds it, and each dual interface under its id with the automation proxy
// and the library's id. Removing it leaves another version of the same
// library and an interface key that another library holds.
TEST_F(ComServer, TypeLibraryRegistersAndUnregistersBesideOthers) {
  constexpr GUID kLib = platform::GuidFromText("{5A1C0E2B-6D8F-4B1A-9E3C-2F4D6B8A0C1E}");
  constexpr IID kDualA = platform::GuidFromText("{5A1C0E2B-6D8F-4B1A-9E3C-2F4D6B8A0C01}");
  constexpr IID kDualB = platform::GuidFromText("{5A1C0E2B-6D8F-4B1A-9E3C-2F4D6B8A0C02}");
  constexpr IID kShared = platform::GuidFromText("{5A1C0E2B-6D8F-4B1A-9E3C-2F4D6B8A0C03}");
  const fs::path module = "/opt/vmb/libTest.so";
  // The version is left at its default, which the lookups and key names below expect to be 1.0.
  platform::TypeLibrary lib;
  lib.libid = kLib;
  lib.name = "TESTLib";
  lib.helpString = "Test 1.0 Type Library";
  lib.interfaces = {{kDualA, "IA", "IA Interface", {}}, {kDualB, "IB", "IB Interface", {}}};
  // Copied before the shared interface is added, then changed to version 1.1 with no interfaces.
  // Both libraries share one id and differ in version, so they sit side by side under the same
  // key.
  platform::TypeLibrary other = lib;
  other.minor = 1;
  other.helpString = "Test 1.1 Type Library";
  other.interfaces = {};
  lib.interfaces.push_back({kShared, "IShared", "IShared Interface", {}});
  const std::string sharedKey = "Interface\\" + platform::GuidToString(kShared);

  ASSERT_EQ(platform::RegisterTypeLibrary(other, module), S_OK);
  ASSERT_EQ(platform::RegisterTypeLibrary(lib, module), S_OK);
  const std::string libKey = "TypeLib\\" + platform::GuidToString(kLib);
  const auto found = platform::FindRegisteredTypeLibrary(kLib, 1, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->helpString, "Test 1.0 Type Library");
  EXPECT_EQ(found->module, module);
  EXPECT_EQ(ClassesDefault(libKey + "\\1.0\\FLAGS"), "0");
  EXPECT_EQ(ClassesDefault(libKey + "\\1.0\\HELPDIR"), "/opt/vmb");
  for (const auto& [iid, name] : {std::pair{kDualA, "IA"}, std::pair{kDualB, "IB"}}) {
    const std::string key = "Interface\\" + platform::GuidToString(iid);
    EXPECT_EQ(ClassesDefault(key), name);
    // The id is spelled out here instead of being taken from the constant that registration uses,
    // so a wrong constant would be noticed.
    EXPECT_EQ(ClassesDefault(key + "\\ProxyStubClsid32"), "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(ClassesDefault(key + "\\TypeLib"), platform::GuidToString(kLib));
    EXPECT_EQ(ClassesDefault(key + "\\TypeLib", "Version"), "1.0");
  }

  // Another library registered one of the interfaces since: its key names
  // that library now.
  {
    HKEY key = nullptr;
    // The key exists already, so this opens it. Changing its default value is enough to hand the
    // interface to another library.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, (sharedKey + "\\TypeLib").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string owner = "{00000000-1111-2222-3333-444444444444}";
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(owner.c_str()), DWORD(owner.size() + 1));
    RegCloseKey(key);
  }
  // The two dual interfaces still name this library and go. The shared one now names another id,
  // so the loop passes over it and the call still succeeds.
  ASSERT_EQ(platform::UnregisterTypeLibrary(lib), S_OK);
  EXPECT_FALSE(platform::FindRegisteredTypeLibrary(kLib, 1, 0));
  EXPECT_EQ(ClassesDefault("Interface\\" + platform::GuidToString(kDualA)), "<missing>");
  EXPECT_EQ(ClassesDefault(sharedKey + "\\TypeLib"), "{00000000-1111-2222-3333-444444444444}");
  ASSERT_TRUE(platform::FindRegisteredTypeLibrary(kLib, 1, 1));  // the other version stays
  ASSERT_EQ(platform::UnregisterTypeLibrary(other), S_OK);
  EXPECT_EQ(ClassesDefault(libKey), "<missing>");  // its last version took the id's key along
  // The id's key is gone, so the version step is skipped, and deleting the missing id has to count
  // as success.
  EXPECT_EQ(platform::UnregisterTypeLibrary(other), S_OK);  // nothing left to remove
  HKEY interfaces = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Interface", 0, KEY_ALL_ACCESS, &interfaces), ERROR_SUCCESS);
  // Unregistering left the shared interface behind, so the test removes it by hand. The subkeys go
  // first, because RegDeleteKey refuses a key that still has children.
  for (const char* sub : {"\\TypeLib", "\\ProxyStubClsid32"})
    RegDeleteKey(interfaces, (platform::GuidToString(kShared) + sub).c_str());
  RegDeleteKey(interfaces, platform::GuidToString(kShared).c_str());
  RegCloseKey(interfaces);
}

// A dual interface answers the names its library gives it, and no other.
struct Counter final : platform::TypeLibDispatch {
  explicit Counter(const platform::TypeLibInterface* dual) : TypeLibDispatch(dual) {}
  // The reference methods are stubs with fixed answers: the tests keep these objects on the stack,
  // so a count must not delete them.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  LONG value = 0;
};
constexpr platform::DispatchMethod kCounterMethods[] = {
    {u"Add", VT_I4, {VT_I4}, [](void* self, const platform::DispatchValue* a) {
       // Undoes the conversion in TypeLibDispatch::Invoke, which passes a TypeLibDispatch* as
       // void*. The cast goes through that same type first and then down to Counter.
       auto* c = static_cast<Counter*>(static_cast<platform::TypeLibDispatch*>(self));
       // The result is the new total, so the first call with 3 returns 3 and leaves 3 in value.
       return platform::DispatchResult{c->value += a[0].i4()};
     }},
};

TEST(TypeLibDispatch, NamesComeFromTheLibrarysInterface) {
  // Counter is given only a pointer to this record, so the record is declared first and outlives
  // it.
  const platform::TypeLibInterface withAdd{GUID_NULL, "ICounter", "ICounter Interface", kCounterMethods};
  const platform::TypeLibInterface empty{GUID_NULL, "IEmpty", "IEmpty Interface", {}};
  Counter counter(&withAdd);
  const VARIANT three = platform::VariantOf(VT_I4, 3);
  VARIANT result{};
  // The lower-case name finds "Add", since names are matched without regard to case.
  ASSERT_EQ(platform::InvokeByName(&counter, u"add", std::span(&three, 1), &result), S_OK);
  EXPECT_EQ(result.lVal, 3);
  EXPECT_EQ(counter.value, 3);
  EXPECT_EQ(platform::InvokeByName(&counter, u"Subtract", std::span(&three, 1), &result), DISP_E_UNKNOWNNAME);

  // The same class with an empty interface no longer knows "Add", which shows that the names come
  // from the interface record and not from the class.
  Counter none(&empty);
  EXPECT_EQ(platform::InvokeByName(&none, u"Add", std::span(&three, 1), &result), DISP_E_UNKNOWNNAME);
  UINT infos = 7;
  EXPECT_EQ(none.GetTypeInfoCount(&infos), S_OK);
  EXPECT_EQ(infos, 0u);
  // In the other table, id 1 is Add; here there is no entry to find. The member is refused before
  // the null arguments matter.
  EXPECT_EQ(none.Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

// A class of this program, to check the object base without a module.
struct IPing : IUnknown {
  // Borrows an existing id, since the test needs just one that CreateInstance can ask for and the
  // object can recognise.
  static constexpr IID Iid() { return IID_ICalc; }
  virtual int Ping() = 0;

 protected:
  // Protected and non-virtual, so code holding an IPing* can't delete the object and has to call
  // Release.
  ~IPing() = default;
};
int g_destroyed = 0;
class CPing final : public platform::ComObject<IPing> {
 public:
  explicit CPing(platform::ServerLock* lock) : ComObject(lock) {}
  // Counts destructions, because once the last reference is released the object can't be asked
  // whether it still exists.
  ~CPing() override { ++g_destroyed; }
  int Ping() override { return 1; }
};

// Traces one object from creation to its end: the count goes 1, 2, 1, 0, and the destructor runs
// at 0 and not before.
TEST(ComObject, CountsReferencesAndServerLocks) {
  platform::ServerLock lock;
  platform::ClassFactory<CPing> factory(lock);
  IPing* ping = nullptr;
  ASSERT_EQ(factory.CreateInstance(nullptr, IID_ICalc, reinterpret_cast<void**>(&ping)), S_OK);
  // The live object holds the server lock, so the module must not be unloaded yet.
  EXPECT_EQ(lock.CanUnloadNow(), S_FALSE);
  EXPECT_EQ(ping->AddRef(), 2u);
  EXPECT_EQ(ping->Release(), 1u);
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(ping->Release(), 0u);
  EXPECT_EQ(g_destroyed, 1);
  // The object gave up its hold on the lock when it was destroyed. The factory is still alive here
  // and doesn't keep the server loaded by itself.
  EXPECT_EQ(lock.CanUnloadNow(), S_OK);
  EXPECT_EQ(factory.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

}  // namespace
