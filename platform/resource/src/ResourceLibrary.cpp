/*
 * Loads resource libraries from shared objects and answers lookups in them by handle.
 * LoadResourceLibrary finds the file, calls its entry point for the resource block and lets
 * FromBlob index it; the result is kept in a registry by name with a reference count. A handle is
 * the address of the ResourceLibrary, and it is compared with the registered ones before use. The
 * registry's mutex guards the map, while the default handle is a separate atomic.
 * FreeResourceLibrary undoes one load and unloads the module when the last reference goes.
 */
#include "platform/ResourceLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/LastError.h"
#include "platform/TextCodec.h"

namespace platform {

namespace fs = std::filesystem;

// The entries point into blob, so the bytes must outlive the library. String and accelerator
// entries are parsed here, so a faulty table makes the load fail instead of a later lookup; error
// then starts with the entry's name.
std::unique_ptr<ResourceLibrary> ResourceLibrary::FromBlob(std::string name,
                                                           std::span<const uint8_t> blob,
                                                           std::string* error) {
  std::unique_ptr<ResourceLibrary> lib(new ResourceLibrary(std::move(name)));
  if (!res::ReadBlob(blob, lib->entries_, error)) return nullptr;
  for (const res::BlobEntry& e : lib->entries_) {
    std::string_view text(reinterpret_cast<const char*>(e.data.data()), e.data.size());
    std::string why;
    if (e.type == res::kTypeStrings && !lib->strings_.Parse(text, &why)) {
      if (error) *error = std::string(e.name) + ": " + why;
      return nullptr;
    }
    if (e.type == res::kTypeAccel && !lib->accels_.Parse(text, &why)) {
      if (error) *error = std::string(e.name) + ": " + why;
      return nullptr;
    }
  }
  return lib;
}

ResourceLibrary::~ResourceLibrary() = default;

// A missing id and an empty text both give ""; FindString tells them apart.
std::string ResourceLibrary::LoadString(UINT id) const {
  const std::string* s = strings_.Find(id);
  return s ? *s : std::string();
}

// The first entry with this type and id wins. The pointer lasts as long as the library.
const res::BlobEntry* ResourceLibrary::Find(uint32_t type, UINT id) const {
  for (const res::BlobEntry& e : entries_) {
    if (e.type == type && e.id == id) return &e;
  }
  return nullptr;
}

// Compares the part after the last slash, ignoring ASCII case: "sounds/Ding.wav" is found as
// "ding.WAV". With equal file names in two folders the first entry wins.
const res::BlobEntry* ResourceLibrary::FindNamed(uint32_t type, std::string_view fileName) const {
  for (const res::BlobEntry& e : entries_) {
    if (e.type != type) continue;
    const size_t slash = e.name.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? e.name : e.name.substr(slash + 1);
    if (EqualsNoCaseAscii(file, fileName)) return &e;
  }
  return nullptr;
}

std::vector<const res::BlobEntry*> ResourceLibrary::XrcDocuments() const {
  std::vector<const res::BlobEntry*> out;
  for (const res::BlobEntry& e : entries_) {
    if (e.type == res::kTypeXrc) out.push_back(&e);
  }
  return out;
}

// The libraries loaded through the flat interface, by name.
struct LoadedLibraries {
  // One loaded module. lib refers to bytes inside module, so lib must be destroyed before the
  // module is closed.
  struct Loaded {
    void* module = nullptr;
    int refs = 0;
    std::unique_ptr<ResourceLibrary> lib;
  };
  std::mutex mutex;
  std::map<std::string, Loaded> byName;
  std::atomic<HINSTANCE> defaultHandle{nullptr};

