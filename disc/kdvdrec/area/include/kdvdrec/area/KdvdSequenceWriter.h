#pragma once
// Writes a growing program stream of VOBUs straight into a free stretch of
// the title area on a thread of its own, cutting it into cells and programs
// as it goes. The multiplexer uses it as its VOBU sink when a video title is
// written; a capture client records through IKdsDvdSeqWriter.
//
// Each VOBU waits six places in a queue before it is written, so its NAV
// pack can point up to six VOBUs ahead without reading anything back.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "kdvdrec/area/DirectRecording.h"
#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/mux/SuperMux.h"

namespace kdvdrec {

class KdvdTitleWriter;
class KdvdTitleStreamSource;

constexpr std::size_t kSeqBufferBytes = 0xC0000;  // 786,432 bytes, 384 packs
constexpr int kSeqBufferCount = 8;
constexpr int kSeqQueueLength = 7;               // six VOBUs wait for their look-ahead
constexpr std::uint32_t kSeqCellMaxSectors = 17501;
constexpr int kSeqMaxPrograms = 98;

// VOBU search information in a NAV pack: 42 entries from byte 1265; the
// synchronous information (144 bytes) follows.
constexpr std::size_t kSearchInfoOffset = 1265;
constexpr std::size_t kSyncInfoOffset = 1433;
constexpr std::size_t kSyncInfoBytes = 144;
constexpr std::uint32_t kSearchNone = 0x3FFFFFFF;
constexpr std::uint32_t kSearchNoVideo = 0xBFFFFFFF;

// Search information of VOBU t whose cell holds the VOBUs first..last of
// `sectors`: forward up to six VOBUs, backward up to 240, never outside the
// cell (entries past what is known are kSearchNone).
void CellSearchInfo(const std::vector<std::uint32_t>& sectors, std::size_t t, std::size_t first, std::size_t last,
                    std::uint32_t out[42]);

// A piece of a recording (one cell), 20-byte entries in the copies kept after the end.
struct SeqPiece {
  std::uint8_t cellId = 0, program = 0, command = 0, reserved = 0;
  std::uint32_t framesBefore = 0, frames = 0;
  std::uint32_t firstSector = 0;  // relative to the data-area start
  std::uint32_t packs = 0;
};
static_assert(sizeof(SeqPiece) == 20);

struct SeqVobu {
  std::uint32_t startFrame = 0, frames = 0;
  std::uint32_t sector = 0, packs = 0;
  std::uint8_t cellId = 0, reserved[3] = {};
};
static_assert(sizeof(SeqVobu) == 20);

class KdvdSequenceWriter final : public IVobuSink,
                                 public IKdsDvdSeqWriter,
                                 public IKdsDvdSeqTitle,
                                 public IKdsDvdSeqResult {
public:
  // Records into [first, first + length) of the title area (sectors relative
  // to the data-area start) through `sectors`. `titleWriter` (may be null)
  // gets the registered recording and is held counted unless the title
  // writer owns this writer itself (`holdTitleWriter` false); starts with
  // one reference.
  KdvdSequenceWriter(KdvdTitleWriter* titleWriter, CDriveSectorBuffer* sectors, std::uint32_t first,
                     std::uint32_t length, bool holdTitleWriter = true);

  // A new extent for the next title written through the sink (the title
  // writer's use): rate, chapter entry frames and their cell command numbers.
  void SetExtent(std::uint32_t first, std::uint32_t length, bool pal, const std::vector<std::uint32_t>& chapterFrames,
                 const std::vector<std::uint8_t>& chapterCommands);

  // IUnknown (one object, four faces).
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IVobuSink
  HRESULT Open() override;
  HRESULT GetBuffer(std::vector<std::uint8_t>** buffer) override;
  HRESULT Commit(int packs, int frames, int flags) override;
  HRESULT Close() override;

  // IKdsDvdSeqWriter
  HRESULT SetSourceInfo(const MediaInfo* info) override;
  HRESULT GetBlockSize(std::int32_t* size) override;
  HRESULT GetNextVobuBuffer(std::uint8_t** buffer, std::int32_t* blocks) override;
  HRESULT GetBlockBuffer(std::uint8_t** buffer, std::int32_t blocks) override;
  HRESULT VobuDataReady(std::int32_t frames, std::int32_t blocks, std::uint32_t flags) override;
  HRESULT EndSequence() override;

  // IKdsDvdSeqTitle
  HRESULT AddRecordedTitle(const KdvdCaptureRecord* title, std::int32_t* titleSet,
                           std::int32_t* titleNumber) override;

  // IKdsDvdSeqResult
  HRESULT GetSummary(SeqSummary* summary) override;
  HRESULT GetMediaInfo(std::int32_t unused, MediaInfo* info) override;
  HRESULT GetProgram(std::int32_t program, SeqProgramRecord* record) override;
  HRESULT GetVobuCount(std::int32_t* count) override;
  HRESULT GetVobuStartFrames(std::int32_t first, std::int32_t count, std::int32_t* frames,
                             std::int32_t* filled) override;
  HRESULT CreateStream(IUnknown** stream) override;
  HRESULT FindFrameVobus(std::int32_t count, const std::int32_t* frames, SeqFrameVobu* out) override;

  // Results.
  bool Recorded() const { return m_recorded; }
  std::uint32_t FirstSector() const { return m_first; }
  std::uint32_t Position() const { return m_current; }  // the next sector to write
  const std::vector<SeqPiece>& Pieces() const { return m_pieces; }
  const std::vector<SeqVobu>& VobusRecorded() const { return m_vobuList; }
  const MediaInfo& Info() const { return m_info; }
  // Sector of the end VOBU written after the material, -1 when none.
  std::int64_t EndVobu() const { return m_endVobu; }
  // The first sector after the end VOBU's zero packs (the recording's share
  // of the title area); Position() until an end VOBU is written.
  std::uint32_t PaddedEnd() const { return m_paddedEnd > m_current ? m_paddedEnd : m_current; }

private:
  ~KdvdSequenceWriter();
  struct QueueEntry {
    std::vector<std::uint8_t>* buffer = nullptr;
    std::uint32_t sector = 0, packs = 0;
    std::size_t vobu = 0;  // index in the VOBU list
  };
  static constexpr std::size_t kNoVobu = static_cast<std::size_t>(-1);  // the end VOBU
  HRESULT StartCell(bool newProgram);
  void CloseCell(bool newProgram);
  void PatchNavPack(std::uint8_t* pack, std::uint32_t sector, std::uint32_t cellFramesBefore);
  void SetSearchInfo(const QueueEntry& entry);
  HRESULT HandToThread(const QueueEntry& entry);
  HRESULT WriteEndVobu();
  HRESULT StopThread();
  void ThreadMain();
  HRESULT ThreadResult();
  bool Ended(const char* method);
  // A title stream source over the recorded sectors, read through the drive.
  HRESULT OpenRecordedStream(KdvdTitleStreamSource** source) const;
  void ProbeRecorded();

  int m_refs = 1;
  KdvdTitleWriter* m_titleWriter;
  bool m_holdsTitleWriter;
  CDriveSectorBuffer* m_sectors;
  bool m_pal = false;
  std::vector<std::uint32_t> m_chapterFrames;
  std::vector<std::uint8_t> m_chapterCommands;
  MediaInfo m_info{};

  std::array<std::vector<std::uint8_t>, kSeqBufferCount> m_pool;
  int m_poolHandedOut = 0;
  std::vector<std::vector<std::uint8_t>*> m_free;      // written and free again
  std::vector<std::uint8_t>* m_inFlight = nullptr;     // handed to the thread
  std::vector<QueueEntry> m_queue;   // oldest first; the last is the head being filled
  std::vector<std::uint8_t>* m_head = nullptr;

  std::uint32_t m_first = 0, m_current = 0, m_end = 0;

  // The open cell.
  bool m_cellOpen = false;
  SeqPiece m_cell;
  int m_programs = 0;
  std::size_t m_nextChapter = 0;
  std::int64_t m_nextBoundary = -1;
  std::uint32_t m_vobStart = 0, m_vobEnd = 0;
  std::uint32_t m_frames = 0;
  std::array<bool, 256> m_idsUsed{};
  std::vector<SeqPiece> m_pieces;
  std::vector<SeqVobu> m_vobuList;
  std::vector<std::uint8_t> m_lastNav;  // NAV pack of the last VOBU
  double m_lastVobuScr = 0;              // SCR of the last VOBU's last pack, 90 kHz
  std::int64_t m_endVobu = -1;
  std::uint32_t m_paddedEnd = 0;

  // The writer thread.
  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_signal;
  bool m_dataReady = false, m_written = true, m_stop = false;
  QueueEntry m_handed;
  HRESULT m_threadResult = S_OK;
  bool m_recording = false;
  bool m_recorded = false;
  bool m_ended = false;
};

}  // namespace kdvdrec
