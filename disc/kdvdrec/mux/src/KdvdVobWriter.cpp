/*
 * Writes a VOB file in packs and afterwards completes its navigation packs. While a multiplexer
 * runs, Sink notes where a VOBU starts and appends its packs; AddSegment then groups the VOBUs
 * added since the previous segment. Finish goes back over the file and patches in what depends on
 * later VOBUs: addresses, cell times and search tables. Reads, writes and seeks share m_position,
 * counted in packs, while m_end marks the end of the written data. Segments and their cells must
 * be in place before Finish runs.
 */
#include "kdvdrec/mux/KdvdVobWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/PackLayout.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "MuxBytes.h"

namespace kdvdrec {
namespace {

constexpr std::uint32_t kNoVideoFlag = 0x80000000u;
constexpr std::uint32_t kOutside = 0x3FFFFFFFu;
constexpr std::uint32_t kNoVideoTarget = 0xBFFFFFFFu;

using mux_bytes::Put32;

// Wraps errno in the Win32 facility, so errno 2 becomes 0x80070002. It has to be called before
// another call can change errno.
HRESULT FromErrno() { return MakeHresult(0x80070000u | static_cast<std::uint32_t>(errno & 0xFFFF)); }

std::uint32_t BcdTime(std::uint32_t frames, bool pal) { return FramesToPlaybackTime(frames, pal); }

}  // namespace

// Fills the 42 search entries of VOBU t with distances in packs: next video VOBU, 240, 120, 60 and
// 20 ahead, 15 down to 1 ahead, the direct neighbours, then the mirror image backwards. Targets
// outside first..last give kOutside, so a table stays inside its cell. The top bit marks a target
// with video: from pack 1000 to a video VOBU at pack 1300 the entry is 0x8000012C. The indexes
// first..last must exist in vobus, with t among them.
void VobuSearchInfo(const std::vector<KdvdVobWriter::VobuEntry>& vobus, int t, int first, int last, std::uint32_t out[42]) {
  const auto video = [&](int u) { return (vobus[static_cast<std::size_t>(u)].frame & kNoVideoFlag) == 0; };
  const std::uint32_t g = vobus[static_cast<std::size_t>(t)].pack;
  const auto value = [&](int u) -> std::uint32_t {
    if (u < first || u > last) return kOutside;
    const std::uint32_t p = vobus[static_cast<std::size_t>(u)].pack;
    const std::uint32_t distance = u >= t ? p - g : g - p;
    return distance | (video(u) ? 0x80000000u : 0u);
  };
  const auto anyVideo = [&](int from, int to) {
    const int lo = std::max(std::min(from, to), first), hi = std::min(std::max(from, to), last);
    for (int u = lo; u <= hi; ++u)
      if (video(u)) return true;
    return false;
  };
  int k = 0;
  // Stays in place when no later VOBU up to last has video.
  out[k] = kNoVideoTarget;
  for (int u = t + 1; u <= last; ++u)
    if (video(u)) {
      out[k] = value(u) | 0x80000000u;
      break;
    }
  ++k;
  static constexpr int kFar[4] = {240, 120, 60, 20};
  static constexpr int kFarFrom[4] = {121, 61, 21, 16};
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = value(t + kFar[i]);
    // Bit 30 tells that video VOBUs lie between this target and the next nearer entry. For the
    // entry 240 ahead that means VOBUs 121 to 239 ahead, as 120 has an entry of its own.
    if (v != kOutside && anyVideo(t + kFarFrom[i], t + kFar[i] - 1)) v |= 0x40000000u;
    out[k++] = v;
  }
  for (int n = 15; n >= 1; --n) out[k++] = value(t + n);
  out[k++] = value(t + 1);
  out[k++] = value(t - 1);
  for (int n = 1; n <= 15; ++n) out[k++] = value(t - n);
  static constexpr int kBackFrom[4] = {16, 21, 61, 121};
  for (int i = 0; i < 4; ++i) {
    const int far = kFar[3 - i];
    std::uint32_t v = value(t - far);
    if (v != kOutside && anyVideo(t - kBackFrom[i], t - far + 1)) v |= 0x40000000u;
    out[k++] = v;
  }
  out[k] = kNoVideoTarget;
  for (int u = t - 1; u >= first; --u)
    if (video(u)) {
      out[k] = value(u) | 0x80000000u;
      break;
    }
}

