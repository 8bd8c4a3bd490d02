/*
 * Keeps the user's choice of file format and name prefix for saving scans. Start sets the earlier
 * choice, FillFormatList reads the formats on offer, InitialSelection says which entry to show
 * first, and Select records the one picked. TakeOk checks the input and makes it the current
 * choice, which TakeResult then hands out. The selection is an index into the list, so the list
 * has to be filled before anything is selected.
 */
#include "scan/SaveFormatChoice.h"

#include <cstring>

#include "k32Comm/ErrorRecord.h"
#include "k32File/FormatInfo.h"
#include "scan/AcquireManager.h"

namespace scan {

namespace {

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return {};
  // A first character was found, so a last one exists too and the length cannot underflow. The
  // result still points into the caller's text.
  return s.substr(first, s.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

// A text field of the block, never read past its own bytes.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

void RecordNoFormat(int place) { c32SetDLLErrInfo(nullptr, kErrNoSaveFormat, kErrModuleMain, 0, 0, place); }

}  // namespace

int CSaveFormatChoice::FormatCount() const { return kfFileGetFileFmtNum(); }
HGLOBAL CSaveFormatChoice::FormatInfo(int id) const { return kfFileGetFormatInfo(id); }
void CSaveFormatChoice::FreeFormatInfo(HGLOBAL info) const { kfFileFreeFormatInfo(info); }
int CSaveFormatChoice::FormatIdOf(const char* name) const { return k32FileGetFormatID(name, 0); }

void CSaveFormatChoice::Start(int format, std::string_view prefix, int toWeb) {
  format_ = format;
  prefix_ = prefix;
  // A value outside 0 to 2 falls back to the default here, while TakeOk keeps the earlier value in
  // that case.
  toWeb_ = toWeb >= 0 && toWeb <= 2 ? toWeb : kToWebDefault;
}

BOOL CSaveFormatChoice::GetFormatInfo(int id, DWORD* capability, DWORD* capabilityEx, UINT* optionsFlag,
                                      std::string* text, std::string* extension) const {
  // The outputs are written only when the block was obtained. The texts are copied out of it, so
  // it can be freed before returning.
  HGLOBAL block = FormatInfo(id);
  if (!block) return FALSE;
  const auto* info = static_cast<const KFFORMATINFO*>(block);
  *capability = info->wCapability;
  *capabilityEx = info->wCapabilityEx;
  *optionsFlag = info->bSaveOptions;
  *extension = Field(info->szExt, sizeof info->szExt);
  *text = Field(info->szDescription, sizeof info->szDescription) + " (" + *extension + ")";
  FreeFormatInfo(block);
  return TRUE;
}

BOOL CSaveFormatChoice::FillFormatList() {
  entries_.clear();
  // The old index would point into the emptied list.
  selection_ = -1;
  const int n = FormatCount();
  if (n <= 0) {
    RecordNoFormat(1);
    return FALSE;
  }
  // Format numbers start at 1 and run up to the count. Entries may be left out below, so a list
  // index is not the number less one: use the entry's id.
  for (int id = 1; id <= n; ++id) {
    SaveFormatEntry e;
    e.id = id;
    if (!GetFormatInfo(id, &e.capability, &e.capabilityEx, &e.optionsFlag, &e.text, &e.extension)) {
      // An unreadable format is no choice: the list would lie about it.
      entries_.clear();
      RecordNoFormat(1);
      return FALSE;
    }
    // Offers a format only if it has some capability, is not marked as not offered and has an
    // extension.
    if (e.capability != 0 && !(e.capability & KF_NOT_OFFERED) && !e.extension.empty()) entries_.push_back(std::move(e));
  }
  if (entries_.empty()) {
    // Place 2 tells a list with nothing to offer from place 1, where formats were absent or
    // unreadable.
    RecordNoFormat(2);
    return FALSE;
  }
  return TRUE;
}

int CSaveFormatChoice::InitialSelection() {
  if (format_ < 0) {
    // With no earlier choice it takes JPG if the library knows it, otherwise the first entry, and
    // remembers that in format_.
    const int jpeg = FormatIdOf("JPG");
    format_ = jpeg > 0 ? jpeg : (entries_.empty() ? -1 : entries_.front().id);
  }
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == format_) return static_cast<int>(i);
  // Also returned when the format is not in the list or the list is empty; Select turns an index
  // without an entry into no selection.
  return 0;
}

void CSaveFormatChoice::Select(int index) {
  selection_ = index >= 0 && static_cast<size_t>(index) < entries_.size() ? index : -1;
}

const SaveFormatEntry* CSaveFormatChoice::Selected() const {
  // Points into the list, so the pointer is good only until the list is filled again.
  return selection_ < 0 ? nullptr : &entries_[static_cast<size_t>(selection_)];
}

BOOL CSaveFormatChoice::OptionsEnabled() const {
  const SaveFormatEntry* e = Selected();
  return e && e->optionsFlag ? TRUE : FALSE;
}

std::string CSaveFormatChoice::ExtensionLabel() const {
  const SaveFormatEntry* e = Selected();
  return e ? "." + e->extension : std::string();
}

BOOL CSaveFormatChoice::TakeOk(std::string_view prefixField, int toWeb) {
  const SaveFormatEntry* e = Selected();
  // The field is cut to its limit before trimming, so leading blanks count towards that limit.
  const std::string_view prefix = Trim(prefixField.substr(0, kMaxPrefixChars));
  // Tested before any member changes, so a refused input leaves the previous choice whole.
  if (!e || !CAcquireManager::IsValidPrefix(prefix)) return FALSE;
  prefix_ = prefix;
  format_ = e->id;
  capability_ = e->capability;
  capabilityEx_ = e->capabilityEx;
  extension_ = e->extension;
  imageType_ = static_cast<int>(CAcquireManager::GetPreferredDataType(e->capability));
  if (toWeb >= 0 && toWeb <= 2) toWeb_ = toWeb;
  return TRUE;
}

BOOL CSaveFormatChoice::TakeResult(int* format, int* imageType, std::string* prefix, std::string* extension,
                                   DWORD* capability, DWORD* capabilityEx) const {
  *format = format_;
  *capability = capability_;
  *capabilityEx = capabilityEx_;
  *imageType = imageType_;
  *extension = extension_;
  // The return value tells whether the caller's prefix already matched, not whether the call
  // worked: 1 for unchanged, 0 after replacing it. The other outputs are filled in both cases.
  if (*prefix != prefix_) {
    *prefix = prefix_;
    return 0;
  }
  return 1;
}

}  // namespace scan
