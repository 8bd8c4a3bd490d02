#pragma once
// The DVD disc compiler's interfaces: the working interface of
// KLXDVDDiscCompiler, the authoring engine and writer it drives, the
// optional observer of what it hands to the engine, and the caller's image
// hook. Slots follow IUnknown's three in the order written.

#include "burnhub/CBurnCallback.h"
#include "discplan/DiscContent.h"
#include "discplan/ExtraFiles.h"
#include "kdvdrec/recorder/KdvdInterfaces.h"

namespace discplan {

using kdvdrec::KdvdCommand;
using kdvdrec::KdvdMenuRecord;
using kdvdrec::KdvdOnDiscTitleRecord;
using kdvdrec::KdvdPhotoTitleRecord;
using kdvdrec::KdvdVideoTitleRecord;

// The authoring engine: created in-process by this class id.
constexpr CLSID CLSID_DvdAuthoringEngine = GuidFromText("{7630D6A2-4512-4CA2-915D-F457BC782564}");

// The engine's authoring side: the recorder's authoring operations at the
// same slots with the same arguments, but slot 9 builds the DVD-Video folder.
constexpr IID IID_IDvdEngineAuthoring = GuidFromText("{6B1E1F43-2C8D-4C19-9E0B-7A5F3D2C8E11}");
struct IDvdEngineAuthoring : IUnknown {
  virtual HRESULT BeginAuthoring() = 0;                                                              // 3
  virtual HRESULT AddTitle(const KdvdVideoTitleRecord* source) = 0;                                  // 4
  virtual HRESULT AddVtsMenu(const KdvdMenuRecord* menu) = 0;                                        // 5
  virtual HRESULT SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) = 0;                // 6
  virtual HRESULT SetVmgEntryCommands(DWORD value, DWORD count, const KdvdCommand* commands) = 0;    // 7
  virtual HRESULT SetMenuBindOption(DWORD value, DWORD reserved) = 0;                                // 8
  virtual HRESULT BuildFolder(LPCSTR folder, burnhub::IKdvdProgress* progress) = 0;                  // 9
  virtual HRESULT AddStillTitle(const KdvdPhotoTitleRecord* source) = 0;                             // 10
  virtual HRESULT GetMaxValue(DWORD* value) = 0;                                                     // 11
  virtual HRESULT AddTitleEx(const KdvdVideoTitleRecord* source, DWORD* set, DWORD* title) = 0;      // 12
  virtual HRESULT AddStillTitleEx(const KdvdPhotoTitleRecord* source, DWORD* set, DWORD* title) = 0;  // 13
  virtual HRESULT SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                                   const KdvdCommand* commands) = 0;                                 // 14
  virtual HRESULT SetChapterEntryFrames(DWORD set, DWORD title, DWORD count,
                                        const kdvdrec::KdvdChapterEntry* entries) = 0;               // 15
  virtual HRESULT AddVmgMenu(const KdvdMenuRecord* menu, DWORD* number) = 0;                         // 16
  virtual HRESULT SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell,
                                     const KdvdCommand* commands) = 0;                               // 17
  virtual HRESULT SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) = 0;  // 18
  virtual HRESULT AddVtsMenuEx(DWORD set, const KdvdMenuRecord* menu, DWORD* number) = 0;            // 19

 protected:
  ~IDvdEngineAuthoring() = default;
};

// The engine's writer: takes the built folder and writes the disc image.
constexpr IID IID_IDvdEngineWriter = GuidFromText("{0D5C7B2A-94E1-4F3B-8C6D-2E7A1B9F4C53}");
struct IDvdEngineWriter : IUnknown {
  virtual HRESULT SetUp() = 0;                                        // 3
  virtual HRESULT SetSourceFolder(LPCSTR folder) = 0;                 // 4
  virtual HRESULT Reserved5() = 0;                                    // 5
  virtual HRESULT GetImageRoot(kdvdrec::IKdvdFileFolder** root) = 0;  // 6
  virtual HRESULT WriteImage(DWORD writeOption, DWORD reserved, LPCSTR imagePath, LPCSTR volumeLabel,
                             burnhub::IKdvdProgress* progress) = 0;   // 7

