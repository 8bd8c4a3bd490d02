/*
 * Cuts MPEG layer II, AC-3 or linear PCM audio into DVD packs, each a pack header, a PES packet
 * and padding where data run short. Init checks the first header, works out the frame size and
 * calls StartPasses; NextPack then goes through the codec's BuildPack, which fills the shared
 * m_buf, counts the frames that start in the pack, moves the clock m_pts on and has WritePack lay
 * out the bytes. m_state remembers between calls whether a pass is starting, running, flushing
 * leftover bytes or over. At the end of the data NextPass rewinds the source for the next repeat.
 */
#include "kdvdrec/media/AudioPackReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kdvdrec/media/AudioDetect.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/media/MediaStream.h"
#include "kdvdrec/media/PackLayout.h"

namespace kdvdrec {

namespace {

constexpr std::size_t kPesPacketLength = kPackSize - kPackHeaderSize - 6;  // 2028
constexpr std::size_t kMaxAc3Search = 1u << 20;

// Reads from the source until `bytes` are in or it ends.
std::size_t ReadSource(CMediaStream* source, std::uint8_t* out, std::size_t bytes, HRESULT* hr) {
  std::size_t done = 0;
  while (done < bytes) {
    std::size_t got = 0;
    *hr = source->Read(out + done, bytes - done, &got);
    // Zero bytes mean the end of the source; only *hr tells that from a failure. With bytes == 0
    // *hr is not written, so callers set it to S_OK first.
    if (FAILED(*hr) || got == 0) break;
    done += got;
  }
  return done;
}

HRESULT SkipSource(CMediaStream* source, std::uint64_t bytes) {
  std::uint8_t scrap[4096];
  HRESULT hr = S_OK;
  while (bytes) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, sizeof scrap));
    if (ReadSource(source, scrap, take, &hr) < take) return FAILED(hr) ? hr : S_OK;
    bytes -= take;
  }
  return S_OK;
}

}  // namespace

HRESULT CreateAudioPackReader(int codec, std::unique_ptr<IAudioPackReader>* reader) {
  IAudioPackReader* r = nullptr;
  if (codec == kCodecMpeg)
    r = new (std::nothrow) CAudMPEG;
  else if (codec == kCodecAc3)
    r = new (std::nothrow) CAudAC3;
  else
    r = new (std::nothrow) CAudLPCM;
  if (!r) return E_OUTOFMEMORY;
  reader->reset(r);
  return S_OK;
}

// --- the common part ------------------------------------------------------------

HRESULT CAudioPackBase::NextPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) {
  // A result of 1 means that no pack was written. The state turns to kEnd while the last pack is
  // being built, so that pack still returns S_OK and the following call returns 1.
  if (m_state == kEnd) return 1;
  return BuildPack(pack, firstPts, lastPts);
}

// Init calls this last, once layout, frame size and data length are set. repeatCount counts the
// passes after the first: 2 plays the data three times, and a negative value counts as 0.
HRESULT CAudioPackBase::StartPasses(int repeatCount, std::uint64_t bytesBeforeFirstFrame) {
  m_repeat = std::max(repeatCount, 0);
  m_skipBytes = bytesBeforeFirstFrame;
  m_pts = m_startPts;
  m_have = 0;
  m_state = kFirstOfPass;
  ResetPass();
  if (const HRESULT hr = m_source->Rewind(); FAILED(hr)) return hr;
  return SkipSource(m_source, m_skipBytes);
}

HRESULT CAudioPackBase::FillBuffer(std::size_t want, bool* ended) {
  *ended = false;
  // want is a fill level, not a read size: with 4 bytes kept from the pack before and want 2024,
  // only 2020 are read. Data that stop exactly at want are noticed as ended on the next call.
  if (m_buf.size() < want) m_buf.resize(want);
  if (m_have >= want) return S_OK;
  const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(want - m_have, m_dataLeft));
  HRESULT hr = S_OK;
  const std::size_t got = ask ? ReadSource(m_source, m_buf.data() + m_have, ask, &hr) : 0;
  if (FAILED(hr)) return hr;
  m_have += got;
  if (m_dataLeft != UINT64_MAX) m_dataLeft -= got;
  *ended = m_have < want;
  return S_OK;
}

