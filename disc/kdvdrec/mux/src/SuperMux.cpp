/*
 * Interleaves video, audio and subpicture packs into VOBUs along a simulated system clock, for
 * motion video in MuxVideo and for still pictures in MuxStills with StillVobu. A VOBU opens with
 * an empty navigation pack, then video packs go in, audio packs join once they fall due, and
 * subpicture units once their start time is reached. The navigation fields are filled last, just
 * before the sink takes the VOBU. The placing methods share m_scr, which counts 90 kHz ticks and
 * grows by kScrStep per pack, the round-robin position and m_audioError. Audio and subpicture
 * slots must be created and opened before a run.
 */
#include "kdvdrec/mux/SuperMux.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/mux/GopScanner.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "MuxBytes.h"

namespace kdvdrec {
namespace {

constexpr std::size_t kSourceLimit = 2097152;
constexpr std::size_t kCarryLimit = 65536;
constexpr std::size_t kReadChunk = 65536;

// A packet of the source as it lands in the GOP buffer: where it starts and
// its PTS (-1 none).
struct SourcePacket {
  std::size_t offset = 0;
  std::int64_t pts = -1;
};

// The PTS of the packet that carries the first picture start at or after `from`
// (and before `to`); -1 when unknown.
std::int64_t FirstPicturePts(std::span<const std::uint8_t> es, const std::vector<SourcePacket>& packets, std::size_t from,
                             std::size_t to) {
  to = std::min(to, es.size());
  // Passing `to` as the size hides start codes that reach past it, so a picture of the next GOP
  // isn't taken for one of this GOP.
  for (std::size_t i = from; (i = mux_bytes::NextStartCode(es.data(), to, i)) + 3 < to; ++i) {
    if (es[i + 3] != 0) continue;
    std::int64_t pts = -1;
    // The packets are sorted by offset, so the last one that begins at or before the picture holds
    // its start code. With packets at 0 and 2000, a picture at 1999 takes the PTS of the first.
    for (const SourcePacket& p : packets) {
      if (p.offset > i) break;
      pts = p.pts;
    }
    return pts;
  }
  return -1;
}

}  // namespace

// Reads ptsOffset, so that has to be set before the call; repeatCount is not read until Init. The
// slot counts as active only after all steps have succeeded.
HRESULT CAudioMuxSource::Open(int codec, const char* pathList, int selector, int fileCount, std::int64_t startPts,
                              int number) {
  if (HRESULT hr = m_source.Open(pathList, selector, fileCount); FAILED(hr)) return hr;
  if (HRESULT hr = CreateAudioPackReader(codec, &m_reader); FAILED(hr)) return hr;
  m_reader->SetSource(&m_source);
  m_reader->SetStartPts(startPts + ptsOffset);
  m_reader->SetStreamNumber(number & 7);
  streamNumber = number & 7;
  active = true;
  return S_OK;
}

// Fetches the first pack at once, so that `ready` and `ats` are valid before a placing method
// looks at them.
HRESULT CAudioMuxSource::Init() {
  MediaLogTimed("CAudioMuxSource::Init() AudioRepeatCount = %d\n", repeatCount);
  if (HRESULT hr = m_reader->Init(repeatCount); FAILED(hr)) return hr;
  return Fetch();
}

HRESULT CAudioMuxSource::Fetch() {
  const HRESULT hr = m_reader->NextPack(ready, &ats, &lastAts);
  if (FAILED(hr)) return hr;
  // A success code other than S_OK is the end of the stream: the slot turns inactive, and the
  // caller sees S_OK because running out of audio is no error.
  if (hr != S_OK) {
    active = false;
    ats = lastAts = -1;
  }
  return S_OK;
}

int CAudioMuxSource::Percent() {
  int percent = 0;
  if (FAILED(m_source.Percent(&percent))) return 0;
  return std::clamp(percent, 0, 100);
}

void CSuperMux::SetAudioCount(int n) {
  m_audio.clear();
  for (int i = 0; i < n; ++i) m_audio.push_back(std::make_unique<CAudioMuxSource>());
}

void CSuperMux::SetSubpictureCount(int n) {
  m_subpictures.clear();
  for (int i = 0; i < n; ++i) m_subpictures.push_back(std::make_unique<SubpictureSlot>());
}

// Sets the state of every stream for the new VOBU: 2 while a unit sent earlier is still on screen,
// where a negative end means it has none, 1 when units are still to come, 0 otherwise.
// PlaceSubpictures may raise it to 1 later in the same VOBU.
void CSuperMux::ClassifySubpictures() {
  for (auto& slot : m_subpictures) {
    const bool showing = slot->anySent && (slot->previousEnd < 0 || slot->previousEnd > static_cast<std::int64_t>(m_vobuStartPts));
    slot->state = showing ? 2 : (slot->source.IsOpen() && !slot->source.Exhausted() ? 1 : 0);
    slot->sent = false;
  }
}

// Places every pending unit that starts by `until`, all its packs at once.
HRESULT CSuperMux::PlaceSubpictures(std::vector<std::uint8_t>& vobu, std::int64_t until) {
  for (auto& slot : m_subpictures) {
    while (slot->source.IsOpen() && !slot->source.Exhausted() && slot->source.StartPts() >= 0 &&
           slot->source.StartPts() <= until) {
      // Read before TakeUnit, which moves the source on; the loop depends on that step to end.
      const std::int64_t end = slot->source.EndPts();
      std::vector<CSpuPacketizer::Pack> packs;
      if (HRESULT hr = slot->source.TakeUnit(packs); FAILED(hr)) return hr;
      for (auto& pack : packs) {
        WriteScr(pack.data(), m_scr);
        vobu.insert(vobu.end(), pack.begin(), pack.end());
        m_scr += kScrStep;
      }
      slot->previousEnd = end;
      slot->anySent = true;
      slot->sent = true;
      slot->state = 1;
      // m_packsWritten grows only after a commit, so here it is the position of the current VOBU's
      // navigation pack.
      slot->packsAtLast = m_packsWritten;
    }
  }
  return S_OK;
}

// State 2 stores how many packs back the VOBU with the last unit starts, with the top bit set:
// 0x8000012C when that VOBU is at pack 400 and this one at 700. States other than 1 and 2 leave
// the entry untouched.
void CSuperMux::SubpictureFields(std::uint8_t* nav, NavPackFields& fields) {
  for (std::size_t i = 0; i < m_subpictures.size() && i < 32; ++i) {
    const SubpictureSlot& slot = *m_subpictures[i];
    if (slot.state == 1) fields.subpictureSync[i] = 0x7FFFFFFFu;
    else if (slot.state == 2) fields.subpictureSync[i] = static_cast<std::uint32_t>(m_packsWritten - slot.packsAtLast) + 0x80000000u;
  }
  if (m_subpictures.empty() || !m_subpictures[0]->source.IsOpen()) return;
  const std::uint8_t* highlight = m_subpictures[0]->source.Source()->HighlightInfo();
  if (!highlight) return;
  std::uint8_t* pci = nav + kPciData;
  std::memcpy(pci + 96, highlight, kHighlightInfoSize);
  // Highlight status 1 announces new information and 2 repeats that of the previous VOBU. So 1 is
  // kept only where a unit of the first stream was placed in this VOBU.
  if (pci[97] == 1) pci[97] = m_subpictures[0]->sent ? 1 : 2;
}

void CSuperMux::PlaceAudio(CAudioMuxSource& slot, std::vector<std::uint8_t>& vobu, int vobuNumber) {
  if (slot.ats < static_cast<std::int64_t>(m_scr))
    MediaLogTimed("CSuperMux vobu %d: buffer underflow, audio ats=%u, diff=%d\n", vobuNumber,
                  static_cast<unsigned>(slot.ats), static_cast<int>(slot.ats - static_cast<std::int64_t>(m_scr)));
  const std::size_t index = vobu.size() / kPackSize;
  // Index 0 is the navigation pack and can therefore stand for "none yet". The VOBU's audio entry
  // becomes the first pack whose last time reaches the VOBU's start PTS; packs that end earlier
  // belong to the time before it.
  if (slot.firstPackIndex == 0 && slot.lastAts >= static_cast<std::int64_t>(m_vobuStartPts))
    slot.firstPackIndex = static_cast<std::uint16_t>(index);
  WriteScr(slot.ready, m_scr);
  vobu.insert(vobu.end(), slot.ready, slot.ready + kPackSize);
  m_scr += kScrStep;
  // Keeps the first failure in m_audioError, since this method returns nothing; the callers have
  // to check it after placing.
  if (HRESULT hr = slot.Fetch(); FAILED(hr) && SUCCEEDED(m_audioError)) m_audioError = hr;
}

// One pack of the first due slot after the one served last; false when none is due.
bool CSuperMux::PlaceDueAudio(std::vector<std::uint8_t>& vobu, int vobuNumber) {
  const int n = static_cast<int>(m_audio.size());
  for (int i = 1; i <= n; ++i) {
    // Starts with the slot after the one served last, so three slots with 1 served last are tried
    // as 2, 0, 1. Adding n keeps the index from going negative when nothing has been served yet.
    const int s = (m_roundRobin + i + n) % n;
    CAudioMuxSource& slot = *m_audio[static_cast<std::size_t>(s)];
    if (!slot.active || slot.ats > static_cast<std::int64_t>(m_scr) + slot.audioLead) continue;
    m_roundRobin = s;
    PlaceAudio(slot, vobu, vobuNumber);
    return true;
  }
  return false;
}

// Offers every active slot one visit, where PlaceDueAudio stops after the first pack. The visit
// numbered forceVisit places its pack even if it isn't due; -1 forces none. The start is saved
// first because the round-robin position changes on the way.
HRESULT CSuperMux::AudioPass(std::vector<std::uint8_t>& vobu, int vobuNumber, int forceVisit) {
  const int n = static_cast<int>(m_audio.size());
  const int start = m_roundRobin;
  for (int i = 1; i <= n; ++i) {
    const int s = (start + i + n) % n;
    CAudioMuxSource& slot = *m_audio[static_cast<std::size_t>(s)];
    if (!slot.active) continue;
    if (slot.ats <= static_cast<std::int64_t>(m_scr) + slot.audioLead || forceVisit == i - 1) {
      m_roundRobin = s;
      PlaceAudio(slot, vobu, vobuNumber);
    }
  }
  return m_audioError;
}

// Makes one VOBU per GOP. Each round reads until the next boundary is in the buffer, packs the
// GOP, carries the bytes behind it over to the next round, and then lays video, audio and
// subpictures along the clock. The start PTS of the next VOBU comes from the number of pictures,
// corrected by the source's own time stamps. The round without a further boundary takes all that
// remains and ends the run.
HRESULT CSuperMux::MuxVideo(const char* pathList, int fileCount, IVobuSink* sink) {
  if (!sink) return E_POINTER;
  if (HRESULT hr = sink->Open(); FAILED(hr)) return hr;
  CMediaStream video;
  if (HRESULT hr = video.Open(pathList, kSelectVideo, fileCount); FAILED(hr)) return hr;
  // The source bytes of the GOP being gathered, read straight into one
  // buffer that lasts the run (no copy per read, no allocation per GOP).
  const std::unique_ptr<std::uint8_t[]> source(new std::uint8_t[std::max(kSourceLimit + kReadChunk, kVideoHeadBytes)]);
  std::size_t size = 0;
  std::size_t got = 0;
  if (HRESULT hr = video.Read(source.get(), kVideoHeadBytes, &got); FAILED(hr)) return hr;
  SequenceHeaderCopy sequence;
  // The header is copied from the head of the stream and the source rewound, so that the first GOP
  // is gathered from the beginning, header included.
  if (HRESULT hr = ReadSequenceHeaderCopy(std::span(source.get(), got), &sequence); FAILED(hr)) return hr;
  SetSequenceAspect(std::span(sequence.bytes.data(), sequence.length), sequenceAspect);
  if (HRESULT hr = video.Rewind(); FAILED(hr)) return hr;
  for (auto& slot : m_audio)
    if (slot->active)
      if (HRESULT hr = slot->Init(); FAILED(hr)) return hr;

  const int f = frameDuration;
  const int minFrames = pal ? 10 : 12;
  int maxFrames = pal ? 25 : 30;
  m_scr = scrFloorOffset;
  std::uint32_t nextVobuPts = firstPts;
  firstVobuPts = firstPts;
  frameCount = 0;
  bool ended = false;
  std::vector<SourcePacket> packets, carried;
  std::uint32_t expectedPts = firstPts;
  PacketizedGop gop;
  std::vector<int> types;
  for (int vobuNumber = 0;; ++vobuNumber) {
    // Gather one GOP.
    GopBoundary boundary;
    GopScanState scan;
    bool last = false;
    while (!FindGopBoundary(std::span(source.get(), size), minFrames, &boundary, &scan)) {
      // The end of the input alone doesn't make this the last GOP, since the buffered rest may
      // hold further boundaries. Only when a search after the end finds none is the remainder
      // taken as one.
      if (ended) {
        last = true;
        break;
      }
      std::size_t want = kReadChunk;
      std::int64_t pts = -1, dts = -1;
      if (video.HasPackLayer()) {
        // Packet by packet, to know which bytes each source PTS belongs to.
        std::size_t left = 0;
        if (HRESULT hr = video.PacketRemaining(&left); FAILED(hr)) return hr;
        // Stops the read at the end of the source packet, so that a recorded offset has a single
        // PTS.
        if (left > 0) want = std::min(want, left);
        video.Times(&pts, &dts);
      }
      // Below the limit there is always room for one more read.
      if (HRESULT hr = video.Read(source.get() + size, want, &got); FAILED(hr)) return hr;
      if (got > 0 && video.HasPackLayer()) packets.push_back({size, pts});
      if (got == 0) {
        ended = true;
        continue;
      }
      if (size + got > kSourceLimit) {
        MediaLogTimed("CSuperMux vobu %d: source video buffer overflow, size = %d\n", vobuNumber,
                      static_cast<int>(size + got));
        return KDVD_E_MEDIA;
      }
      size += got;
    }
    if (last && size == 0) break;
    const std::span<std::uint8_t> es(source.get(), size);
    std::size_t gopBytes = size, restBytes = 0, inserted = 0;
    int nextReference = 0;
    std::int64_t sourceThis = -1, sourceNext = -1;
    if (!last) {
      sourceThis = FirstPicturePts(es, packets, 0, boundary.offset);
      sourceNext = FirstPicturePts(es, packets, boundary.offset, es.size());
      // The packets that go on into the next GOP, shifted to its buffer.
      inserted = boundary.needsSequenceHeader ? sequence.length : 0;
      carried.clear();
      for (const SourcePacket& p : packets) {
        // The packet that holds the cut moves to offset 0 and replaces those before it. Later ones
        // shift along with their bytes: with a cut at 5000 and a 140-byte header put in front, a
        // packet at 6000 lands at 1140.
        if (p.offset <= boundary.offset) {
          carried.assign(1, {0, p.pts});
        } else {
          carried.push_back({p.offset - boundary.offset + inserted, p.pts});
        }
      }
      packets.swap(carried);
      gopBytes = boundary.offset;
      restBytes = size - boundary.offset;
      if (inserted + restBytes > kCarryLimit) {
        MediaLogTimed("CSuperMux vobu %d: remaining buffer overflow, size = %d", vobuNumber, static_cast<int>(inserted + restBytes));
        return KDVD_E_SEQUENCE;
      }
      nextReference = boundary.nextTemporalReference;
      if (nextReference > 4) {
        MediaLogTimed("CSuperMux vobu %d: m_nNextTempRefOfI1 error, value = %d\n", vobuNumber, nextReference);
        nextReference = 0;
      }
    } else {
      // The last VOBU may hold more pictures, as it takes in a short remainder. The limits only
      // decide what is logged.
      maxFrames = pal ? 30 : 36;
    }

    SetSequenceAspect(es.first(gopBytes), sequenceAspect);
    // The packs hold their own copy of the GOP, so its bytes in the source buffer may be
    // overwritten right after this call.
    if (HRESULT hr = PacketizeGop(es.first(gopBytes), vobuNumber, last, nextVobuPts, f, &gop); FAILED(hr)) return hr;
    // What follows the GOP moves to the front, behind the sequence header it needs.
    std::memmove(source.get() + inserted, source.get() + gopBytes, restBytes);
    // Must follow the move above, which still needs the bytes at the front of the buffer; with no
    // header to insert it copies nothing.
    std::memcpy(source.get(), sequence.bytes.data(), inserted);
    size = inserted + restBytes;
    int frames = static_cast<int>(gop.pictures.size());

    std::vector<std::uint8_t>* buffer = nullptr;
    if (HRESULT hr = sink->GetBuffer(&buffer); FAILED(hr)) return hr;
    std::vector<std::uint8_t>& vobu = *buffer;
    vobu.clear();
    // Room for the navigation pack. It gets its clock now, as the first pack of the VOBU, but its
    // fields only at the end, when the pack count and the audio positions are known.
    vobu.resize(kPackSize);
    int audioPresent = 0;
    for (const auto& slot : m_audio) audioPresent += slot->active ? 1 : 0;
    WriteNavPack(vobu.data(), audioPresent);
    WriteScr(vobu.data(), m_scr);
    const std::uint32_t navScr = static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_scr));
    m_scr += kScrStep;
    m_vobuStartPts = nextVobuPts;
    for (auto& slot : m_audio) slot->firstPackIndex = 0;
    ClassifySubpictures();

