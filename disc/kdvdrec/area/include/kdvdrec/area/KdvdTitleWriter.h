#pragma once
// The title writer: bookkeeping of the disc's title area (all titles of all
// title sets as one run of sectors from the data-area start) and the work of
// a title update. It places titles in free stretches, keeps the cells, the
// cell list of every title and the VOBU list of the whole area, numbers the
// titles in address order at completion (adding a title for every large
// free stretch) and hands out sequence writers for direct recording.
//
// The authoring run owns the titles; the writer reaches them through
// ITitleAreaHost and keeps its results in each title's TitleAreaTitle.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kdvdrec/area/DirectRecording.h"
#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/image/FreeSpaceTable.h"
#include "kdvdrec/image/VobuTables.h"
#include "kdvdrec/media/KdvdProgress.h"
#include "kdvdrec/mux/KdvdVobWriter.h"
#include "kdvdrec/mux/SuperMux.h"
#include "kdvdrec/nav/ChunkStream.h"

namespace kdvdrec {

class CDiscReader;
class KdvdSequenceWriter;

// Title kinds.
constexpr int kTitleFreeSpace = 0;
constexpr int kTitleStill = 1;
constexpr int kTitleVideo = 2;
constexpr int kTitleOnDisc = 3;
constexpr int kTitleRecorded = 4;

constexpr int kMaxTitles = 49;
constexpr std::uint32_t kFreeTitleMinSectors = 2048;  // a free stretch this long becomes a title
constexpr std::uint8_t kEndVobuCell = 255;

// One cell list entry: cell id, program number, still time, cell command number.
struct TitleCellEntry {
  std::uint8_t cellId = 0, program = 0, stillTime = 0, command = 0;
};
static_assert(sizeof(TitleCellEntry) == 4);

// A cell of the title area.
struct TitleCell {
  bool used = false;
  std::uint8_t id = 0;
  std::uint32_t first = 0, lastVobu = 0, last = 0;  // sectors of the title area
  std::uint32_t frames = 0;
};

// A frame resolved to a VOBU: its sector in the title area and the frame's
// 1-based offset in it.
struct FrameVobu {
  std::uint32_t sector = 0;
  std::uint32_t offset = 0;
};

// What the title writer reads and sets of one title.
struct TitleAreaTitle {
  // Given by the authoring run.
  int kind = kTitleVideo;
  bool pal = false;
  std::uint32_t units = 0;              // weight of the title in progress (still titles: 100 per picture)
  std::uint32_t estimatedSectors = 0;   // video titles
  std::vector<std::uint32_t> chapterFrames;
  std::vector<std::uint8_t> chapterCommands;  // cell command number of each chapter's last cell
  std::uint32_t representativeFrame = 0;
  bool hasRepresentative = false;
  // Set by the title writer.
  std::uint32_t startSector = 0, lastSector = 0;
  std::uint32_t firstCellEntry = 0, cellCount = 0;
  std::vector<FrameVobu> chapterVobus;
  FrameVobu representative;
  std::uint32_t frames = 0;
  int discNumber = -1;                  // 0-based number on disc, set at completion
};

// A record of the disc's titles in address order (title map index -1: a
// title that stands for free space).
struct TitleAreaRecord {
  std::uint16_t titleSet = 0, title = 0;
  std::int32_t mapIndex = -1;
  std::uint32_t startSector = 0;
};
static_assert(sizeof(TitleAreaRecord) == 12);

// What the title writer asks of the authoring run.
struct ITitleAreaHost {
  // Titles in title map order.
  virtual int TitleCount() = 0;
  virtual TitleAreaTitle* Title(int mapIndex) = 0;
  // The title set (0-based) and the title within it of a title map entry.
  virtual void TitlePlace(int mapIndex, int* titleSet, int* title) = 0;
  // Adds a title of kind 0 (free space) to title set 1 with the given rate,
  // outside the title map; out its place and its title to fill.
  virtual HRESULT AddFreeSpaceTitle(bool pal, int* titleSet, int* title, TitleAreaTitle** added) = 0;
  // Adds a recorded title (kind 4) to the first title set that accepts it.
  virtual HRESULT AddRecordedTitle(const KdvdCaptureRecord* record, const MediaInfo& info,
                                   const std::vector<std::uint32_t>& chapterFrames, int* titleSet, int* title,
                                   int* mapIndex) = 0;

protected:
  ~ITitleAreaHost() = default;
};

// Audio of a video title against its video: each stream's delay and lead
// (90 kHz) and the video's start time for the multiplexer.
struct TitleAudioStream {
  bool ownOffset = false;    // the stream has its own start offset in its file
  std::int64_t offset = 0;   // that offset (90 kHz)
  std::int32_t bitRate = 0;  // bit/s
};
struct TitleAudioTiming {
  std::int64_t delay = 0;
  std::int32_t lead = 0;
};
constexpr std::uint32_t kTitleVideoStart = 17532;
// `videoOffset` < 0: unknown; then the title's audio offset (when >= 0) less
// one frame stands for it.
void AlignTitleAudio(bool pal, std::int64_t videoOffset, std::int64_t titleAudioOffset,
                     const std::vector<TitleAudioStream>& streams, std::vector<TitleAudioTiming>* timing,
                     std::uint32_t* videoStart);

// Runs the multiplexer over a title's material into `sink`, the video
// starting at `videoStart`; progress within [base, base + span].
using TitleMuxRun = std::function<HRESULT(IVobuSink* sink, int base, int span)>;

// A title made of material already on the opened disc: a programme of the
// disc reader from frame markIn up to markOut (0: to its end).
struct OnDiscTitleSource {
  int mapIndex = 0;
  int programIndex = 0;
  std::uint32_t markIn = 0, markOut = 0;
};

// What a still-mode multiplexing run reports of the title it wrote.
struct StillMuxResult {
  std::uint32_t startTime = 0, endTime = 0;  // first VOBU's start and the end (90 kHz)
  std::uint32_t frames = 0;
};
using StillMuxRun = std::function<HRESULT(IVobuSink* sink, int base, int span, StillMuxResult* result)>;

class KdvdTitleWriter final : public IKdvdDirectRecording {
public:
  // The free-space table covers `sectorCount` sectors of the title area. The
  // writer starts with one reference.
  KdvdTitleWriter(ITitleAreaHost* host, CDriveSectorBuffer* sectors, std::uint32_t sectorCount);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetFreeAreaCount(std::int32_t* count) override;
  HRESULT GetFreeAreaSize(std::int32_t index, std::uint32_t* sectors) override;
  HRESULT GetLargestFreeArea(std::int32_t* index, std::uint32_t* sectors) override;
  HRESULT CreateSequenceWriter(std::int32_t index, IKdsDvdSeqWriter** writer) override;

