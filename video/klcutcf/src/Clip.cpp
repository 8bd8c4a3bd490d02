/*
 * Opens video and audio files through the kVideo functions and cuts them into clips that share
 * their sources by reference count. A video clip gets its source from SetSource, then reads frames
 * between ReadBegin and ReadEnd or plays between OpenPlayback and ClosePlayback; both ways work on
 * the source's file info record, so the source must stay open and attached meanwhile.
 * Serialization nests from the clip list through each clip to its source. A source loaded from an
 * archive is closed and has to be opened before its frames can be read.
 */
#include "klcutcf/Clip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "k32Cvt/k32Cvt.h"
#include "k32Comm/ErrorRecord.h"
#include "klcutcf/TimeCode.h"
#include "platform/Files.h"

namespace klcutcf {

namespace {

constexpr int kModule = 2;
constexpr int kSource = 21103;

// Records the error and answers 0, so a method that reports failure as 0 can return the call
// itself.
int Fail(int code, int place, const char* text = nullptr) {
  c32SetDLLErrInfo(text, code, kModule, kSource, place, 0);
  return 0;
}

// Size and last write time of a file; false when it does not exist.
bool Stat(const std::string& path, DWORD& size, int64_t& time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  size = data.nFileSizeLow;
  time = static_cast<int64_t>(static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
                              data.ftLastWriteTime.dwLowDateTime);
  return true;
}

}  // namespace

std::vector<uint8_t> MakeSolidDib(int width, int height, COLORREF colour) {
  // At least one pixel each way, so there is a first row to copy. ReadFrame applies the same lower
  // bound when it compares the cached picture's size.
  width = std::max(width, 1);
  height = std::max(height, 1);
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets a stride of
  // 16.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> dib(40 + stride * height);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biSizeImage = static_cast<DWORD>(stride * height);
  std::memcpy(dib.data(), &h, 40);
  uint8_t* row = dib.data() + 40;
  // A COLORREF keeps blue in bits 16 to 23 and red in the low byte, while a 24-bit DIB pixel is
  // stored blue, green, red. The first row is built pixel by pixel and then copied to the others.
  for (int x = 0; x < width; ++x) {
    row[3 * x] = static_cast<uint8_t>(colour >> 16);
    row[3 * x + 1] = static_cast<uint8_t>(colour >> 8);
    row[3 * x + 2] = static_cast<uint8_t>(colour);
  }
  for (int y = 1; y < height; ++y) std::memcpy(row + y * stride, row, stride);
  return dib;
}

// ---- CesSourceFile ----

void CesSourceFile::Release() {
  // The object may delete itself here, so the caller must not use it after giving up its
  // reference. With m_deleteWhenUnreferenced set, the source has to come from new. A count already
  // at 0 is not lowered further but still leads to the deletion.
  if (m_refs > 0) --m_refs;
  if (m_refs == 0 && m_deleteWhenUnreferenced) delete this;
}

// Compares the file on disk with the size and write time that Open or loading recorded; a file
// that is gone or is now a directory also answers 1.
int CesSourceFile::IsInvalid(int) const {
  DWORD size = 0;
  int64_t time = 0;
  if (!Stat(m_path, size, time)) return 1;
  return size == m_size && time == m_writeTime ? 0 : 1;
}

// Flags 1 leaves out the write time and flags 2 the size; other values compare both. The path
// plays no part, so a copy under another name that kept its time and size counts as the same file.
int CesSourceFile::IsSameFile(const CesSourceFile& other, int flags) const {
  if (flags != 1 && other.m_writeTime != m_writeTime) return 0;
  if (flags != 2 && other.m_size != m_size) return 0;
  return 1;
}

int CesSourceFile::Open(const std::string& path, int) {
  DWORD size = 0;
  int64_t time = 0;
  // Checked before the members change, so a file that cannot be found leaves the recorded path,
  // size and time as they were.
  if (!Stat(path, size, time)) return Fail(kErrFileMissing, 1, path.c_str());
  m_path = path;
  m_size = size;
  m_writeTime = time;
  // "trip.final.avi" gives the title "trip.final" and the extension ".avi"; the extension keeps
  // its dot, which CesVideoClip::SetTitle relies on.
  const std::filesystem::path p(path);
  m_title = p.stem().string();
  m_extension = p.extension().string();
  m_open = true;
  return 1;
}

void CesSourceFile::Close() { m_open = false; }

void CesSourceFile::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(m_path);
    ar.WriteInt(static_cast<int32_t>(m_size));
    // The 64-bit write time goes out as two 32-bit halves, low half first. Title and extension are
    // not stored, as loading derives them from the path again.
    ar.WriteInt(static_cast<int32_t>(static_cast<uint64_t>(m_writeTime)));
    ar.WriteInt(static_cast<int32_t>(static_cast<uint64_t>(m_writeTime) >> 32));
  } else {
    m_path = ar.ReadString();
    m_size = static_cast<DWORD>(ar.ReadInt());
    const uint64_t low = static_cast<uint32_t>(ar.ReadInt());
    const uint64_t high = static_cast<uint32_t>(ar.ReadInt());
    m_writeTime = static_cast<int64_t>(low | high << 32);
    const std::filesystem::path p(m_path);
    m_title = p.stem().string();
    m_extension = p.extension().string();
    m_open = false;
  }
}