    // Reference picture ends: 0 unused, 1 open, 2 closed.
    int refState[3] = {0, 0, 0};
    std::uint32_t refEnd[3] = {0, 0, 0};
    const auto closeOpen = [&](std::uint32_t at) {
      for (int r = 0; r < 3; ++r)
        if (refState[r] == 1) {
          refState[r] = 2;
          refEnd[r] = at;
        }
    };
    const auto nextFree = [&]() {
      for (int r = 0; r < 3; ++r)
        if (refState[r] == 0) return r;
      return -1;
    };
    // Decoding time of the next picture, one frame before its VOBU's start PTS, just as
    // PacketizeGop writes it into the first packet.
    std::int64_t d = static_cast<std::int64_t>(nextVobuPts) - f;
    std::size_t picture = 0;
    for (std::size_t k = 0; k < gop.PackCount(); ++k) {
      const std::size_t index = vobu.size() / kPackSize;
      vobu.insert(vobu.end(), gop.packs.begin() + static_cast<std::ptrdiff_t>(k * kPackSize),
                  gop.packs.begin() + static_cast<std::ptrdiff_t>((k + 1) * kPackSize));
      WriteScr(vobu.data() + index * kPackSize, m_scr);
      m_scr += kScrStep;
      types.clear();
      while (picture < gop.pictures.size() && gop.pictures[picture].packIndex == static_cast<int>(k))
        types.push_back(gop.pictures[picture++].type);
      if (!types.empty()) {
        closeOpen(static_cast<std::uint32_t>(index));
        std::vector<std::size_t> refs;
        for (std::size_t t = 0; t < types.size(); ++t)
          if (types[t] == 1 || types[t] == 2) refs.push_back(t);
        const bool keepLastOpen = (types[0] == 1 || types[0] == 2) && !refs.empty();
        for (std::size_t r = 0; r < refs.size(); ++r) {
          const int slot = nextFree();
          if (slot < 0) break;
          if (keepLastOpen && r + 1 == refs.size()) {
            refState[slot] = 1;
          } else {
            refState[slot] = 2;
            refEnd[slot] = static_cast<std::uint32_t>(index);
          }
        }
        if (d < static_cast<std::int64_t>(m_scr))
          MediaLogTimed("CSuperMux vobu %d: buffer underflow, video vdts=%u, diff=%d\n", vobuNumber,
                        static_cast<unsigned>(d), static_cast<int>(d - static_cast<std::int64_t>(m_scr)));
        if (HRESULT hr = PlaceSubpictures(vobu, d + f); FAILED(hr)) return hr;
        // Holds back the video that follows while the clock is more than videoLead ahead of the
        // decoding time. The gap is filled with due audio, or the clock idles in half steps, which
        // also ends the loop when there is no audio.
        while (videoLead + m_scr < static_cast<double>(d)) {
          if (!PlaceDueAudio(vobu, vobuNumber)) m_scr += kScrStep / 2;
          if (FAILED(m_audioError)) return m_audioError;
        }
        // Moves on by one frame for each picture that starts in this pack.
        d += static_cast<std::int64_t>(f) * static_cast<std::int64_t>(types.size());
      }
      if (!m_audio.empty()) {
        // In the first VOBU, video packs 6, 7 and so on force audio visits 0, 1 and so on, which
        // brings audio in early even though the clock doesn't call for it yet. Numbers beyond the
        // last slot match no visit.
        const int force = vobuNumber == 0 && k >= 6 ? static_cast<int>(k - 6) : -1;
        if (HRESULT hr = AudioPass(vobu, vobuNumber, force); FAILED(hr)) return hr;
      }
    }
    nextVobuPts += static_cast<std::uint32_t>(f * frames);
    if (!last && sourceThis >= 0 && sourceNext >= 0) {
      // The source's own clock over this GOP against the frames counted.
      std::int64_t c = sourceNext - sourceThis;
      // The PTS values belong to the first coded pictures. Taking off their temporal references
      // leaves the time between the two GOPs' starts on screen.
      if (gop.firstTemporalReference > 0) c += static_cast<std::int64_t>(f) * gop.firstTemporalReference;
      if (nextReference > 0) c -= static_cast<std::int64_t>(f) * nextReference;
      if (c < 1) MediaLogTimed("CSuperMux vobu %d: source PTS descreased by %d\n", vobuNumber, static_cast<int>(-c));
      // What remains is the source's duration less that of the counted frames. With 15 frames of
      // 3003 ticks, 45045 in all, and a source that advances 48048, c is 3003 and the next VOBU
      // starts one frame later. Without this, gaps in the source would pull video and audio apart.
      c += static_cast<std::int64_t>(expectedPts) - static_cast<std::int64_t>(nextVobuPts);
      if (c != 0) {
        nextVobuPts = static_cast<std::uint32_t>(static_cast<std::int64_t>(nextVobuPts) + c);
        const double shifted = static_cast<double>(c) / f;
        // Rounds halves away from zero, for the log line only.
        const int compensated = static_cast<int>(shifted < 0 ? std::ceil(shifted - 0.5) : std::floor(shifted + 0.5));
        MediaLogTimed("CSuperMux vobu %d: PTS discrepancy %d (%d frames) compensated\n", vobuNumber, static_cast<int>(c), compensated);
      }
    }
    expectedPts = nextVobuPts;

