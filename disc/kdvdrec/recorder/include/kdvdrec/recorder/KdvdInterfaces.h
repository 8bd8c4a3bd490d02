/*
 * Declares the COM surface of the recorder: four interfaces, the record for the manager
 * information and the identifiers clients create the class by. A client opens a disc through
 * IKdvdDiscAccess, reads it through IKdvdDiscQuery and builds new content through IKdvdAuthoring.
 * An authoring run starts with BeginAuthoring, gathers titles, menus and commands, puts titles on
 * the disc with UpdateTitles or the direct recording pair, and ends with UpdateMenus, which
 * refuses to run before the title step. All calls return an HRESULT, so results come back through
 * pointer arguments.
 */
#pragma once
// The recorder component's class and interfaces. Every method keeps its
// slot: QueryInterface, AddRef and Release are slots 0 to 2 and the methods
// follow from slot 3 in the order written. Title set and title numbers are
// 1-based; commands are 8-byte DVD-Video navigation commands.

#include "burnhub/BurnInterfaces.h"
#include "kdvdrec/image/ImageTree.h"
#include "kdvdrec/media/AuthoringRecords.h"
#include "platform/Com.h"

namespace kdvdrec {

// The callers' progress sink is the burn engine's COM one (status, then
// percentages); the engine's stages reach it through KdvdProgressLink.
using IKdvdProgressSink = burnhub::IKdvdProgress;

// The manager information a caller gives (SetManagerInfo): two texts with
// their code bytes, the representative title and frame, and a byte list.
struct KdvdManagerInfoRecord {
  // UpdateMenus hands a text to the manager file only when one is stored; a null text leaves that
  // field at its default.
  const char* text1;
  std::uint32_t code1;
  const char* text2;
  std::uint32_t code2;
  // The manager file holds a VOBU start and a one-byte frame offset instead of this title and
  // frame pair, so the pair has to be resolved to a disc position before UpdateMenus builds the
  // file.
  std::uint32_t representativeTitle;
  std::uint32_t representativeFrame;
  // Counted by titleListLength, not ended by a terminator.
  const std::uint8_t* titleList;
  std::uint32_t titleListLength;  // at most 99 bytes are kept
};

// Clients have these identifiers compiled in, so a changed value would cut off every client
// already built.
constexpr CLSID CLSID_KdvdRecorder = platform::GuidFromText("{DC377543-0DAB-4737-87DF-A7BB78769370}");
constexpr GUID LIBID_KdvdRecLib = platform::GuidFromText("{55901196-494E-4E96-B5D1-D3A7D24F1F02}");
constexpr char kKdvdRecorderProgId[] = "KdvdRec.KdvdRecorder.1";
constexpr char kKdvdRecorderVersionIndependentProgId[] = "KdvdRec.KdvdRecorder";
constexpr char kKdvdRecorderDescription[] = "KdvdRecorder Class";

constexpr IID IID_IKdvdDirectRecording = platform::GuidFromText("{5103AF28-8387-4A50-89BE-6B20CC8033D1}");

struct IKdvdDiscAccess : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{D683C7D9-6BAF-4B3D-8736-3DF897F12455}"); }
  // Two names instead of one overloaded name keep the slots as written, since MSVC groups the
  // overloads of a name in the method table.
  virtual HRESULT OpenDisc(LPCSTR folder) = 0;    // 3
  virtual HRESULT OpenDiscW(LPCWSTR folder) = 0;  // 4
  virtual HRESULT CloseDisc() = 0;                // 5

 protected:
  // Protected and not virtual: a client cannot delete through the interface and must call Release,
  // and a virtual destructor would add an entry to the method table.
  ~IKdvdDiscAccess() = default;
};

