/*
 * Declares the one class behind all four recorder interfaces. Disc queries draw on the CDiscReader
 * and authoring calls on the KdvdAuthoringContext, so a disc has to be open before either has
 * anything to work on. Builders turn the caller's records into KdvdAuthTitle objects, which
 * AddBuilt passes on for placement in the context. The context works through the reader's sector
 * buffer, which ties its lifetime to that of the disc.
 */
#pragma once
// The recorder object: opens an existing disc folder or disc (the disc
// reader), answers queries about what it holds, and runs one authoring
// context on it at a time. The object owns both; closing the disc or the
// last Release deletes the context first, then the disc.

#include <memory>

#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/recorder/KdvdAuthoringContext.h"
#include "kdvdrec/recorder/KdvdInterfaces.h"
#include "platform/ComObject.h"

namespace kdvdrec {

// Each interface brings its own IUnknown base, so pointers to different interfaces of one recorder
// differ in value. Compare objects only by the IUnknown that QueryInterface returns.
class KdvdRecorder
    : public platform::ComObject<IKdvdDiscAccess, IKdvdDiscQuery, IKdvdAuthoring, IKdvdReserved> {
public:
  // `drives` finds the drive behind a folder (null: folders on a hard disk only).
  explicit KdvdRecorder(platform::ServerLock* lock = nullptr, IDiscDriveLookup* drives = nullptr);
  ~KdvdRecorder() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  // One override serves the AddRef of every interface base, so all of them share the single count
  // in ComObject. The qualified call is not virtual and therefore does not come back here.
  ULONG AddRef() override { return ComObject::AddRef(); }
  ULONG Release() override { return ComObject::Release(); }

  // IKdvdDiscAccess
  HRESULT OpenDisc(LPCSTR folder) override;
  HRESULT OpenDiscW(LPCWSTR folder) override;
  HRESULT CloseDisc() override;

  // IKdvdDiscQuery
  HRESULT GetDiscStatus(DWORD* status) override;
  HRESULT GetDiscSpace(void* record) override;
  HRESULT GetManagerBlock1(BYTE* buffer, DWORD length, DWORD* copied) override;
  HRESULT GetManagerBlock2(BYTE* buffer, DWORD length, DWORD* copied) override;
  HRESULT GetProgramCount(DWORD* count) override;
  HRESULT GetProgramInfo(DWORD program, void* record48) override;
  HRESULT GetProgramMediaInfo(DWORD program, DWORD value, void* mediaInfo) override;
  HRESULT GetProgramEntry(DWORD program, DWORD entry, void* record48) override;
  HRESULT GetRecordInfo(DWORD record, void* record64) override;
  HRESULT GetProgramVobuCount(DWORD program, DWORD* count) override;
  HRESULT GetProgramVobuOffsets(DWORD program, DWORD first, DWORD maximum, DWORD* offsets, DWORD* count) override;
  HRESULT CreateProgramStream(DWORD program, IUnknown** stream) override;
  HRESULT GetProgramAttributes(DWORD program, void* record280) override;
  HRESULT GetProgramVideoInfo(DWORD program, void* record220) override;
  HRESULT FindProgramFrameVobus(DWORD program, DWORD count, const DWORD* frames, void* records16) override;

  // IKdvdAuthoring
  HRESULT BeginAuthoring() override;
  HRESULT AddTitle(const KdvdVideoTitleRecord* source) override;
  HRESULT AddVtsMenu(const KdvdMenuRecord* menu) override;
  HRESULT SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) override;
  HRESULT SetVmgEntryCommands(DWORD value, DWORD count, const KdvdCommand* commands) override;
  HRESULT SetMenuBindOption(DWORD value, DWORD reserved) override;
  HRESULT Reserved9(DWORD a, DWORD b) override;
  HRESULT AddStillTitle(const KdvdPhotoTitleRecord* source) override;
  HRESULT GetMaxValue(DWORD* value) override;
  HRESULT AddTitleEx(const KdvdVideoTitleRecord* source, DWORD* set, DWORD* title) override;
  HRESULT AddStillTitleEx(const KdvdPhotoTitleRecord* source, DWORD* set, DWORD* title) override;
  HRESULT SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                           const KdvdCommand* commands) override;
  HRESULT SetChapterEntryFrames(DWORD set, DWORD title, DWORD count, const KdvdChapterEntry* entries) override;
  HRESULT AddVmgMenu(const KdvdMenuRecord* menu, DWORD* number) override;
  HRESULT SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell, const KdvdCommand* commands) override;
  HRESULT SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) override;
  HRESULT AddVtsMenuEx(DWORD set, const KdvdMenuRecord* menu, DWORD* number) override;
  HRESULT SetVtsMenuCommands(DWORD set, DWORD menu, DWORD pre, DWORD post, DWORD cell,
                             const KdvdCommand* commands) override;
  HRESULT SetVtsMenuButtonCommand(DWORD set, DWORD menu, DWORD button, const KdvdCommand* command) override;
  HRESULT Reserved22(DWORD a, DWORD b, DWORD c) override;
  HRESULT SetManagerInfo(const KdvdManagerInfoRecord* info) override;
  HRESULT SetManagerBlock1(const BYTE* data, DWORD length) override;
  HRESULT SetManagerBlock2(const BYTE* data, DWORD length) override;
  HRESULT AddOnDiscTitle(const KdvdOnDiscTitleRecord* source, DWORD* set, DWORD* title) override;
  HRESULT Reserved27(DWORD a, DWORD b, DWORD c) override;
  HRESULT SetFreeAreaCommands(DWORD count, const KdvdCommand* commands) override;
  HRESULT GetImageRoot(IKdvdFileFolder** folder) override;
  HRESULT GetDiscVrFlag(DWORD* flag) override;
  HRESULT UpdateTitles(DWORD flags, LPCSTR workFolder, DWORD* titleNumbers, IKdvdProgressSink* progress) override;
  HRESULT UpdateMenus(DWORD flags, LPCSTR volumeLabel, IKdvdProgressSink* progress) override;
  HRESULT Reserved33(DWORD a, DWORD b, DWORD c, DWORD d) override;
  HRESULT PrepareDiscForDirectRecording(DWORD flags, LPCSTR workFolder, IKdvdProgressSink* progress,
                                        IUnknown** directRecording) override;
  HRESULT CompleteDirectRecording(DWORD* titleNumbers) override;

  // IKdvdReserved
  HRESULT Reserved3(DWORD value) override;
  HRESULT Reserved4(DWORD value) override;

  // Lends the pointer without giving up ownership; it is null while no authoring context exists
  // and dangles once the disc is closed.
  KdvdAuthoringContext* Context() const { return m_context.get(); }
  CDiscReader* Disc() const { return m_disc.get(); }

private:
  // Takes the opening step as a callable, so that the narrow and the wide folder name can go
  // through the same surrounding code.
  template <class Open>
  HRESULT OpenWith(Open open);
  // Receives the builder's result together with the title it filled. Because title is a reference,
  // a builder call may stand in the same argument list: the pointer is read only after every
  // argument has been evaluated. The reference also lets ownership move out of the caller's
  // unique_ptr.
  HRESULT AddBuilt(HRESULT built, std::unique_ptr<KdvdAuthTitle>& title, KdvdAuthoringContext::Placement placement,
                   const char* logSuffix, DWORD* set, DWORD* number);

  // A plain pointer beside two owning ones: the lookup belongs to the caller and must outlive the
  // recorder. It may be null.
  IDiscDriveLookup* m_drives;
  std::unique_ptr<CDiscReader> m_disc;
  // Must stay declared after m_disc. Members are destroyed in reverse order, so the context goes
  // while the reader whose sector buffer it uses still exists.
  std::unique_ptr<KdvdAuthoringContext> m_context;
};

}  // namespace kdvdrec