    // Due audio fills the time up to one pack before the next VOBU's nominal start on the clock.
    // In the last VOBU it goes on to the PTS at which the pictures end.
    const double limit = last ? static_cast<double>(d + f)
                              : scrFloorOffset + static_cast<double>(nextVobuPts) - firstPts - kScrStep;
    while (m_scr <= limit && std::any_of(m_audio.begin(), m_audio.end(), [](const auto& s) { return s->active; })) {
      if (!PlaceDueAudio(vobu, vobuNumber)) m_scr += kScrStep / 2;
      if (FAILED(m_audioError)) return m_audioError;
    }
    const int packs = static_cast<int>(vobu.size() / kPackSize);
    // The last open reference picture has no successor in this VOBU, so it ends with the VOBU's
    // last pack.
    closeOpen(static_cast<std::uint32_t>(packs - 1));

    if (frames < minFrames || frames > maxFrames)
      MediaLogTimed("CSuperMux vobu %d: frames out of range [%d, %d] (nFrameCount = %d)\n", vobuNumber, minFrames,
                    maxFrames, frames);
    // The last VOBU may be shorter than the others: it lasts as long as
    // its pictures, so that the title's time is that of its stream.
    const std::uint32_t vobuEnd = nextVobuPts;
    NavPackFields fields;
    fields.vobuStartPts = m_vobuStartPts;
    fields.vobuEndPts = vobuEnd;
    fields.sequenceEndPts = last ? nextVobuPts : 0;
    fields.navScr = navScr;
    fields.lastPack = static_cast<std::uint32_t>(packs - 1);
    std::copy(refEnd, refEnd + 3, fields.refEnd);
    for (const auto& slot : m_audio) {
      // Open masks the stream number to 0..7, which keeps it inside the eight entries.
      fields.audioSync[slot->streamNumber] = slot->firstPackIndex;
      slot->firstPackIndex = 0;
    }
    SubpictureFields(vobu.data(), fields);
    SetNavPackFields(vobu.data(), fields);
    // The clock at which the next VOBU should begin. An early clock jumps forward to it; a late
    // one is logged and runs on, because SCR values must not go back.
    const double floor = scrFloorOffset + static_cast<double>(nextVobuPts) - firstPts;
    if (m_scr > floor)
      MediaLogTimed("CSuperMux vobu %d: vobu scr lagged m_dbSCR=%f, diff=%f\n", vobuNumber, m_scr, m_scr - floor);
    else
      m_scr = floor;

