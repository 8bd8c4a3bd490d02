#include "platform/Modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

thread_local std::string t_lastError;

bool EqualNoCase(std::string_view a, std::string_view b) {
  return platform::EqualsNoCaseAscii(a, b);
}

// `path` itself when it exists, else an entry of its folder whose name
// matches without case, else `path`.
fs::path FindNoCase(const fs::path& path) {
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  const std::string wanted = path.filename().string();
  for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (EqualNoCase(it->path().filename().string(), wanted)) return it->path();
  }
  return path;
}

// Modules handed out by LoadLibrary or GetModuleHandle, with the number of
// LoadLibrary references each holds. Only handles in this table are used.
struct ModuleTable {
  std::mutex mutex;
  std::map<void*, int> references;
  // Modules whose start-up has run, with their entry (see DllMain below;
  // null for a module without one).
  std::map<void*, BOOL (*)(HINSTANCE, DWORD, void*)> attached;
};
ModuleTable& Modules() {
  static ModuleTable* table = new ModuleTable;  // outlives threads left running
  return *table;
}

bool Known(void* handle) {
  ModuleTable& t = Modules();
  std::lock_guard lock(t.mutex);
  return t.references.count(handle) != 0;
}

const link_map* LinkMapOf(void* handle) {
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

}  // namespace

namespace platform {

fs::path ResolveModulePath(std::string_view name) {
  std::string n(name);
  std::replace(n.begin(), n.end(), '\\', '/');
  const fs::path folder = ProgramFolder();
  if (n.find('/') != std::string::npos) {
    const fs::path p(n);
    return FindNoCase(p.is_absolute() ? p : folder / p);
  }
  const fs::path p(n);
  std::string file;
  if (!p.has_extension()) {
    file = "lib" + n + ".so";
  } else if (EqualNoCase(p.extension().string(), ".dll")) {
    file = "lib" + p.stem().string() + ".so";
  } else {
    file = n;
  }
  return FindNoCase(folder / file);
}

std::string LastModuleErrorText() { return t_lastError; }

fs::path ModulePathOfAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  fs::path path = fs::canonical(info.dli_fname, ec);
  return ec ? fs::path(info.dli_fname) : path;
}

}  // namespace platform

namespace {

// A module may export "DllMain" (module, reason, reserved) -> BOOL: it is
// called with DLL_PROCESS_ATTACH when LoadLibrary first loads the module,
// and a FALSE answer fails that load; DLL_PROCESS_DETACH follows when the
// last LoadLibrary reference goes. Called without the table's lock, so the
// entry may load other modules.
using ModuleEntry = BOOL (*)(HINSTANCE, DWORD, void*);
constexpr DWORD kProcessDetach = 0, kProcessAttach = 1;

ModuleEntry EntryOf(HMODULE module) {
  const DWORD saved = GetLastError();
  auto entry = reinterpret_cast<ModuleEntry>(GetProcAddress(module, "DllMain"));
  SetLastError(saved);
  return entry;
}

// Drops one reference; true when it was the last.
bool Release(void* handle) {
  ModuleTable& t = Modules();
  std::lock_guard lock(t.mutex);
  auto it = t.references.find(handle);
  if (it == t.references.end() || it->second <= 0) return false;
  if (--it->second > 0) return false;
  t.references.erase(it);
  return true;
}

}  // namespace

HMODULE LoadLibrary(LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const fs::path path = platform::ResolveModulePath(name);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    t_lastError = path.string() + ": no such module";
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    t_lastError = why ? why : path.string();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  bool first = false;
  {
    ModuleTable& t = Modules();
    std::lock_guard lock(t.mutex);
    ++t.references[handle];
    first = t.attached.try_emplace(handle, nullptr).second;
  }
  if (first) {
    ModuleEntry entry = EntryOf(static_cast<HMODULE>(handle));
    {
      ModuleTable& t = Modules();
      std::lock_guard lock(t.mutex);
      t.attached[handle] = entry;
    }
    if (entry && !entry(static_cast<HINSTANCE>(handle), kProcessAttach, nullptr)) {
      Release(handle);
      {
        ModuleTable& t = Modules();
        std::lock_guard lock(t.mutex);
        t.attached.erase(handle);
      }
      ::dlclose(handle);
      t_lastError = path.string() + ": the module's start-up failed";
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  void* handle = static_cast<void*>(module);
  if (!Known(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Ordinals (small numbers in place of a name) do not exist here.
  if (procName == nullptr || reinterpret_cast<uintptr_t>(procName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  ::dlerror();
  void* symbol = ::dlsym(handle, procName);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // dlsym also searches the module's dependencies; only its own exports count.
  const link_map* own = LinkMapOf(handle);
  Dl_info info{};
  link_map* owner = nullptr;
  // The program itself (no name) answers for everything it can reach.
  if (own != nullptr && own->l_name != nullptr && *own->l_name != '\0' &&
      (::dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
       owner != own)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  void* handle = static_cast<void*>(module);
  {
    ModuleTable& t = Modules();
    std::lock_guard lock(t.mutex);
    auto it = t.references.find(handle);
    if (it == t.references.end() || it->second <= 0) return platform::FailWith(ERROR_INVALID_HANDLE);
  }
  if (Release(handle)) {
    ModuleEntry entry = nullptr;
    {
      ModuleTable& t = Modules();
      std::lock_guard lock(t.mutex);
      if (auto it = t.attached.find(handle); it != t.attached.end()) {
        entry = it->second;
        t.attached.erase(it);
      }
    }
    if (entry) entry(static_cast<HINSTANCE>(handle), kProcessDetach, nullptr);
  }
  ::dlclose(handle);
  return TRUE;
}

HMODULE GetModuleHandle(LPCSTR name) {
  void* handle = nullptr;
  if (name == nullptr) {
    handle = ::dlopen(nullptr, RTLD_NOW);
  } else {
    const fs::path path = platform::ResolveModulePath(name);
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  }
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The module stays loaded by whoever loaded it; this call keeps nothing.
  {
    ModuleTable& t = Modules();
    std::lock_guard lock(t.mutex);
    t.references.try_emplace(handle, 0);
  }
  if (name != nullptr) ::dlclose(handle);
  return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string path;
  std::error_code ec;
  if (module == nullptr) {
    path = fs::read_symlink("/proc/self/exe", ec).string();
  } else {
    void* handle = static_cast<void*>(module);
    const link_map* map = Known(handle) ? LinkMapOf(handle) : nullptr;
    if (map == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    path = (map->l_name && *map->l_name) ? std::string(map->l_name)
                                          : fs::read_symlink("/proc/self/exe", ec).string();
  }
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}
