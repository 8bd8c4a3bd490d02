#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "VmbSlide/VmbSlide.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbwvcd/slides/SlideProviderBridge.h"
#include "vmbwvcd/slides/WvcdSlideSource.h"

namespace fs = std::filesystem;
using vmbwvcd::CWvcdSlideSource;

namespace {

// A package of picture slides (four flat quadrants: red top left, green
// top right, blue bottom left, white bottom right) in the slides' own 4:3
// shape, so that it fills the whole slide.
fs::path QuadrantShow(int count = 1) {
  const fs::path folder = vmbtest::TempDir() / "slide-source";
  fs::create_directories(folder);
  const fs::path picture = folder / "quadrants.png";
  vmbtest::WritePicture(picture, vmbtest::MakeQuadrants(400, 300), vmbtest::PictureFormat::Png);
  CSliderArray slides;
  CSliderItem item;
  std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", picture.string().c_str());
  item.m_nKind = SLIDE_KIND_PICTURE;
  for (int i = 0; i < count; ++i) slides.fnAdd(item);
  CSliderData settings;
  CSSAudioSectionArray sections;
  const fs::path package = folder / ("show" + std::to_string(count) + ".kes");
  EXPECT_TRUE(vmbSaveSlideFile(package.string().c_str(), &slides, &settings, &sections));
  return package;
}

// The object the way the wizard holds it: made with no reference, kept by
// the one a query adds.
struct Source {
  CWvcdSlideSource* object = new CWvcdSlideSource;
  discplan::IKXSlideSource* held = nullptr;
  Source() { EXPECT_EQ(object->QueryInterface(discplan::IID_IKXSlideSource, reinterpret_cast<void**>(&held)), S_OK); }
  ~Source() { EXPECT_EQ(held->Release(), 0u); }
};

}  // namespace

TEST(WvcdSlideSource, RowsBottomUpInBlueGreenRedWithPaddingLeftAlone) {
  HSSRENDER doc = nullptr;
  ASSERT_TRUE(vmbSSDocInit(&doc, 800, 600, QuadrantShow().string().c_str(), 0));
  Source source;
  source.object->SetDocument(doc);
  source.object->AddSlide("", 5, 0, 2, 0);

  struct Case {
    int width, height, stride;
  };
  for (const Case& c : {Case{720, 480, 2160}, Case{721, 480, 2164}, Case{352, 240, 1056}}) {
    std::vector<uint8_t> buffer(size_t(c.stride) * size_t(c.height) + 16, 0xAB);
    ASSERT_EQ(source.object->GetSlideImage(0, c.width, c.height, buffer.data()), S_OK) << c.width;
    const auto pixel = [&](int x, int row) { return buffer.data() + size_t(row) * size_t(c.stride) + size_t(x) * 3; };
    // The picture's top rows are the buffer's last ones.
    const struct {
      int x, row;
      uint8_t b, g, r;
    } points[] = {{c.width / 4, c.height - 1 - c.height / 4, 0, 0, 255},
                  {c.width * 3 / 4, c.height - 1 - c.height / 4, 0, 255, 0},
                  {c.width / 4, c.height / 4, 255, 0, 0},
                  {c.width * 3 / 4, c.height / 4, 255, 255, 255}};
    for (const auto& p : points) {
      const uint8_t* px = pixel(p.x, p.row);
      EXPECT_NEAR(px[0], p.b, 8) << c.width << " " << p.x << "," << p.row;
      EXPECT_NEAR(px[1], p.g, 8) << c.width << " " << p.x << "," << p.row;
      EXPECT_NEAR(px[2], p.r, 8) << c.width << " " << p.x << "," << p.row;
    }
    for (int row = 0; row < c.height; ++row)
      for (int b = c.width * 3; b < c.stride; ++b)
        ASSERT_EQ(buffer[size_t(row) * size_t(c.stride) + size_t(b)], 0xAB) << c.width << " row " << row;
    EXPECT_EQ(buffer[size_t(c.stride) * size_t(c.height)], 0xAB);  // nothing past the last row
  }
  vmbSSRenderEnd(doc);
}

