#pragma once
// Commands that other installed programs add to the menus. Each extension is
// one sub-key of a machine-wide key that names either a library exporting
// VMExtensionProc or a program to start. The keys are read from the
// machine-wide hive under the install prefix, never from the user's own
// settings, and only when the main window is made; nothing of an extension
// runs at start-up except the library's description query.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HiveFile.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace extcmd {

// The key that holds one sub-key per extension, and the value names inside.
constexpr char kExtensionsKey[] = "Software\\Kavlo Systems\\Kavlo Vimbra\\Extensions";
constexpr char kValueIsProgram[] = "IsProgram";
constexpr char kValueMultipleFiles[] = "MultipleFiles";
constexpr char kValuePath[] = "Path";
constexpr char kValueParameters[] = "Parameters";
constexpr char kValueReserved[] = "Reserved";

// The menu ranges hold 31 ids each.
constexpr int kMaxExtensionItems = 31;
constexpr UINT kFirstBrowserId = 10570;
constexpr UINT kFirstViewerId = 11170;
// Where the items go: before these commands (at the end of the Tools menu
// when the menu has no such item).
constexpr UINT kBrowserInsertBefore = 10416;
constexpr UINT kViewerInsertBefore = 11106;
// "The extension could not be run." and "The program could not be started."
constexpr UINT kTextRunFailed = res::Vmb_Res::text::RunFailed;
constexpr UINT kTextStartFailed = res::Vmb_Res::text::EditorFailed;

// The answer record a library fills for code 1.
constexpr size_t kMenuTextBytes = 256;
constexpr size_t kStatusTextBytes = 268;
constexpr size_t kAnswerRecordBytes = kMenuTextBytes + kStatusTextBytes;
static_assert(kAnswerRecordBytes == 524);
constexpr int kCodeDescribe = 1;
constexpr int kCodeRun = 2;
constexpr size_t kStringValueBytes = 260;

// The library's entry point.
using VMExtensionProcFn = int (*)(HWND window, int code, void* data);
constexpr char kEntryPoint[] = "VMExtensionProc";

// The machine-wide hive: <install prefix>/etc/vmb/machine.hive, the install
// prefix being the folder above the program's own.
std::string MachineHivePath();

// The argument bytes of a run: for a program its path, a blank, its
// parameters and a blank; then each file in double quotes followed by a zero
// byte; then one more zero byte.
std::string BuildExtensionArguments(bool program, std::string_view path, std::string_view parameters,
                                    const std::vector<std::string>& files);

class CExtensionCommand {
 public:
  virtual ~CExtensionCommand() = default;

  // Reads the sub-key `name` of the extensions key (`key`, a key of the
  // parsed hive); 1 when the extension is usable. A library is asked for
  // its menu and status texts with `owner` as the window.
  int Load(const platform::hive::Key& key, const std::string& name, HWND owner);
  // Hands the files to the extension: a library gets the argument bytes, a
  // program is started with its path, its parameters and the first file as
  // its argument vector. 1 when the library was called or the program
  // started.
  int Run(HWND owner, const std::vector<std::string>& files) const;
  // The argument vector a program is started with (empty for a library).
  std::vector<std::string> ProgramArguments(const std::vector<std::string>& files) const;

  const std::string& MenuText() const { return m_menuText; }
  const std::string& StatusText() const { return m_statusText; }
  const std::string& FilePath() const { return m_filePath; }
  bool IsProgram() const { return m_isProgram != 0; }
  bool MultipleFiles() const { return m_multipleFiles != 0; }

 private:
  std::string m_menuText;
  std::string m_statusText;
  std::string m_filePath;
  std::string m_parameters;
  int32_t m_isProgram = 0;
  int32_t m_multipleFiles = 0;
  int32_t m_spare = 0;
};

using ExtensionList = std::vector<std::unique_ptr<CExtensionCommand>>;

// Reads every extension of the hive file into `list` (appended in key
// order); 0 when the hive or its extensions key cannot be read.
int LoadExtensionCommands(ExtensionList& list, const std::string& hivePath, HWND owner);

// Update rule of the browser's items: something selected, one item or an
// extension that takes several, and a single item must be a picture.
bool CanRunOnSelection(const CExtensionCommand& ext, int selectedCount, bool singleIsImage);

}  // namespace extcmd
