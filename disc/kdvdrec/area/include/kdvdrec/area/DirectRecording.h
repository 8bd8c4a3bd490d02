#pragma once
// The interfaces of direct recording: a capture client asks the title writer
// (IKdvdDirectRecording) for a sequence writer on a free stretch of the title
// area, feeds it finished VOBUs (IKdsDvdSeqWriter), registers the recording
// as a title (IKdsDvdSeqTitle) and reads what was recorded (IKdsDvdSeqResult).

#include <cstdint>

#include "kdvdrec/media/AuthoringRecords.h"
#include "kdvdrec/media/MediaInfo.h"
#include "platform/Com.h"

namespace kdvdrec {

constexpr HRESULT KDVD_E_TOOMANYTITLES = MakeHresult(0x800413AFu);  // a disc holds at most 49 titles
constexpr HRESULT KDVD_E_NOCELLID = MakeHresult(0x800413B0u);       // all 254 cell ids in use
constexpr HRESULT KDVD_E_DISCFULL = MakeHresult(0x800413B4u);       // no free stretch large enough

// The VOB end time a recording's NAV packs carry: the field's fixed span
// after the start time (0xE1000000 ticks at 25 frames per second,
// 0xBBB00000 otherwise), held at the largest time instead of wrapping past it.
constexpr std::uint32_t VobEndTime(std::uint32_t start, bool pal) {
  const std::uint64_t span = (std::uint64_t{1} << 32) - (pal ? 0x1F000000u : 0x44500000u);
  const std::uint64_t end = start + span;
  return end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(end);
}

struct IKdsDvdSeqWriter;

struct IKdvdDirectRecording : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{5103AF28-8387-4A50-89BE-6B20CC8033D1}"); }
  virtual HRESULT GetFreeAreaCount(std::int32_t* count) = 0;                                      // 3
  virtual HRESULT GetFreeAreaSize(std::int32_t index, std::uint32_t* sectors) = 0;                // 4
  virtual HRESULT GetLargestFreeArea(std::int32_t* index, std::uint32_t* sectors) = 0;            // 5
  virtual HRESULT CreateSequenceWriter(std::int32_t index, IKdsDvdSeqWriter** writer) = 0;        // 6

protected:
  ~IKdvdDirectRecording() = default;
};

struct IKdsDvdSeqWriter : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{EC6F822C-52DC-4255-BBE5-CD97A2BF0791}"); }
  virtual HRESULT SetSourceInfo(const MediaInfo* info) = 0;                                        // 3
  virtual HRESULT GetBlockSize(std::int32_t* size) = 0;                                            // 4
  virtual HRESULT GetNextVobuBuffer(std::uint8_t** buffer, std::int32_t* blocks) = 0;              // 5
  virtual HRESULT GetBlockBuffer(std::uint8_t** buffer, std::int32_t blocks) = 0;                  // 6
  virtual HRESULT VobuDataReady(std::int32_t frames, std::int32_t blocks, std::uint32_t flags) = 0;  // 7
  virtual HRESULT EndSequence() = 0;                                                               // 8

protected:
  ~IKdsDvdSeqWriter() = default;
};

struct IKdsDvdSeqTitle : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{B4384CD7-9165-4AD6-A123-A2E1B4E18D04}"); }
  // E_ABORT until the recording has ended.
  virtual HRESULT AddRecordedTitle(const KdvdCaptureRecord* title, std::int32_t* titleSet,
                                   std::int32_t* titleNumber) = 0;                                 // 3

protected:
  ~IKdsDvdSeqTitle() = default;
};

// Summary of a recording (48 bytes).
struct SeqSummary {
  std::int32_t titles;        // titles of the authoring context
  std::int32_t one1, one2;
  std::int32_t lastProgram;
  std::int32_t zero;
  std::int32_t packs;         // total packs of all pieces
  std::int32_t reserved[6];
};
static_assert(sizeof(SeqSummary) == 48);

// Where a program starts in a recording.
struct SeqProgramRecord {
  std::int32_t sectorOffset;  // from the recording's first sector
  std::int32_t zero1;
  char* name;                 // given by the caller; gets an empty text
  std::int32_t nameLength;
  std::int32_t zero2;
  std::int32_t value;         // 17
};

// The VOBU that holds a frame (16 bytes); all zero when none does.
struct SeqFrameVobu {
  std::int32_t sectorOffset;  // from the first VOBU
  std::int32_t frames;
  std::int32_t startFrame;
  std::int32_t packs;
};
static_assert(sizeof(SeqFrameVobu) == 16);

// Every method returns E_ABORT until the recording has ended.
struct IKdsDvdSeqResult : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{19348C57-D87B-4C71-A305-D921A612DAE5}"); }
  static constexpr IID Iid2() { return platform::GuidFromText("{89A8530F-5ED4-4247-A723-7F61223EE590}"); }
  virtual HRESULT GetSummary(SeqSummary* summary) = 0;                                              // 3
  virtual HRESULT GetMediaInfo(std::int32_t unused, MediaInfo* info) = 0;                           // 4
  virtual HRESULT GetProgram(std::int32_t program, SeqProgramRecord* record) = 0;                   // 5
  virtual HRESULT GetVobuCount(std::int32_t* count) = 0;                                            // 6
  virtual HRESULT GetVobuStartFrames(std::int32_t first, std::int32_t count, std::int32_t* frames,
                                     std::int32_t* filled) = 0;                                     // 7
  // A title stream over the recorded sectors, read through the drive's sector
  // buffer: valid while the disc stays open for the recording.
  virtual HRESULT CreateStream(IUnknown** stream) = 0;                                              // 8
  virtual HRESULT FindFrameVobus(std::int32_t count, const std::int32_t* frames, SeqFrameVobu* out) = 0;  // 9

protected:
  ~IKdsDvdSeqResult() = default;
};

}  // namespace kdvdrec