  static LoadedLibraries& Get() {
    // Never deleted, so code that runs during static destruction can still reach the registry.
    static LoadedLibraries* all = new LoadedLibraries;  // lives until exit
    return *all;
  }
};

namespace {

// The folders a resource library is looked up in: the running program's
// folder, then the folder of this platform library (build/bin).
std::vector<fs::path> SearchFolders() {
  std::vector<fs::path> out;
  char buf[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) out.push_back(fs::path(std::string(buf, static_cast<size_t>(n))).parent_path());
  Dl_info info{};
  // The address of a function in this library leads dladdr to the file it was loaded from.
  // canonical resolves symbolic links, and a folder already in the list is not added twice.
  if (dladdr(reinterpret_cast<void*>(&LoadResourceLibrary), &info) && info.dli_fname) {
    std::error_code ec;
    fs::path self = fs::canonical(info.dli_fname, ec);
    if (!ec && std::find(out.begin(), out.end(), self.parent_path()) == out.end())
      out.push_back(self.parent_path());
  }
  return out;
}

// Separators are refused so that a name cannot lead out of the search folders.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return c == '/' || c == '\\' || c == '\0'; });
}

// Drops a ".dll" ending in upper or lower case, so "Foo.DLL" and "Foo" mean the same library.
std::string BaseName(std::string_view name) {
  if (name.size() >= 4) {
    if (platform::EqualsNoCaseAscii(name.substr(name.size() - 4), ".dll")) name.remove_suffix(4);
  }
  return std::string(name);
}

}  // namespace

namespace {

// Runs fn(library) under the registry's lock, so that a library freed on
// another thread meanwhile is never read; false when the handle is not a
// loaded library.
template <typename Fn>
bool WithLibrary(HINSTANCE h, Fn&& fn) {
  if (!h) return false;
  LoadedLibraries& all = LoadedLibraries::Get();
  // The lock is held while fn runs and is not recursive: fn must not call back into a function
  // that takes it, or the thread blocks itself.
  std::lock_guard lock(all.mutex);
  for (auto& [name, loaded] : all.byName) {
    if (loaded.lib.get() == reinterpret_cast<ResourceLibrary*>(h)) {
      fn(*loaded.lib);
      return true;
    }
  }
  return false;
}

}  // namespace

// The lock is released before the pointer is returned, so the caller must keep its reference to
// the library while using it.
ResourceLibrary* ResourceLibrary::FromHandle(HINSTANCE h) {
  ResourceLibrary* found = nullptr;
  WithLibrary(h, [&](ResourceLibrary& lib) { found = &lib; });
  return found;
}

// Two addresses belong to the same module when their load bases match, so the base of address is
// compared with that of each library's entry point. Code in a module that was not loaded through
// this registry gives null.
HINSTANCE ResourceHandleOfModule(const void* address) {
  Dl_info wanted{};
  if (!address || !dladdr(address, &wanted) || !wanted.dli_fbase) return nullptr;
  LoadedLibraries& all = LoadedLibraries::Get();
  std::lock_guard lock(all.mutex);
  for (auto& [name, loaded] : all.byName) {
    Dl_info info{};
    void* entry = dlsym(loaded.module, res::kEntryPointName);
    if (entry && dladdr(entry, &info) && info.dli_fbase == wanted.dli_fbase) return loaded.lib->Handle();
  }
  return nullptr;
}

// The text is copied under the lock, so it stays usable after the library is freed. An unknown
// handle gives "".
std::string LoadResourceString(HINSTANCE h, UINT id) {
  std::string text;
  WithLibrary(h, [&](ResourceLibrary& lib) { text = lib.LoadString(id); });
  return text;
}

// The span points into the library's data and must not be used after the library is freed. It is
// empty when the handle or the file name is unknown.
std::span<const uint8_t> LoadResourceSound(HINSTANCE h, std::string_view fileName) {
  std::span<const uint8_t> data;
  WithLibrary(h, [&](ResourceLibrary& lib) {
    if (const res::BlobEntry* e = lib.FindNamed(res::kTypeWave, fileName)) data = e->data;
  });
  return data;
}

}  // namespace platform

using platform::LoadedLibraries;
using platform::ResourceLibrary;