// Records are those of the disc reader; their sizes are given at each slot.
struct IKdvdDiscQuery : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{FD8C174F-BE7D-4FC9-B2BC-7563E389836A}"); }
  // A second identifier for the same interface type. Both functions are static and so take no
  // slot.
  static constexpr IID BaseIid() { return platform::GuidFromText("{36BD5F14-1609-42ED-94FC-8C2D333E3D03}"); }
  virtual HRESULT GetDiscStatus(DWORD* status) = 0;                                            // 3
  // The record arrives without a length, so the caller must supply the full size. The digits in a
  // parameter name give that size: record48 needs room for 48 bytes.
  virtual HRESULT GetDiscSpace(void* record) = 0;                                              // 4
  virtual HRESULT GetManagerBlock1(BYTE* buffer, DWORD length, DWORD* copied) = 0;             // 5
  virtual HRESULT GetManagerBlock2(BYTE* buffer, DWORD length, DWORD* copied) = 0;             // 6
  virtual HRESULT GetProgramCount(DWORD* count) = 0;                                           // 7
  virtual HRESULT GetProgramInfo(DWORD program, void* record48) = 0;                           // 8
  virtual HRESULT GetProgramMediaInfo(DWORD program, DWORD value, void* mediaInfo) = 0;        // 9
  virtual HRESULT GetProgramEntry(DWORD program, DWORD entry, void* record48) = 0;             // 10
  virtual HRESULT GetRecordInfo(DWORD record, void* record64) = 0;                             // 11
  virtual HRESULT GetProgramVobuCount(DWORD program, DWORD* count) = 0;                        // 12
  // A start and a maximum let a client fetch a long list in pieces; offsets needs room for maximum
  // entries, and count tells how many were given.
  virtual HRESULT GetProgramVobuOffsets(DWORD program, DWORD first, DWORD maximum, DWORD* offsets,
                                        DWORD* count) = 0;                                     // 13
  virtual HRESULT CreateProgramStream(DWORD program, IUnknown** stream) = 0;                   // 14
  virtual HRESULT GetProgramAttributes(DWORD program, void* record280) = 0;                    // 15
  virtual HRESULT GetProgramVideoInfo(DWORD program, void* record220) = 0;                     // 16
  virtual HRESULT FindProgramFrameVobus(DWORD program, DWORD count, const DWORD* frames,
                                        void* records16) = 0;                                  // 17

 protected:
  ~IKdvdDiscQuery() = default;
};

