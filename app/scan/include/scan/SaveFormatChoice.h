#pragma once
// What the save-format dialog shows and hands back, without the window:
// every format of the file-format library that can save, the one chosen,
// the file name prefix and the ToWeb choice. The dialog fills its combo
// box from Entries(), in list order, and ends through TakeOk.

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace scan {

constexpr int kErrNoSaveFormat = 4006;
constexpr int kErrModuleMain = 16333;
constexpr size_t kMaxPrefixChars = 255;

struct SaveFormatEntry {
  int id = 0;               // the file library's format id
  UINT optionsFlag = 0;     // non-zero: the format has a save-option dialog
  std::string extension;    // without the point
  DWORD capability = 0;
  DWORD capabilityEx = 0;
  std::string text;         // "description (extension)"
};

class CSaveFormatChoice {
 public:
  virtual ~CSaveFormatChoice() = default;

  // The choice in force when the dialog opens (format below 0: none).
  void Start(int format, std::string_view prefix, int toWeb);

  // Lists the formats that can save. FALSE, with error 4006 recorded, when
  // the library has no format, none that saves, or a format's information
  // cannot be read.
  BOOL FillFormatList();
  const std::vector<SaveFormatEntry>& Entries() const { return entries_; }

  // The entry to select first: the chosen format's; with none chosen, the
  // library's "JPG", else the first entry; 0 when the chosen one is not
  // listed.
  int InitialSelection();
  void Select(int index);
  int Selection() const { return selection_; }
  const SaveFormatEntry* Selected() const;
  BOOL OptionsEnabled() const;
  // ".ext" of the selected format.
  std::string ExtensionLabel() const;

  // OK: the prefix field (trimmed of white space at both ends) and the
  // checked ToWeb choice (0 to 2). FALSE, with nothing taken, when no
  // format is selected or the prefix names a path (it must be a plain
  // start of a file name).
  BOOL TakeOk(std::string_view prefixField, int toWeb);

  // The result after OK: format, its flags, its preferred image type and
  // its extension; the prefix is replaced when it differs (letter case
  // counts), and the answer is then 0, else 1.
  BOOL TakeResult(int* format, int* imageType, std::string* prefix, std::string* extension,
                  DWORD* capability, DWORD* capabilityEx) const;

  int Format() const { return format_; }
  const std::string& Prefix() const { return prefix_; }
  int ToWeb() const { return toWeb_; }

  // One format's information: FALSE when the library gives none.
  BOOL GetFormatInfo(int id, DWORD* capability, DWORD* capabilityEx, UINT* optionsFlag, std::string* text,
                     std::string* extension) const;

 protected:
  // The file-format library; tests put their own formats in its place.
  virtual int FormatCount() const;
  virtual HGLOBAL FormatInfo(int id) const;
  virtual void FreeFormatInfo(HGLOBAL info) const;
  virtual int FormatIdOf(const char* name) const;

 private:
  int format_ = -1;
  DWORD capability_ = 0;
  DWORD capabilityEx_ = 0;
  std::string prefix_;
  std::string extension_;
  int imageType_ = 0;
  int toWeb_ = 0;
  int selection_ = -1;
  std::vector<SaveFormatEntry> entries_;
};

}  // namespace scan