HINSTANCE LoadResourceLibrary(LPCSTR rawName) {
  if (!rawName || !platform::IsPlainName(rawName)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  const std::string name = platform::BaseName(rawName);
  // Checked again because removing the ending can leave a bad name: ".dll" becomes "" and "...dll"
  // becomes "..".
  if (!platform::IsPlainName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  LoadedLibraries& all = LoadedLibraries::Get();
  // Held through the whole load, so two threads asking for one name cannot both open it.
  std::lock_guard lock(all.mutex);
  auto found = all.byName.find(name);
  if (found != all.byName.end()) {
    // A repeated load gives the same handle and needs its own FreeResourceLibrary.
    ++found->second.refs;
    return found->second.lib->Handle();
  }
  void* module = nullptr;
  for (const auto& folder : platform::SearchFolders()) {
    const auto file = folder / ("lib" + name + ".so");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // The libraries share one entry point name; RTLD_LOCAL keeps those symbols apart, and dlsym on
    // the module picks the right one. A file that fails to open lets the search go on to the next
    // folder.
    module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module) break;
  }
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto entry = reinterpret_cast<platform::res::EntryPoint>(
      dlsym(module, platform::res::kEntryPointName));
  if (!entry) {
    dlclose(module);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  size_t size = 0;
  const unsigned char* data = entry(&size);
  auto lib = data ? ResourceLibrary::FromBlob(name, {data, size}, nullptr) : nullptr;
  if (!lib) {
    dlclose(module);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Registered only after parsing has succeeded, so a failed load leaves no entry behind.
  auto& slot = all.byName[name];
  slot.module = module;
  slot.refs = 1;
  slot.lib = std::move(lib);
  return slot.lib->Handle();
}

BOOL FreeResourceLibrary(HINSTANCE h) {
  LoadedLibraries& all = LoadedLibraries::Get();
  // Declared outside the locked block so that the library is destroyed and the module closed after
  // the mutex is released.
  std::unique_ptr<ResourceLibrary> dying;
  void* module = nullptr;
  {
    std::lock_guard lock(all.mutex);
    auto it = std::find_if(all.byName.begin(), all.byName.end(), [&](const auto& kv) {
      return kv.second.lib.get() == reinterpret_cast<ResourceLibrary*>(h);
    });
    if (!h || it == all.byName.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // With two loads outstanding the first free brings refs from 2 to 1 and the handle stays good.
    if (--it->second.refs > 0) return TRUE;
    dying = std::move(it->second.lib);
    module = it->second.module;
    all.byName.erase(it);
    HINSTANCE expected = h;
    // Clears the default handle only if it is this library; another library set as default stays.
    all.defaultHandle.compare_exchange_strong(expected, nullptr);
  }
  dying.reset();  // its entries point into the module: release them first
  dlclose(module);
  return TRUE;
}

// Returns 0 for an empty text as well as for a failure; the last error is set only for the
// failure.
int LoadString(HINSTANCE h, UINT id, LPSTR buf, int cchMax) {
  if (!buf || cchMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Leaves a terminated empty string for the caller when the handle or the id is unknown.
  buf[0] = '\0';
  bool found = false;
  int copied = 0;
  const bool loaded = platform::WithLibrary(h, [&](ResourceLibrary& lib) {
    // Copied inside the callback, while the lock keeps the text alive.
    if (const std::string* text = lib.FindString(id)) {
      found = true;
      copied = static_cast<int>(platform::res::CopyTextToBuffer(*text, buf, cchMax));
    }
  });
  if (!loaded) {
    SetLastError(ERROR_INVALID_HANDLE);
  } else if (!found) {
    SetLastError(platform::ERROR_RESOURCE_NAME_NOT_FOUND);
  }
  return copied;
}

HINSTANCE AfxGetResourceHandle() { return LoadedLibraries::Get().defaultHandle.load(); }
// Stores the bare handle without taking a reference, so it does not keep the library loaded.
void AfxSetResourceHandle(HINSTANCE h) { LoadedLibraries::Get().defaultHandle.store(h); }