HRESULT CAudioPackBase::NextPass(bool* started) {
  *started = false;
  if (m_repeat <= 0) {
    m_state = kEnd;
    return S_OK;
  }
  --m_repeat;
  if (const HRESULT hr = m_source->Rewind(); FAILED(hr)) return hr;
  if (const HRESULT hr = SkipSource(m_source, m_skipBytes); FAILED(hr)) return hr;
  // Leftover bytes of the old pass are dropped. m_pts is not touched, so the times of the new pass
  // follow on from the old one.
  m_have = 0;
  m_state = kFirstOfPass;
  ResetPass();
  *started = true;
  return S_OK;
}

// Gives the times of the first and last frame starting in a pack. With m_pts 1000, 4 frames and
// duration 100 they are 1000 and 1300, and m_pts becomes 1400. Without a frame both are the next
// frame's time and the clock stands still.
void CAudioPackBase::AdvanceTimes(int frames, int duration, std::int64_t* first, std::int64_t* last) {
  *first = m_pts;
  *last = frames > 0 ? m_pts + static_cast<std::int64_t>(frames - 1) * duration : m_pts;
  m_pts += static_cast<std::int64_t>(frames) * duration;
}

// Bytes left for audio data. MPEG and AC-3 reserve the 5 time bytes even without a PTS, so MPEG
// has 2028 - 3 - 5 = 2020, or 2017 with the extension, and AC-3 with substream byte and 3 private
// bytes has 2016 or 2013. The payload sizes in BuildPack must agree with this.
std::size_t CAudioPackBase::Room(bool withExtension, bool withPts, std::size_t privLength) const {
  const std::size_t timeBytes = withPts || !m_layout.lpcm ? 5 : 0;
  return kPackSize - kPackHeaderSize - 9 - timeBytes - (withExtension ? 3 : 0) - (m_layout.substream >= 0 ? 1 : 0) -
         privLength;
}

void CAudioPackBase::WritePack(std::uint8_t* pack, bool withExtension, bool withPts, std::int64_t pts,
                               const std::uint8_t* priv, std::size_t privLength, const std::uint8_t* data,
                               std::size_t length) const {
  WritePackHeader(pack);
  const std::size_t room = Room(withExtension, withPts, privLength);
  const std::size_t spare = room - std::min(length, room);
  // A padding packet needs 6 bytes for its own start code and length, so a smaller gap can only be
  // closed by stuffing bytes in the PES header. LPCM stuffs gaps of up to 7.
  const bool stuff = m_layout.lpcm ? spare <= 7 : spare < 6;
  const std::size_t stuffing = stuff ? spare : 0;
  const std::size_t timeBytes = withPts || !m_layout.lpcm ? 5 : 0;
  const std::size_t headerLength = timeBytes + (withExtension ? 3 : 0) + stuffing;
  // With stuffing the packet reaches the end of the pack. Otherwise it ends after the data: 1000
  // bytes of AC-3 without the extension give 3 + 5 + 1 + 3 + 1000 = 1012, and padding takes the
  // other 1016.
  const std::size_t pesLength =
      stuff ? kPesPacketLength : 3 + headerLength + (m_layout.substream >= 0 ? 1 : 0) + privLength + length;
  std::uint8_t* q = pack + kPackHeaderSize;
  q[0] = 0;
  q[1] = 0;
  q[2] = 1;
  q[3] = m_layout.streamId;
  q[4] = static_cast<std::uint8_t>(pesLength >> 8);
  q[5] = static_cast<std::uint8_t>(pesLength);
  q[6] = 0x81;
  q[7] = static_cast<std::uint8_t>((withPts ? 0x80 : 0x00) | (withExtension ? 0x01 : 0x00));
  q[8] = static_cast<std::uint8_t>(headerLength);
  std::uint8_t* h = q + 9;
  if (withPts) {
    WriteTimeStamp(h, 0x2, pts);
    h += 5;
  }
  if (withExtension) {
    std::memcpy(h, m_layout.pstd.data(), 3);
    h += 3;
  }
  if (!withPts && !m_layout.lpcm) {
    // MPEG and AC-3 packs keep the header's length: stuffing where the PTS was.
    std::memset(h, 0xFF, 5);
    h += 5;
  }
  std::memset(h, 0xFF, stuffing);
  h += stuffing;
  if (m_layout.substream >= 0) *h++ = static_cast<std::uint8_t>(m_layout.substream);
  if (privLength) std::memcpy(h, priv, privLength);
  h += privLength;
  if (length) std::memcpy(h, data, std::min(length, room));
  h += std::min(length, room);
  if (!stuff) WritePadding(h, static_cast<std::size_t>(pack + kPackSize - h));
}