    if (HRESULT hr = sink->Commit(packs, frames, 0); FAILED(hr)) return hr;
    // Counted after the commit, so that during the next VOBU it gives that VOBU's own first pack.
    m_packsWritten += packs;
    frameCount += frames;
    endPts = vobuEnd;
    if (progress) {
      int percent = 0, cancel = 0;
      video.Percent(&percent);
      if (HRESULT hr = progress->Progress(progressBase + progressSpan * percent / 100, &cancel); FAILED(hr)) return hr;
      if (cancel) return KDVD_E_ABORT;
    }
    if (last) break;
  }
  if (HRESULT hr = sink->Close(); FAILED(hr)) return hr;
  if (progress) {
    int cancel = 0;
    progress->Progress(progressBase + progressSpan, &cancel);
  }
  return S_OK;
}

bool CSuperMux::AnyAudio() const {
  return std::any_of(m_audio.begin(), m_audio.end(), [](const auto& s) { return s->active; });
}

// Builds one VOBU of a still. With a GOP it carries the coded picture; without one it merely
// prolongs the picture on screen and holds the navigation pack, audio and subpictures.
// framesBefore counts the frames of the run so far and sets the VOBU's place on the clock.
HRESULT CSuperMux::StillVobu(IVobuSink* sink, const PacketizedGop* gop, int vobuNumber, int picture, int frames,
                             std::uint32_t vobuPts, int framesBefore, bool continuation) {
  const int f = frameDuration;
  std::vector<std::uint8_t>* buffer = nullptr;
  if (HRESULT hr = sink->GetBuffer(&buffer); FAILED(hr)) return hr;
  std::vector<std::uint8_t>& vobu = *buffer;
  vobu.assign(kPackSize, 0);
  int audioPresent = 0;
  for (const auto& slot : m_audio) audioPresent += slot->active ? 1 : 0;
  WriteNavPack(vobu.data(), audioPresent);
  WriteScr(vobu.data(), m_scr);
  const std::uint32_t navScr = static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_scr));
  m_scr += kScrStep;
  m_vobuStartPts = vobuPts;
  for (auto& slot : m_audio) slot->firstPackIndex = 0;
  ClassifySubpictures();

  std::int64_t d = static_cast<std::int64_t>(vobuPts) - f;
  std::uint32_t lastVideo = 0;
  if (gop) {
    for (std::size_t k = 0; k < gop->PackCount(); ++k) {
      const std::size_t index = vobu.size() / kPackSize;
      vobu.insert(vobu.end(), gop->packs.begin() + static_cast<std::ptrdiff_t>(k * kPackSize),
                  gop->packs.begin() + static_cast<std::ptrdiff_t>((k + 1) * kPackSize));
      WriteScr(vobu.data() + index * kPackSize, m_scr);
      m_scr += kScrStep;
      lastVideo = static_cast<std::uint32_t>(index);
      if (k == 0) {
        if (HRESULT hr = PlaceSubpictures(vobu, d + f); FAILED(hr)) return hr;
        // A still has one picture, so waiting at its first pack is enough. Without active audio
        // there is nothing to fill the gap with, and the clock doesn't wait.
        while (videoLead + m_scr < static_cast<double>(d) && AnyAudio()) {
          if (!PlaceDueAudio(vobu, vobuNumber)) m_scr += kScrStep / 2;
          if (FAILED(m_audioError)) return m_audioError;
        }
        d += f;
      }
      if (!m_audio.empty()) {
        const int force = picture == 0 && k >= 6 ? static_cast<int>(k - 6) : -1;
        if (HRESULT hr = AudioPass(vobu, vobuNumber, force); FAILED(hr)) return hr;
      }
    }
  }
  // Audio may fill the VOBU up to one pack before the frames counted so far plus its own are over.
  const double limit = static_cast<double>(f) * (framesBefore + frames) - kScrStep;
  while (m_scr <= limit && AnyAudio()) {
    const std::size_t size = vobu.size();
    if (!PlaceDueAudio(vobu, vobuNumber)) {
      m_scr += kScrStep / 2;
    } else if (vobu.size() != size && m_roundRobin >= 0) {
      // Units due by the next audio frame of the slot just served go with it.
      const CAudioMuxSource& served = *m_audio[static_cast<std::size_t>(m_roundRobin)];
      if (served.ats >= 0)
        if (HRESULT hr = PlaceSubpictures(vobu, served.ats); FAILED(hr)) return hr;
    }
    if (FAILED(m_audioError)) return m_audioError;
  }
  // Picks up the units that start by the end of the VOBU and that no audio pack has brought along,
  // so a menu without sound gets its mask too.
  if (HRESULT hr = PlaceSubpictures(vobu, static_cast<std::int64_t>(vobuPts) + static_cast<std::int64_t>(frames) * f); FAILED(hr))
    return hr;
  const int packs = static_cast<int>(vobu.size() / kPackSize);
  NavPackFields fields;
  fields.vobuStartPts = vobuPts;
  fields.vobuEndPts = vobuPts + static_cast<std::uint32_t>(frames * f);
  // MuxStills has each picture closed with a sequence end code, so the video sequence ends after a
  // single frame, however long the picture stays. Continuations have no video and get 0.
  fields.sequenceEndPts = gop ? vobuPts + static_cast<std::uint32_t>(f) : 0;
  fields.navScr = navScr;
  fields.lastPack = static_cast<std::uint32_t>(packs - 1);
  // The only reference picture ends with the last video pack; without video the entry stays 0.
  fields.refEnd[0] = lastVideo;
  for (const auto& slot : m_audio) {
    fields.audioSync[slot->streamNumber] = slot->firstPackIndex;
    slot->firstPackIndex = 0;
  }
  SubpictureFields(vobu.data(), fields);
  SetNavPackFields(vobu.data(), fields);
  m_scr = std::max(m_scr, scrFloorOffset + static_cast<double>(f) * (framesBefore + frames));
  // The continuation flag makes the writer's sink mark the VOBU as one without video, which the
  // search tables take into account.
  if (HRESULT hr = sink->Commit(packs, frames, continuation ? 1 : 0); FAILED(hr)) return hr;
  m_packsWritten += packs;
  return S_OK;
}