KdvdVobWriter::~KdvdVobWriter() { Close(); }

HRESULT KdvdVobWriter::Open(const std::string& path) {
  Close();
  m_vobus.clear();
  m_segments.clear();
  m_position = m_end = 0;
  m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return m_fd < 0 ? FromErrno() : S_OK;
}

void KdvdVobWriter::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

// The segment takes all VOBUs that no earlier segment covers: with ten VOBUs and a previous
// segment of 0 to 5 it starts at 6 and holds four. The caller should fill the returned segment's
// cells before adding another one, since the reference points into m_segments.
KdvdVobWriter::Segment& KdvdVobWriter::AddSegment(std::uint32_t startTime, std::uint32_t endTime, std::uint32_t frames,
                                                  bool pal, int cells) {
  Segment s;
  s.firstVobu = m_segments.empty() ? 0 : m_segments.back().firstVobu + m_segments.back().vobuCount;
  s.vobuCount = static_cast<int>(m_vobus.size()) - s.firstVobu;
  s.startTime = startTime;
  s.endTime = endTime;
  s.frames = frames;
  s.pal = pal;
  s.playbackTime = BcdTime(frames, pal);
  s.cells.resize(static_cast<std::size_t>(std::max(cells, 0)));
  m_segments.push_back(std::move(s));
  return m_segments.back();
}

HRESULT KdvdVobWriter::WritePack(const std::uint8_t* pack) { return WritePacks(pack, 1); }

// Repeats short and interrupted writes until everything is on file. The position moves only after
// full success, and rewriting an earlier pack leaves m_end as it is.
HRESULT KdvdVobWriter::WritePacks(const std::uint8_t* packs, std::size_t count) {
  if (m_fd < 0) return KDVD_E_NOTOPEN;
  const std::size_t bytes = count * kPackSize;
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pwrite(m_fd, packs + done, bytes - done, static_cast<off_t>(m_position) * kPackSize + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return FromErrno();
    done += static_cast<std::size_t>(n);
  }
  m_position += static_cast<std::uint32_t>(count);
  m_end = std::max(m_end, m_position);
  return S_OK;
}

HRESULT KdvdVobWriter::ReadPack(std::uint8_t* pack) {
  if (m_fd < 0) return KDVD_E_NOTOPEN;
  if (::pread(m_fd, pack, kPackSize, static_cast<off_t>(m_position) * kPackSize) != static_cast<ssize_t>(kPackSize))
    return KDVD_E_READ;
  ++m_position;
  return S_OK;
}

// A position equal to m_end is allowed, because that is where appending goes on.
HRESULT KdvdVobWriter::SeekPack(std::uint32_t position) {
  if (position > m_end) return KDVD_E_SEQUENCE;
  m_position = position;
  return S_OK;
}

HRESULT KdvdVobWriter::SeekEnd() {
  m_position = m_end;
  return S_OK;
}