// ---- CesAVSource ----

CesAVSource::CesAVSource() { Reset(); }

CesAVSource::~CesAVSource() { Close(); }

void CesAVSource::Reset() {
  std::memset(m_info.bytes, 0, sizeof m_info.bytes);
  m_linkable = m_hasVideo = m_hasAudio = false;
  m_width = m_height = m_bits = 0;
  m_formatIndex = kVideoGetFormatIndex(1);
  if (m_formatIndex < 0) m_formatIndex = 0;
  m_formatKind = 1;
  m_frameRate = 0;
  m_frames = 0;
  m_compression = 0;
  m_videoFlagCode = 0;
  m_audio = AudioFormat{};
  m_audioLength = m_length = 0;
  m_videoReadable = m_audioReadable = false;
}

// The file itself is checked first. An open source with a linkable format of a kind other than 32
// then depends on the library's answer alone.
int CesAVSource::IsInvalid(int flags) const {
  if (CesSourceFile::IsInvalid(flags)) return 1;
  // A format the library links to must still be usable.
  if (m_open && m_linkable && m_formatKind != 32)
    return kVideoCheckAndLink(0, const_cast<KVIDEOFILEINFO*>(&m_info.record), 0) == 1 ? 0 : 1;
  // With flags 0, as ReadBegin passes, a closed source is invalid; with other flags an unchanged
  // file is enough.
  return flags == 0 && !m_open ? 1 : 0;
}

// The streams must match before size and time are compared. The stream flags are stored in the
// archive, so a loaded source can be compared without opening it.
int CesAVSource::IsSameFile(const CesSourceFile& other, int flags) const {
  const auto* av = dynamic_cast<const CesAVSource*>(&other);
  if (!av || av->m_hasVideo != m_hasVideo || av->m_hasAudio != m_hasAudio) return 0;
  return CesSourceFile::IsSameFile(other, flags);
}

