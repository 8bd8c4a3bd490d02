/*
 * Makes objects of in-process server classes that are found through the classes hive. A ProgID
 * leads to a class id, the class id to a module path, and the loaded module to a class object
 * whose factory creates the object. Modules stay in one process-wide table under its lock until
 * CoFreeUnusedLibraries finds that a server agrees to go. The initialization count and the error
 * text belong to each thread, and creating an object does not look at the count.
 */
#include "platform/Com.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "RegKey.h"
#include "platform/Modules.h"

using platform::com_detail::ReadClassesDefault;

namespace {

thread_local int t_comInits = 0;
thread_local std::string t_errorText;

// Server modules loaded for classes, by path, each holding one LoadLibrary
// reference until CoFreeUnusedLibraries finds it idle. The lock is held while
// a server hands out a class object and while idle servers are freed, so that
// a module is never freed between those two steps; it is recursive because a
// server's own start-up or shut-down may create objects in turn.
struct ServerTable {
  std::recursive_mutex mutex;
  std::map<std::string, HMODULE> byPath;
};
ServerTable& Servers() {
  static ServerTable* table = new ServerTable;  // outlives threads left running
  return *table;
}

// With the table's lock held.
HMODULE LoadServer(ServerTable& t, const std::string& path) {
  auto it = t.byPath.find(path);
  if (it != t.byPath.end()) return it->second;
  HMODULE m = LoadLibrary(path.c_str());
  // Only a successful load is entered, so a failed path is tried again at the next request.
  if (m) t.byPath.emplace(path, m);
  return m;
}

}  // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The thread's first call answers S_OK and a second S_FALSE; both are counted, so each needs its
// own CoUninitialize. The mode is not looked at.
HRESULT CoInitializeEx(LPVOID, DWORD) { return t_comInits++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (t_comInits > 0) --t_comInits;
}

HRESULT CLSIDFromProgID(LPCSTR progId, LPCLSID clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  // A backslash would lead into other keys of the classes hive.
  if (progId == nullptr || *progId == '\0' || std::strchr(progId, '\\') != nullptr) {
    return CO_E_CLASSSTRING;
  }
  const std::string name(progId);
  auto text = ReadClassesDefault(name + "\\CLSID");
  if (!text) {
    // A version-independent ProgID may name only its current version.
    if (auto current = ReadClassesDefault(name + "\\CurVer"); current && *current != name) {
      text = ReadClassesDefault(*current + "\\CLSID");
    }
  }
  const auto g = text ? platform::ParseGuid(*text) : std::nullopt;
  // A missing key and a text that is no GUID end alike here, and *clsid is written only on
  // success.
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPSTR* progId) {
  if (progId == nullptr) return E_INVALIDARG;
  *progId = nullptr;
  const auto name = ReadClassesDefault("CLSID\\" + platform::GuidToString(clsid) + "\\ProgID");
  if (!name || name->empty()) return REGDB_E_CLASSNOTREG;
  // One byte more for the terminator. The caller owns the text and frees it with CoTaskMemFree.
  auto* out = static_cast<char*>(CoTaskMemAlloc(name->size() + 1));
  if (out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(out, name->c_str(), name->size() + 1);
  *progId = out;
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if ((clsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  const auto path =
      ReadClassesDefault("CLSID\\" + platform::GuidToString(clsid) + "\\InprocServer32");
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
  ServerTable& t = Servers();
  std::lock_guard lock(t.mutex);
  HMODULE module = LoadServer(t, *path);
  if (module == nullptr) return CO_E_DLLNOTFOUND;
  auto getClassObject =
      reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  if (getClassObject == nullptr) return CO_E_ERRORINDLL;
  return getClassObject(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                         LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (factory == nullptr) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, riid, ppv);
  // Given back whether or not creation succeeded. A platform::ClassFactory reference locks its
  // module, so one kept here would stop the server from ever being freed.
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  ServerTable& t = Servers();
  std::lock_guard lock(t.mutex);
  // A copy is walked because server code run below may come back in on this thread and change the
  // table, which could invalidate an iterator into it.
  std::vector<std::pair<std::string, HMODULE>> loaded(t.byPath.begin(), t.byPath.end());
  for (const auto& [path, module] : loaded) {
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
    if (canUnload == nullptr || canUnload() != S_OK) continue;
    // Looked up again, since canUnload may itself have led to a change of the entry.
    auto it = t.byPath.find(path);
    if (it == t.byPath.end() || it->second != module) continue;
    // The entry goes before the module does, so that a request made during the server's shut-down
    // cannot find the dying handle.
    t.byPath.erase(it);
    FreeLibrary(module);
  }
}

// Zero bytes still ask for one, so that null means only that memory ran out.
LPVOID CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes != 0 ? bytes : 1); }
void CoTaskMemFree(LPVOID p) { std::free(p); }

namespace platform {

HRESULT CoCreateInstanceByProgID(LPCSTR progId, LPUNKNOWN outer, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(progId, &clsid);
  // To a caller creating by name, a ProgID that cannot be resolved is a class that is not
  // registered.
  if (FAILED(hr)) return hr == CO_E_CLASSSTRING ? REGDB_E_CLASSNOTREG : hr;
  return CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, riid, ppv);
}

size_t LoadedServerCount() {
  ServerTable& t = Servers();
  std::lock_guard lock(t.mutex);
  return t.byPath.size();
}

}  // namespace platform

namespace platform {

void SetErrorText(std::string text) { t_errorText = std::move(text); }

// Taking the text leaves it empty, so a second call on the same thread does not see an old error.
std::string TakeErrorText() { return std::exchange(t_errorText, std::string()); }

}  // namespace platform
