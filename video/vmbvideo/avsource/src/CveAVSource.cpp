/*
 * Opens a media file through the kVideo functions, keeps a description of its pictures and sound,
 * and hands out frames and samples. Open fills the description, from which the length in timeline
 * frames is worked out. Readers hold a library handle while the file can be read; once a read
 * fails, the handle is ended and the reader turns to solid frames or silence if it was opened with
 * fallbacks. The library's file record is shared by the source and its readers, so readers have to
 * be closed before the source is closed or opened again.
 */
#include "vmbvideo/CveAVSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "k32Comm/ErrorRecord.h"
#include "klcutcf/Clip.h"
#include "klcutcf/TimeCode.h"
#include "platform/Files.h"

namespace {

constexpr int kErrMemory = 1001;
constexpr int kErrNotFound = 4007;
constexpr int kErrUnsupported = 4020;

// Records the error and answers FALSE, so a caller can return the result directly. `place` tells
// apart the checks that share one error source.
BOOL Fail(int code, int source, int place) {
  c32SetDLLErrInfo(nullptr, code, 0, source, place, 0);
  return FALSE;
}

// A directory counts as not found. `size` and `time` are written only on success.
bool Stat(const std::string& path, DWORD& size, FILETIME& time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  size = data.nFileSizeLow;
  time = data.ftLastWriteTime;
  return true;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Eight-bit PCM samples are unsigned with their middle at 0x80, while wider ones are signed around
// 0. Zeros in an 8-bit buffer would be a constant offset, not silence.
void FillSilence(uint8_t* p, size_t bytes, int bits) { std::memset(p, bits == 8 ? 0x80 : 0, bytes); }

}  // namespace

double TimelineRate(int rateType) {
  switch (rateType) {
    case 0: return 30.0;
    case 1: return 29.97;
    case 2: return 25.0;
    default: return 24.0;
  }
}

// ---- CveSourceFile ----

BOOL CveSourceFile::IsChanged(int) const {
  DWORD size = 0;
  FILETIME time{};
  // A file that can no longer be looked up counts as changed.
  if (!Stat(m_path, size, time)) return TRUE;
  return size == m_size && SameTime(time, m_lastWrite) ? FALSE : TRUE;
}

// Paths are not compared, so a copy with equal size and time is the same. With both bits set
// (flags 3) nothing is left to compare and the answer is TRUE.
BOOL CveSourceFile::IsSame(const CveSourceFile& other, int flags) const {
  if (!(flags & 1) && !SameTime(other.m_lastWrite, m_lastWrite)) return FALSE;
  if (flags & 2) return TRUE;
  return other.m_size == m_size ? TRUE : FALSE;
}

BOOL CveSourceFile::Open(const std::string& path, int) {
  DWORD size = 0;
  FILETIME time{};
  // The members are set only after the lookup succeeds, so a failure here leaves the earlier path,
  // size and time in place.
  if (!Stat(path, size, time)) return Fail(kErrNotFound, VIDEO_SRC_SOURCE_FILE, 1);
  m_path = path;
  m_size = size;
  m_lastWrite = time;
  m_open = true;
  return TRUE;
}

void CveSourceFile::Close() { m_open = false; }

// Both branches must keep the same order of fields. Unsigned values pass through int32_t and back
// with their bits intact: 3000000000 is stored as -1294967296 and read as 3000000000.
void CveSourceFile::Serialize(klcutcf::CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(m_path);
    ar.WriteInt(static_cast<int32_t>(m_size));
    ar.WriteInt(static_cast<int32_t>(m_lastWrite.dwLowDateTime));
    ar.WriteInt(static_cast<int32_t>(m_lastWrite.dwHighDateTime));
  } else {
    m_path = ar.ReadString();
    m_size = static_cast<DWORD>(ar.ReadInt());
    m_lastWrite.dwLowDateTime = static_cast<DWORD>(ar.ReadInt());
    m_lastWrite.dwHighDateTime = static_cast<DWORD>(ar.ReadInt());
    // Loading restores only what was remembered of the file; it has to be opened again before it
    // can be read.
    m_open = false;
  }
}

// ---- CveAVSource ----

CveAVSource::CveAVSource() { Reset(); }

CveAVSource::~CveAVSource() { Close(); }