  void SetProgress(IKdvdProgress* progress) { m_progress = progress; }
  void SetProgressStage(int base, int span) { m_progressBase = base; m_progressSpan = span; }

  // The temporary photo VOB that the still titles are multiplexed into,
  // deleted with the writer.
  HRESULT OpenPhotoVob(const std::string& path);
  // Multiplexes one still title into the photo VOB and keeps its segment;
  // the title's weight becomes its size in sectors.
  HRESULT EncodeStillTitle(int mapIndex, int base, int span, const StillMuxRun& mux);
  // The navigation pass over the photo VOB, then closes it.
  HRESULT FinishPhotoVob();
  // Copies an encoded still title from the photo VOB into the title area.
  HRESULT WriteStillTitle(int mapIndex, std::uint32_t weightDone, std::uint32_t weightTotal);

  // A still title already multiplexed into the photo VOB: packs first..last
  // of the VOB at `vob` with start time `startTime` are copied into a free
  // stretch with an end VOBU; `weightDone`/`weightTotal` drive the progress.
  HRESULT WriteStillTitle(int mapIndex, const std::string& vob, std::uint32_t firstPack, std::uint32_t lastPack,
                          std::uint32_t startTime, std::uint32_t frames, std::uint32_t weightDone,
                          std::uint32_t weightTotal);
  // Takes titles made of material on the disc into the area: their VOBUs,
  // regrouped into cells of their own where they cover part of a cell, and
  // flagged for rewriting where their cell changes. `rewriteSpan` gets the
  // progress share of the rewrite.
  HRESULT CollectOnDiscTitles(CDiscReader& disc, const std::vector<OnDiscTitleSource>& titles, int* rewriteSpan);
  // The VOBUs flagged for rewriting (titles made of material on the disc),
  // with the VOBUs cut off kept titles, whose packs are released.
  std::size_t RewriteCount() const;
  // Rewrites the NAV packs of the flagged VOBUs in place: cell id, cell
  // elapsed time and search information within their run of one cell; a
  // pack that is not a NAV pack is logged and left alone. The NAV packs of
  // VOBUs cut off kept titles get cell id 0, so none of them claims an id
  // that a cell of the new tables may carry.
  HRESULT UpdateOnDiscVobus();
  // A video title: a stretch of its estimated size, the material written
  // through the title area's sequence writer by `mux`, its pieces made cells.
  HRESULT WriteVideoTitle(int mapIndex, std::uint32_t weightDone, std::uint32_t weightTotal, const TitleMuxRun& mux);
  // Numbers all titles in address order, adding free-space titles.
  HRESULT Complete();
  // The cell command number of each chapter's last cell.
  void SetChapterCellCommands();
  // End of the last VOBU (start + length), 0 when there is none.
  std::uint32_t GetTitleAreaEnd() const;
  // End address and the start sector of every VOBU.
  HRESULT WriteVobuAddressMap(CChunkStream& out) const;
  // Resolves a title's representative picture and chapter entries to VOBUs.
  HRESULT ResolveTitleFrames(int mapIndex);

