#pragma once
// Resource libraries loaded by name at run time: lib<Name>.so from the
// program's folder (the folder of the running executable) or from the folder
// of the platform libraries (build/bin). A library hands out numbered texts,
// accelerator tables, bitmaps, icons and XRC documents; the dialog, menu and
// bitmap objects made from them are in platform/ResourceUi.h. This part
// (platform_resource) loads no toolkit: display-free modules read their
// texts through it.
//
// Flat interface in the Windows shape: LoadResourceLibrary returns a handle
// (null with the last error set: ERROR_INVALID_NAME, ERROR_MOD_NOT_FOUND,
// ERROR_PROC_NOT_FOUND, ERROR_INVALID_DATA); loading the same name again
// returns the same handle and counts a reference.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AcceleratorText.h"
#include "platform/ResourceBlob.h"
#include "platform/StringTable.h"
#include "platform/WinTypes.h"

namespace platform {

// Last error when a library has no resource of the asked number.
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// wx objects made on demand by the window part (ResourceUi.cpp, in
// platform_resource_ui); this display-free part only keeps them alive with the
// library, so it never needs their type.
struct ResourceUiData;

class ResourceLibrary {
 public:
  // A library over a blob in memory (the bytes must outlive the object);
  // null with a reason when the blob or one of its tables is malformed.
  static std::unique_ptr<ResourceLibrary> FromBlob(std::string name,
                                                   std::span<const uint8_t> blob,
                                                   std::string* error);
  ~ResourceLibrary();
  ResourceLibrary(const ResourceLibrary&) = delete;
  ResourceLibrary& operator=(const ResourceLibrary&) = delete;

  const std::string& Name() const { return name_; }

  // Text `id`, or null / empty when the table has none.
  const std::string* FindString(UINT id) const { return strings_.Find(id); }
  std::string LoadString(UINT id) const;

  // Accelerator table `id`, or null.
  const std::vector<ACCEL>* FindAccelerators(UINT id) const { return accels_.Find(id); }

  // Raw entry of a type and number (bitmaps, icons), or null.
  const res::BlobEntry* Find(uint32_t type, UINT id) const;
  // Raw entry of a type by file name, letter case ignored ("ineffective.wav"
  // of the sounds), or null.
  const res::BlobEntry* FindNamed(uint32_t type, std::string_view fileName) const;
  // The XRC documents, in file order.
  std::vector<const res::BlobEntry*> XrcDocuments() const;

  HINSTANCE Handle() { return reinterpret_cast<HINSTANCE>(this); }
  // The library behind a handle of LoadResourceLibrary, or null for anything
  // else (never trusts the pointer blindly).
  static ResourceLibrary* FromHandle(HINSTANCE h);

  ResourceUiData* UiData() { return ui_.get(); }
  // The deleter comes with the pointer, made where the type is complete.
  void SetUiData(std::shared_ptr<ResourceUiData> data) { ui_ = std::move(data); }

 private:
  explicit ResourceLibrary(std::string name) : name_(std::move(name)) {}

  std::string name_;
  std::vector<res::BlobEntry> entries_;
  res::StringTable strings_;
  res::AcceleratorTables accels_;
  std::shared_ptr<ResourceUiData> ui_;
  friend struct LoadedLibraries;
};

// The handle of the library loaded through LoadResourceLibrary whose module
// holds `address` (code of the resource library itself); null while that
// module is not loaded as a resource library.
HINSTANCE ResourceHandleOfModule(const void* address);

// Text `id` of the library behind `h` ("" when either is missing).
std::string LoadResourceString(HINSTANCE h, UINT id);
// The bytes of the sound `fileName` of the library behind `h` (empty when
// either is missing).
std::span<const uint8_t> LoadResourceSound(HINSTANCE h, std::string_view fileName);

}  // namespace platform

// Loads lib<name>.so (a trailing ".dll" in the name is ignored). The name is a
// plain library name: no folder parts.
HINSTANCE LoadResourceLibrary(LPCSTR name);
// Drops one reference; the library is unloaded with the last one.
BOOL FreeResourceLibrary(HINSTANCE h);
// Copies text `id` into buf (at most cchMax - 1 bytes, never cutting a UTF-8
// character, always terminated); returns the bytes copied, 0 when the text
// is missing or empty (buf then holds "").
int LoadString(HINSTANCE h, UINT id, LPSTR buf, int cchMax);

// The process's default resource library (what dialogs and frames use when
// given none).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE h);