 protected:
  ~IDvdEngineWriter() = default;
};

// Observer told of every title, menu and program chain the compiler hands
// to the engine (descriptions are for people; nothing reads them back).
struct IKLXDvdCompileLog {
  virtual void Reserved0() {}
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual void VmgmPgc(const KdvdMenuRecord* record, DWORD number, const char* description) = 0;  // 3
  virtual void VtsmPgc(const KdvdMenuRecord* record, DWORD set, DWORD number, const char* description) = 0;  // 4
  virtual void StillTitle(const KdvdPhotoTitleRecord* record, DWORD set, DWORD title,
                          const char* description) = 0;  // 5
  virtual void VideoTitle(const void* record, DWORD set, DWORD title, const char* description) = 0;  // 6

 protected:
  ~IKLXDvdCompileLog() = default;
};

// Compile flags.
constexpr DWORD kCompileStopAfterLastTitle = 0x1;
constexpr DWORD kCompileNoMenus = 0x2;

// The compiler's results.
constexpr HRESULT KX_E_NO_CONTENT = MakeHresult(0x80040BB9u);
constexpr HRESULT KX_E_NO_SLIDES = MakeHresult(0x80040BBAu);

// Working interface of KLXDVDDiscCompiler.
constexpr IID IID_IKLXDVDCompile = GuidFromText("{419B092C-B966-492C-8F4A-5149178273D8}");
constexpr IID IID_IKLXDVDDiscCompilerDual = GuidFromText("{99CF67F3-7313-4A63-B1A5-263FC50D8CFA}");
struct IKLXDVDCompile : IUnknown {
  virtual HRESULT Compile(IKXContent* content, burnhub::ICallBack* callback, DWORD writeOption,
                          LPCSTR volumeLabel, LPCSTR folder, LPCSTR imagePath, IExtraFilesCallBack* imageHook,
                          DWORD flags, DWORD menuOption, IKLXDvdCompileLog* log) = 0;  // 3
  virtual HRESULT CompileToFolder(IKXContent* content, burnhub::ICallBack* callback, DWORD ignored,
                                  LPCSTR folder, DWORD flags, DWORD menuOption, IKLXDvdCompileLog* log) = 0;  // 4
  virtual HRESULT GetLastResult() = 0;                     // 5
  virtual LONG GetTitleSetCount() = 0;                     // 6
  virtual LONGLONG GetTitleSetSize(LONG titleSet) = 0;     // 7

 protected:
  ~IKLXDVDCompile() = default;
};

// Working interface of KLXOnDiscDVDDiscCompiler.
constexpr IID IID_IKLXOnDiscDVDCompile = GuidFromText("{C0BF2CD8-7B36-42E2-8578-40C47C8DF21C}");
constexpr IID IID_IKLXOnDiscDVDDiscCompilerDual = GuidFromText("{6BF59661-A4FC-489A-BA34-FAEE6F0FA9A7}");
struct IKLXOnDiscDVDCompile : IUnknown {
  virtual HRESULT GetLastResult() = 0;                  // 3
  virtual LONG GetTitleSetCount() = 0;                  // 4
  virtual LONGLONG GetTitleSetSize(LONG titleSet) = 0;  // 5
  virtual HRESULT Compile(DWORD mode, LPCSTR discFolder, IKXContent* content, burnhub::ICallBack* callback,
                          DWORD updateFlags, LPCSTR volumeLabel, LPCSTR tempFolder, IExtraFilesCallBack* imageHook,
                          DWORD flags, DWORD menuOption, IKLXDvdCompileLog* log) = 0;  // 6
  virtual HRESULT Reserved7() = 0;                      // 7: E_NOTIMPL

 protected:
  ~IKLXOnDiscDVDCompile() = default;
};

}  // namespace discplan