// Clears the description but leaves the base's path, size, time and m_open alone. It releases
// nothing, so a filled record must be freed before this call zeroes it.
void CveAVSource::Reset() {
  std::memset(m_info.bytes, 0, sizeof m_info.bytes);
  m_decodable = m_hasVideo = m_hasSound = false;
  m_width = m_height = m_bits = 0;
  // A negative answer from the library is turned into index 0.
  m_formatIndex = std::max(0, kVideoGetFormatIndex(1));
  m_formatType = 1;
  m_fps = 0;
  m_frames = 0;
  m_compression = 0;
  m_soundFormat = WAVEFORMATEX{};
  m_soundSamples = 0;
  m_duration = 0;
  m_videoReadable = m_soundReadable = false;
  m_flag = false;
}

BOOL CveAVSource::Open(const std::string& path, int rateType) {
  // Frees the record of an earlier file and zeroes it before the new path is put in.
  Close();
  if (!CveSourceFile::Open(path, rateType)) return FALSE;
  // The path and its closing zero must fit the record's fixed array. The base has already set
  // m_open, so it is taken back here; the library has filled nothing yet that would need freeing.
  if (path.size() >= sizeof m_info.record.szFileName) {
    m_open = false;
    return Fail(kErrNotFound, VIDEO_SRC_SOURCE_FILE, 2);
  }
  std::memcpy(m_info.record.szFileName, path.c_str(), path.size() + 1);
  // Common way out once the library has been given the record. Freeing comes before Reset, which
  // wipes the record, and clearing m_open keeps a later Close from freeing it twice.
  const auto refuse = [this](int place) {
    kVideoFreeFileInfo(&m_info.record);
    Reset();
    m_open = false;
    return Fail(kErrUnsupported, VIDEO_SRC_AV_SOURCE, place);
  };
  if (kVideoGetFileInfo(&m_info.record) <= 0) return refuse(1);
  const KVIDEOFILEINFO& info = m_info.record;
  if (!info.bHasVideo && !info.bHasAudio) return refuse(1);
  if (info.bHasVideo && info.nFrames == 0) return refuse(2);
  if (info.bHasAudio && info.nAudioSamples == 0) return refuse(3);
  KVIDEOFORMATINFO format{};
  format.dwSize = sizeof format;
  if (kVideoGetFormatInfo(static_cast<int>(info.nFormatIndex), &format) != 1) return refuse(4);

  m_hasVideo = info.bHasVideo != 0;
  m_hasSound = info.bHasAudio != 0;
  // A negative answer marks the stream as unreadable. The file is still accepted, and its readers
  // can then work on fallbacks.
  m_videoReadable = kVideoGetMiscData(&m_info.record, KVIDEO_MISC_FRAMES, 0, 0) >= 0;
  m_soundReadable = kVideoGetMiscData(&m_info.record, KVIDEO_MISC_SAMPLES, 0, 0) >= 0;
  m_decodable = (format.dwLinkFlags & 1) != 0;
  m_flag = (format.dwReserved8[0] & 0x400000) != 0;
  const double timeline = TimelineRate(rateType);
  if (m_hasSound) {
    WAVEFORMATEX& w = m_soundFormat;
    w.wFormatTag = info.wFormatTag;
    w.nChannels = info.nChannels;
    w.nSamplesPerSec = info.nSampleRate;
    w.wBitsPerSample = info.nBitsPerSample;
    // Multiplied in 64 bits so that large rates do not overflow before the division. 16 bits, 2
    // channels and 44100 samples a second give 176400 bytes a second, with a block of 4 bytes.
    w.nAvgBytesPerSec = static_cast<uint32_t>(uint64_t{w.wBitsPerSample} * w.nChannels * w.nSamplesPerSec / 8);
    w.nBlockAlign = static_cast<uint16_t>(w.wBitsPerSample * w.nChannels / 8);
    m_soundSamples = info.nAudioSamples;
    if (m_soundReadable)
      m_duration = klcutcf::TimeUnitsToFramesKeepOne(static_cast<int>(m_soundSamples), static_cast<int>(w.nSamplesPerSec),
                                                     timeline);
  }
  if (m_hasVideo) {
    m_width = info.nWidth;
    m_height = info.nHeight;
    m_bits = info.nBitsPerPixel;
    m_frames = info.nFrames;
    m_compression = info.dwCompression;
    // The library gives the rate in thousandths of a frame: 29970 becomes 29.97.
    m_fps = info.dwFrameRate * 0.001;
    // Replaces a length taken from the sound, so the pictures decide when a file has both. 250
    // frames at 25 a second last ten seconds, which is 300 frames on a timeline of 30.
    m_duration = klcutcf::RescaleFrameCountKeepOne(static_cast<int>(m_frames), m_fps, timeline);
  }
  m_formatIndex = static_cast<int>(info.nFormatIndex);
  m_formatType = static_cast<int>(info.dwFormatKind);
  if (m_duration == 0) return refuse(5);
  // Sound that can be neither read nor described: a stand-in format whose
  // silence fills the timeline.
  const WAVEFORMATEX& w = m_soundFormat;
  if (m_hasSound && !m_soundReadable &&
      !(w.nChannels && w.nSamplesPerSec && w.wBitsPerSample && w.nAvgBytesPerSec && w.nBlockAlign)) {
    const uint16_t channels = info.nChannels;
    m_soundFormat = WAVEFORMATEX{info.wFormatTag, 1, 11025, static_cast<uint32_t>(channels) * 11025, 1, 8, 0};
    // Covers the length of the pictures: 300 frames at 30 a second are ten seconds, so 110250
    // samples.
    m_soundSamples = static_cast<DWORD>(klcutcf::FramesToTimeUnits(m_duration, 11025, timeline));
  }
  return TRUE;
}

