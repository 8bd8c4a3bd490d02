// Slideshow packages: the byte layout of docs/formats/kes.md. The reader
// trusts nothing of the file: every count, length and index is checked
// against its limit and against the bytes that are really there, and a
// package that fails any check is refused whole.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

#include "VmbSlide/VmbSlide.h"
#include "platform/AtomicFile.h"

namespace {

constexpr char kMagic[8] = {'V', 'M', 'B', 'S', 'L', 'I', 'D', 'E'};
constexpr uint32_t kVersion = 1;
// The eight magic bytes and six 32-bit fields: 8 + 6 * 4.
constexpr size_t kHeaderSize = 32;
constexpr size_t kTrailerSize = 4;
constexpr size_t kSlideTextMax = SLIDE_TEXT_SIZE - 1;  // 259
constexpr size_t kMusicPathMax = 4095;
constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;

// The CRC-32 of zip and PNG, with all bits set at the start and inverted at the end; the nine
// digits "123456789" give 0xCBF43926. The table is built on the first call and shared afterwards.
uint32_t Crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// --- Writing ---------------------------------------------------------------------

void Put32(std::string& out, uint32_t v) {
  // Lowest byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}
void PutText(std::string& out, std::string_view text) {
  // The length field has 16 bits, so callers must keep a text within 65535 bytes; those here stop
  // at 259 and 4095.
  Put16(out, uint16_t(text.size()));
  out.append(text);
}
// The text of a fixed buffer: up to its first NUL, never past 259 bytes.
std::string_view BufferText(const char (&buffer)[SLIDE_TEXT_SIZE]) {
  return {buffer, strnlen(buffer, kSlideTextMax)};
}

// --- Reading ---------------------------------------------------------------------

class Reader {
 public:
  // Copies nothing: the bytes must outlive the reader and the text views that GetText hands out.
  // After a failed read the position may already have moved, so the caller has to give up instead
  // of trying again.
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool Get32(uint32_t& v) {
    if (end_ - p_ < 4) return false;
    v = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  bool GetInt(int32_t& v) {
    uint32_t u;
    if (!Get32(u)) return false;
    v = int32_t(u);
    return true;
  }
  bool GetBytes(void* dst, size_t n) {
    if (size_t(end_ - p_) < n) return false;
    std::memcpy(dst, p_, n);
    p_ += n;
    return true;
  }
  // A text of at most `max` bytes without NUL.
  bool GetText(std::string_view& text, size_t max) {
    if (end_ - p_ < 2) return false;
    const size_t n = size_t(p_[0]) | size_t(p_[1]) << 8;
    p_ += 2;
    if (n > max || size_t(end_ - p_) < n) return false;
    text = {reinterpret_cast<const char*>(p_), n};
    p_ += n;
    // A NUL inside would cut the text short once it sits in a fixed buffer or is passed on as a C
    // string, so such a text is refused.
    return text.find('\0') == std::string_view::npos;
  }
  bool AtEnd() const { return p_ == end_; }
  size_t Left() const { return size_t(end_ - p_); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

bool ToBuffer(std::string_view text, char (&buffer)[SLIDE_TEXT_SIZE]) {
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, text.data(), text.size());  // at most 259 bytes, checked by the reader
  return true;
}

}  // namespace

// The body is built first because the header carries its size, and `out` is changed only after the
// last check, so a refusal leaves it as it was. The order of the fields must match vmbKesDecode
// exactly, as nothing in the body names them.
bool vmbKesEncode(const CSliderArray& slides, const CSliderData& settings, const CSSAudioSectionArray& sections,
                  std::string& out) {
  const uint32_t slideCount = uint32_t(slides.fnGetSize());
  uint32_t sectionCount = 0;
  // Null sections are left out of the count and skipped again in the loop below; the two must
  // agree, or the reader would expect the wrong number of sections.
  for (int i = 0; i < sections.GetSize(); ++i) sectionCount += sections.GetAt(i) != nullptr;
  if (slideCount > KES_MAX_SLIDES || sectionCount > KES_MAX_SECTIONS) return false;

  std::string body;
  // The settings go out as the raw memory of CSliderData, so changing that struct changes the file
  // format; the decoder refuses a block of another size.
  body.append(reinterpret_cast<const char*>(&settings), sizeof settings);
  // The settings block starts with its own size, whatever the caller left there.
  const uint32_t settingsSize = sizeof(CSliderData);
  std::memcpy(body.data(), &settingsSize, 4);
  for (int i = 0; i < slides.fnGetSize(); ++i) {
    const CSliderItem& item = *slides.fnGetAt(i);
    for (int32_t v : {item.m_nKind, item.m_nRotation, item.m_nDuration, item.m_nNarrationSource, item.m_bNarration,
                      item.m_nExtra})
      Put32(body, uint32_t(v));
    PutText(body, BufferText(item.m_szPath));
    PutText(body, BufferText(item.m_szCaption));
    PutText(body, BufferText(item.m_szNarration));
  }
  for (int s = 0; s < sections.GetSize(); ++s) {
    const CSSAudioSection* section = sections.GetAt(s);
    if (!section) continue;
    Put32(body, uint32_t(section->m_nFadeTime));
    Put32(body, uint32_t(section->m_nReserved48));
    const auto& music = section->GetAudioFilename();
    if (music.size() > KES_MAX_MUSIC_PER_SECTION) return false;
    Put32(body, uint32_t(music.size()));
    for (const std::string& file : music) {
      if (file.size() > kMusicPathMax || file.find('\0') != std::string::npos) return false;
      PutText(body, file);
    }
    const int n = section->GetBgSlideDataCount();
    // The cast also catches a negative count, which becomes a huge unsigned number.
    if (uint32_t(n) > KES_MAX_SLIDES) return false;
    Put32(body, uint32_t(n));
    for (int k = 0; k < n; ++k) {
      const CBgSlideData* data = section->GetBgSlideData(k);
      if (!data || data->m_nSlide < 0 || uint32_t(data->m_nSlide) >= slideCount) return false;
      Put32(body, uint32_t(data->m_nSlide));
      Put32(body, uint32_t(data->m_bMuted));
    }
  }
  // Leaves room for header and checksum, so that the whole file stays within the limit the decoder
  // applies.
  if (body.size() > kMaxFileBytes - kHeaderSize - kTrailerSize) return false;

  out.clear();
  out.reserve(kHeaderSize + body.size() + kTrailerSize);
  out.append(kMagic, sizeof kMagic);
  Put32(out, kVersion);
  Put32(out, 0);  // flags
  Put32(out, slideCount);
  Put32(out, sectionCount);
  Put32(out, settingsSize);
  Put32(out, uint32_t(body.size()));
  out += body;
  // The checksum covers header and body; it is worked out before Put32 adds its own four bytes.
  Put32(out, Crc32(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  return true;
}

// Reads into local objects and hands them over only at the very end, so a refused package leaves
// the caller's show as it was.
bool vmbKesDecode(const uint8_t* data, size_t size, CSliderArray& slidesOut, CSliderData& settingsOut,
                  CSSAudioSectionArray& sectionsOut) {
  // The lower bound has to come first: the magic, the header fields and the subtraction for the
  // body size all rely on it, and a smaller size would read past the data or wrap around.
  if (size < kHeaderSize + sizeof(CSliderData) + kTrailerSize || size > kMaxFileBytes) return false;
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0) return false;
  Reader header(data + sizeof kMagic, kHeaderSize - sizeof kMagic);
  uint32_t version, flags, slideCount, sectionCount, settingsSize, bodySize;
  if (!header.Get32(version) || !header.Get32(flags) || !header.Get32(slideCount) || !header.Get32(sectionCount) ||
      !header.Get32(settingsSize) || !header.Get32(bodySize))
    return false;
  // The stated body size must fit the file exactly: one of 1000 bytes has to say 1000 - 32 - 4 =
  // 964.
  if (version != kVersion || flags != 0 || slideCount > KES_MAX_SLIDES || sectionCount > KES_MAX_SECTIONS ||
      settingsSize != sizeof(CSliderData) || bodySize != size - kHeaderSize - kTrailerSize)
    return false;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // (A fuzzer could not get past the checksum; everything after it is
  // checked on its own.)
  Reader trailer(data + size - kTrailerSize, kTrailerSize);
  uint32_t crc;
  if (!trailer.Get32(crc) || crc != Crc32(data, size - kTrailerSize)) return false;
#endif

  Reader in(data + kHeaderSize, bodySize);
  CSliderData settings;
  if (!in.GetBytes(&settings, sizeof settings)) return false;
  // Each slide takes at least 30 bytes: refuse a count the body cannot hold
  // before making room for it.
  if (slideCount > in.Left() / 30) return false;
  CSliderArray slides;
  for (uint32_t i = 0; i < slideCount; ++i) {
    CSliderItem item;
    std::string_view path, caption, narration;
    if (!in.GetInt(item.m_nKind) || !in.GetInt(item.m_nRotation) || !in.GetInt(item.m_nDuration) ||
        !in.GetInt(item.m_nNarrationSource) || !in.GetInt(item.m_bNarration) || !in.GetInt(item.m_nExtra) ||
        !in.GetText(path, kSlideTextMax) || !in.GetText(caption, kSlideTextMax) ||
        !in.GetText(narration, kSlideTextMax))
      return false;
    if (item.m_nKind < SLIDE_KIND_PICTURE || item.m_nKind > SLIDE_KIND_BLANK || item.m_nRotation < 0 ||
        item.m_nRotation > 3)
      return false;
    ToBuffer(path, item.m_szPath);
    ToBuffer(caption, item.m_szCaption);
    ToBuffer(narration, item.m_szNarration);
    slides.fnAdd(item);
  }
  // Fade time, reserved value and music count alone take 12 bytes a section, so a count above this
  // cannot fit in the rest of the body.
  if (sectionCount > in.Left() / 12) return false;
  CSSAudioSectionArray sections;
  for (uint32_t s = 0; s < sectionCount; ++s) {
    auto section = std::make_unique<CSSAudioSection>();
    uint32_t musicCount, dataCount;
    // A music text takes at least its two length bytes, which bounds the loop below by the bytes
    // really present.
    if (!in.GetInt(section->m_nFadeTime) || !in.GetInt(section->m_nReserved48) || !in.Get32(musicCount) ||
        musicCount > KES_MAX_MUSIC_PER_SECTION || musicCount > in.Left() / 2)
      return false;
    for (uint32_t m = 0; m < musicCount; ++m) {
      std::string_view file;
      if (!in.GetText(file, kMusicPathMax)) return false;
      section->AddMusic(std::string(file));
    }
    // A record is two 32-bit values, 8 bytes: with 40 bytes left, a count of 6 is refused before
    // the loop starts.
    if (!in.Get32(dataCount) || dataCount > KES_MAX_SLIDES || dataCount > in.Left() / 8) return false;
    for (uint32_t k = 0; k < dataCount; ++k) {
      int32_t slide, muted;
      if (!in.GetInt(slide) || !in.GetInt(muted) || slide < 0 || uint32_t(slide) >= slideCount) return false;
      auto record = std::make_unique<CBgSlideData>();
      record->Init(slide, muted);
      // The section takes over the record here, as the array does the section further down; until
      // then the unique_ptr frees it when a check fails.
      section->AddBgSlideData(record.release());
    }
    sections.Add(section.release());
  }
  if (!in.AtEnd()) return false;

  slidesOut = std::move(slides);
  settingsOut = settings;
  // The size inside the block came from the file and was not compared, only the one in the header,
  // so it is set to the real size here.
  settingsOut.m_cbSize = sizeof(CSliderData);
  sectionsOut.DeleteContents();
  sectionsOut.Swap(sections);
  return true;
}

BOOL vmbLoadSlideFile(const char* path, CSliderArray* slides, CSliderData* settings,
                      CSSAudioSectionArray* sections) {
  if (!path || !slides || !settings || !sections) return FALSE;
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(path, bytes, ec, kMaxFileBytes)) return FALSE;
  return vmbKesDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *slides, *settings, *sections)
             ? TRUE
             : FALSE;
}

// `flags` has no effect. Null sections are saved as a show without any, and the package is encoded
// in full before the file is touched, so a show that cannot be encoded leaves an existing file
// alone.
BOOL vmbSaveSlideFileEx(const char* path, const CSliderArray* slides, const CSliderData* settings,
                        const CSSAudioSectionArray* sections, int /*flags*/) {
  if (!path || !*path || !slides || !settings) return FALSE;
  CSSAudioSectionArray none;
  std::string bytes;
  if (!vmbKesEncode(*slides, *settings, sections ? *sections : none, bytes)) return FALSE;
  std::error_code ec;
  return platform::WriteFileAtomic(path, std::string_view(bytes), ec) ? TRUE : FALSE;
}

BOOL vmbSaveSlideFile(const char* path, const CSliderArray* slides, const CSliderData* settings,
                      const CSSAudioSectionArray* sections) {
  return vmbSaveSlideFileEx(path, slides, settings, sections, 0);
}

// Adds to the list without clearing it. Names already there count as duplicates too, and the order
// of first use is kept: a music file used by two sections appears once, where the first one put
// it.
BOOL vmbSSGetSlideFile(const char* path, std::vector<std::string>* files) {
  if (!files) return FALSE;
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  if (!vmbLoadSlideFile(path, &slides, &settings, &sections)) return FALSE;
  auto add = [files](std::string_view file) {
    if (file.empty() || std::find(files->begin(), files->end(), file) != files->end()) return;
    files->emplace_back(file);
  };
  for (int i = 0; i < slides.fnGetSize(); ++i) {
    const CSliderItem& item = *slides.fnGetAt(i);
    if (item.m_nKind != SLIDE_KIND_BLANK) add(BufferText(item.m_szPath));
    if (item.m_bNarration && item.m_nNarrationSource != 0) add(BufferText(item.m_szNarration));
  }
  for (int s = 0; s < sections.GetSize(); ++s)
    for (const std::string& file : sections.GetAt(s)->GetAudioFilename()) add(file);
  return TRUE;
}