// --- MPEG-1 layer II ----------------------------------------------------------

namespace {
// The header bits that may change from frame to frame are set to 1 before
// frames are compared.
std::array<std::uint8_t, 4> ForcedMpegHeader(const std::uint8_t* p) {
  return {p[0], static_cast<std::uint8_t>(p[1] | 0x01), static_cast<std::uint8_t>(p[2] | 0x03),
          static_cast<std::uint8_t>(p[3] | 0xFC)};
}
}  // namespace

HRESULT CAudMPEG::Init(int repeatCount) {
  if (!m_source) return KDVD_E_NOTOPEN;
  m_layout = {static_cast<std::uint8_t>(0xC0 + m_streamNumber), -1, {0x1E, 0x40, 0x20}, false};
  if (const HRESULT hr = m_source->Rewind(); FAILED(hr)) return hr;
  std::uint8_t head[2024];
  HRESULT hr = S_OK;
  const std::size_t got = ReadSource(m_source, head, sizeof head, &hr);
  if (FAILED(hr)) return hr;
  // Looks for the 12 sync bits followed by a set MPEG-1 bit. Only 2020 positions are tried, and
  // the 4 bytes beyond them let a header at the last position be read whole.
  std::size_t at = 0;
  while (at < 2020 && at + 4 <= got && !(head[at] == 0xFF && (head[at + 1] & 0xF8) == 0xF8)) ++at;
  if (at >= 2020 || at + 4 > got) return KDVD_E_AUDIOFORMAT;
  const std::uint8_t* p = head + at;
  const int layer = 4 - ((p[1] >> 1) & 3);
  const int index = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  if (layer != 2 || index == 0 || index == 15 || rateIndex == 3) return KDVD_E_AUDIOFORMAT;
  static constexpr int kRates[3] = {44100, 48000, 32000};
  const int rate = kRates[rateIndex];
  m_44k = rate == 44100;
  // A layer II frame has 1152 samples, hence 144 * bit rate / sample rate: 192 kbit/s at 48 kHz
  // gives 576 bytes. At 44.1 kHz 626.9 is cut to 626, and the padding byte some frames carry is
  // left to CountFrames.
  m_frameSize = static_cast<std::size_t>(MpegAudioKbps(2, index)) * 144000 / static_cast<std::size_t>(rate);
  m_reference = ForcedMpegHeader(p);
  m_dataLeft = UINT64_MAX;
  return StartPasses(repeatCount, at);
}

