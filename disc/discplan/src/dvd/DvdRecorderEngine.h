#pragma once
// The DVD authoring engine the compiler drives, made of the system's own
// recorder: titles and menus are authored onto a disc image held in a file
// (a rewritable disc to the recorder), the built DVD-Video folder is copied
// out of the image, and the writer hands the image on as the disc image.
// A writer object finds the image of the engine object that built the
// folder it is given. Files added to the writer's image tree, or another
// volume label, make it write the image's file systems anew around the
// same title data.

#include <memory>
#include <string>

#include "discplan/DvdCompiler.h"
#include "dvd/FileImageDrive.h"
#include "kdvdrec/recorder/KdvdRecorder.h"
#include "platform/ComObject.h"

namespace discplan {

class DvdRecorderEngine final : public IDvdEngineAuthoring, public IDvdEngineWriter {
 public:
  // `workFolder` holds the image and the recorder's temporary files; it is
  // made when missing. Objects start without a reference.
  explicit DvdRecorderEngine(std::string workFolder);
  // The component's objects: a work folder of their own under the system's
  // temporary folder, removed with the object.
  explicit DvdRecorderEngine(platform::ServerLock* lock);
  ~DvdRecorderEngine();
  DvdRecorderEngine(const DvdRecorderEngine&) = delete;
  DvdRecorderEngine& operator=(const DvdRecorderEngine&) = delete;

  // The volume label the image is closed with.
  void SetVolumeLabel(std::string label) { label_ = std::move(label); }
  std::string ImagePath() const { return work_ + "/disc.img"; }

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override;

  HRESULT BeginAuthoring() override;
  HRESULT AddTitle(const KdvdVideoTitleRecord* source) override;
  HRESULT AddVtsMenu(const KdvdMenuRecord* menu) override;
  HRESULT SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) override;
  HRESULT SetVmgEntryCommands(DWORD value, DWORD count, const KdvdCommand* commands) override;
  HRESULT SetMenuBindOption(DWORD value, DWORD reserved) override;
  HRESULT BuildFolder(LPCSTR folder, burnhub::IKdvdProgress* progress) override;
  HRESULT AddStillTitle(const KdvdPhotoTitleRecord* source) override;
  HRESULT GetMaxValue(DWORD* value) override;
  HRESULT AddTitleEx(const KdvdVideoTitleRecord* source, DWORD* set, DWORD* title) override;
  HRESULT AddStillTitleEx(const KdvdPhotoTitleRecord* source, DWORD* set, DWORD* title) override;
  HRESULT SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                           const KdvdCommand* commands) override;
  HRESULT SetChapterEntryFrames(DWORD set, DWORD title, DWORD count,
                                const kdvdrec::KdvdChapterEntry* entries) override;
  HRESULT AddVmgMenu(const KdvdMenuRecord* menu, DWORD* number) override;
  HRESULT SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell, const KdvdCommand* commands) override;
  HRESULT SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) override;
  HRESULT AddVtsMenuEx(DWORD set, const KdvdMenuRecord* menu, DWORD* number) override;

  // Starts an empty image tree (a second compile's writer keeps no files).
  HRESULT SetUp() override;
  HRESULT SetSourceFolder(LPCSTR folder) override;
  HRESULT Reserved5() override { return E_NOTIMPL; }
  // The root of the image tree: the fixed VIDEO_TS and VIDEO_RM folders,
  // where the built DVD files go, and whatever the caller adds.
  HRESULT GetImageRoot(kdvdrec::IKdvdFileFolder** root) override;
  // A null or empty label keeps the one the image was closed with.
  HRESULT WriteImage(DWORD writeOption, DWORD reserved, LPCSTR imagePath, LPCSTR volumeLabel,
                     burnhub::IKdvdProgress* progress) override;

 private:
  void CloseRecorder();
  std::string work_;
  std::string temp_;
  std::string label_ = "DVD_VIDEO";
  std::unique_ptr<FileImageDrive> drive_;
  kdvdrec::KdvdRecorder* recorder_ = nullptr;
  DWORD titles_ = 0;
  bool built_ = false;
  bool ownsWork_ = false;
  std::string builtFolder_;
  std::string sourceImage_;
  std::string sourceLabel_;
  std::unique_ptr<kdvdrec::CImageEntry> root_;
  platform::ServerLock* lock_ = nullptr;
  long refs_ = 0;
};

}  // namespace discplan
