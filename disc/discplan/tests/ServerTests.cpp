// The Discplan module as a client meets it: registration through its
// exports, creation by class id and ProgID, and unregistration.
#include <gtest/gtest.h>

#include <string>

#include "discplan/DataWriter.h"
#include "discplan/DiscCapture.h"
#include "discplan/DiscContent.h"
#include "discplan/DiscRead.h"
#include "discplan/DiscTools.h"
#include "discplan/DiscplanServer.h"
#include "discplan/VcdCompile.h"
#include "platform/Modules.h"
#include "platform/Registry.h"

namespace discplan {
namespace {

// Any failure to open the key counts as missing, not only a key that does not exist.
bool ClassesKeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// An empty value name reads the key's default value. The two marker texts tell a missing key from
// a missing value when a comparison fails.
std::string ClassesValue(const std::string& path, const char* value = "") {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
  char buffer[1024] = {};
  // One byte is held back so that the zero-filled buffer stays terminated even if the stored text
  // lacks its own zero. A value too long for the buffer makes the query fail and reads as no
  // value.
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

HRESULT RunServerExport(const char* name) {
  HMODULE m = LoadLibrary("Discplan");
  EXPECT_NE(m, nullptr) << platform::LastModuleErrorText();
  if (!m) return E_FAIL;
  // Both exports take no arguments and return an HRESULT, so one function type serves for
  // registering and unregistering.
  auto fn = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(m, name));
  // An export that is not found gives E_FAIL, and the module is freed on that path as well.
  const HRESULT hr = fn ? fn() : E_FAIL;
  FreeLibrary(m);
  return hr;
}

class DiscplanServer : public ::testing::Test {
 protected:
  void SetUp() override { CoInitialize(nullptr); }
  void TearDown() override {
    // Servers that are no longer in use are unloaded while COM is still initialised on this
    // thread.
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
};

// The steps depend on each other: registration makes creation possible, the objects must be
// released before the module can unload, and unregistering comes last. The references are counted
// exactly, because one left over would keep the module loaded and fail the check near the end.
TEST_F(DiscplanServer, RegisterCreateAndUnregister) {
  ASSERT_EQ(RunServerExport("DllRegisterServer"), S_OK);
  const std::string clsid = platform::GuidToString(CLSID_KXContentCenter);
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid), "KXContentCenter Class");
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\TypeLib"), "{4FEA2E4C-442C-4612-BBDC-932F8D8E9973}");
  EXPECT_TRUE(ClassesKeyExists("CLSID\\" + clsid + "\\Programmable"));
  EXPECT_EQ(ClassesValue("Discplan.KXContentCenter\\CurVer"), "Discplan.KXContentCenter.1");
  EXPECT_EQ(ClassesValue("Discplan.KLXDVDCmdParser.1\\CLSID"), platform::GuidToString(CLSID_KLXDVDCmdParser));
  // The library the classes' TypeLib keys name is registered, in this
  // module, with every class's dual interface.
  const std::optional<platform::RegisteredTypeLibrary> library =
      platform::FindRegisteredTypeLibrary(LIBID_DISCPLANLib, 1, 0);
  // The checks below dereference the optional, so the test has to stop here if the library was not
  // found.
  ASSERT_TRUE(library);
  EXPECT_EQ(library->helpString, "Discplan 1.0 Type Library");
  // Only the file names are compared, so the directory the module was loaded from does not matter.
  EXPECT_EQ(library->module.filename(), platform::ResolveModulePath("Discplan").filename());
  // Walking the class table means that a class added to it is checked here without a change to the
  // test.
  for (const DiscplanClass& entry : kDiscplanClasses) {
    const std::string dual = "Interface\\" + platform::GuidToString(entry.dual);
    EXPECT_EQ(ClassesValue(dual), "I" + std::string(entry.name));
    EXPECT_EQ(ClassesValue(dual + "\\TypeLib"), "{4FEA2E4C-442C-4612-BBDC-932F8D8E9973}") << entry.name;
    EXPECT_EQ(ClassesValue(dual + "\\TypeLib", "Version"), "1.0") << entry.name;
  }