void CveAVSource::Close() {
  // m_open is true only while the record holds library data, so closing twice frees once. The
  // record must be freed before Reset zeroes it.
  if (m_open) kVideoFreeFileInfo(&m_info.record);
  CveSourceFile::Close();
  Reset();
}

BOOL CveAVSource::IsChanged(int flag) const {
  if (CveSourceFile::IsChanged(flag)) return TRUE;
  // For these sources the library has a say as well: only the answer 1 from its link check means
  // unchanged. The cast is needed because that function takes a non-const record.
  if (m_open && m_decodable && m_formatType != 32) {
    auto* info = const_cast<KVIDEOFILEINFO*>(&m_info.record);
    return kVideoCheckAndLink(0, info, 0) == 1 ? FALSE : TRUE;
  }
  // The file itself matches at this point. A source just loaded from an archive is not open, so
  // flag 0 reports it as changed while any other flag reports it as unchanged.
  return flag == 0 && !m_open ? TRUE : FALSE;
}

BOOL CveAVSource::IsSame(const CveSourceFile& other, int flags) const {
  // A plain CveSourceFile is never the same as an AV source, even with equal size and time.
  const auto* o = dynamic_cast<const CveAVSource*>(&other);
  if (!o || !CveSourceFile::IsSame(other, flags)) return FALSE;
  return o->m_hasVideo == m_hasVideo && o->m_hasSound == m_hasSound ? TRUE : FALSE;
}

// Works the length out again from the stored counts, pictures first. It is needed after loading,
// because the archive does not hold the length and Reset leaves it at 0. Without pictures or a
// sample rate the length stays as it is.
void CveAVSource::SetDurationRate(int rateType) {
  const double timeline = TimelineRate(rateType);
  if (m_hasVideo)
    m_duration = klcutcf::RescaleFrameCountKeepOne(static_cast<int>(m_frames), m_fps, timeline);
  else if (m_hasSound && m_soundFormat.nSamplesPerSec)
    m_duration = klcutcf::TimeUnitsToFramesKeepOne(static_cast<int>(m_soundSamples),
                                                   static_cast<int>(m_soundFormat.nSamplesPerSec), timeline);
}

