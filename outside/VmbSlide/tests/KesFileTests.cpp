// Slideshow packages: everything written reads back, and damaged packages
// are refused without filling anything.

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "VmbSlide/VmbSlide.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

uint32_t Crc(const std::string& bytes, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= uint8_t(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}
void Set32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
// Makes the header's body size and the checksum fit the (changed) bytes, so
// that the reader's other checks are what refuses them.
void Reseal(std::string& b) {
  b.resize(b.size() - 4);
  Set32(b, 28, uint32_t(b.size() - 32));
  b.resize(b.size() + 4);
  Set32(b, b.size() - 4, Crc(b, b.size() - 4));
}

void Fill(char (&buffer)[SLIDE_TEXT_SIZE], const std::string& text) {
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, text.data(), std::min(text.size(), SLIDE_TEXT_SIZE - 1));
}

void MakeShow(int n, CSliderArray& slides, CSliderData& settings, CSSAudioSectionArray& sections) {
  for (int i = 0; i < n; ++i) {
    CSliderItem item;
    Fill(item.m_szPath, "/photos/trip/" + std::to_string(i) + (i % 2 ? ".mp4" : ".jpg"));
    Fill(item.m_szCaption, i == 7 ? std::string(259, 'c') : "Caption \xc3\xa9 " + std::to_string(i));
    item.m_nKind = i % 4;
    item.m_nRotation = (i / 4) % 4;
    item.m_nDuration = i % 3 == 0 ? -3 : i % 1000;
    item.m_nNarrationSource = i % 3;
    Fill(item.m_szNarration, i % 5 ? "/photos/trip/n" + std::to_string(i) + ".wav" : "");
    item.m_bNarration = i % 5 ? 1 : 0;
    item.m_nExtra = -i * 7;
    slides.fnAdd(item);
  }
  settings.m_nInterval = 9;
  settings.m_bRandom = 1;
  settings.m_reserved40[17] = 0x5A;
  settings.m_dSecondsPerPicture = 2.5;
  for (int s = 0; s + 10 <= n && s < 200; s += 10) {
    auto* section = new CSSAudioSection;
    section->AddMusic("/music/a" + std::to_string(s) + ".mp3");
    section->AddMusic("/music/b" + std::to_string(s) + ".wav");
    section->m_nFadeTime = 3000 + s;
    for (int k = s; k < s + 10; ++k) {
      auto* data = new CBgSlideData;
      data->Init(k, k % 2);
      section->AddBgSlideData(data);
    }
    sections.Add(section);
  }
}

std::string Encode(int n) {
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  MakeShow(n, slides, settings, sections);
  std::string bytes;
  EXPECT_TRUE(vmbKesEncode(slides, settings, sections, bytes));
  return bytes;
}

TEST(KesFile, ThousandSlidesWithEveryFieldReadBack) {
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  MakeShow(1000, slides, settings, sections);
  const fs::path file = vmbtest::MakeScratchDir() / "show.kes";
  ASSERT_TRUE(vmbSaveSlideFile(file.c_str(), &slides, &settings, &sections));

  CSliderArray slides2;
  CSliderData settings2;
  settings2.m_nInterval = 77;
  CSSAudioSectionArray sections2;
  ASSERT_TRUE(vmbLoadSlideFile(file.c_str(), &slides2, &settings2, &sections2));
  ASSERT_EQ(slides2.fnGetSize(), 1000);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(std::memcmp(slides.fnGetAt(i), slides2.fnGetAt(i), sizeof(CSliderItem)), 0) << "slide " << i;
  EXPECT_EQ(std::memcmp(&settings, &settings2, sizeof settings), 0);
  ASSERT_EQ(sections2.GetSize(), sections.GetSize());
  for (int s = 0; s < sections.GetSize(); ++s) {
    const CSSAudioSection& a = *sections.GetAt(s);
    const CSSAudioSection& b = *sections2.GetAt(s);
    EXPECT_EQ(a.GetAudioFilename(), b.GetAudioFilename());
    EXPECT_EQ(a.m_nFadeTime, b.m_nFadeTime);
    ASSERT_EQ(a.GetBgSlideDataCount(), b.GetBgSlideDataCount());
    for (int k = 0; k < a.GetBgSlideDataCount(); ++k) {
      EXPECT_EQ(a.GetBgSlideData(k)->m_nSlide, b.GetBgSlideData(k)->m_nSlide);
      EXPECT_EQ(a.GetBgSlideData(k)->m_bMuted, b.GetBgSlideData(k)->m_bMuted);
    }
  }

  // Every file the package uses, each once.
  std::vector<std::string> files;
  ASSERT_TRUE(vmbSSGetSlideFile(file.c_str(), &files));
  EXPECT_NE(std::find(files.begin(), files.end(), "/photos/trip/1.mp4"), files.end());
  EXPECT_EQ(std::find(files.begin(), files.end(), "/photos/trip/3.mp4"), files.end());  // a blank slide
  EXPECT_NE(std::find(files.begin(), files.end(), "/photos/trip/n1.wav"), files.end());
  EXPECT_EQ(std::find(files.begin(), files.end(), "/photos/trip/n3.wav"), files.end());  // EXIF narration
  EXPECT_NE(std::find(files.begin(), files.end(), "/music/b190.wav"), files.end());
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
}