struct IKdvdAuthoring : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{EA7C6AA2-B0D6-4A46-BA09-F63260130BF5}"); }
  static constexpr IID BaseIid() { return platform::GuidFromText("{3208A3C6-FA7D-41EE-90E9-4AFC02D3B5E1}"); }
  virtual HRESULT BeginAuthoring() = 0;                                                        // 3
  virtual HRESULT AddTitle(const KdvdVideoTitleRecord* source) = 0;                            // 4
  virtual HRESULT AddVtsMenu(const KdvdMenuRecord* menu) = 0;                                  // 5
  virtual HRESULT SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) = 0;                 // 6
  virtual HRESULT SetVmgEntryCommands(DWORD value, DWORD count, const KdvdCommand* commands) = 0;     // 7
  virtual HRESULT SetMenuBindOption(DWORD value, DWORD reserved) = 0;                          // 8
  // Reserved methods must stay. Without this one AddStillTitle would move from slot 10 to slot 9,
  // and a client built on the present layout would call the wrong method.
  virtual HRESULT Reserved9(DWORD a, DWORD b) = 0;                                             // 9
  virtual HRESULT AddStillTitle(const KdvdPhotoTitleRecord* source) = 0;                       // 10
  virtual HRESULT GetMaxValue(DWORD* value) = 0;                                               // 11
  // Unlike AddTitle, reports the title set and title number, which SetTitleCommands and
  // SetChapterEntryFrames need to address the title later.
  virtual HRESULT AddTitleEx(const KdvdVideoTitleRecord* source, DWORD* set, DWORD* title) = 0;   // 12
  virtual HRESULT AddStillTitleEx(const KdvdPhotoTitleRecord* source, DWORD* set, DWORD* title) = 0;  // 13
  // The three counts cut one packed array: with pre 2, post 1 and cell 3, commands holds six
  // entries, 0 and 1 for pre, 2 for post and 3 to 5 for cell.
  virtual HRESULT SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                                   const KdvdCommand* commands) = 0;                                  // 14
  virtual HRESULT SetChapterEntryFrames(DWORD set, DWORD title, DWORD count, const KdvdChapterEntry* entries) = 0;  // 15
  virtual HRESULT AddVmgMenu(const KdvdMenuRecord* menu, DWORD* number) = 0;                   // 16
  virtual HRESULT SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell,
                                     const KdvdCommand* commands) = 0;                                // 17
  virtual HRESULT SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) = 0;  // 18
  virtual HRESULT AddVtsMenuEx(DWORD set, const KdvdMenuRecord* menu, DWORD* number) = 0;      // 19
  virtual HRESULT SetVtsMenuCommands(DWORD set, DWORD menu, DWORD pre, DWORD post, DWORD cell,
                                     const KdvdCommand* commands) = 0;                                // 20
  virtual HRESULT SetVtsMenuButtonCommand(DWORD set, DWORD menu, DWORD button, const KdvdCommand* command) = 0;  // 21
  virtual HRESULT Reserved22(DWORD a, DWORD b, DWORD c) = 0;                                   // 22
  virtual HRESULT SetManagerInfo(const KdvdManagerInfoRecord* info) = 0;                       // 23
  virtual HRESULT SetManagerBlock1(const BYTE* data, DWORD length) = 0;                        // 24
  virtual HRESULT SetManagerBlock2(const BYTE* data, DWORD length) = 0;                        // 25
  virtual HRESULT AddOnDiscTitle(const KdvdOnDiscTitleRecord* source, DWORD* set, DWORD* title) = 0;  // 26
  virtual HRESULT Reserved27(DWORD a, DWORD b, DWORD c) = 0;                                   // 27
  // When no commands are stored, UpdateMenus gives the free-space titles a single default command
  // instead.
  virtual HRESULT SetFreeAreaCommands(DWORD count, const KdvdCommand* commands) = 0;                  // 28
  virtual HRESULT GetImageRoot(IKdvdFileFolder** folder) = 0;                                  // 29
  virtual HRESULT GetDiscVrFlag(DWORD* flag) = 0;                                              // 30
  virtual HRESULT UpdateTitles(DWORD flags, LPCSTR workFolder, DWORD* titleNumbers,
                               IKdvdProgressSink* progress) = 0;                                   // 31
  // Needs a finished UpdateTitles or CompleteDirectRecording, otherwise it returns
  // KDVD_E_SEQUENCE. A null volumeLabel counts as an empty one.
  virtual HRESULT UpdateMenus(DWORD flags, LPCSTR volumeLabel, IKdvdProgressSink* progress) = 0;   // 32
  virtual HRESULT Reserved33(DWORD a, DWORD b, DWORD c, DWORD d) = 0;                          // 33
  // Takes the place of UpdateTitles when the material is recorded straight to the disc;
  // CompleteDirectRecording ends it and opens the way for UpdateMenus.
  virtual HRESULT PrepareDiscForDirectRecording(DWORD flags, LPCSTR workFolder, IKdvdProgressSink* progress,
                                                IUnknown** directRecording) = 0;               // 34
  virtual HRESULT CompleteDirectRecording(DWORD* titleNumbers) = 0;                            // 35

 protected:
  ~IKdvdAuthoring() = default;
};

struct IKdvdReserved : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{2E36A59C-8CA6-4600-BC4C-A55D6BF63235}"); }
  virtual HRESULT Reserved3(DWORD value) = 0;  // 3
  virtual HRESULT Reserved4(DWORD value) = 0;  // 4

 protected:
  ~IKdvdReserved() = default;
};

}  // namespace kdvdrec
