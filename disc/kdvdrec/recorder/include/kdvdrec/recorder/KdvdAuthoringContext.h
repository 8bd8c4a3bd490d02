#pragma once
// One authoring run on an opened disc: titles and menus are registered with
// their commands, then the titles are written into the disc's title area
// (UpdateTitles, or PrepareDiscForDirectRecording and
// CompleteDirectRecording around a capture client's recording), and finally
// UpdateMenus writes the menus, the navigation files and the file systems
// and closes the disc.

#include <cstdint>
#include <memory>
#include <string>

#include "kdvdrec/image/ImageTree.h"
#include "kdvdrec/recorder/AuthoringData.h"
#include "kdvdrec/recorder/KdvdProgressLink.h"
#include "kdvdrec/recorder/KdvdInterfaces.h"

namespace kdvdrec {

class CDiscReader;
class KdvdTitleWriter;

// Flags of the heavy steps.
constexpr DWORD kFlagPlusRwClose = 0x200000;   // close the disc as a DVD+RW (mode 2), quicker
constexpr DWORD kFlagDriveOption = 0x080000;   // passed on to the drive when it is opened

class KdvdAuthoringContext final : public ITitleAreaHost {
public:
  explicit KdvdAuthoringContext(CDiscReader* disc);
  virtual ~KdvdAuthoringContext();
  KdvdAuthoringContext(const KdvdAuthoringContext&) = delete;
  KdvdAuthoringContext& operator=(const KdvdAuthoringContext&) = delete;

  // Titles: what every adding method checks before it builds its title
  // (the titles are not written yet; the disc has room for another).
  HRESULT CheckTitleAddable() const;
  enum class Placement { FirstSet, FirstThatAccepts };
  // Adds a built title: with FirstSet to title set 1 only, otherwise to the
  // first set that accepts it or a new one. A set made for a title that then
  // refuses it is dropped again. `logSuffix` ends the log line (null: no line).
  HRESULT AddBuiltTitle(std::unique_ptr<KdvdAuthTitle> title, Placement placement, const char* logSuffix,
                        DWORD* set, DWORD* number);
  HRESULT SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell, const KdvdCommand* commands);
  HRESULT SetChapterEntryFrames(DWORD set, DWORD title, DWORD count, const KdvdChapterEntry* entries);

  // Menus.
  HRESULT AddBuiltVmgMenu(std::unique_ptr<KdvdAuthTitle> menu, DWORD* number);
  HRESULT SetVmgEntryCommands(DWORD value, DWORD count, const KdvdCommand* commands);
  HRESULT SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell, const KdvdCommand* commands);
  HRESULT SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command);
  // Appends title sets until `set` exists (those appended here are dropped
  // again when the menu is refused).
  HRESULT AddBuiltVtsMenu(DWORD set, std::unique_ptr<KdvdAuthTitle> menu, DWORD* number);
  HRESULT SetVtsMenuCommands(DWORD set, DWORD menu, DWORD pre, DWORD post, DWORD cell, const KdvdCommand* commands);
  HRESULT SetVtsMenuButtonCommand(DWORD set, DWORD menu, DWORD button, const KdvdCommand* command);

  // Disc-wide settings.
  HRESULT SetFirstPlayCommands(DWORD count, const KdvdCommand* commands);
  HRESULT SetManagerInfo(const KdvdManagerInfoRecord* info);
  HRESULT SetManagerBlock(int which, const std::uint8_t* data, DWORD length);
  HRESULT SetFreeAreaCommands(DWORD count, const KdvdCommand* commands);
  void SetMenuBindOption(DWORD value) { m_bindOption = value; }

  HRESULT GetImageRoot(IKdvdFileFolder** folder);

  // Heavy steps.
  HRESULT UpdateTitles(DWORD flags, const char* workFolder, DWORD* titleNumbers, IKdvdProgressSink* progress);
  HRESULT PrepareDiscForDirectRecording(DWORD flags, const char* workFolder, IKdvdProgressSink* progress,
                                        IUnknown** directRecording);
  HRESULT CompleteDirectRecording(DWORD* titleNumbers);
  HRESULT UpdateMenus(DWORD flags, const char* volumeLabel, IKdvdProgressSink* progress);

  const KdvdAuthoringData& Data() const { return m_data; }
  KdvdAuthoringData& MutableData() { return m_data; }
  CDiscReader* Disc() const { return m_disc; }
  bool TitlesUpdated() const { return m_titleWriter != nullptr; }
  DWORD MenuBindOption() const { return m_bindOption; }
  const std::vector<KdvdCommand>& FreeAreaCommands() const { return m_freeAreaCommands; }

  // The title writer's view of the titles.
  int TitleCount() override;
  TitleAreaTitle* Title(int mapIndex) override;
  void TitlePlace(int mapIndex, int* titleSet, int* title) override;
  HRESULT AddFreeSpaceTitle(bool pal, int* titleSet, int* title, TitleAreaTitle** added) override;
  HRESULT AddRecordedTitle(const KdvdCaptureRecord* record, const MediaInfo& info,
                           const std::vector<std::uint32_t>& chapterFrames, int* titleSet, int* title,
                           int* mapIndex) override;

private:
  KdvdAuthTitle* MapTitle(int mapIndex);
  KdvdAuthTitle* FindTitle(DWORD set, DWORD title);
  KdvdAuthTitle* FindVtsMenu(DWORD set, DWORD menu);
  KdvdAuthTitle* FindVmgMenu(DWORD menu);
  HRESULT UpdateTitleArea(DWORD flags, const char* workFolder, IKdvdProgressSink* progress, IUnknown** directRecording);
  void TakeProgress(IKdvdProgressSink* progress);

  KdvdAuthoringData m_data;
  std::unique_ptr<CImageEntry> m_root;
  KdvdProgressLink m_progress;
  const char* m_workFolder = nullptr;   // the caller's text, kept until UpdateMenus returns
  std::string m_label;
  std::string m_photoVob;
  std::u16string m_wideLabel;
  KdvdTitleWriter* m_titleWriter = nullptr;  // counted
  std::vector<KdvdCommand> m_freeAreaCommands;
  DWORD m_bindOption = 0;
  CDiscReader* m_disc;
};

}  // namespace kdvdrec