// Closes the earlier file, fills the info record, checks its streams and derives the length in
// frames of the given time base. The base Open has already set m_open, so each later failure has
// to turn it off again.
int CesAVSource::Open(const std::string& path, int timeBase) {
  Close();
  if (!CesSourceFile::Open(path, timeBase)) return 0;
  // A path as long as the field is refused too, because the terminating zero needs a byte of its
  // own.
  if (path.size() >= sizeof m_info.record.szFileName) {
    m_open = false;
    return Fail(kErrFileMissing, 2, path.c_str());
  }
  std::memcpy(m_info.record.szFileName, path.c_str(), path.size() + 1);
  // For failures after the info record has been handed to the library. Clearing m_open along with
  // freeing the record keeps a later Close from freeing it a second time.
  const auto fail = [this](int reason) {
    kVideoFreeFileInfo(&m_info.record);
    m_open = false;
    return Fail(kErrNotOpenable, reason);
  };
  if (kVideoGetFileInfo(&m_info.record) <= 0) return fail(kOpenNoStream);
  const KVIDEOFILEINFO& info = m_info.record;
  if (!info.bHasVideo && !info.bHasAudio) return fail(kOpenNoStream);
  if (info.bHasVideo && info.nFrames == 0) return fail(kOpenNoFrames);
  if (info.bHasAudio && info.nAudioSamples == 0) return fail(kOpenNoSamples);
  KVIDEOFORMATINFO format{};
  format.dwSize = sizeof format;
  if (kVideoGetFormatInfo(static_cast<int>(info.nFormatIndex), &format) != 1) return fail(kOpenNoFormat);
  m_hasVideo = info.bHasVideo != 0;
  m_hasAudio = info.bHasAudio != 0;
  // A stream can be present and yet not readable. ReadBegin asks for this flag before it opens a
  // reader.
  m_videoReadable = m_hasVideo && kVideoGetMiscData(&m_info.record, KVIDEO_MISC_FRAMES, 0, 0) >= 0;
  m_audioReadable = m_hasAudio && kVideoGetMiscData(&m_info.record, KVIDEO_MISC_SAMPLES, 0, 0) >= 0;
  m_linkable = (format.dwLinkFlags & 1) != 0;
  const double tbRate = TimeBaseRate(timeBase);
  if (m_hasAudio) {
    m_audio.formatTag = info.wFormatTag;
    m_audio.channels = info.nChannels;
    m_audio.samplesPerSec = info.nSampleRate;
    m_audio.bitsPerSample = info.nBitsPerSample;
    // Bits are rounded up to whole bytes: 2 channels of 16 bits give 2 x 2 = 4 bytes a block, and
    // 12 bits also take 2 bytes a channel. At 44100 samples a second, 4-byte blocks make 176400
    // bytes a second.
    m_audio.blockAlign = static_cast<WORD>(info.nChannels * ((info.nBitsPerSample + 7) / 8));
    m_audio.avgBytesPerSec = m_audio.blockAlign * info.nSampleRate;
    m_audioLength = static_cast<int>(info.nAudioSamples);
    int rate = static_cast<int>(info.nSampleRate);
    if (!m_audioReadable && (!m_audio.channels || !m_audio.samplesPerSec || !m_audio.bitsPerSample ||
                             !m_audio.avgBytesPerSec || !m_audio.blockAlign)) {
      m_audio.channels = 1;
      m_audio.samplesPerSec = 11025;
      m_audio.bitsPerSample = 8;
      m_audio.blockAlign = 1;
      m_audio.avgBytesPerSec = 11025;
      rate = 11025;
    }
    m_length = TimeUnitsToFrames(m_audioLength, rate, tbRate);
  }
  if (m_hasVideo) {
    m_width = info.nWidth;
    m_height = info.nHeight;
    m_bits = info.nBitsPerPixel;
    // The library gives the rate in thousandths of a frame: 29970 becomes 29.97.
    m_frameRate = info.dwFrameRate / 1000.0;
    m_frames = static_cast<int>(info.nFrames);
    m_compression = info.dwCompression;
    const DWORD f = info.dwVideoFlags;
    // Bit 8 wins over bit 0x10, and that over bit 4: 0x18 gives 1, 0x14 gives 2, 4 gives 0. With
    // none of them set the code is 1.
    m_videoFlagCode = (f & 8) ? 1 : (f & 0x10) ? 2 : (f & 4) ? 0 : 1;
    // Replaces the length taken from the audio, so with both streams the video decides: 300 frames
    // at 30 a second are 250 in a time base of 25.
    m_length = RescaleFrameCount(m_frames, m_frameRate, tbRate);
  }
  m_formatIndex = static_cast<int>(info.nFormatIndex);
  m_formatKind = static_cast<int>(info.dwFormatKind);
  // Also refuses a file shorter than one time-base frame: a single frame at 30 a second is 0.83 of
  // a frame at 25 and is cut to 0.
  if (m_length <= 0) return fail(kOpenNoLength);
  return 1;
}

