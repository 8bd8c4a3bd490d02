/*
 * Keeps type libraries in the classes registry and answers late-bound calls from method tables.
 * RegisterTypeLibrary writes keys for one library version and its interfaces,
 * FindRegisteredTypeLibrary reads the version back, and UnregisterTypeLibrary removes what still
 * belongs to the library. They build version names through the same helpers, so written and
 * looked-up keys agree. TypeLibDispatch doesn't touch the registry: it hands the table of its
 * interface to the shared dispatch functions.
 */
#include "platform/ComTypeLib.h"

#include "ClassesRootKeys.h"

#include "RegKey.h"

using platform::com_detail::ReadClassesDefault;
using platform::com_detail::RegKey;

namespace platform {

namespace {

// The system kind under a library's locale key: the module that holds the
// library on this system.
constexpr char kSysKind[] = "linux";

// Asking for the child at index 0 is enough to tell whether one exists. A key that can't be opened
// counts as having none.
bool HasLibrarySubKeys(const std::string& path) {
  auto key = RegKey::Open(HKEY_CLASSES_ROOT, path, KEY_READ);
  if (!key) return false;
  char child[256];
  DWORD length = sizeof child;
  return RegEnumKeyEx(key->Get(), 0, child, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::string VersionText(WORD major, WORD minor) { return std::to_string(major) + "." + std::to_string(minor); }

std::string LibraryKey(REFGUID libid) { return "TypeLib\\" + GuidToString(libid); }

}  // namespace

// The result points into interfaces, so it is good only while that list stays unchanged; null
// means no match.
const TypeLibInterface* TypeLibrary::FindInterface(REFIID iid) const {
  for (const TypeLibInterface& i : interfaces) {
    if (IsEqualIID(i.iid, iid)) return &i;
  }
  return nullptr;
}

const TypeLibClass* TypeLibrary::FindClass(REFCLSID clsid) const {
  for (const TypeLibClass& c : classes) {
    if (IsEqualCLSID(c.clsid, clsid)) return &c;
  }
  return nullptr;
}

HRESULT RegisterTypeLibrary(const TypeLibrary& library, const std::filesystem::path& modulePath) {
  if (modulePath.empty()) return TYPE_E_REGISTRYACCESS;
  const std::string libid = GuidToString(library.libid);
  const std::string version = VersionText(library.major, library.minor);
  const std::string versionKey = LibraryKey(library.libid) + "\\" + version;
  // The chain stops at the first failed write, and the loop below then ends at once. Keys written
  // before the failure stay.
  bool ok = comkeys::WriteKey(versionKey, library.helpString) &&
            comkeys::WriteKey(versionKey + "\\0\\" + kSysKind, modulePath.string()) &&
            comkeys::WriteKey(versionKey + "\\FLAGS", "0") &&
            comkeys::WriteKey(versionKey + "\\HELPDIR", modulePath.parent_path().string());
  for (const TypeLibInterface& dual : library.interfaces) {
    if (!ok) break;
    const std::string key = "Interface\\" + GuidToString(dual.iid);
    ok = comkeys::WriteKey(key, dual.name) &&
         comkeys::WriteKey(key + "\\ProxyStubClsid32", GuidToString(CLSID_PSAutomation)) &&
         comkeys::WriteKey(key + "\\TypeLib", libid, {{"Version", version}});
  }
  return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnregisterTypeLibrary(const TypeLibrary& library) {
  const std::string libid = GuidToString(library.libid);
  bool ok = true;
  for (const TypeLibInterface& dual : library.interfaces) {
    const std::string iid = GuidToString(dual.iid);
    // An interface key another library registered stays.
    const auto owner = ReadClassesDefault("Interface\\" + iid + "\\TypeLib");
    // A missing or empty owner counts as this library's own. Other text is parsed and formatted
    // again, so ids are compared in one spelling; text that is no GUID leaves the interface key in
    // place.
    if (owner && !owner->empty()) {
      const auto g = ParseGuid(*owner);
      if (!g || GuidToString(*g) != libid) continue;
    }
    auto interfaces = RegKey::Open(HKEY_CLASSES_ROOT, "Interface", KEY_ALL_ACCESS);
    if (interfaces && !comkeys::DeleteTree(interfaces->Get(), iid)) ok = false;
  }
  if (auto libraries = RegKey::Open(HKEY_CLASSES_ROOT, "TypeLib", KEY_ALL_ACCESS)) {
    {
      // The inner block closes this handle before the id's own key is deleted below.
      auto versions = RegKey::Open(libraries->Get(), libid, KEY_ALL_ACCESS);
      if (versions && !comkeys::DeleteTree(versions->Get(), VersionText(library.major, library.minor))) ok = false;
    }
    // The library's id goes with its last version.
    if (ok && !HasLibrarySubKeys(LibraryKey(library.libid)) && !comkeys::DeleteTree(libraries->Get(), libid))
      ok = false;
  }
  return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

std::optional<RegisteredTypeLibrary> FindRegisteredTypeLibrary(REFGUID libid, WORD major, WORD minor) {
  const std::string versionKey = LibraryKey(libid) + "\\" + VersionText(major, minor);
  const auto help = ReadClassesDefault(versionKey);
  const auto module = ReadClassesDefault(versionKey + "\\0\\" + kSysKind);
  // An empty help string is accepted, but an empty module path counts as not registered.
  if (!help || !module || module->empty()) return std::nullopt;
  return RegisteredTypeLibrary{*help, std::filesystem::path(*module)};
}

// Without an interface the span is empty, so names and ids find no method.
std::span<const DispatchMethod> TypeLibDispatch::Methods() const {
  return m_dual ? m_dual->methods : std::span<const DispatchMethod>();
}

HRESULT TypeLibDispatch::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;  // no type information object: names are bound through GetIDsOfNames
  return S_OK;
}

HRESULT TypeLibDispatch::GetTypeInfo(UINT, DWORD, void** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeLibDispatch::GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD, LONG* ids) {
  return DispatchIdsOfNames(Methods(), riid, names, count, ids);
}

HRESULT TypeLibDispatch::Invoke(LONG id, REFIID riid, DWORD, WORD flags, void* params, void* result, void*,
                                UINT* badArgument) {
  // The table's functions receive this pointer as void*. They must cast it back to
  // TypeLibDispatch* before going down to the derived class, or the address may be wrong.
  return DispatchInvoke(Methods(), static_cast<TypeLibDispatch*>(this), id, riid, flags,
                        static_cast<DISPPARAMS*>(params), static_cast<VARIANT*>(result), badArgument);
}

}  // namespace platform