TEST(WvcdSlideSource, SlidesAnswerTheirValuesAndRefuseIndexesOutside) {
  Source source;
  CWvcdSlideSource& s = *source.object;
  s.AddSlide("first", 3, 0, 2, 0);
  s.AddSlide(std::string(300, 'n').c_str(), 7, 4, 5, 6);
  EXPECT_EQ(source.held->SlideCount(), 2);
  int count = 0;
  EXPECT_EQ(s.GetSlideCount(&count), S_OK);
  EXPECT_EQ(count, 2);

  int a = -1, b = -1, duration = -1;
  EXPECT_EQ(s.GetSlideInfo(1, &a, &b, &duration), S_OK);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(duration, 7);
  int w = 0, h = 0, one1 = 0, one2 = 0;
  EXPECT_EQ(s.GetSlideSize(0, &w, &h, &one1, &one2), S_OK);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(one1 + one2, 2);
  uint8_t f0 = 9, f1 = 9, f2 = 9;
  EXPECT_EQ(s.GetSlideFlags(1, &f0, &f1, &f2), S_OK);
  EXPECT_EQ(f0 * 100 + f1 * 10 + f2, 11);

  // Outside the slides: E_FAIL and nothing written.
  for (int index : {-1, 2}) {
    a = b = duration = w = -7;
    f0 = 9;
    std::vector<uint8_t> buffer(2160 * 480, 0xAB);
    EXPECT_EQ(s.GetSlideInfo(index, &a, &b, &duration), E_FAIL) << index;
    EXPECT_EQ(s.GetSlideSize(index, &w, nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(s.GetSlideFlags(index, &f0, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(s.GetSlideExtra(index, &a, 0), E_FAIL);
    EXPECT_EQ(s.GetSlideImage(index, 720, 480, buffer.data()), E_FAIL);
    EXPECT_EQ(a + b + duration + w, -28);
    EXPECT_EQ(f0, 9);
    EXPECT_EQ(buffer[0], 0xAB);
  }
  // Without a document there is no picture to give.
  std::vector<uint8_t> buffer(2160 * 480);
  EXPECT_EQ(s.GetSlideImage(0, 720, 480, buffer.data()), E_FAIL);

  // The owner's name and tag.
  char name[260] = {};
  int number = 0;
  EXPECT_EQ(s.SetName("show", 12), S_OK);
  EXPECT_EQ(s.GetName(name, &number), S_OK);
  EXPECT_STREQ(name, "show");
  EXPECT_EQ(number, 12);
  s.SetTag(99);
  EXPECT_EQ(s.GetTag(), 99);

  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(s.QueryInterface(discplan::IID_IKXObjectId, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

// A DVD's recorder reads the slides through its own slide provider, asked
// of the slide source the image title holds; its still encoder codes each
// slide for the seconds the wizard gave it.
TEST(WvcdSlideSource, DvdRecorderReadsTheSlidesThroughItsProvider) {
  HSSRENDER doc = nullptr;
  ASSERT_TRUE(vmbSSDocInit(&doc, 800, 600, QuadrantShow(2).string().c_str(), 0));
  auto* object = new vmbwvcd::CDvdSlideSource;
  discplan::IKXSlideSource* held = nullptr;
  ASSERT_EQ(object->QueryInterface(discplan::IID_IKXSlideSource, reinterpret_cast<void**>(&held)), S_OK);
  object->SetDocument(doc);
  object->AddSlide("", 3, 0, 2, 0);
  object->AddSlide("", 0, 0, 2, 0);  // no time of its own: the recorder's one second

  kdvdrec::IKdvdSlideProvider* provider = nullptr;
  ASSERT_EQ(held->QueryInterface(kdvdrec::IID_IKdvdSlideProvider, reinterpret_cast<void**>(&provider)), S_OK);
  ASSERT_NE(provider, nullptr);
  std::uint8_t duration = 9, extra1 = 9, extra2 = 9;
  EXPECT_EQ(provider->GetSlideTiming(0, &duration, &extra1, &extra2), S_OK);
  EXPECT_EQ(duration * 100 + extra1 * 10 + extra2, 11);
  int margin = -1, filter = -1, seconds = -1;
  EXPECT_EQ(provider->GetSlideLayout(0, &margin, &filter, &seconds), S_OK);
  EXPECT_EQ(margin, 0);
  EXPECT_EQ(filter, 2);
  EXPECT_EQ(seconds, 3);
  int w = 0, h = 0, num = 0, den = 0;
  EXPECT_EQ(provider->GetSlideSize(1, &w, &h, &num, &den), S_OK);
  EXPECT_EQ(w * 10000 + h, 8000600);
  EXPECT_EQ(num * 10 + den, 11);
  EXPECT_EQ(provider->GetSlideLayout(2, &margin, &filter, &seconds), E_FAIL);
  std::vector<uint8_t> rendered(2160 * 576, 0), direct(2160 * 576, 0);
  EXPECT_EQ(provider->RenderSlide(0, 720, 576, rendered.data()), S_OK);
  EXPECT_EQ(object->GetSlideImage(0, 720, 576, direct.data()), S_OK);
  EXPECT_EQ(rendered, direct);

  {
    // The recorder keeps its own reference while it encodes.
    kdvdrec::SlideSource stills(provider, true);
    ASSERT_EQ(stills.Start(), S_OK);
    EXPECT_EQ(stills.Count(), 2);
    std::vector<uint8_t> coded(4 << 20);
    std::vector<int> frames;
    for (int i = 0; i < 2; ++i) {
      size_t bytes = 0;
      int n = 0;
      ASSERT_EQ(stills.EncodeNext(coded.data(), coded.size(), &bytes, &n), S_OK) << i;
      EXPECT_GT(bytes, 1000u);
      frames.push_back(n);
    }
    EXPECT_EQ(frames, (std::vector<int>{75, 25}));
  }
  // One count for both interfaces: the last release destroys the source.
  EXPECT_EQ(provider->Release(), 1u);
  EXPECT_EQ(held->Release(), 0u);
  vmbSSRenderEnd(doc);
}