  // By class id: the edit interface answers its four ids at one pointer.
  IKXContentCenterEdit* edit = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_KXContentCenter, nullptr, CLSCTX_INPROC_SERVER, IID_IKXContentCenterEdit,
                             reinterpret_cast<void**>(&edit)),
            S_OK);
  void* fourth = nullptr;
  ASSERT_EQ(edit->QueryInterface(IID_IKXContentCenterEdit4, &fourth), S_OK);
  EXPECT_EQ(fourth, static_cast<void*>(edit));
  // QueryInterface returned the same pointer with a reference of its own. This release gives that
  // one back, and the reference from creation stays until the end of the test.
  edit->Release();
  // Late binding finds no name in the class's dual interface: it adds
  // nothing to IDispatch.
  void* dispatch = nullptr;
  ASSERT_EQ(edit->QueryInterface(platform::IID_IDispatchSlots, &dispatch), S_OK);
  EXPECT_EQ(platform::InvokeByName(static_cast<platform::IDispatchSlots*>(dispatch), u"NewVideoTitle", {}, nullptr),
            DISP_E_UNKNOWNNAME);
  static_cast<platform::IDispatchSlots*>(dispatch)->Release();
  IKXVideoTitle* title = nullptr;
  GUID guid{};
  ASSERT_EQ(edit->NewVideoTitle(&title, &guid), S_OK);
  EXPECT_FALSE(guid == GUID_NULL);
  // The title is released by its client but still counts as one of the project's titles below, so
  // the project keeps its own hold on it.
  title->Release();
  LONG count = 0;
  edit->GetTitleCount(&count);
  EXPECT_EQ(count, 1);

  // By ProgID, both forms.
  IKLXDVDCmdText* parser = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID("Discplan.KLXDVDCmdParser", nullptr, IID_IKLXDVDCmdText,
                                               reinterpret_cast<void**>(&parser)),
            S_OK);
  const BYTE nop[8] = {};
  char text[71];
  ASSERT_EQ(parser->CommandToText(nop, text), S_OK);
  // Eight zero bytes are a valid command and must be named, not refused.
  EXPECT_STREQ(text, "Nop");
  parser->Release();
  IKLXDiscScript* writer = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID("Discplan.KLXDiscScriptWriter.1", nullptr, IID_IKLXDiscScript,
                                               reinterpret_cast<void**>(&writer)),
            S_OK);
  EXPECT_EQ(writer->WriteScript(nullptr, nullptr, nullptr), E_FAIL);
  writer->Release();
  // One name is given without a version and the other with its version suffix, so both forms of
  // ProgID are tried on the compilers.
  for (const char* progId : {"Discplan.KLXVCDDiscCompiler", "Discplan.KLXSVCDDiscCompiler.1"}) {
    IKLXVCDCompile* compiler = nullptr;
    ASSERT_EQ(platform::CoCreateInstanceByProgID(progId, nullptr, IID_IKLXVCDCompile,
                                                 reinterpret_cast<void**>(&compiler)),
              S_OK)
        << progId;
    EXPECT_EQ(compiler->Compile(nullptr, nullptr, 0, "", "", nullptr, 0, 0, nullptr), E_FAIL);
    // The failure is also kept in the object: GetLastResult repeats the code that Compile
    // returned.
    EXPECT_EQ(compiler->GetLastResult(), E_FAIL);
    compiler->Release();
  }
  IKLXDataWrite* data = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID("Discplan.KLXSimpleDataWriter.1", nullptr, IID_IKLXDataWrite,
                                               reinterpret_cast<void**>(&data)),
            S_OK);
  EXPECT_EQ(data->Write(kDataWriteJoliet, "L", "x.iso", nullptr, nullptr), E_FAIL);
  data->Release();
  IKLXDiscRead* reader = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_KLXDVDVRDiscReader, nullptr, CLSCTX_INPROC_SERVER, IID_IKLXDiscRead2,
                             reinterpret_cast<void**>(&reader)),
            S_OK);
  // An empty folder name has its own error code, distinct from the general E_FAIL.
  EXPECT_EQ(reader->Open("", 0, 0), KLX_E_NO_FOLDER);
  reader->Release();
  IKLXCaptureDisc* capture = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID("Discplan.KLXOnDiscCaptureDVDDiscCompiler.1", nullptr,
                                               IID_IKLXCaptureDisc, reinterpret_cast<void**>(&capture)),
            S_OK);
  IKLXDiscOperations* disc = static_cast<IKLXCaptureCompiler*>(capture);
  EXPECT_EQ(disc->OpenDisc(nullptr, "w", 0, 0), E_FAIL);
  EXPECT_EQ(disc->GetLastResult(), E_FAIL);
  void* programs = nullptr;
  ASSERT_EQ(capture->QueryInterface(IID_IKLXDiscPrograms, &programs), S_OK);
  IKLXDiscPrograms* fromDisc = nullptr;
  ASSERT_EQ(disc->GetPrograms(&fromDisc), S_OK);
  // GetPrograms hands out the same pointer as QueryInterface but adds no reference. The two
  // releases below match creation and QueryInterface, and a third would be one too many.
  EXPECT_EQ(fromDisc, programs);
  capture->Release();  // the programmes' answer counted one
  capture->Release();
  IKLXFileCaptureDisc* files = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID("Discplan.KLXOnDiscFileBasedCaptureDVDDiscCompiler", nullptr,
                                               IID_IKLXFileCaptureDisc, reinterpret_cast<void**>(&files)),
            S_OK);
  IKLXFileCaptureCompiler* fileParts = static_cast<IKLXFileCaptureCompiler*>(files);
  IKXContentCenterEdit* noProject = nullptr;
  // No project has been supplied, so even index 0 has nothing to return.
  EXPECT_EQ(static_cast<IKLXFileTitles*>(fileParts)->GetProject(0, &noProject), E_NOINTERFACE);
  EXPECT_EQ(static_cast<IKLXDiscOperations*>(fileParts)->Compile(1, "x", nullptr, nullptr, 0, "", "y", nullptr, 0, 0,
                                                                 nullptr),
            E_FAIL);
  files->Release();

  // A live object keeps the module; its last release lets it go.
  CoFreeUnusedLibraries();
  // Only the edit object is still alive at this point, and it alone must keep the module loaded
  // through the call above.
  EXPECT_EQ(platform::LoadedServerCount(), 1u);
  // A count of 0 proves that no earlier step left a reference on the project. The module itself
  // goes only with the next CoFreeUnusedLibraries.
  EXPECT_EQ(edit->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::LoadedServerCount(), 0u);

  void* none = nullptr;

  // The module was unloaded just before, so this loads it again to run the export.
  ASSERT_EQ(RunServerExport("DllUnregisterServer"), S_OK);
  for (const DiscplanClass& entry : kDiscplanClasses) {
    const platform::ComClassInfo info = RegistrationOf(entry);
    EXPECT_FALSE(ClassesKeyExists("CLSID\\" + platform::GuidToString(entry.clsid))) << entry.name;
    EXPECT_FALSE(ClassesKeyExists(info.progId)) << info.progId;
    EXPECT_FALSE(ClassesKeyExists(info.versionIndependentProgId)) << info.versionIndependentProgId;
  }
  // Unregistering removes the module's own entries but must leave the shared parent key, which
  // other servers use.
  EXPECT_TRUE(ClassesKeyExists("CLSID"));
  EXPECT_FALSE(platform::FindRegisteredTypeLibrary(LIBID_DISCPLANLib, 1, 0));
  EXPECT_FALSE(ClassesKeyExists("TypeLib\\{4FEA2E4C-442C-4612-BBDC-932F8D8E9973}"));
  for (const DiscplanClass& entry : kDiscplanClasses)
    EXPECT_FALSE(ClassesKeyExists("Interface\\" + platform::GuidToString(entry.dual))) << entry.name;
  // With its key gone the class can no longer be found, so creation fails before any module is
  // loaded.
  EXPECT_EQ(CoCreateInstance(CLSID_KXContentCenter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &none),
            REGDB_E_CLASSNOTREG);
}

TEST(DiscplanModule, ClassTableNamesAndResourceModule) {
  // The test relies on the order of the class table: this entry must stay second, and the one with
  // script 115 last.
  const platform::ComClassInfo dvd = RegistrationOf(kDiscplanClasses[1]);
  EXPECT_EQ(dvd.progId, "Discplan.KLXDiscCompiler.1");
  EXPECT_EQ(dvd.versionIndependentProgId, "Discplan.KLXDiscCompiler");
  EXPECT_EQ(dvd.description, "KLXDiscCompiler Class");
  EXPECT_EQ(kDiscplanClasses.back().script, 115);

  // The suffix goes in front of the last dot of the file name, so Renamed.x.dll becomes
  // Renamed.xRc.dll. A name without an extension has it added at the end.
  EXPECT_EQ(ResourceModulePath("/opt/vmb/libDiscplan.so"), "/opt/vmb/libDiscplanRc.so");
  EXPECT_EQ(ResourceModulePath("/a.b/Renamed.x.dll"), "/a.b/Renamed.xRc.dll");
  EXPECT_EQ(ResourceModulePath("/opt/Discplan"), "/opt/DiscplanRc");
}

}  // namespace
}  // namespace discplan