TEST(KesFile, DamagedPackagesAreRefusedAndFillNothing) {
  const std::string good = Encode(12);
  const size_t body = 32;
  const size_t firstSlide = body + sizeof(CSliderData);
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"empty", [](std::string& b) { b.clear(); }},
      {"cut short", [](std::string& b) { b.resize(b.size() / 2); }},
      {"cut short and resealed", [](std::string& b) { b.resize(b.size() - 20); Reseal(b); }},
      {"one bit flipped", [](std::string& b) { b[b.size() / 2] ^= 0x10; }},
      {"trailing bytes", [](std::string& b) { b.insert(b.size() - 4, "xx"); Reseal(b); }},
      {"other magic", [](std::string& b) { b[0] = 'X'; Reseal(b); }},
      {"newer version", [](std::string& b) { Set32(b, 8, 2); Reseal(b); }},
      {"unknown flags", [](std::string& b) { Set32(b, 12, 1); Reseal(b); }},
      {"slide count beyond the body", [](std::string& b) { Set32(b, 16, 13); Reseal(b); }},
      {"slide count beyond the limit", [](std::string& b) { Set32(b, 16, KES_MAX_SLIDES + 1); Reseal(b); }},
      {"huge slide count", [](std::string& b) { Set32(b, 16, 0xFFFFFFFFu); Reseal(b); }},
      {"section count beyond the body", [](std::string& b) { Set32(b, 20, 1000); Reseal(b); }},
      {"other settings size", [](std::string& b) { Set32(b, 24, 452); Reseal(b); }},
      {"body size disagrees", [](std::string& b) { Set32(b, 28, uint32_t(b.size())); }},
      {"unknown slide kind", [=](std::string& b) { Set32(b, firstSlide, 4); Reseal(b); }},
      {"unknown rotation", [=](std::string& b) { Set32(b, firstSlide + 4, uint32_t(-1)); Reseal(b); }},
      {"path longer than its buffer",
       [=](std::string& b) {
         b[firstSlide + 24] = char(0x04);  // 260 + ...
         b[firstSlide + 25] = char(0x01);
         Reseal(b);
       }},
      {"path length past the end",
       [=](std::string& b) {
         b[firstSlide + 24] = char(0xFF);
         b[firstSlide + 25] = char(0x00);
         Reseal(b);
       }},
      {"NUL inside a path", [=](std::string& b) { b[firstSlide + 27] = '\0'; Reseal(b); }},
      {"music slide index beyond the slides",
       [](std::string& b) {
         // The last slide record of the only section: index then muted.
         Set32(b, b.size() - 4 - 8, 12);
         Reseal(b);
       }},
      {"negative music slide index", [](std::string& b) { Set32(b, b.size() - 4 - 8, uint32_t(-1)); Reseal(b); }},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    CSliderArray slides;
    CSliderItem kept;
    slides.fnAdd(kept);
    CSliderData settings;
    settings.m_nInterval = 42;
    CSSAudioSectionArray sections;
    EXPECT_FALSE(vmbKesDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), slides, settings,
                              sections))
        << c.what;
    EXPECT_EQ(slides.fnGetSize(), 1) << c.what;
    EXPECT_EQ(settings.m_nInterval, 42) << c.what;
    EXPECT_EQ(sections.GetSize(), 0) << c.what;
  }
  // The untouched package and a resealed copy of it read.
  std::string resealed = good;
  Reseal(resealed);
  for (const std::string* bytes : std::vector<const std::string*>{&good, &resealed}) {
    CSliderArray slides;
    CSliderData settings;
    CSSAudioSectionArray sections;
    EXPECT_TRUE(vmbKesDecode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), slides, settings,
                             sections));
    EXPECT_EQ(slides.fnGetSize(), 12);
    EXPECT_EQ(sections.GetSize(), 1);
  }
}