void CveAVSource::Serialize(klcutcf::CArchive& ar) {
  CveSourceFile::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteInt(m_formatIndex);
    ar.WriteInt(m_hasVideo);
    if (m_hasVideo) {
      ar.WriteInt(m_width);
      ar.WriteInt(m_height);
      ar.WriteInt(m_bits);
      ar.WriteDouble(m_fps);
      ar.WriteInt(static_cast<int32_t>(m_frames));
      ar.WriteInt(static_cast<int32_t>(m_compression));
      for (DWORD v : m_timeBase) ar.WriteInt(static_cast<int32_t>(v));
    }
    ar.WriteInt(m_hasSound);
    if (m_hasSound) {
      // The structure is stored as raw bytes, so its layout is part of the archive format.
      ar.Write(&m_soundFormat, sizeof m_soundFormat);
      ar.WriteInt(static_cast<int32_t>(m_soundSamples));
    }
  } else {
    // Streams absent from the archive keep these defaults. The readable flags are not stored
    // either and stay false, so readers get only fallbacks until the file is opened again.
    Reset();
    m_formatIndex = ar.ReadInt();
    m_hasVideo = ar.ReadInt() != 0;
    if (m_hasVideo) {
      m_width = ar.ReadInt();
      m_height = ar.ReadInt();
      m_bits = ar.ReadInt();
      m_fps = ar.ReadDouble();
      m_frames = static_cast<DWORD>(ar.ReadInt());
      m_compression = static_cast<DWORD>(ar.ReadInt());
      for (DWORD& v : m_timeBase) v = static_cast<DWORD>(ar.ReadInt());
    }
    m_hasSound = ar.ReadInt() != 0;
    if (m_hasSound) {
      ar.Read(&m_soundFormat, sizeof m_soundFormat);
      m_soundSamples = static_cast<DWORD>(ar.ReadInt());
    }
  }
}

// `reader` is replaced only on success. One that is still open must go through CloseVideoReader
// first, since the assignment drops the record without ending its library handle.
BOOL CveAVSource::OpenVideoReader(std::unique_ptr<CveVideoReader>& reader, int width, int height,
                                  bool allowFallback, COLORREF colour) {
  auto r = std::make_unique<CveVideoReader>();
  r->fallback = allowFallback;
  r->colour = colour;
  r->width = width > 0 ? width : m_width;
  r->height = height > 0 ? height : m_height;
  // Asks the base class on purpose: only size and time count here, not the library's link check.
  const bool usable = m_open && m_videoReadable && !CveSourceFile::IsChanged(0);
  r->sourceChanged = m_open && CveSourceFile::IsChanged(0);
  KVIDEOREADSTATE state{};
  if (usable && kVideoReadVideoBegin(&m_info.record, nullptr, &state, nullptr) > 0) {
    r->handle = state.hReader;
  } else if (allowFallback) {
    // The caller gets TRUE, so an error left by the failed attempt must not linger.
    c32ResetDLLErrInfo();
  } else {
    return FALSE;
  }
  reader = std::move(r);
  return TRUE;
}

BOOL CveAVSource::ReadFrame(int frame, const BITMAPINFOHEADER** dib, DWORD* position, CveVideoReader& r,
                            const BITMAPINFOHEADER* size) {
  if (!dib) return FALSE;
  // With 100 frames, 150 becomes 99 and -5 becomes 0. When the count is 0 there is no upper limit.
  if (m_frames > 0 && frame > static_cast<int>(m_frames) - 1) frame = static_cast<int>(m_frames) - 1;
  if (frame < 0) frame = 0;
  if (r.handle) {
    BITMAPINFOHEADER* out = nullptr;
    const int ok = size ? kVideoReadVideoEx(&m_info.record, frame, &out, position, size, r.handle)
                        : kVideoReadVideo(&m_info.record, frame, &out, position, r.handle);
    if (ok > 0 && out) {
      *dib = out;
      return TRUE;
    }
    // One failed read ends the handle for good. This and later reads give the solid frame, or fail
    // if the reader has no fallback.
    kVideoReadVideoEnd(&m_info.record, r.handle);
    r.handle = nullptr;
  }
  if (!r.fallback) return FALSE;
  const int w = size ? size->biWidth : r.width;
  // A negative biHeight marks a top-down DIB, so only its amount is used.
  const int h = size ? std::abs(size->biHeight) : r.height;
  const auto* kept = reinterpret_cast<const BITMAPINFOHEADER*>(r.fallbackFrame.data());
  // The colour is fixed for the life of the reader, so only a new size calls for a new frame. The
  // sizes are compared as at least 1, and the header is looked at only when there is a buffer.
  if (r.fallbackFrame.empty() || kept->biWidth != std::max(w, 1) || kept->biHeight != std::max(h, 1)) {
    try {
      r.fallbackFrame = klcutcf::MakeSolidDib(w, h, r.colour);
    } catch (const std::bad_alloc&) {
      return Fail(kErrMemory, VIDEO_SRC_AV_SOURCE, 6);
    }
  }
  *dib = reinterpret_cast<const BITMAPINFOHEADER*>(r.fallbackFrame.data());
  // Position in milliseconds: frame 50 at 25 frames a second is 2000. Without a known rate it is
  // 0.
  if (position) *position = m_fps > 0 ? static_cast<DWORD>(frame * 1000.0 / m_fps) : 0;
  return TRUE;
}

