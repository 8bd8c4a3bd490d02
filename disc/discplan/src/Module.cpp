// The Discplan in-process server: class factories of the classes built so
// far, self-registration of the class table and the type library, and the companion resource
// module loaded for the life of the process.
#include "ContentCenter.h"
#include "DiscTools.h"
#include "capture/KLXOnDiscCaptureDVDDiscCompiler.h"
#include "capture/KLXOnDiscFileBasedCaptureDVDDiscCompiler.h"
#include "data/KLXSimpleDataWriter.h"
#include "platform/Export.h"
#include "read/KLXDVDVRDiscReader.h"
#include "discplan/DiscplanServer.h"
#include "discplan/RecordPool.h"
#include "dvd/KLXDVDDiscCompiler.h"
#include "dvd/KLXOnDiscDVDDiscCompiler.h"
#include "platform/ComObject.h"
#include "platform/Modules.h"
#include "vcd/VcdCompiler.h"
#include "vcd/VcdxWriter.h"

namespace {

using namespace discplan;

platform::ClassFactory<KXContentCenter> g_contentCenterFactory(ModuleLock());
platform::ClassFactory<KLXDVDCmdParser> g_cmdParserFactory(ModuleLock());
platform::ClassFactory<KLXDiscScriptWriter> g_scriptWriterFactory(ModuleLock());
platform::ClassFactory<KLXVCDDiscCompiler> g_vcdCompilerFactory(ModuleLock());
platform::ClassFactory<KLXSVCDDiscCompiler> g_svcdCompilerFactory(ModuleLock());
platform::ClassFactory<KLXSimpleDataWriter> g_dataWriterFactory(ModuleLock());
platform::ClassFactory<KLXDVDVRDiscReader> g_discReaderFactory(ModuleLock());
platform::ClassFactory<KLXDVDDiscCompiler> g_dvdCompilerFactory(ModuleLock());
platform::ClassFactory<KLXOnDiscDVDDiscCompiler> g_onDiscCompilerFactory(ModuleLock());
platform::ClassFactory<KLXOnDiscCaptureDVDDiscCompiler> g_captureCompilerFactory(ModuleLock());
platform::ClassFactory<KLXOnDiscFileBasedCaptureDVDDiscCompiler> g_fileCaptureCompilerFactory(ModuleLock());

// The factory of a class of the table, or null for a class this build of
// the server does not make.
IClassFactory* FactoryOf(REFCLSID clsid) {
  if (IsEqualCLSID(clsid, CLSID_KXContentCenter)) return &g_contentCenterFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXDVDCmdParser)) return &g_cmdParserFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXDiscScriptWriter)) return &g_scriptWriterFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXVCDDiscCompiler)) return &g_vcdCompilerFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXSVCDDiscCompiler)) return &g_svcdCompilerFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXSimpleDataWriter)) return &g_dataWriterFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXDVDVRDiscReader)) return &g_discReaderFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXDVDDiscCompiler)) return &g_dvdCompilerFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXOnDiscDVDDiscCompiler)) return &g_onDiscCompilerFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXOnDiscCaptureDVDDiscCompiler)) return &g_captureCompilerFactory;
  if (IsEqualCLSID(clsid, CLSID_KLXOnDiscFileBasedCaptureDVDDiscCompiler)) return &g_fileCaptureCompilerFactory;
  return nullptr;
}

std::filesystem::path OwnPath() {
  return platform::ModulePathOfAddress(reinterpret_cast<const void*>(&FactoryOf));
}

// Loaded when the module is, never freed; a missing resource module only
// leaves the texts empty.
struct ResourceModule {
  HMODULE handle = nullptr;
  ResourceModule() {
    const std::filesystem::path path = ResourceModulePath(OwnPath());
    if (std::filesystem::exists(path)) handle = LoadLibrary(path.c_str());
  }
} g_resources;

// The module's record pool, made at load; the second module-wide pointer
// is released at unload when something set it.
struct ModuleStatics {
  KXRecordPool& pool = TheRecordPool();
  IUnknown* shared = nullptr;
  ~ModuleStatics() {
    if (shared != nullptr) shared->Release();
  }
} g_statics;

// The Video CD compilers write through our vcdxbuild writer.
const bool g_vcdWriter = (SetVcdWriterFactory(CreateVcdxWriter), true);

}  // namespace

extern "C" VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = FactoryOf(clsid);
  if (factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  return factory->QueryInterface(riid, ppv);
}

extern "C" VMB_EXPORT HRESULT DllCanUnloadNow() { return ModuleLock().CanUnloadNow(); }

extern "C" VMB_EXPORT HRESULT DllRegisterServer() {
  const std::filesystem::path module = OwnPath();
  for (const DiscplanClass& entry : kDiscplanClasses) {
    if (FactoryOf(entry.clsid) == nullptr) continue;  // not made by this build
    if (platform::RegisterComClass(RegistrationOf(entry), module) != S_OK) return SELFREG_E_CLASS;
  }
  // The classes' TypeLib keys name the library: it is registered with them.
  if (platform::RegisterTypeLibrary(DiscplanTypeLibrary(), module) != S_OK) return platform::SELFREG_E_TYPELIB;
  return S_OK;
}

extern "C" VMB_EXPORT HRESULT DllUnregisterServer() {
  HRESULT result = S_OK;
  for (const DiscplanClass& entry : kDiscplanClasses) {
    if (platform::UnregisterComClass(RegistrationOf(entry)) != S_OK) result = SELFREG_E_CLASS;
  }
  if (platform::UnregisterTypeLibrary(DiscplanTypeLibrary()) != S_OK && result == S_OK)
    result = platform::SELFREG_E_TYPELIB;
  return result;
}