TEST(KesFile, SaveReplacesWholeOrNotAtAll) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path file = dir / "show.kes";
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  MakeShow(20, slides, settings, sections);
  ASSERT_TRUE(vmbSaveSlideFileEx(file.c_str(), &slides, &settings, &sections, 0));
  const std::string before = vmbtest::ReadFile(file);

  // Music pointing at a slide the show does not have is not written.
  auto* wrong = new CSSAudioSection;
  auto* data = new CBgSlideData;
  data->Init(20, 0);
  wrong->AddBgSlideData(data);
  sections.Add(wrong);
  EXPECT_FALSE(vmbSaveSlideFile(file.c_str(), &slides, &settings, &sections));
  EXPECT_EQ(vmbtest::ReadFile(file), before);
  EXPECT_FALSE(vmbSaveSlideFile((dir / "missing" / "x.kes").c_str(), &slides, &settings, nullptr));

  // A file that is no package is refused by the loader and the list call.
  vmbtest::WriteFile(dir / "notes.kes", "hello");
  CSliderArray loaded;
  CSSAudioSectionArray loadedSections;
  EXPECT_FALSE(vmbLoadSlideFile((dir / "notes.kes").c_str(), &loaded, &settings, &loadedSections));
  EXPECT_FALSE(vmbLoadSlideFile((dir / "absent.kes").c_str(), &loaded, &settings, &loadedSections));
  std::vector<std::string> files;
  EXPECT_FALSE(vmbSSGetSlideFile((dir / "notes.kes").c_str(), &files));
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // no temporary left
}

// A FIFO or a device named as a package is refused at once: no open that waits
// for a writer, no device read to the size cap.
TEST(KesFile, FifosAndDevicesAreRefusedAtOnce) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path pipe = dir / "pipe.kes";
  const fs::path zero = dir / "zero.kes";
  vmbtest::MakeFifo(pipe);
  vmbtest::LinkToZeroDevice(zero);
  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  for (const fs::path& file : {pipe, zero}) {
    CSliderArray slides;
    CSliderData settings;
    CSSAudioSectionArray sections;
    std::vector<std::string> files;
    BOOL loaded = TRUE, listed = TRUE;
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit,
        [&] {
          loaded = vmbLoadSlideFile(file.c_str(), &slides, &settings, &sections);
          listed = vmbSSGetSlideFile(file.c_str(), &files);
        },
        {pipe}))
        << file;
    EXPECT_FALSE(loaded) << file;
    EXPECT_FALSE(listed) << file;
    EXPECT_TRUE(files.empty());
  }
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{1} << 20);
}

TEST(KesFile, DefaultsAndRecordLayout) {
  CSliderData settings;
  settings.m_nInterval = 99;
  settings.fnGetDefault();
  EXPECT_EQ(settings.m_cbSize, 456u);
  EXPECT_EQ(settings.m_nInterval, 5);
  CSliderItem item;
  EXPECT_EQ(item.m_nDuration, -1);
  EXPECT_EQ(item.m_nNarrationSource, 1);
  CSSAudioSection section;
  EXPECT_EQ(section.m_nFadeTime, 3000);
  EXPECT_TRUE(section.GetAudioFilename().empty());
}

}  // namespace