// Ends the handle with the source's record, so it must be called before that source is closed. A
// null reader is accepted.
void CveAVSource::CloseVideoReader(std::unique_ptr<CveVideoReader>& reader) {
  if (reader && reader->handle) kVideoReadVideoEnd(&m_info.record, reader->handle);
  reader.reset();
}

// Follows the same rules as OpenVideoReader, but depends on the sound being readable; a file may
// offer one stream and not the other.
BOOL CveAVSource::OpenSoundReader(std::unique_ptr<CveSoundReader>& reader, bool allowFallback) {
  auto r = std::make_unique<CveSoundReader>();
  r->fallback = allowFallback;
  const bool usable = m_open && m_soundReadable && !CveSourceFile::IsChanged(0);
  r->sourceChanged = m_open && CveSourceFile::IsChanged(0);
  KVIDEOREADSTATE state{};
  if (usable && kVideoReadAudioBegin(&m_info.record, &state) > 0) {
    r->handle = state.hReader;
  } else if (allowFallback) {
    c32ResetDLLErrInfo();
  } else {
    return FALSE;
  }
  reader = std::move(r);
  return TRUE;
}

BOOL CveAVSource::ReadSound(DWORD first, DWORD count, const uint8_t** data, CveSoundReader& r) {
  if (!data) return FALSE;
  // At least 1, so a format without a block size still gets a buffer of `count` bytes.
  const size_t align = std::max<size_t>(1, m_soundFormat.nBlockAlign);
  if (r.handle) {
    try {
      r.data.resize(static_cast<size_t>(count) * align);
    } catch (const std::bad_alloc&) {
      return Fail(kErrMemory, VIDEO_SRC_SOUND_BUFFERS, 1);
    }
    if (kVideoReadAudio(&m_info.record, first, count, r.data.data(), nullptr, r.handle) > 0) {
      *data = r.data.data();
      return TRUE;
    }
    // As with pictures, a failed read switches this reader to silence, or to failure, from now on.
    kVideoReadAudioEnd(&m_info.record, r.handle);
    r.handle = nullptr;
  }
  if (!r.fallback) return FALSE;
  // After 1000 samples a request for 400 uses the start of the same buffer. The larger buffer
  // replaces the old one only once it has been made. For a count of 0 the pointer may be null.
  if (r.silenceSamples < count) {
    std::vector<uint8_t> larger = AllocSoundBuffer(count, m_soundFormat, true);
    if (larger.empty() && count > 0) return FALSE;
    r.silence = std::move(larger);
    r.silenceSamples = count;
  }
  *data = r.silence.data();
  return TRUE;
}

void CveAVSource::CloseSoundReader(std::unique_ptr<CveSoundReader>& reader) {
  if (reader && reader->handle) kVideoReadAudioEnd(&m_info.record, reader->handle);
  reader.reset();
}

std::vector<uint8_t> CveAVSource::AllocSoundBuffer(DWORD samples, const WAVEFORMATEX& format, bool fill) {
  // Counted in 64 bits because the number of bits can pass 32: 200000000 stereo samples of 16 bits
  // are 6400000000 bits, or 800000000 bytes.
  const uint64_t bytes = uint64_t{samples} * format.wBitsPerSample * format.nChannels / 8;
  std::vector<uint8_t> out;
  try {
    // More than 4 GB is treated as out of memory without trying to allocate it.
    if (bytes > (uint64_t{1} << 32)) throw std::bad_alloc();
    out.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    Fail(kErrMemory, VIDEO_SRC_SOUND_BUFFERS, 2);
    return {};
  }
  if (fill) FillSilence(out.data(), out.size(), format.wBitsPerSample);
  return out;
}