// Counts the frames that start in the first payload bytes. m_intoFrame hands the distance to the
// next frame start from pack to pack: with 576-byte frames and 2017 bytes, frames start at 0, 576,
// 1152 and 1728, and the next start, 2304, leaves 287 for the following pack.
int CAudMPEG::CountFrames(std::size_t payload) {
  int frames = 0;
  std::size_t p = m_intoFrame;
  while (p < payload) {
    auto matches = [&](std::size_t at) { return at + 4 <= m_have && ForcedMpegHeader(m_buf.data() + at) == m_reference; };
    // Fewer than four bytes left at the end of the data: the padding of the
    // last frame, not a frame.
    if (p + 4 > m_have) break;
    if (!matches(p)) {
      if (m_44k && matches(p + 1)) {
        ++p;  // a padding byte of the frame before
      } else {
        // A bad header is only logged. The frame still counts and is stepped over at its normal
        // size, so the clock keeps its pace.
        MediaLogTimed("CAudMPEG: audio frame error\n");
      }
    }
    if (p >= payload) break;
    ++frames;
    p += m_frameSize;
  }
  m_intoFrame = p - payload;
  return frames;
}

HRESULT CAudMPEG::BuildPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) {
  if (m_state == kRestPending) {
    // The read-ahead bytes that did not fit the last data pack, 3 at most, go out in a pack of
    // their own, without a PTS and with the clock unmoved.
    const std::size_t length = std::min(m_have, Room(false, false, 0));
    WritePack(pack, false, false, 0, nullptr, 0, m_buf.data(), length);
    std::memmove(m_buf.data(), m_buf.data() + length, m_have - length);
    m_have -= length;
    AdvanceTimes(0, kFrameTicks, firstPts, lastPts);
    if (m_have > 0) return S_OK;
    bool started = false;
    return NextPass(&started);
  }
  const bool first = m_state == kFirstOfPass;
  const std::size_t payload = first ? 2017 : 2020;
  bool ended = false;
  // The 4 extra bytes let CountFrames compare a header at the last payload byte, even when a
  // padding byte pushes it one further: 2019 + 1 + 4 = 2024.
  if (const HRESULT hr = FillBuffer(payload + 4, &ended); FAILED(hr)) return hr;
  if (m_have == 0) {
    bool started = false;
    if (const HRESULT hr = NextPass(&started); FAILED(hr)) return hr;
    return started ? BuildPack(pack, firstPts, lastPts) : 1;
  }
  const std::size_t length = std::min(payload, m_have);
  const int frames = CountFrames(length);
  std::int64_t first0 = 0, last0 = 0;
  AdvanceTimes(frames, kFrameTicks, &first0, &last0);
  *firstPts = first0;
  *lastPts = last0;
  // Only the first pack of a pass carries the extension. The PTS belongs to the first frame
  // starting here, so a pack without a frame start has none.
  WritePack(pack, first, frames > 0, first0, nullptr, 0, m_buf.data(), length);
  std::memmove(m_buf.data(), m_buf.data() + length, m_have - length);
  m_have -= length;
  if (!ended) {
    m_state = kFurther;
    return S_OK;
  }
  if (m_have > 0) {
    m_state = kRestPending;
    return S_OK;
  }
  bool started = false;
  return NextPass(&started);
}

// --- AC-3 -----------------------------------------------------------------------

HRESULT CAudAC3::Init(int repeatCount) {
  if (!m_source) return KDVD_E_NOTOPEN;
  m_layout = {kPrivateStream1, 0x80 + m_streamNumber, {0x1E, 0x60, 0x3A}, false};
  if (const HRESULT hr = m_source->Rewind(); FAILED(hr)) return hr;
  std::uint8_t head[2025];
  HRESULT hr = S_OK;
  const std::size_t got = ReadSource(m_source, head, sizeof head, &hr);
  if (FAILED(hr)) return hr;
  std::size_t at = 0;
  while (at < 2020 && at + 5 <= got && !(head[at] == 0x0B && head[at + 1] == 0x77)) ++at;
  if (at >= 2020 || at + 5 > got) return KDVD_E_AUDIOFORMAT;
  const int fscod = head[at + 4] >> 6;
  const int frmsizecod = head[at + 4] & 0x3F;
  if (fscod != 0 || frmsizecod / 2 > 18) return KDVD_E_AUDIOFORMAT;
  // A frame lasts 1536 samples, 32 ms at 48 kHz, so kbit/s times 4 is its size in bytes: 192 gives
  // 768.
  m_frameSize = static_cast<std::size_t>(kAc3Kbps[frmsizecod / 2]) * 4;
  m_dataLeft = UINT64_MAX;
  return StartPasses(repeatCount, at);
}