void CesAVSource::Close() {
  // The order matters: the base Close clears the m_open tested here, and Reset wipes the record
  // the library needs for freeing.
  if (m_open) kVideoFreeFileInfo(&m_info.record);
  CesSourceFile::Close();
  Reset();
}

BITMAPINFOHEADER CesAVSource::OutputFormat() const {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = m_width;
  h.biHeight = m_height;
  h.biBitCount = static_cast<WORD>(m_bits);
  h.biCompression = m_compression;
  return h;
}

// The video and audio blocks are present only when the flag written before them is set, so both
// branches must keep the same order and conditions. The length in time-base frames and the
// readable flags are not stored; Open works them out.
void CesAVSource::Serialize(CArchive& ar) {
  CesSourceFile::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteInt(m_formatIndex);
    ar.WriteInt(m_hasVideo);
    if (m_hasVideo) {
      ar.WriteInt(m_width);
      ar.WriteInt(m_height);
      ar.WriteInt(m_bits);
      ar.WriteDouble(m_frameRate);
      ar.WriteInt(m_frames);
      ar.WriteInt(static_cast<int32_t>(m_compression));
      ar.WriteInt(m_videoFlagCode);
    }
    ar.WriteInt(m_hasAudio);
    if (m_hasAudio) {
      // The 18 bytes follow the field order of WAVEFORMATEX. Placing them one by one keeps struct
      // padding and the machine's byte order out of the archive.
      uint8_t a[18];
      const auto put16 = [&](int at, WORD v) { a[at] = static_cast<uint8_t>(v), a[at + 1] = static_cast<uint8_t>(v >> 8); };
      const auto put32 = [&](int at, DWORD v) { put16(at, static_cast<WORD>(v)), put16(at + 2, static_cast<WORD>(v >> 16)); };
      put16(0, m_audio.formatTag);
      put16(2, m_audio.channels);
      put32(4, m_audio.samplesPerSec);
      put32(8, m_audio.avgBytesPerSec);
      put16(12, m_audio.blockAlign);
      put16(14, m_audio.bitsPerSample);
      put16(16, m_audio.extraSize);
      ar.Write(a, sizeof a);
      ar.WriteInt(m_audioLength);
    }
  } else {
    m_formatIndex = ar.ReadInt();
    m_hasVideo = ar.ReadInt() != 0;
    if (m_hasVideo) {
      m_width = ar.ReadInt();
      m_height = ar.ReadInt();
      m_bits = ar.ReadInt();
      m_frameRate = ar.ReadDouble();
      m_frames = ar.ReadInt();
      m_compression = static_cast<DWORD>(ar.ReadInt());
      m_videoFlagCode = ar.ReadInt();
    }
    m_hasAudio = ar.ReadInt() != 0;
    if (m_hasAudio) {
      uint8_t a[18];
      ar.Read(a, sizeof a);
      const auto get16 = [&](int at) { return static_cast<WORD>(a[at] | a[at + 1] << 8); };
      const auto get32 = [&](int at) { return static_cast<DWORD>(get16(at) | static_cast<DWORD>(get16(at + 2)) << 16); };
      m_audio.formatTag = get16(0);
      m_audio.channels = get16(2);
      m_audio.samplesPerSec = get32(4);
      m_audio.avgBytesPerSec = get32(8);
      m_audio.blockAlign = get16(12);
      m_audio.bitsPerSample = get16(14);
      m_audio.extraSize = get16(16);
      m_audioLength = ar.ReadInt();
    }
  }
}

