/*
 * Loads the upload library at run time and fills a table of its functions. BindUploadLibrary reads
 * the settings and then either fills the whole table or leaves it empty; UnbindUploadLibrary
 * unloads the module, clears the table and saves the settings. The two are used as a pair, even
 * when the library can't be loaded.
 */
#include "print/UploadLibrary.h"

#include <string>

#include "platform/Modules.h"
#include "print/UploadSettings.h"

namespace {

std::string& LibraryName() {
  static std::string name = "Albumsend.dll";
  return name;
}

template <typename Fn>
bool Bind(HMODULE module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
  return fn != nullptr;
}

}  // namespace

// A null name restores the default. The name is read at the next bind, so a library already bound
// isn't affected.
void SetUploadLibraryName(const char* name) { LibraryName() = name ? name : "Albumsend.dll"; }

bool BindUploadLibrary(UploadLibrary& lib) {
  GetUploadSettings().Load();
  lib = UploadLibrary{};
  HMODULE module = LoadLibrary(LibraryName().c_str());
  if (!module) return false;
  // Filling a local table first keeps lib empty when a function is missing; the chain stops at the
  // first name not found.
  UploadLibrary b;
  const bool all = Bind(module, "kUploadFileStart", b.kUploadFileStart) &&
                   Bind(module, "kUploadFileStop", b.kUploadFileStop) &&
                   Bind(module, "kAddFileToUpload", b.kAddFileToUpload) &&
                   Bind(module, "kRemoveAllUploadFile", b.kRemoveAllUploadFile) &&
                   Bind(module, "kGetUploadFileCount", b.kGetUploadFileCount) &&
                   Bind(module, "kStartUpload", b.kStartUpload) &&
                   Bind(module, "kStartUserPage", b.kStartUserPage) &&
                   Bind(module, "kUploadFileEnd", b.kUploadFileEnd) &&
                   Bind(module, "kRemoveSucessUploadFile", b.kRemoveSucessUploadFile) &&
                   Bind(module, "kIsPartialFail", b.kIsPartialFail) &&
                   Bind(module, "kSetPartialFail", b.kSetPartialFail) &&
                   Bind(module, "kGetUploadStatus", b.kGetUploadStatus) &&
                   Bind(module, "kGetURL", b.kGetURL) && Bind(module, "kGetUserPageURL", b.kGetUserPageURL) &&
                   Bind(module, "kGetAlbumCount", b.kGetAlbumCount) &&
                   Bind(module, "kGetAlbumName", b.kGetAlbumName);
  if (!all) {
    FreeLibrary(module);
    return false;
  }
  b.module = module;
  lib = b;
  return true;
}

void UnbindUploadLibrary(UploadLibrary& lib) {
  if (lib.module) FreeLibrary(lib.module);
  // The function pointers lead into the unloaded module, so they are cleared with it; a second
  // call then finds no module to free.
  lib = UploadLibrary{};
  GetUploadSettings().Save();
}