  // Called by the sequence writer when a recording is registered.
  HRESULT AddRecordedTitle(KdvdSequenceWriter& writer, const KdvdCaptureRecord* record, std::int32_t* titleSet,
                           std::int32_t* titleNumber);
  // A cell id not in use (1 to 254), 0 when none.
  std::uint8_t FreeCellId() const;

  CFreeSpaceTable& FreeSpace() { return m_freeSpace; }
  std::array<TitleCell, 256>& Cells() { return m_cells; }
  CVobuAddressTable& Vobus() { return m_vobus; }
  const std::vector<TitleCellEntry>& CellList() const { return m_cellList; }
  const std::vector<TitleAreaRecord>& Records() const { return m_records; }
  CDriveSectorBuffer* Sectors() const { return m_sectors; }
  ITitleAreaHost* Host() const { return m_host; }
  int TitleCount() const { return m_host->TitleCount(); }

private:
  ~KdvdTitleWriter();
  void MarkCell(std::uint8_t id, std::uint32_t first, std::uint32_t lastVobu, std::uint32_t last,
                std::uint32_t frames);
  HRESULT FrameToVobu(const TitleAreaTitle& title, std::uint32_t frame, FrameVobu* out);
  HRESULT RegisterRecording(TitleAreaTitle& title, const KdvdSequenceWriter& writer);

  ITitleAreaHost* m_host;
  CDriveSectorBuffer* m_sectors;
  CFreeSpaceTable m_freeSpace;
  std::array<TitleCell, 256> m_cells{};
  std::vector<TitleCellEntry> m_cellList;
  CVobuAddressTable m_vobus;
  std::vector<std::uint32_t> m_cutVobus;  // sectors of VOBUs cut off kept titles, now free
  std::vector<TitleAreaRecord> m_records;
  IKdvdProgress* m_progress = nullptr;
  int m_progressBase = 0, m_progressSpan = 100;
  int m_refs = 1;
  KdvdSequenceWriter* m_areaWriter = nullptr;  // counted; writes the new video titles
  struct PhotoSegment {
    std::uint32_t firstPack = 0, lastPack = 0, startTime = 0, frames = 0;
  };
  std::string m_photoPath;
  std::unique_ptr<KdvdVobWriter> m_photoVob;
  std::map<int, PhotoSegment> m_photoSegments;  // by title map index
};

}  // namespace kdvdrec