HRESULT KdvdVobWriter::Finish(IKdvdProgress* progress) {
  const std::size_t total = m_vobus.size();
  std::size_t done = 0;
  for (std::size_t s = 0; s < m_segments.size(); ++s) {
    const Segment& seg = m_segments[s];
    std::size_t cell = 0;
    std::uint32_t cellStart = seg.cells.empty() ? 0 : seg.cells[0].startFrame;
    for (int t = seg.firstVobu; t < seg.firstVobu + seg.vobuCount; ++t) {
      const VobuEntry& e = m_vobus[static_cast<std::size_t>(t)];
      const std::uint32_t f = e.frame & ~kNoVideoFlag;
      // Moves on to the cell whose start frame has been reached, which relies on cells being
      // sorted by startFrame.
      if (seg.cells.size() > 1)
        while (cell + 1 < seg.cells.size() && f >= seg.cells[cell + 1].startFrame) cellStart = seg.cells[++cell].startFrame;
      int first = seg.firstVobu, last = seg.firstVobu + seg.vobuCount - 1;
      // With several cells the search range shrinks to the current one; otherwise it spans the
      // whole segment.
      if (seg.cells.size() > 1) {
        first = seg.cells[cell].firstVobu;
        last = seg.cells[cell].lastVobu;
      }
      std::uint8_t pack[kPackSize];
      if (HRESULT hr = SeekPack(e.pack); FAILED(hr)) return hr;
      if (HRESULT hr = ReadPack(pack); FAILED(hr)) return hr;
      Put32(pack + 45, e.pack);
      // Byte 142 is the highlight status that SubpictureFields leaves at offset 97 of the PCI
      // data. Where it is set, both highlight end times move to the end of the segment, which was
      // still unknown when the VOBU was committed.
      if (pack[142] != 0 && seg.vobuCount > 1) {
        Put32(pack + 147, seg.endTime);
        Put32(pack + 151, seg.endTime);
      }
      Put32(pack + 1035, e.pack);
      // Segments and cells are numbered from 1 in the stream.
      pack[1056] = static_cast<std::uint8_t>(s + 1);
      pack[1058] = static_cast<std::uint8_t>(cell + 1);
      // The cell's elapsed time goes into the PCI as well as the DSI: readers
      // of the finished disc take the VOBU's frame rate from the PCI copy.
      const std::uint32_t elapsed = BcdTime(f - std::min(f, cellStart), seg.pal);
      Put32(pack + 69, elapsed);
      Put32(pack + 1059, elapsed);
      Put32(pack + 1075, seg.startTime);
      Put32(pack + 1079, seg.endTime);
      std::uint32_t sri[42];
      VobuSearchInfo(m_vobus, t, first, last, sri);
      for (int i = 0; i < 42; ++i) Put32(pack + 1265 + 4 * i, sri[i]);
      if (HRESULT hr = SeekPack(e.pack); FAILED(hr)) return hr;
      if (HRESULT hr = WritePack(pack); FAILED(hr)) return hr;
      ++done;
      if (progress) {
        int cancel = 0;
        progress->Progress(static_cast<int>(done * 100 / std::max<std::size_t>(total, 1)), &cancel);
        if (cancel) return KDVD_E_ABORT;
      }
    }
  }
  if (progress) {
    int cancel = 0;
    progress->Progress(100, &cancel);
    if (cancel) return KDVD_E_ABORT;
  }
  return SeekEnd();
}

// The frame count restarts with each run, so the frames of VOBU entries count from the start of
// their segment, while the packs are appended to the file.
HRESULT KdvdVobWriter::Sink::Open() {
  m_buffer.reserve(0xC0000);
  m_frames = 0;
  return m_writer.SeekEnd();
}

HRESULT KdvdVobWriter::Sink::GetBuffer(std::vector<std::uint8_t>** buffer) {
  *buffer = &m_buffer;
  return S_OK;
}

HRESULT KdvdVobWriter::Sink::Commit(int packs, int frames, int continuation) {
  if (packs < 0 || static_cast<std::size_t>(packs) * kPackSize > m_buffer.size()) return E_INVALIDARG;
  // The entry is added while the writer still stands at the VOBU's first pack. The top bit of the
  // frame number marks a VOBU without video, and Finish masks it off again.
  m_writer.AddVobuEntry(m_frames | (continuation ? kNoVideoFlag : 0u));
  // The VOBU in one write, not a call per pack.
  if (HRESULT hr = m_writer.WritePacks(m_buffer.data(), static_cast<std::size_t>(packs)); FAILED(hr)) return hr;
  m_frames += static_cast<std::uint32_t>(frames);
  return S_OK;
}

}  // namespace kdvdrec