// ---- clips ----

int CesClip::CopyFrom(const CesClip& other, DWORD flags) {
  // Name, title and source are not copied under any flag, which is why Split sets the title and
  // the source itself.
  if (flags & kCopyComment) m_comment = other.m_comment;
  return 1;
}

void CesClip::SerializeBody(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(m_name);
    ar.WriteString(m_comment);
    ar.WriteString(m_title);
  } else {
    m_name = ar.ReadString();
    m_comment = ar.ReadString();
    m_title = ar.ReadString();
  }
}

CesFileClip::~CesFileClip() {
  if (m_source) m_source->Release();
}

int CesFileClip::SetSource(CesSourceFile* source) {
  // The new reference is taken before the old one is given up; setting the same source again could
  // otherwise drop its count to 0 and delete it.
  if (source) source->AddRef();
  if (m_source) m_source->Release();
  m_source = source;
  return 1;
}

// The marks are neither ordered nor clamped here: marks 10 and 40 give a duration of 30, and a
// mark-in beyond the mark-out gives a negative one.
void CesAVClip::SetMarkIn(int m) {
  m_markIn = m;
  m_duration = m_markOut - m;
}

void CesAVClip::SetMarkOut(int m) {
  m_markOut = m;
  m_duration = m - m_markIn;
}

void CesAVClip::SetMarks(int in, int out) {
  // Unchanged marks leave m_duration alone, and it need not equal out - in:
  // CesVideoClip::SetSource sets it from the frame count without touching the marks.
  if (in == m_markIn && out == m_markOut) return;
  m_markIn = in;
  m_markOut = out;
  m_duration = out - in;
}

void CesAVClip::SerializeBody(CArchive& ar) {
  CesClip::SerializeBody(ar);
  if (ar.IsStoring()) {
    ar.WriteInt(m_markIn);
    ar.WriteInt(m_markOut);
    ar.WriteInt(m_duration);
    ar.WriteInt(m_word1);
    ar.WriteInt(m_word2);
    if (m_source) {
      m_source->Serialize(ar);
    } else {
      // An empty source is written in place of a missing one, so the loading side finds a source
      // body in either case.
      CesAVSource empty;
      empty.Serialize(ar);
    }
  } else {
    m_markIn = ar.ReadInt();
    m_markOut = ar.ReadInt();
    m_duration = ar.ReadInt();
    m_word1 = ar.ReadInt();
    m_word2 = ar.ReadInt();
    SetSource(nullptr);
    auto* source = new (std::nothrow) CesAVSource;
    if (!source) {
      Fail(kErrMemory, 3);
      throw CUserException("out of memory");
    }
    // The clip holds the reference; the source goes with its last one.
    CesFileClip::SetSource(source);
    // The base SetSource is named above because CesVideoClip's own refuses a source without video,
    // and this one learns its streams only from the call below. If loading throws, the clip
    // already holds the reference and its destructor releases it.
    source->Serialize(ar);
  }
}

std::unique_ptr<CesVideoClip> CesVideoClip::New() {
  std::unique_ptr<CesVideoClip> clip(new (std::nothrow) CesVideoClip);
  if (!clip) Fail(kErrMemory, 4);
  return clip;
}

int CesVideoClip::CopyFrom(const CesClip& other, DWORD flags) {
  CesClip::CopyFrom(other, flags);
  // A clip of another kind passes on its comment at most. Each setter recalculates the duration,
  // so it is right once both marks are copied, whatever it was in between.
  if (const auto* v = dynamic_cast<const CesVideoClip*>(&other)) {
    if (flags & kCopyMarkIn) SetMarkIn(v->m_markIn);
    if (flags & kCopyMarkOut) SetMarkOut(v->m_markOut);
  }
  return 1;
}