HRESULT CAudAC3::CountFrames(std::size_t payload, int* frames, int* firstStart) {
  *frames = 0;
  *firstStart = -1;
  std::size_t p = m_intoFrame;
  const std::size_t want = m_buf.size();
  while (p < payload && p < m_have) {
    auto sync = [&](std::size_t at) { return at + 1 < m_have && m_buf[at] == 0x0B && m_buf[at + 1] == 0x77; };
    if (!sync(p) && p + 1 < m_have) {
      // Excess data before the next frame: find the next sync word.
      std::size_t j = p + 1;
      for (;;) {
        while (j + 1 < m_have && !sync(j)) ++j;
        if (sync(j)) break;
        // Garbage without end: past 1 MiB the rest is taken as the end of
        // the data rather than read into memory.
        if (m_have - p > kMaxAc3Search) {
          m_dataLeft = 0;
          break;
        }
        // The searched stretch doubles each round: 500 bytes without a sync word bring in up to
        // 500 more.
        const std::size_t extra = m_have - p;
        MediaLogTimed("CAudAC3: read extra %d bytes to compensate audio frame excess data\n", static_cast<int>(extra));
        const std::size_t before = m_have;
        bool ended = false;
        m_buf.resize(m_have + extra);
        if (const HRESULT hr = FillBuffer(m_have + extra, &ended); FAILED(hr)) return hr;
        if (m_have == before) break;  // the source ended during the search
      }
      // Up to the sync word if one was found, otherwise everything from p on. After the cut the
      // next frame starts at p itself, so p is not moved.
      const std::size_t excess = (sync(j) ? j : m_have) - p;
      m_buf.erase(m_buf.begin() + static_cast<std::ptrdiff_t>(p), m_buf.begin() + static_cast<std::ptrdiff_t>(p + excess));
      m_have -= excess;
      m_buf.resize(std::max(want, m_have));
      bool ended = false;
      if (const HRESULT hr = FillBuffer(want, &ended); FAILED(hr)) return hr;
      MediaLogTimed("CAudAC3: audio frame excess data %d bytes compensated\n", static_cast<int>(excess));
      if (p >= m_have) break;
    }
    if (*firstStart < 0) *firstStart = static_cast<int>(p);
    ++*frames;
    p += m_frameSize;
  }
  m_intoFrame = p > payload ? p - payload : 0;
  return S_OK;
}

