#pragma once
// What the Video CD and Super Video CD compilers hand to a disc writer:
// play-back links, the records of clips, selection lists (still menus), play
// lists and still lists, and the writer's operations in their slot order.
//
// Records without pointers keep their byte layout (they come from the record
// pool as they are); records that hold pointers keep their fields in order
// with the pointers at the platform's width.

#include <cstdint>

#include "burnhub/BurnInterfaces.h"
#include "discplan/ExtraFiles.h"
#include "discplan/DiscContent.h"

namespace kdvdrec {
struct IKdvdFileFolder;
}

namespace discplan {

constexpr CLSID CLSID_VcdDiscEngine = GuidFromText("{99AC5564-0CF3-4C5B-A594-651AC625DE15}");
constexpr CLSID CLSID_SvcdDiscEngine = GuidFromText("{70DC80A9-D4F8-4383-A0D7-93179AA8305E}");
constexpr IID IID_IVcdEngineWriter = GuidFromText("{3D292164-349C-4215-8955-9DC3F8606E54}");

// Link kinds.
enum VcdLinkKind : int16_t {
  kVcdLinkItem = 0,       // clip (number >= 1, item = chapter) or segment (number 0, item = segment)
  kVcdLinkPlayList = 1,   // item = play-list index
  kVcdLinkStillList = 2,  // item = still-list index
  kVcdLinkEnd = 3,        // end of play-back
};

#pragma pack(push, 1)
struct VcdLink {
  int32_t number;  // -1: no link
  int16_t item;
  int16_t kind;
};
static_assert(sizeof(VcdLink) == 8);

// One chapter of a clip (a pool record of 44 bytes).
struct VcdChapterRecord {
  int32_t frame;
  VcdLink previous;
  VcdLink next;
  VcdLink ret;
  uint8_t reserved[16];
};
static_assert(sizeof(VcdChapterRecord) == 44);

// One entry of a still list (a pool record of 92 bytes with the pool's
// defaults where nothing is set).
struct VcdStillListRecord {
  VcdLink item;
  int32_t value8;
  int32_t value12;
  VcdLink previous;
  VcdLink next;
  VcdLink ret;
  VcdLink unused;
  VcdLink timeout;
  int32_t value56;
  uint8_t wait;       // seconds up to 60, 61-254 in steps of 10 s above 60, 255 no timeout
  uint8_t byte61;
  uint8_t hasWait;    // 0 exactly when wait is 255
  uint8_t byte63;
  uint8_t reserved[28];
};
static_assert(sizeof(VcdStillListRecord) == 92);
#pragma pack(pop)

struct VcdClipRecord {
  const char* videoPath;
  int16_t chapterCount;
  int16_t fileValue;
  const VcdChapterRecord* chapters;
  const char* audioPath;  // null when the title has none
  int32_t reserved;
  int32_t audioValue;
  int32_t fileE;
  int32_t fileF;
};

struct VcdSelectionRecord {
  const char* stillImage;
  const char* backgroundAudio;  // null without background audio
  int32_t selectionCount;       // highest VCD button number, 0 when none
  const VcdLink* table;         // 130 links, entry n-1 for button n; null when the count is 0
  VcdLink previous;
  VcdLink next;
  VcdLink ret;
  VcdLink defaultLink;
  VcdLink timeout;
  uint8_t wait;
  uint8_t byte57;
  uint8_t byte58;
  uint8_t byte59;
  uint8_t reserved[24];
};

struct VcdPlayListRecord {
  int32_t itemCount;
  const VcdLink* items;
  VcdLink previous;
  VcdLink next;
  VcdLink ret;
  uint8_t reserved[24];
};

constexpr int kVcdSelectionTableSize = 130;
constexpr size_t kVcdTextBytes = 261;

// A Video CD or Super Video CD writer. Clips, segments, play lists and still
// lists are numbered in the order of the calls; segments are taken by
// selection lists and then by slide shows. Slots without a name are not used
// by the compilers.
struct IVcdEngineWriter : IUnknown {
  virtual HRESULT Initialize() = 0;                                      // 3
  virtual HRESULT AddClip(const VcdClipRecord* clip) = 0;                // 4
  virtual HRESULT AddSelectionList(const VcdSelectionRecord* list) = 0;  // 5
  virtual HRESULT SetStartItem(const VcdLink* link) = 0;                 // 6
  virtual HRESULT SetProjectValue(LONG value, LONG unused) = 0;          // 7
  virtual HRESULT WriteDisc(DWORD flags, const char* imagePath, const char* volumeLabel,
                            burnhub::IKdvdProgress* progress) = 0;       // 8
  virtual HRESULT Unused9() = 0;
  virtual HRESULT AddSlideShowWithAudio(LONG videoStandard, IKXSlideSource* slides, const char* audioPath,
                                        const VcdLink* previous, const VcdLink* next,
                                        const VcdLink* ret) = 0;         // 10
  virtual HRESULT AddPlayList(const VcdPlayListRecord* list) = 0;        // 11
  virtual HRESULT AddStillList(const VcdStillListRecord* list) = 0;      // 12
  virtual HRESULT Unused13() = 0;
  virtual HRESULT AddSlideShow(LONG videoStandard, IKXSlideSource* slides, const VcdLink* previous,
                               const VcdLink* next, const VcdLink* ret) = 0;  // 14
  virtual HRESULT Unused15() = 0;
  virtual HRESULT Unused16() = 0;
  virtual HRESULT GetRootFolder(kdvdrec::IKdvdFileFolder** root) = 0;  // 17

 protected:
  ~IVcdEngineWriter() = default;
};

// The wait byte of a time in seconds: up to 60 as it is, longer times in
// steps of 10 seconds up to 254, 255 for none.
uint8_t VcdWaitByte(LONG seconds);

}  // namespace discplan
