/*
 * Keeps the classes hive's entries for in-process servers: writes and removes the keys of one
 * class, tells whether some class names a module, and lets a server module register itself. Every
 * step of writing or removing a class runs only if the one before succeeded. Removal takes the
 * ProgID keys first and the class key last, because UnregisterComClassByProgId reads the class's
 * names from that key. RegisterServer wraps the server's own writes in a batch that must end
 * before the result is known.
 */
#include "platform/ComRegistration.h"

#include <system_error>

#include "ClassesRootKeys.h"
#include "RegKey.h"
#include "platform/Modules.h"

using platform::com_detail::ReadClassesDefault;
using platform::com_detail::RegKey;

namespace platform {

namespace comkeys {

bool WriteKey(const std::string& path, const std::string& value,
              std::initializer_list<std::pair<const char*, std::string>> more) {
  auto key = RegKey::Create(HKEY_CLASSES_ROOT, path);
  // The empty name stands for the key's default value.
  if (!key || !key->WriteString("", value)) return false;
  for (const auto& [name, text] : more) {
    if (!key->WriteString(name, text)) return false;
  }
  return true;
}

bool DeleteTree(HKEY parent, const std::string& name) {
  {
    // The inner block ends this key object's life before the key itself is deleted below.
    auto key = RegKey::Open(parent, name, KEY_ALL_ACCESS);
    if (!key) return true;  // nothing there
    for (;;) {
      char child[256];
      DWORD length = sizeof child;
      // The index stays 0 because each deletion moves the remaining children down. Of A, B and C,
      // deleting A puts B at 0; a rising index would go on to C and miss B.
      const LONG rc =
          RegEnumKeyEx(key->Get(), 0, child, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS || !DeleteTree(key->Get(), child)) return false;
    }
  }
  // The children had to go first, as RegDeleteKey does not remove a key that still has sub-keys.
  return RegDeleteKey(parent, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace comkeys

namespace {

using comkeys::DeleteTree;
using comkeys::WriteKey;

bool WriteEmptyKey(const std::string& path) {
  return RegKey::Create(HKEY_CLASSES_ROOT, path).has_value();
}

// Removes a ProgID key unless it belongs to another class.
bool DeleteProgId(const std::string& progId, const std::string& clsidText) {
  // To the registry an empty name means the parent itself, which here would be the whole classes
  // hive.
  if (progId.empty()) return true;
  const auto owner = ReadClassesDefault(progId + "\\CLSID");
  if (owner && !owner->empty()) {
    const auto g = ParseGuid(*owner);
    // Parsing and writing the id again makes lower-case hex in the hive compare equal. A key of
    // another class, or one with an unreadable id, is kept, and true lets the removal go on.
    if (!g || GuidToString(*g) != clsidText) return true;
  }
  return DeleteTree(HKEY_CLASSES_ROOT, progId);
}

}  // namespace

HRESULT RegisterComClass(const ComClassInfo& info, const std::filesystem::path& modulePath) {
  const auto hasBackslash = [](const std::string& s) { return s.find('\\') != std::string::npos; };
  // A backslash would split the name into a path, so that the keys would land below some other
  // key.
  if (info.progId.empty() || modulePath.empty() || hasBackslash(info.progId) ||
      hasBackslash(info.versionIndependentProgId)) {
    return SELFREG_E_CLASS;
  }
  const std::string clsid = GuidToString(info.clsid);
  const std::string classKey = "CLSID\\" + clsid;
  bool ok = WriteKey(info.progId, info.description) &&
            WriteKey(info.progId + "\\CLSID", clsid) && WriteKey(classKey, info.description) &&
            WriteKey(classKey + "\\ProgID", info.progId) &&
            WriteKey(classKey + "\\InprocServer32", modulePath.string(),
                     {{"ThreadingModel", info.threadingModel}});
  if (ok && !info.versionIndependentProgId.empty()) {
    ok = WriteKey(info.versionIndependentProgId, info.description) &&
         WriteKey(info.versionIndependentProgId + "\\CLSID", clsid) &&
         WriteKey(info.versionIndependentProgId + "\\CurVer", info.progId) &&
         WriteKey(classKey + "\\VersionIndependentProgID", info.versionIndependentProgId);
  }
  if (ok && !info.typeLib.empty()) ok = WriteKey(classKey + "\\TypeLib", info.typeLib);
  if (ok && info.programmable) ok = WriteEmptyKey(classKey + "\\Programmable");
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterComClass(const ComClassInfo& info) {
  const std::string clsid = GuidToString(info.clsid);
  // A failure here leaves the class key in place, so the names it holds can still be found by
  // another attempt.
  bool ok = DeleteProgId(info.versionIndependentProgId, clsid) &&
            DeleteProgId(info.progId, clsid);
  if (ok) {
    auto classes = RegKey::Open(HKEY_CLASSES_ROOT, "CLSID", KEY_ALL_ACCESS);
    // The CLSID key itself stays for the other classes.
    ok = !classes || DeleteTree(classes->Get(), clsid);
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterComClassByProgId(const std::string& progId) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid))) return S_OK;  // not registered
  // Only the id and the two names matter for removal; the other fields stay empty.
  ComClassInfo info{clsid, progId, {}, {}, {}, {}, false};
  // The names the class key gives are removed with it.
  const std::string classKey = "CLSID\\" + GuidToString(clsid);
  if (auto name = ReadClassesDefault(classKey + "\\ProgID")) info.progId = *name;
  if (auto name = ReadClassesDefault(classKey + "\\VersionIndependentProgID")) {
    info.versionIndependentProgId = *name;
  }
  HRESULT hr = UnregisterComClass(info);
  // The caller's name may differ from the class's ProgID, as when "Thing" was given and the class
  // key says "Thing.1". If it was already removed as the version-independent name, DeleteProgId
  // finds nothing and succeeds.
  if (SUCCEEDED(hr) && info.progId != progId) {
    hr = DeleteProgId(progId, GuidToString(clsid)) ? S_OK : SELFREG_E_CLASS;
  }
  return hr;
}

bool IsServerRegistered(const std::filesystem::path& modulePath) {
  std::error_code ec;
  // Resolves links and dots, so that two spellings of one file compare equal; parts at the end
  // that do not exist are allowed.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(modulePath, ec);
  if (ec || wanted.empty()) return false;
  auto classes = RegKey::Open(HKEY_CLASSES_ROOT, "CLSID", KEY_READ);
  if (!classes) return false;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    // The end of the list and a failed enumeration both count as not registered.
    if (RegEnumKeyEx(classes->Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return false;
    const auto server = ReadClassesDefault(std::string("CLSID\\") + name + "\\InprocServer32");
    if (!server || server->empty()) continue;
    const std::filesystem::path named = std::filesystem::weakly_canonical(*server, ec);
    // A path that cannot be resolved is passed over, and the search goes on with the next class.
    if (!ec && named == wanted) return true;
  }
}

HRESULT RegisterServer(std::string_view library) {
  const std::filesystem::path module = ResolveModulePath(library);
  if (module.empty()) return CO_E_DLLNOTFOUND;
  // Loads the resolved path, not the name as given, so that lookup and load mean the same file.
  HMODULE handle = LoadLibrary(module.c_str());
  if (!handle) return CO_E_DLLNOTFOUND;
  auto registerServer = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(handle, "DllRegisterServer"));
  // A server writes a dozen keys for each class: they reach the classes
  // hive in one write.
  RegistryBatch batch;
  HRESULT result = registerServer ? registerServer() : CO_E_ERRORINDLL;
  // The batch is ended even when the server failed. The server's own error is kept; a failed write
  // is reported only in place of a success.
  if (batch.End() != ERROR_SUCCESS && SUCCEEDED(result)) result = SELFREG_E_CLASS;
  FreeLibrary(handle);
  return result;
}

HRESULT RegisterServerIfMissing(std::string_view library) {
  const std::filesystem::path module = ResolveModulePath(library);
  if (module.empty()) return CO_E_DLLNOTFOUND;
  // One class that names the file is enough; the server's other classes are not checked.
  return IsServerRegistered(module) ? S_OK : RegisterServer(library);
}

}  // namespace platform