int CesVideoClip::SetSource(CesSourceFile* source) {
  auto* av = dynamic_cast<CesAVSource*>(source);
  // Null is accepted and detaches the source. A refused source leaves the current one in place.
  if (source && (!av || !av->HasVideo())) return Fail(kErrNoVideo, 5);
  // Noted before the base call replaces m_source. Only a clip without a source takes its duration
  // from the new one; exchanging a source keeps the duration.
  const bool first = m_source == nullptr;
  CesFileClip::SetSource(source);
  if (first && av) m_duration = av->FrameCount();
  return 1;
}

void CesVideoClip::SetTitle(const std::string& title) {
  m_title = title;
  // The extension comes from the source, so the source has to be set first: "trip" becomes
  // "trip.avi" with an AVI source and stays "trip" without one.
  m_name = title + (m_source ? m_source->Extension() : std::string());
}

bool CesVideoClip::Split(int f, std::unique_ptr<CesVideoClip>& first, std::unique_ptr<CesVideoClip>& second) const {
  // Both results are emptied first and filled at the very end, so the caller finds two nulls
  // whenever the answer is false.
  first.reset();
  second.reset();
  // The cut must lie strictly between the marks: with marks 0 and 100 it may be 1 to 99. Frame f
  // becomes the mark-out of the first part and the mark-in of the second.
  if (!(m_markIn < f && f < m_markOut)) return false;
  auto a = New();
  auto b = New();
  if (!a || !b || !a->SetSource(m_source) || !b->SetSource(m_source)) return false;
  a->SetTitle(m_title + "_1");
  b->SetTitle(m_title + "_2");
  // Copied after SetSource, which sets the duration to the whole source; the mark setters then
  // bring it back to the part's own marks.
  a->CopyFrom(*this, 0xFFFF003F);
  b->CopyFrom(*this, 0xFFFF003F);
  a->SetMarkOut(f);
  b->SetMarkIn(f);
  first = std::move(a);
  second = std::move(b);
  return true;
}

std::unique_ptr<CesFrameReader> CesVideoClip::ReadBegin(const BITMAPINFOHEADER* format, const COLORREF* fill) {
  auto state = std::make_unique<CesFrameReader>();
  // A fill colour changes how failure shows: the caller gets a state even without a reader, and
  // ReadFrame delivers solid pictures. Without one, null is the answer when no reader could be
  // opened.
  state->fallback = fill != nullptr;
  if (fill) state->fill = *fill;
  CesAVSource* source = AVSource();
  if (format) {
    state->width = format->biWidth;
    // A negative height marks a top-down DIB; the size needs its absolute value.
    state->height = format->biHeight < 0 ? -format->biHeight : format->biHeight;
  } else if (source) {
    state->width = source->Width();
    state->height = source->Height();
  }
  state->sourceInvalid = source ? source->IsInvalid(0) : 1;
  if (source && source->IsOpen() && !state->sourceInvalid && source->IsVideoReadable()) {
    int mode = 1;
    KVIDEOREADSTATE rs{};
    if (kVideoReadVideoBegin(source->Info(), &mode, &rs, format) > 0) state->reader = rs.hReader;
  }
  if (!state->reader) {
    if (!state->fallback) return nullptr;
    // Solid frames stand in for the video, so the error left by the failed opening is cleared.
    c32ResetDLLErrInfo();
  }
  return state;
}