// Encodes each picture once and spreads its duration over VOBUs of about half a second, of which
// the first carries the picture. Time stamps follow from frameCount, which runs on across all
// pictures.
HRESULT CSuperMux::MuxStills(IStillPictureSource* stills, IVobuSink* sink) {
  if (!stills || !sink) return E_POINTER;
  if (HRESULT hr = sink->Open(); FAILED(hr)) return hr;
  for (auto& slot : m_audio)
    if (slot->active)
      if (HRESULT hr = slot->Init(); FAILED(hr)) return hr;
  const int f = frameDuration;
  const int count = stills->Count();
  std::vector<std::uint8_t> coded(1u << 20);
  m_scr = scrFloorOffset;
  firstVobuPts = firstPts;
  frameCount = 0;
  commonDuration = -1;
  int alternate = 0;
  // PAL takes 12 and 13 frames in turn, so that two VOBUs make one second of 25 frames.
  const auto nextLength = [&]() { return pal ? ((alternate++ & 1) ? 13 : 12) : 15; };
  int vobuNumber = 0;
  PacketizedGop gop;
  for (int j = 0; j < count; ++j) {
    std::size_t bytes = 0;
    int duration = 0;
    if (HRESULT hr = stills->EncodeNext(coded.data(), coded.size(), &bytes, &duration); FAILED(hr)) return hr;
    // Ends up as the duration shared by all pictures, or -1 when they differ: 5, 5, 7 gives -1,
    // and it stays there.
    commonDuration = j == 0 ? duration : (commonDuration == duration ? duration : -1);
    // Each picture is packed as a complete stream with its own end code. Passing j as the VOBU
    // number gives the buffer size extension to the first picture alone.
    if (HRESULT hr = PacketizeGop(std::span(coded.data(), bytes), j, true, firstPts + static_cast<std::uint32_t>(frameCount * f), f, &gop);
        FAILED(hr))
      return hr;
    // Duration 0 with audio means "as long as the sound lasts". Without audio the loop below still
    // makes one VOBU.
    const bool untilAudioEnds = duration == 0 && AnyAudio();
    int remaining = duration;
    bool first = true;
    do {
      const int frames = nextLength();
      const std::uint32_t vobuPts = firstPts + static_cast<std::uint32_t>(frameCount * f);
      if (HRESULT hr = StillVobu(sink, first ? &gop : nullptr, vobuNumber, j, frames, vobuPts, frameCount, !first); FAILED(hr))
        return hr;
      ++vobuNumber;
      frameCount += frames;
      // Only whole VOBUs are made, so a duration is rounded up: 40 frames at 15 per VOBU become
      // 45.
      remaining -= frames;
      first = false;
      if (progress && count == 1 && !m_audio.empty() && m_audio[0]->active) {
        // One picture with audio: the audio tells how far the run is.
        int cancel = 0;
        if (HRESULT hr = progress->Progress(progressBase + progressSpan * m_audio[0]->Percent() / 100, &cancel); FAILED(hr))
          return hr;
        if (cancel) return KDVD_E_ABORT;
      }
    } while (untilAudioEnds ? AnyAudio() : remaining > 0);
    endPts = firstPts + static_cast<std::uint32_t>(frameCount * f);
    if (progress && count > 0) {
      int cancel = 0;
      if (HRESULT hr = progress->Progress(progressBase + ((j + 1) * 100 / count) * progressSpan / 100, &cancel); FAILED(hr))
        return hr;
      if (cancel) return KDVD_E_ABORT;
    }
  }
  if (HRESULT hr = sink->Close(); FAILED(hr)) return hr;
  if (progress) {
    int cancel = 0;
    progress->Progress(progressBase + progressSpan, &cancel);
  }
  return S_OK;
}

}  // namespace kdvdrec
