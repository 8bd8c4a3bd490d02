#pragma once
// CAcquireManager: the one object through which the main window acquires
// pages from scanners. It drives the scan library, keeps the save settings
// of section "AcquireImageParameter", names every page with the next free
// number in the browsed folder, converts it for the chosen format, writes
// it, and records what it wrote so the browser can select it afterwards.
// With auto-slicing on, each page is cut into its photos instead.
//
// Everything here runs on the user-interface thread. What the manager needs
// of the main window goes through IAcquireHost, which the frame implements.

#include <string>
#include <string_view>
#include <vector>

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace scan {

class CSaveFormatChoice;

// The save-format window: shows the choice modally over `parent` and
// answers 1 (OK: the choice has taken the user's answer), 2 (cancelled) or
// -1 (it could not be shown).
using SaveFormatDialogProc = int (*)(HWND parent, CSaveFormatChoice& choice);
// Installed by the windows' library once the main window exists.
void SetSaveFormatDialog(SaveFormatDialogProc proc);

constexpr char kAcquireSection[] = "AcquireImageParameter";
constexpr UINT kIdsDefaultPrefix = res::Vmb_Res::text::DefaultPrefix;
constexpr UINT kIdsManufacturer = 22004;
constexpr UINT kIdsAcquireFailed = res::Vmb_Res::text::FolderNotWritable;
constexpr UINT kIdsAppTitle = res::Vmb_Res::text::AppTitle;
constexpr int kMaxFileCount = 9999;   // a larger stored or start number restarts at 0
constexpr int kLastFileNumber = 65535;
constexpr size_t kMaxSavePath = 259;  // names this long or longer are refused
constexpr int kToWebDefault = 2;
constexpr char kStiHandOverFile[] = ";).ini";
constexpr char kOemOptionFile[] = "VMB6OEM.INI";
constexpr size_t kStiSourceChars = 34;
constexpr size_t kStiEventChars = 260;

// What the manager needs of the main window.
class IAcquireHost {
 public:
  virtual ~IAcquireHost() = default;
  // The folder the browser shows ("" when none).
  virtual std::string GetFolderPath() const = 0;
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  // Shows the resource string `id` in a message box owned by the
  // acquisition's owner window.
  virtual void ShowMessage(UINT id) = 0;
  // The text of resource string `id`.
  virtual std::string LoadString(UINT id) const = 0;
  // Clears the browser's selection, then selects these file names (case
  // ignored), the focus on `focus`.
  virtual void SelectFiles(const std::vector<std::string>& names, const std::string& focus) = 0;
};

class CAcquireManager {
 public:
  CAcquireManager() = default;

  void SetHost(IAcquireHost* host) { host_ = host; }
  IAcquireHost* Host() const { return host_; }

  // The main window's creation: the scan library with this manager's
  // callbacks, then the settings and the saved source. FALSE when the scan
  // library cannot start.
  BOOL Init(HWND mainWindow);
  // The main window's closing: remembers the current source, saves.
  void Close();
  // The scan library's own choice of a source.
  BOOL ShowSelectSource();
  // Makes the source of that name (case ignored) current; FALSE when no
  // source has it.
  BOOL SelectSourceByName(std::string_view name);
  // Starts an acquisition: recorded paths are kept when `keep` is set.
  // Without a chosen save format the user is asked for one first; FALSE
  // when none is chosen.
  BOOL Acquire(int mode, BOOL keep);

  // ---- start by a scanner button ----
  // A button daemon starts the program with the arguments
  // "StiDevice:<source name>" and "StiEvent:<event name>". Reads them; TRUE
  // when the program was started by an event (the launched-by-event flag).
  BOOL InitSti(const std::vector<std::string>& args);
  BOOL IsLaunchedByEvent() const { return stiLaunched_; }
  // Selects the event's source: from this start's arguments (0) or from the
  // hand-over file another instance left (1), found by FindButtonSource.
  // The result of setting the source; FALSE without event information.
  BOOL SelectStiSource(BOOL fromHandOver);
  // Leaves this start's event for the running instance: the hand-over file,
  // readable by the user alone. FALSE when it cannot be written.
  BOOL SaveStiLaunch() const;
  // Reads and deletes the hand-over file; TRUE when source, event and type
  // were all there.
  BOOL ReadStiHandOver(std::string* name, std::string* event, int* type) const;
  static std::string GetStiHandOverPath();
  // [TWAIN_UI_OPTION] "ToWeb" of the OEM option file: 1 or 0.
  static BOOL SetToWebOption(BOOL flag);
  // TRUE when the event is the web event ([STI_EVENT_TABLE] "ToWeb", by
  // default "ToWeb").
  BOOL IsToWebEvent() const;
  // The end of every acquisition: the option back to 0, the event forgotten.
  void ResetStiEvent();
  const std::string& StiEventName() const { return stiEvent_; }
  const std::string& StiSourceName() const { return stiSource_; }

  // ---- the save format ----
  // The data type a format with these capability flags prefers: the first
  // of 0x20, 0x10, 0x04, 0x08, 0x02, 0x01, 0x40 present gives 2, 16, 4, 32,
  // 8, 64, 1; none gives 0.
  static DWORD GetPreferredDataType(DWORD capability);
  // Takes the choice of the save-format dialog: the prefix trimmed of white
  // space (refused, with nothing changed, when it names a path), the format
  // with its flags and extension, the image type it prefers and ToWeb. A
  // changed prefix (letter case counts) restarts the numbering at 0.
  BOOL TakeSaveFormat(int format, DWORD capability, DWORD capabilityEx, std::string_view extension,
                      std::string_view prefix, int toWeb);

  // The save-format window over `parent`: 1 when the user chose (a changed
  // prefix restarts the numbering at 0), else 0.
  BOOL ChooseSaveFormat(HWND parent);
  // Before an acquisition: without a chosen format the user chooses one;
  // 0 stops the acquisition.
  BOOL EnsureSaveFormat(HWND parent);

  // Settings of section "AcquireImageParameter".
  BOOL LoadSettings();
  BOOL SaveSettings() const;
  BOOL SetDefaultFormat();

  // The prefix of saved pages. Refused (FALSE) when it holds a path
  // separator or is "." or "..": it is joined to the folder as a name.
  static BOOL IsValidPrefix(std::string_view prefix);
  BOOL SetPrefix(std::string_view prefix);

  // The browsed folder, the prefix, the number with four digits (five
  // above 9999) and the extension; the first number from `start` on whose
  // name is free, or -1 (no folder, a name of 259 characters or more, every
  // number up to 65535 taken, a bad prefix).
  int MakeNumberedFileName(std::string_view prefix, std::string_view extension, int start, int step,
                           std::string* out) const;
  // The next free name from FileCount on; FileCount moves past it. FALSE
  // when there is none.
  BOOL MakeNextFileName(std::string* out);
  // The page's own data type when the chosen format can store it, else
  // ImageType; a type the capability table does not list stays.
  DWORD GetSaveDataType(DWORD dataType) const;

  // One scanned page: saved whole, or sliced when auto-slicing is on. The
  // manager owns the buffer and the palette from the call on and frees both.
  // 1 when the page was saved.
  int OnScanImage(HBUF32 buffer, HPALETTE palette, int resolution, DWORD dataType);
  // The end of an acquisition: the browser selects what was written.
  void OnScanDone();

  // Starts an acquisition's record of written files.
  void BeginAcquisition(BOOL keep);
  void ClearSavedFiles() { savedPaths_.clear(); }
  BOOL AddSavedFile(const std::string& path);
  BOOL SelectSavedFiles();
  const std::vector<std::string>& SavedFiles() const { return savedPaths_; }

  // Converts and writes one buffer as a numbered file (the palette may be
  // null); 1 written, 0 the write failed, -1 the conversion failed. The
  // buffer handle may be replaced by the conversion; it stays the caller's.
  int ConvertAndWrite(const std::string& path, HBUF32* buffer, HPALETTE palette, DWORD dataType, int resolution);

  std::string Prefix;
  std::string FileExt;
  int ImageType = 0;
  int FileFormat = -1;
  DWORD FileSaveCapability = 0;
  DWORD FileSaveCapabilityEx = 0;
  int FileCount = 0;
  int ToWeb = kToWebDefault;
  std::string DeviceName;
  int DeviceType = 0;
  int FirstQuery = 1;

 private:
  IAcquireHost* host_ = nullptr;
  HWND mainWindow_ = nullptr;
  BOOL keepSavedPaths_ = FALSE;
  BOOL stiLaunched_ = FALSE;
  std::string stiSource_;  // at most 34 characters
  std::string stiEvent_;   // at most 260 characters
  int stiType_ = 0;        // 1 scanner, 2 camera, 3 other
  std::vector<std::string> savedPaths_;
};

// The source that a scanner button's scanner (its SANE name) is among
// `sources`: that name, else the same scanner behind SANE's net backend
// ("net:<host>:<name>", where scanbd lends the scanner through its manager);
// "" when none.
std::string FindButtonSource(const std::vector<std::string>& sources, std::string_view device);

// The program's one manager.
CAcquireManager& TheAcquireManager();

}  // namespace scan