const BITMAPINFOHEADER* CesVideoClip::ReadFrame(CesFrameReader& state, int f, int width, int height) {
  CesAVSource* source = AVSource();
  const int frames = source ? source->FrameCount() : 0;
  // The upper bound comes first: frame 500 of 300 becomes 299, and with no frames at all the bound
  // of -1 is lifted to 0 by the next test.
  if (f > frames - 1) f = frames - 1;
  if (f < 0) f = 0;
  state.lastWasSolid = false;
  if (state.reader && source) {
    BITMAPINFOHEADER* dib = nullptr;
    BITMAPINFOHEADER size{};
    size.biSize = sizeof size;
    size.biWidth = width;
    size.biHeight = height;
    size.biBitCount = 24;
    const int read = width > 0 && height > 0
                         ? kVideoReadVideoEx(source->Info(), f, &dib, nullptr, &size, state.reader)
                         : kVideoReadVideo(source->Info(), f, &dib, nullptr, state.reader);
    if (read > 0 && dib) return dib;
    // One failed read ends the reader for good. Later calls with this state go straight to the
    // solid picture, or to null without a fill colour.
    kVideoReadVideoEnd(source->Info(), state.reader);
    state.reader = nullptr;
  }
  if (!state.fallback) return nullptr;
  const int w = width > 0 && height > 0 ? width : state.width;
  const int h = width > 0 && height > 0 ? height : state.height;
  // Not looked into until the vector is known to hold something. The solid picture is rebuilt only
  // when the wanted size differs from the cached one.
  const auto* cached = reinterpret_cast<const BITMAPINFOHEADER*>(state.solid.data());
  if (state.solid.empty() || cached->biWidth != std::max(w, 1) || cached->biHeight != std::max(h, 1))
    state.solid = MakeSolidDib(w, h, state.fill);
  state.lastWasSolid = true;
  // Points into state.solid, so it holds until the state goes or a solid frame of another size is
  // asked for.
  return reinterpret_cast<const BITMAPINFOHEADER*>(state.solid.data());
}

// Takes over the state and closes its reader with the clip's current source, which must still be
// the one ReadBegin used.
void CesVideoClip::ReadEnd(std::unique_ptr<CesFrameReader> state) {
  if (state && state->reader && AVSource()) kVideoReadVideoEnd(AVSource()->Info(), state->reader);
}

int CesVideoClip::OpenPlayback(HWND video, HWND notify) {
  ClosePlayback();
  CesAVSource* source = AVSource();
  if (!source || !source->IsOpen()) return 0;
  const int mode = source->HasVideo() ? 1 : source->HasAudio() ? 2 : 0;
  if (!mode || kVideoPlayBeginEx(source->Info(), video, notify, &m_player, 32) != 1) {
    // With m_player null, the later play calls answer 0 through PlayAction instead of reaching the
    // library.
    m_player = nullptr;
    return 0;
  }
  m_playMode = mode;
  m_playing = false;
  PlayAction(KVIDEO_PLAY_START_AT, 0, 0, 0);
  PlayAction(KVIDEO_PLAY_REFRESH, 0, 0, 0);
  return 1;
}

int CesVideoClip::PlayAction(int action, INT_PTR a, int b, int c) {
  if (!m_player || !AVSource()) return 0;
  return kVideoPlayAction(AVSource()->Info(), action, a, b, c, m_player);
}

int CesVideoClip::Play(int start, int first, int last) {
  // The library takes the range first and the starting position last, unlike this method's own
  // parameters.
  const int ok = PlayAction(KVIDEO_PLAY_PLAY, first, last, start);
  m_playing = ok == 1;
  return ok;
}

int CesVideoClip::Stop() {
  // Cleared whatever the library answers. The player stays open, so Play can start again without
  // OpenPlayback.
  m_playing = false;
  return PlayAction(KVIDEO_PLAY_STOP, 0, 0, 0);
}

int CesVideoClip::Pause() { return Stop(); }

int CesVideoClip::ModeZeroAction() { return m_playMode == 0 ? PlayAction(KVIDEO_PLAY_MODE0, 0, 0, 0) : 0; }

int CesVideoClip::ShowFrame(int frame) { return PlayAction(KVIDEO_PLAY_SHOW, frame, 0, 0); }