HRESULT CAudAC3::BuildPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) {
  std::uint8_t priv[3] = {0, 0, 0};
  if (m_state == kRestPending) {
    const std::size_t length = std::min(m_have, Room(false, false, 3));
    WritePack(pack, false, false, 0, priv, 3, m_buf.data(), length);
    std::memmove(m_buf.data(), m_buf.data() + length, m_have - length);
    m_have -= length;
    AdvanceTimes(0, kFrameTicks, firstPts, lastPts);
    if (m_have > 0) return S_OK;
    bool started = false;
    return NextPass(&started);
  }
  const bool first = m_state == kFirstOfPass;
  const std::size_t payload = first ? 2013 : 2016;
  // The buffer may hold more than a pack after excess data were read.
  m_buf.resize(std::max(payload + 20, m_have));
  bool ended = false;
  if (const HRESULT hr = FillBuffer(payload + 20, &ended); FAILED(hr)) return hr;
  if (m_have == 0) {
    bool started = false;
    if (const HRESULT hr = NextPass(&started); FAILED(hr)) return hr;
    return started ? BuildPack(pack, firstPts, lastPts) : 1;
  }
  int frames = 0, firstStart = -1;
  if (const HRESULT hr = CountFrames(std::min(payload, m_have), &frames, &firstStart); FAILED(hr)) return hr;
  // CountFrames may meet the end of the source while it refills the buffer and does not report it,
  // so a buffer below the fill level also counts as the end.
  ended = ended || m_have < payload + 20;
  const std::size_t length = std::min(payload, m_have);
  priv[0] = static_cast<std::uint8_t>(frames);
  // The pointer counts from its own last byte, so data right behind it are at 1, and 0 says that
  // no frame starts here. A start at offset 287 is written as 288.
  const int pointer = firstStart >= 0 ? firstStart + 1 : 0;
  priv[1] = static_cast<std::uint8_t>(pointer >> 8);
  priv[2] = static_cast<std::uint8_t>(pointer);
  std::int64_t first0 = 0, last0 = 0;
  AdvanceTimes(frames, kFrameTicks, &first0, &last0);
  *firstPts = first0;
  *lastPts = last0;
  WritePack(pack, first, frames > 0, first0, priv, 3, m_buf.data(), length);
  std::memmove(m_buf.data(), m_buf.data() + length, m_have - length);
  m_have -= length;
  if (!ended) {
    m_state = kFurther;
    return S_OK;
  }
  if (m_have > 0) {
    m_state = kRestPending;
    return S_OK;
  }
  bool started = false;
  return NextPass(&started);
}

// --- linear PCM -------------------------------------------------------------------

HRESULT CAudLPCM::Init(int repeatCount) {
  if (!m_source) return KDVD_E_NOTOPEN;
  m_layout = {kPrivateStream1, 0xA0 + m_streamNumber, {0x1E, 0x60, 0x3A}, true};
  int bits = 0, rate = 0, channels = 0;
  std::uint64_t skip = 0;
  const std::uint8_t* d = m_source->LpcmDescriptor();
  if (d[0] == 3) {
    AudioStreamDescription desc;
    if (!DecodeLpcmHeader(d[2], desc)) return KDVD_E_AUDIOFORMAT;
    m_header = {static_cast<std::uint8_t>(d[1] & 0xE0), d[2], d[3]};
    bits = desc.bitsPerSample;
    rate = desc.sampleRate;
    channels = desc.channelsMinus1 + 1;
    m_swap = false;
    m_dataLength = UINT64_MAX;
  } else {
    if (const HRESULT hr = m_source->Rewind(); FAILED(hr)) return hr;
    AudioStreamDescription desc;
    HRESULT hr = S_OK;
    const bool ok = ParseWavOrAiff(
        [&](std::uint8_t* out, std::size_t n) {
          const std::size_t got = ReadSource(m_source, out, n, &hr);
          // StartPasses later skips exactly the bytes the parser consumed, so the parser has to
          // stop at the first sample.
          skip += got;
          return got;
        },
        desc);
    if (FAILED(hr)) return hr;
    if (!ok || (desc.codec != kCodecWav && desc.codec != kCodecAiff) || desc.bitsPerSample != 16 ||
        (desc.sampleRate != 48000 && desc.sampleRate != 96000) || desc.channelsMinus1 > 7)
      return KDVD_E_AUDIOFORMAT;
    bits = 16;
    rate = desc.sampleRate;
    channels = desc.channelsMinus1 + 1;
    m_header = {0, static_cast<std::uint8_t>((channels - 1) | (rate == 96000 ? 0x10 : 0)), 0x80};
    // The packs carry the high byte of a sample first, as AIFF does; WAV has the low byte first.
    m_swap = desc.codec == kCodecWav;
    m_dataLength = desc.dataLength;
  }
  // Bytes of two samples of every channel, a group that is not split between packs: 16-bit stereo
  // gives 8, so a pack takes 2010 / 8 * 8 = 2008 bytes. 2010 is the room left by PTS, extension,
  // substream byte and 6 private bytes.
  const std::size_t pair = static_cast<std::size_t>(bits * channels / 4);
  m_payload = 2010 / pair * pair;
  // A frame is 1/600 second: 48 kHz, 16-bit stereo gives 320 bytes.
  m_frameSize = static_cast<std::size_t>(rate / 8 * channels * bits / 600);
  m_buf.assign(m_payload, 0);
  m_dataLeft = m_dataLength;
  return StartPasses(repeatCount, skip);
}

