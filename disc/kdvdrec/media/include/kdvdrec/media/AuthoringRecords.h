#pragma once
// The parameter records that the disc project layer hands to the authoring
// interface: video, photo, capture and on-disc titles, audio records,
// subpicture lists, menus and the extra data every title may carry.
//
// They only pass between modules of one process, so pointers are native and
// fields keep their order; the byte offsets in the comments are those of the
// 32-bit layout the records were first laid out in. Records that hold no
// pointer (commands, chapter entries, buttons, colours, dates, subpicture
// stream attributes) keep their exact size. Any pointer may be null.

#include <cstddef>
#include <cstdint>

#include "kdvdrec/media/SpuSources.h"
#include "kdvdrec/media/StillPictureSource.h"

namespace kdvdrec {

// One 8-byte DVD-Video navigation command.
struct KdvdCommand {
  std::uint8_t bytes[8];
};
static_assert(sizeof(KdvdCommand) == 8);

// Chapter entry (32 bytes): the entry frame, and at byte 4 the cell command
// number the chapter's last cell gets; the rest is carried.
struct KdvdChapterEntry {
  std::uint32_t entryFrame;
  std::uint8_t cellCommand;
  std::uint8_t rest[27];
};
static_assert(sizeof(KdvdChapterEntry) == 32);
static_assert(offsetof(KdvdChapterEntry, cellCommand) == 4);

// Four colour bytes: R, G, B and a fourth (ignored in palettes, contrast in
// menu highlight colours).
struct KdvdColour {
  std::uint8_t r, g, b, a;
};
static_assert(sizeof(KdvdColour) == 4);

// Recording date (20 bytes) as the extra data carries it.
struct KdvdDateRecord {
  std::uint8_t valid;
  std::uint8_t reserved1;
  std::uint16_t year;
  std::uint8_t month, day, weekday, hour, minute, second;
  std::uint8_t reserved10[2];
  std::int32_t zoneMinutes;   // minutes from UTC
  std::int32_t daylight;
};
static_assert(sizeof(KdvdDateRecord) == 20);

// Extra data (44 bytes in the 32-bit layout).
struct KdvdExtraData {
  std::uint32_t words[5];              // 0
  const KdvdDateRecord* date;          // 20: copied; zero when null
  std::uint32_t block1Length;          // 24: at most 64
  const std::uint8_t* block1;          // 28
  std::uint32_t block2Length;          // 32: below 100
  const std::uint8_t* block2;          // 36
  std::uint8_t flag;                   // 40
};
constexpr std::uint32_t kExtraBlock1Max = 64;
constexpr std::uint32_t kExtraBlock2Limit = 100;  // lengths must stay below

// Audio record flag bits.
constexpr std::uint8_t kAudioFlagStreamIndex = 0x08;  // bits 2-0 give the stream index in its file
constexpr std::uint8_t kAudioFlagStreamMask = 0x07;
constexpr std::uint8_t kAudioFlagMultichannel = 0x10;
constexpr std::uint8_t kAudioFlagNoAudio = 0x20;      // the single-audio flags of a title without an audio path
constexpr std::uint8_t kAudioFlagLanguageTypeShift = 6;
constexpr std::uint8_t kAudioRepeatEndless = 255;
constexpr std::uint8_t kAudioMaxChannelAssignment = 8;

// Audio record (16 bytes in the 32-bit layout).
struct KdvdAudioRecord {
  std::uint16_t language;              // 0
  std::uint8_t codeExtension;          // 2
  std::uint8_t flags;                  // 3
  const char* path;                    // 4
  std::uint32_t word;                  // 8: carried
  std::uint8_t carried;                // 12: carried
  std::uint8_t applicationMode;        // 13: low two bits
  std::uint8_t channelAssignment;      // 14: assignment + 1, at most 8; 0 = none
  std::uint8_t repeatCount;            // 15: 255 = endless
};

// Subpicture stream attributes (32 bytes).
struct KdvdSubpictureStream {
  std::uint16_t language;              // 0
  std::uint8_t codeExtension;          // 2
  std::uint8_t coding;                 // 3: top two bits used
  std::uint8_t streamNumber;           // 4: 1-32
  std::uint8_t reserved5[2];
  std::uint8_t mappingKind;            // 7: 0 or 1
  std::uint8_t streams[4];             // 8: for 4:3, wide, letterbox, pan-scan
  std::uint8_t rest[20];
};
static_assert(sizeof(KdvdSubpictureStream) == 32);
static_assert(offsetof(KdvdSubpictureStream, mappingKind) == 7);

constexpr std::uint8_t kSubpictureSourceExplicit = 0x20;  // bits 4-0 give the stream
constexpr std::uint8_t kSubpictureSourceStreamMask = 0x1F;

// Subpicture source (32 bytes in the 32-bit layout).
struct KdvdSubpictureSource {
  IKdvdSpuBitmapProvider* provider;    // 0
  const char* path;                    // 4: a file holding a subpicture stream
  std::uint32_t flags;                 // 8
  std::uint8_t rest[20];
};

constexpr int kMaxSubpictureStreams = 32;

// Subpicture list (20 bytes + colours in the 32-bit layout).
struct KdvdSubpictureList {
  std::uint32_t streamCount;                   // 0: at most 32
  const KdvdSubpictureStream* streams;         // 4
  std::uint32_t sourceCount;                   // 8: 1-32
  const KdvdSubpictureSource* sources;         // 12
  KdvdColour colours[16];                      // 16
};

// Video title (64 bytes in the 32-bit layout).
struct KdvdVideoTitleRecord {
  const char* paths;                           // 0: NUL-separated source path list
  std::uint16_t chapterCount;                  // 4
  std::uint16_t fileCount;                     // 6
  const KdvdChapterEntry* chapters;            // 8
  std::uint32_t preCommandCount;               // 12
  std::uint32_t postCommandCount;              // 16
  std::uint32_t cellCommandCount;              // 20
  const KdvdCommand* commands;                 // 24
  std::uint16_t audioLanguage;                 // 28
  std::uint8_t audioCodeExtension;             // 30
  std::uint8_t audioFlags;                     // 31: kAudioFlagNoAudio with no audio path
  const char* audioPath;                       // 32
  std::uint32_t audioWord;                     // 36: carried
  std::uint8_t unread40[8];                    // 40
  std::uint8_t videoBits;                      // 48: masked with kVideoBitsMask
  std::uint8_t wideDisplayMode;                // 49
  std::uint8_t audioRecordCount;               // 50
  const KdvdAudioRecord* audioRecords;         // 52
  const KdvdSubpictureList* subpictures;       // 56
  const KdvdExtraData* extra;                  // 60
};
constexpr std::uint8_t kVideoBitsMask = 0xC7;

// Photo title (64 bytes in the 32-bit layout).
struct KdvdPhotoTitleRecord {
  IKdvdSlideProvider* slides;                  // 0
  std::uint8_t unread4[8];                     // 4
  std::uint32_t preCommandCount;               // 12
  std::uint32_t postCommandCount;              // 16
  std::uint32_t cellCommandCount;              // 20
  const KdvdCommand* commands;                 // 24
  std::uint16_t audioLanguage;                 // 28
  std::uint8_t audioCodeExtension;             // 30
  std::uint8_t audioFlags;                     // 31
  const char* audioPath;                       // 32
  std::uint16_t pal;                           // 36
  std::uint8_t unread38[10];                   // 38
  std::uint8_t videoBits;                      // 48
  std::uint8_t unread49;                       // 49
  std::uint8_t audioRecordCount;               // 50
  const KdvdAudioRecord* audioRecords;         // 52
  const KdvdSubpictureList* subpictures;       // 56
  const KdvdExtraData* extra;                  // 60
};

// A recording that a capture client makes straight onto the disc.
struct KdvdCaptureRecord {
  std::uint8_t unread0[12];                    // 0
  std::uint32_t preCommandCount;               // 12
  std::uint32_t postCommandCount;              // 16
  std::uint32_t cellCommandCount;              // 20
  const KdvdCommand* commands;                 // 24
  std::uint16_t audioLanguage;                 // 28
  std::uint8_t audioCodeExtension;             // 30
  std::uint8_t audioFlags;                     // 31
  std::uint8_t unread32[16];                   // 32
  std::uint8_t videoBits;                      // 48
  std::uint8_t wideDisplayMode;                // 49
  std::uint8_t audioRecordCount;               // 50
  const KdvdAudioRecord* audioRecords;         // 52
  std::uint8_t unread56[4];                    // 56
  const KdvdExtraData* extra;                  // 60
};

// A title made of material already on the opened disc.
struct KdvdOnDiscTitleRecord {
  std::uint32_t titleIndex;                    // 0: programme index on the opened disc
  std::uint32_t chapterCount;                  // 4
  const KdvdChapterEntry* chapters;            // 8
  std::uint32_t preCommandCount;               // 12
  std::uint32_t postCommandCount;              // 16
  std::uint32_t cellCommandCount;              // 20
  const KdvdCommand* commands;                 // 24
  std::uint8_t unread28[12];                   // 28
  std::uint32_t firstCell;                     // 40
  std::uint32_t lastCell;                      // 44: 0 = to the end
  std::uint8_t unread48[12];                   // 48
  const KdvdExtraData* extra;                  // 60
};

// Menu button (68 bytes): of each 32-bit word the low byte (links) or the
// low 10 bits (coordinates) are used.
struct KdvdMenuButton {
  std::uint32_t x1, x2, y1, y2;
  std::uint32_t up, down, left, right;
  KdvdCommand command;
  std::uint32_t autoAction;
  std::uint8_t rest[24];
};
static_assert(sizeof(KdvdMenuButton) == 68);
static_assert(offsetof(KdvdMenuButton, command) == 32);

constexpr std::uint8_t kMenuStillIndefinite = 255;

// Menu (84 bytes in the 32-bit layout); a menu without video is all zero but
// for its commands.
struct KdvdMenuRecord {
  const char* backgroundPath;                  // 0: still background BMP
  const char* maskPath;                        // 4: mask BMP
  const char* videoPath;                       // 8: moving background
  std::uint16_t buttonCount;                   // 12
  std::uint8_t firstButton;                    // 14
  std::uint8_t numericButtons;                 // 15: 0 = all
  const KdvdMenuButton* buttons;               // 16
  std::uint32_t preCommandCount;               // 20
  std::uint32_t postCommandCount;              // 24
  std::uint32_t cellCommandCount;              // 28
  const KdvdCommand* commands;                 // 32
  std::uint16_t flags;                         // 36
  std::uint8_t unread38;                       // 38
  std::uint8_t audioRepeatCount;               // 39
  std::uint8_t stillSeconds;                   // 40: 255 = indefinite
  std::uint8_t stillValue2;                    // 41: carried
  std::uint8_t forcedSelect;                   // 42
  std::uint8_t forcedActivate;                 // 43
  KdvdColour selectionPattern;                 // 44
  KdvdColour actionPattern;                    // 48
  KdvdColour selectionBackground;              // 52
  KdvdColour actionBackground;                 // 56
  KdvdColour selectionEmphasis1;               // 60
  KdvdColour actionEmphasis1;                  // 64
  KdvdColour selectionEmphasis2;               // 68
  KdvdColour actionEmphasis2;                  // 72
  const char* audioPath;                       // 76
  std::uint32_t highlightDelay;                // 80: frames
};

}  // namespace kdvdrec