int CesVideoClip::GetPosition() {
  int position = 0;
  // The address of the local travels in the pointer-sized argument and the library fills it in.
  // Without a player, or on failure, the answer is -1.
  if (PlayAction(KVIDEO_PLAY_POSITION, reinterpret_cast<INT_PTR>(&position), 0, 0) <= 0) return -1;
  const CesAVSource* source = AVSource();
  // Audio alone is measured by its audio length, not by frames. The upper bound is the count
  // itself, so the answer can be one past the last frame.
  const int count = m_playMode == 2 ? source->AudioLength() : source->FrameCount();
  return std::clamp(position, 0, std::max(count, 0));
}

int CesVideoClip::Refresh() { return PlayAction(KVIDEO_PLAY_REFRESH, 0, 0, 0); }

int CesVideoClip::SetAudio(int on) {
  m_audioSwitch = on;
  return PlayAction(KVIDEO_PLAY_AUDIO, on, 0, 0);
}

void CesVideoClip::ClosePlayback() {
  // Needs the source the player was opened with. A second call finds no player and does nothing to
  // the library, so OpenPlayback can call this unconditionally.
  if (m_player && AVSource()) kVideoPlayEnd(AVSource()->Info(), m_player);
  m_player = nullptr;
  m_playMode = 0;
  m_playing = false;
}

void CesVideoClip::SerializeBody(CArchive& ar) {
  CesAVClip::SerializeBody(ar);
  if (ar.IsStoring()) {
    if (!m_picture.GetBuffer()) {
      ar.WriteInt(0);
      return;
    }
    ar.WriteInt(1);
    HGLOBAL dib = nullptr;
    size_t length = 0;
    if (cvt32BufToDIB(static_cast<HBUF32>(m_picture.GetBuffer()), &dib, nullptr) && dib &&
        platform::ui::PackedDibLength(static_cast<const uint8_t*>(dib), length)) {
      ar.WriteInt(static_cast<int32_t>(length));
      ar.Write(dib, length);
    } else {
      // A picture that cannot be converted is stored with length 0. The archive stays readable,
      // and loading leaves the clip without a picture.
      ar.WriteInt(0);
    }
    std::free(dib);
  } else {
    // Freed first, so each early return below leaves no picture from before.
    m_picture.Free();
    if (ar.ReadInt() != 1) return;
    const int32_t length = ar.ReadInt();
    // The length comes from the archive and is checked before that much memory is allocated.
    if (length < 0 || static_cast<size_t>(length) > ar.Remaining()) throw CArchiveException();
    if (length == 0) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    ar.Read(bytes.data(), bytes.size());
    HBUF32 buffer = nullptr;
    if (k32cvt::DibToBuf(bytes, &buffer, nullptr, nullptr)) m_picture = buffer;
  }
}

void CesClips::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt(static_cast<int32_t>(m_clips.size()));
    for (auto& clip : m_clips) {
      ar.WriteInt(clip->Kind());
      clip->SerializeBody(ar);
    }
    return;
  }
  const int32_t count = ar.ReadInt();
  // Each clip takes far more than 4 bytes; a count the archive cannot hold
  // is damage, not a reason to reserve memory.
  if (count < 0 || static_cast<size_t>(count) > ar.Remaining() / 4) throw CArchiveException();
  // The old clips go only after the count has been accepted. An exception further down leaves the
  // list with the clips loaded so far.
  m_clips.clear();
  for (int32_t i = 0; i < count; ++i) {
    // The kind written ahead of each body is tested before anything is created; a kind other than
    // 1 ends the loading, as its body could not be skipped.
    if (ar.ReadInt() != 1) throw CUserException("not a video clip");
    auto clip = CesVideoClip::New();
    if (!clip) throw CUserException("out of memory");
    clip->SerializeBody(ar);
    m_clips.push_back(std::move(clip));
  }
}

}  // namespace klcutcf