void CAudLPCM::ResetPass() {
  // m_pending is what the last started frame still needs from the following packs. m_framesStarted
  // is not reset here, so the frame numbers run on across repeats.
  m_pending = 0;
  m_dataLeft = m_dataLength;
}

HRESULT CAudLPCM::BuildPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) {
  const bool first = m_state == kFirstOfPass;
  m_have = 0;
  bool ended = false;
  if (const HRESULT hr = FillBuffer(m_payload, &ended); FAILED(hr)) return hr;
  std::size_t r = m_have;
  if (r == 0 && m_pending == 0) {
    bool started = false;
    if (const HRESULT hr = NextPass(&started); FAILED(hr)) return hr;
    return started ? BuildPack(pack, firstPts, lastPts) : 1;
  }
  if (m_swap)
    for (std::size_t i = 0; i + 1 < r; i += 2) std::swap(m_buf[i], m_buf[i + 1]);
  if (ended && r < m_payload) {
    // The data end inside a frame: complete it with silence as far as the
    // pack has room.
    const std::size_t partial = r >= m_pending ? (r - m_pending) % m_frameSize : 0;
    const std::size_t missing = r < m_pending ? m_pending - r : partial ? m_frameSize - partial : 0;
    const std::size_t added = std::min(missing, m_payload - r);
    if (added) {
      std::memset(m_buf.data() + r, 0, added);
      r += added;
      MediaLogTimed("CAudLPCM: last incompleted audio frame compensated, %d bytes added\n", static_cast<int>(added));
    }
  }
  int frames = 0;
  std::uint8_t priv[6];
  std::uint8_t frameNumber = 31;
  int pointer = 0;
  if (m_pending >= r) {
    m_pending -= r;
  } else {
    // Three more header bytes stand between the pointer and the data, hence 4 where AC-3 adds 1.
    pointer = static_cast<int>(m_pending) + 4;
    // Rounded up, because a frame counts in the pack where it starts: 2008 bytes with none pending
    // start 7 frames of 320 and leave 2240 - 2008 = 232 pending. The next pack has pointer 236 and
    // starts 6.
    frames = static_cast<int>((r - m_pending + m_frameSize - 1) / m_frameSize);
    frameNumber = static_cast<std::uint8_t>(m_framesStarted % 20);
    m_framesStarted += static_cast<std::uint32_t>(frames);
    m_pending = static_cast<std::size_t>(frames) * m_frameSize - (r - m_pending);
  }
  priv[0] = static_cast<std::uint8_t>(frames);
  priv[1] = static_cast<std::uint8_t>(pointer >> 8);
  priv[2] = static_cast<std::uint8_t>(pointer);
  priv[3] = static_cast<std::uint8_t>((m_header[0] & 0xE0) | frameNumber);
  priv[4] = m_header[1];
  priv[5] = m_header[2];
  std::int64_t first0 = 0, last0 = 0;
  AdvanceTimes(frames, kFrameTicks, &first0, &last0);
  *firstPts = first0;
  *lastPts = last0;
  WritePack(pack, first, frames > 0, first0, priv, 6, m_buf.data(), r);
  m_state = kFurther;
  if (ended) {
    // The last pack of this pass.
    m_pending = 0;
    bool started = false;
    return NextPass(&started);
  }
  return S_OK;
}

}  // namespace kdvdrec
