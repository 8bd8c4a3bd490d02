#pragma once
// The engine's description of one title or menu before it is multiplexed:
// where its material comes from, its DVD stream attribute bytes, commands,
// chapters, subpicture streams, palette and, for menus, the highlight
// information. The builders fill it from the authoring parameter records and
// refuse sources that a DVD cannot carry.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/media/AuthoringRecords.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaInfo.h"
#include "kdvdrec/nav/ManagerFile.h"  // KDVD_E_CHAPTERS
#include "platform/Com.h"

namespace kdvdrec {

class CDiscReader;
struct OnDiscTitleSource;

constexpr int kTitleMaxAudio = 8;
constexpr int kTitleMaxChapters = 100;    // the limit: fewer than this
constexpr int kMenuMaxButtons = 36;
constexpr std::size_t kHighlightBufferSize = 744;
constexpr std::size_t kHighlightUsed = 694;
constexpr std::uint32_t kHighlightStartTime = 20535;
constexpr std::int32_t kRepeatEndless = 0x7FFFFFFF;
constexpr std::uint8_t kStreamUnavailable = 255;
constexpr std::uint32_t kToTheEnd = 0xFFFFFFFFu;  // last cell of a title that runs to the end

// Where a title's material comes from.
enum class TitleKind : std::uint32_t {
  CellRange = 0,    // cells of the disc being extended (a menu without a picture too)
  Slides = 1,       // photo slides, or a still menu background
  VideoFiles = 2,   // a video file set, or a moving menu background
  DiscTitle = 3,    // a title of the opened disc
  Capture = 4,      // a captured recording
};

struct TitleAudioEntry {
  std::string path;                 // empty: the title's own file
  std::uint32_t word = 0;           // carried from the audio record
  std::int64_t startPts = -1;       // when the stream lies in the title's own file
  std::int32_t bitRate = 0;
  std::uint8_t attr0 = 0, attr1 = 0;
  std::uint16_t language = 0;
  std::uint8_t codec = 0;
  std::uint8_t selector = 0;        // 8 + the stream's index in its file
  std::uint8_t codeExtension = 0;
  std::uint8_t carried = 0;
  std::int32_t repeatCount = 0;     // kRepeatEndless: endless
  std::int32_t channelAssignment = -1;
  std::int32_t streamNumber = 0;    // in the title
};

struct TitleSubpictureControl {
  std::uint16_t language = 0;
  std::uint8_t codeExtension = 0;
  std::uint8_t coding = 0;
  // Stream numbers for 4:3, wide, letterbox and pan-scan display.
  std::array<std::uint8_t, 4> stream{kStreamUnavailable, kStreamUnavailable, kStreamUnavailable,
                                     kStreamUnavailable};
  std::uint8_t source = 0;
  bool valid = false;
};

struct TitleSubpictureSource {
  IKdvdSpuBitmapProvider* provider = nullptr;  // a counted reference
  std::string path;
  std::uint8_t substream = 0x20;               // 0x20 + stream
  int index = 0;
};

struct TitleChapter {
  KdvdChapterEntry entry{};
  bool generated = false;
};

struct TitleExtra {
  std::array<std::uint32_t, 5> words{};
  KdvdDateRecord date{};
  std::vector<std::uint8_t> block1, block2;
  std::uint8_t flag = 0;
  // Bytes 3-6 of the title's record in the manager file (titles of the
  // opened disc keep their recording's).
  std::array<std::uint8_t, 4> managerBytes{};
};

class TitleObject {
public:
  TitleObject() = default;
  ~TitleObject();
  TitleObject(const TitleObject&) = delete;
  TitleObject& operator=(const TitleObject&) = delete;

  HRESULT FromVideoFiles(const KdvdVideoTitleRecord& record);
  HRESULT FromSlides(const KdvdPhotoTitleRecord& record);
  // `cells`: the entry frame of each cell of the recording.
  HRESULT FromCapture(const KdvdCaptureRecord& record, const std::vector<std::uint32_t>& cells, const MediaInfo& info);
  // A programme of the opened disc (the record's title index), frames
  // [first cell, last cell) of it, last 0 meaning to its end.
  HRESULT FromDiscTitle(CDiscReader& disc, const KdvdOnDiscTitleRecord& record);
  HRESULT FromCellRange(int firstCell, std::uint32_t lastCell, bool pal);
  HRESULT FromMenu(const KdvdMenuRecord& record);

  HRESULT SetCommands(std::uint32_t pre, std::uint32_t post, std::uint32_t cell, const KdvdCommand* commands);
  HRESULT SetChapters(std::uint32_t count, const KdvdChapterEntry* entries);
  HRESULT SetButtonCommand(int button, const KdvdCommand& command);
  HRESULT SetSubpictures(const KdvdSubpictureList* list);
  // Enters an R, G, B colour into the next palette entry; answers its index.
  int AddColour(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void ResetPalette();
  // A title of the opened disc as the title writer takes it: its programme
  // and the mark-in and mark-out frames (0: to the end).
  OnDiscTitleSource DiscSource(int mapIndex) const;

  // The fields, in the order the authoring run reads them.
  bool ready = false;
  std::uint8_t reservedFlag = 0;
  std::array<std::uint8_t, 2> video{};
  std::vector<TitleAudioEntry> audio;
  std::vector<TitleSubpictureControl> subpictureControls;
  std::uint16_t menuFlags = 0;
  bool pal = false;
  std::uint32_t sourceTitle = 0;
  std::vector<std::string> sourcePaths;
  std::string maskPath;
  std::uint32_t sizeEstimate = 0;  // sectors
  int firstCell = 0;
  std::uint32_t lastCell = 0;           // titles of the opened disc: kToTheEnd for all of it
  std::int64_t firstVideoPts = -1, firstVideoDts = -1;
  std::array<std::uint32_t, 16> palette{};  // 0x00YYCrCb
  int paletteFill = 0;
  std::uint32_t preCount = 0, postCount = 0, cellCount = 0;
  std::vector<KdvdCommand> commands;
  std::vector<TitleChapter> chapters;
  std::vector<TitleSubpictureSource> subpictureSources;
  std::uint8_t stillDuration = 0, stillValue2 = 0;
  int highlightDelay = 0;
  std::vector<std::uint8_t> highlight;  // kHighlightBufferSize bytes for menus with a picture
  IKdvdSlideProvider* slides = nullptr;  // a counted reference
  TitleExtra extra;
  TitleKind kind = TitleKind::CellRange;

private:
  void Clear();
  HRESULT SetVideoAttributes(const MediaInfo& info, std::uint8_t callerBits, std::uint8_t wideMode, bool menu);
  // Adds the audio of a probed file: the explicit stream when `flags` names
  // one, else the first compliant one.
  HRESULT AddAudioStream(const MediaInfo& info, const std::string& path, bool ownFile, std::uint16_t language,
                         std::uint8_t codeExtension, std::uint8_t flags, const KdvdAudioRecord* record);
  HRESULT AddTitleAudio(const char* audioPath, std::uint16_t language, std::uint8_t codeExtension,
                        std::uint8_t flags, std::uint8_t recordCount, const KdvdAudioRecord* records,
                        const std::string& videoPath, const MediaInfo* videoInfo);
  HRESULT SetExtra(const KdvdExtraData* data, const KdvdDateRecord& fallback);
};

// The palette entry (0x00YYCrCb) of an R, G, B colour.
std::uint32_t PaletteEntryOf(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace kdvdrec
