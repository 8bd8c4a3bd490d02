#pragma once
// Writes a program stream of 2,048-byte packs into one VOB file and, once
// the multiplexer is done, completes every NAV pack in a second pass: its
// addresses, VOB and cell numbers, cell elapsed time, VOB time range,
// highlight end times and the VOBU search information.

#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/mux/SuperMux.h"
#include "platform/Com.h"

namespace kdvdrec {

class KdvdVobWriter {
public:
  struct Cell {
    std::uint32_t startFrame = 0;  // from the segment's start
    int firstVobu = 0, lastVobu = 0;
    std::uint32_t playbackTime = 0;
    std::uint32_t firstVobuPack = 0, lastVobuPack = 0, lastPack = 0;
    std::uint8_t stillTime = 0, cellCommand = 0;
  };
  struct Segment {
    int firstVobu = 0, vobuCount = 0;
    std::uint32_t startTime = 0, endTime = 0;
    std::uint32_t frames = 0;
    bool pal = false;
    std::uint32_t playbackTime = 0;
    std::vector<Cell> cells;
  };
  struct VobuEntry {
    std::uint32_t frame = 0;  // bit 31: no video
    std::uint32_t pack = 0;
  };

  KdvdVobWriter() = default;
  ~KdvdVobWriter();
  KdvdVobWriter(const KdvdVobWriter&) = delete;
  KdvdVobWriter& operator=(const KdvdVobWriter&) = delete;

  HRESULT Open(const std::string& path);
  void Close();
  void AddVobuEntry(std::uint32_t frameAndFlag) { m_vobus.push_back({frameAndFlag, m_position}); }
  Segment& AddSegment(std::uint32_t startTime, std::uint32_t endTime, std::uint32_t frames, bool pal, int cells);
  HRESULT WritePack(const std::uint8_t* pack);
  // `count` whole packs from `packs` at the position, in as few writes as the system takes.
  HRESULT WritePacks(const std::uint8_t* packs, std::size_t count);
  HRESULT ReadPack(std::uint8_t* pack);
  HRESULT SeekPack(std::uint32_t position);
  HRESULT SeekEnd();
  // The navigation pass over every NAV pack.
  HRESULT Finish(IKdvdProgress* progress);

  const std::vector<VobuEntry>& Vobus() const { return m_vobus; }
  std::vector<Segment>& Segments() { return m_segments; }
  std::uint32_t PackCount() const { return m_end; }

  // The multiplexer's sink: each VOBU is entered and written at the end.
  class Sink : public IVobuSink {
  public:
    explicit Sink(KdvdVobWriter& writer) : m_writer(writer) {}
    HRESULT Open() override;
    HRESULT GetBuffer(std::vector<std::uint8_t>** buffer) override;
    HRESULT Commit(int packs, int frames, int continuation) override;
    HRESULT Close() override { return S_OK; }

  private:
    KdvdVobWriter& m_writer;
    std::vector<std::uint8_t> m_buffer;
    std::uint32_t m_frames = 0;
  };

private:
  int m_fd = -1;
  std::uint32_t m_position = 0, m_end = 0;
  std::vector<VobuEntry> m_vobus;
  std::vector<Segment> m_segments;
};

// The 42 search entries of a VOBU (next video, forward 240 .. 1, next,
// previous, backward 1 .. 240, previous video) within the VOBU range
// [first, last] of its cell.
void VobuSearchInfo(const std::vector<KdvdVobWriter::VobuEntry>& vobus, int t, int first, int last,
                    std::uint32_t out[42]);

}  // namespace kdvdrec
