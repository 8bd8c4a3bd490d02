// A photo is the right way up wherever it is drawn or rendered: the
// browser's thumbnail, the viewer, the preview pane, the slideshow tray's
// strip, the slide show on the screen, a disc's video and stills, the
// printed page and the PC disc's player all turn it as its EXIF orientation
// tag says, as a person sees it in the browser.

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <gdk/gdk.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Inview/Inview.h"
#include "VmbSlide/VmbSlide.h"
#include "browser/BrowserItem.h"
#include "browser/ThumbnailMaker.h"
#include "k32Base/k32Base.h"
#include "kssagcvt/kssagcvt.h"
#include "platform/ui/Dib.h"
#include "platform/ui/MessageTarget.h"
#include "print/PrintItemList.h"
#include "showplayer/ShowplayerDoc.h"
#include "slideshow/SlidePreview.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "viewer/VCacheMgr.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

// Named: the test sources are compiled together.
namespace orientation_test {

// The scene as a person sees it: wider than high, red top left, green top
// right, blue bottom left, white bottom right.
constexpr int kSceneWidth = 120, kSceneHeight = 80;

// Where the scene lies in what a path drew (the box of the pixels in the
// scene's four colours) and the colour a quarter of the way in from each of
// the box's corners: top left, top right, bottom left, bottom right (-1 for
// none of the four).
struct Found {
  bool wide = false;
  std::array<int, 4> corners{-1, -1, -1, -1};
  bool Complete() const { return corners[0] >= 0 && corners[1] >= 0 && corners[2] >= 0 && corners[3] >= 0; }
};

constexpr std::array<int, 4> kUpright{0, 1, 2, 3};

// `pixel(x, y)` gives the RGB bytes of a point of a picture of width x height.
Found FindScene(int width, int height, const std::function<const uint8_t*(int x, int y)>& pixel) {
  // A whole screen is searched on a coarser grid: the box need not be exact
  // to the pixel for its quarters.
  const int step = std::max(1, width / 400);
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; y += step)
    for (int x = 0; x < width; x += step)
      if (vmbtest::Quadrant(pixel(x, y)) >= 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  Found found;
  if (right < 0) return found;
  const int w = right - left + 1, h = bottom - top + 1;
  found.wide = w > h;
  for (int k = 0; k < 4; ++k)
    found.corners[size_t(k)] = vmbtest::Quadrant(pixel(left + (k % 2 ? 3 * w / 4 : w / 4), top + (k / 2 ? 3 * h / 4 : h / 4)));
  return found;
}

Found FindScene(const wxImage& image) {
  if (!image.IsOk()) return {};
  const unsigned char* data = image.GetData();
  const int width = image.GetWidth();
  return FindScene(width, image.GetHeight(),
                   [&](int x, int y) { return data + (size_t(y) * size_t(width) + size_t(x)) * 3; });
}

Found FindSceneInDib(const std::vector<uint8_t>& dib) {
  platform::ui::DibPixels pixels;
  if (dib.empty() || !platform::ui::DecodePackedDib(dib, pixels)) return {};
  return FindScene(pixels.width, pixels.height, [&](int x, int y) {
    return pixels.rgba.data() + (size_t(y) * size_t(pixels.width) + size_t(x)) * 4;
  });
}

Found FindSceneInBuffer(HBUF32 buffer) {
  int w = 0, h = 0;
  if (!buffer || !buf32GetWHU(buffer, &w, &h, nullptr)) return {};
  return FindScene(w, h, [&](int x, int y) { return buf32PointAddr(buffer, x, y); });
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A window that the embedded viewer draws into, as the main window's viewer
// and preview pane are.
class ViewHost : public wxFrame, public platform::ui::MessageTarget {
 public:
  ViewHost() : wxFrame(nullptr, wxID_ANY, "viewer host", wxPoint(20, 20), wxDefaultSize) {
    AttachWindow(this);
    SetClientSize(480, 360);
  }
  // The view inside the frame the library puts into the host.
  wxWindow* View() {
    wxWindow* view = nullptr;
    for (wxWindow* frame : GetChildren())
      for (wxWindow* child : frame->GetChildren()) view = child;
    return view;
  }
};

// What a window shows on the screen now.
wxImage OnScreen(wxWindow* window) {
  if (!window) return {};
  const wxSize size = window->GetClientSize();
  wxBitmap bitmap(size);
  {
    wxClientDC source(window);
    wxMemoryDC target(bitmap);
    target.Blit(0, 0, size.x, size.y, &source, 0, 0);
  }
  return bitmap.ConvertToImage();
}

wxImage WholeScreen() {
  gdk_display_sync(gdk_display_get_default());
  return vmbuitest::ScreenArea(wxDisplay(0U).GetGeometry());
}

CSliderItem PictureSlide(const std::string& path, int seconds) {
  CSliderItem item;
  std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", path.c_str());
  item.m_nKind = SLIDE_KIND_PICTURE;
  item.m_nDuration = seconds;
  return item;
}

CSliderData ShowSettings() {
  CSliderData settings;
  settings.fnGetDefault();  // a black ground
  settings.m_nTransition = SS_TRANSITION_NONE;
  settings.m_bFitToScreen = 1;
  settings.m_bShowCaption = settings.m_bShowFileName = 0;  // no text beside the scene
  return settings;
}

class OrientationTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    folder_ = vmbtest::MakeScratchDir("orientation");
    const vmbtest::Picture scene = vmbtest::MakeQuadrants(kSceneWidth, kSceneHeight);
    vmbtest::Picture flat;
    flat.width = kSceneWidth * 10, flat.height = kSceneHeight * 10;
    flat.pixels.assign(size_t(flat.width) * size_t(flat.height) * 3, 128);
    const vmbtest::Picture thumbScene = vmbtest::MakeQuadrants(160, 120);
    for (int orientation = 1; orientation <= 8; ++orientation) {
      // The camera's pixels for the scene and the tag that says how they lie.
      vmbtest::WriteFile(Photo(orientation), vmbtest::WithExif(vmbtest::EncodeJpeg(vmbtest::StoredForOrientation(scene, orientation), 95),
                                                               {orientation, 0, 0, {}}));
      // A grey picture whose embedded thumbnail holds the scene, stored
      // the same way: what shows tells that the thumbnail was used.
      vmbtest::WriteFile(WithThumbnail(orientation),
                         vmbtest::WithExif(vmbtest::EncodeJpeg(vmbtest::StoredForOrientation(flat, orientation), 90),
                                           {orientation, 0, 0,
                                            vmbtest::EncodeJpeg(vmbtest::StoredForOrientation(thumbScene, orientation), 95)}));
    }
  }
  void TearDown() override {
    if (host_) {
      DestroyEmbededView(host_->GetSafeHwnd());
      host_->Destroy();
      host_ = nullptr;
    }
    ResourceUiTest::TearDown();
  }

  fs::path Photo(int orientation) const { return folder_ / ("o" + std::to_string(orientation) + ".jpg"); }
  fs::path WithThumbnail(int orientation) const { return folder_ / ("t" + std::to_string(orientation) + ".jpg"); }

  ViewHost* Host() {
    if (!host_) {
      host_ = new ViewHost();
      host_->Show();
      EXPECT_TRUE(vmbuitest::PumpUntil([&] { return host_->IsShownOnScreen(); }, "the viewer's host shown"));
    }
    return host_;
  }

  // The embedded viewer shows the file (with the picture the viewer read
  // ahead, when given) fitted into its window on a dark grey ground; what
  // it draws, once the whole scene is on the screen.
  Found InView(const fs::path& path, HBUF32 picture) {
    ViewHost* host = Host();
    EXPECT_EQ(EmbededViewEx(host->GetSafeHwnd(), path.c_str(), RGB(64, 64, 64), 1, 1, 1, 0, 0, 1, picture),
              INVIEW_OPENED);
    Found found;
    EXPECT_TRUE(vmbuitest::PumpUntil(
        [&] {
          host->Update();
          return (found = FindScene(OnScreen(host->View()))).Complete();
        },
        "the picture in the view"));
    return found;
  }

  // The show of `slides` played over the screen as the full-screen player
  // plays it; what the screen shows once the slide is on it.
  Found Played(const CSliderArray& slides, const CSliderData& settings, const CSSAudioSectionArray* sections) {
    SSData data{};
    data.m_dw[0] = sizeof(SSData);
    HSSPLAY play = nullptr;
    EXPECT_TRUE(vmbSSPlayInit(&slides, &settings, sections, &data, &play));
    if (!play) return {};
    EXPECT_TRUE(vmbSSPlayAction(play, 0, 0, 0));
    Found found;
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return (found = FindScene(WholeScreen())).Complete(); },
                                     "the slide on the screen"));
    vmbSSPlayEnd(play);
    vmbuitest::PumpPending();
    return found;
  }

  // The show of the eight photos, two seconds each, rendered for a Video
  // CD once; the frame in the middle of each photo's slide.
  Found OnDisc(int orientation) {
    if (discFrames_.empty()) {
      CSliderArray slides;
      for (int o = 1; o <= 8; ++o) slides.fnAdd(PictureSlide(Photo(o).string(), 2));
      CSSAudioSectionArray none;
      const fs::path package = folder_ / "disc.kes", mpg = folder_ / "disc.mpg";
      const CSliderData settings = ShowSettings();
      EXPECT_TRUE(vmbSaveSlideFile(package.c_str(), &slides, &settings, &none));
      HSSRENDER render = nullptr;
      EXPECT_TRUE(vmbSSRenderInitDisc(&render, SSDISC_VCD_PAL, 0, 0, 0, 13, 6, nullptr));
      struct Waiter {
        std::mutex lock;
        std::condition_variable changed;
        int last = 0;
        static int Callback(int type, int, int, void* data) {
          auto* w = static_cast<Waiter*>(data);
          std::lock_guard<std::mutex> hold(w->lock);
          if (type == SSRENDER_DONE || type == SSRENDER_ENDED) w->last = type;
          w->changed.notify_all();
          return 1;
        }
      } waiter;
      DSAIK32PCB block{0, &Waiter::Callback, &waiter, 0, 100};
      EXPECT_TRUE(vmbSSRender(render, mpg.c_str(), package.c_str(), &block, nullptr));
      {
        std::unique_lock<std::mutex> hold(waiter.lock);
        // A bound far above any render's time, so that a render that never
        // ends fails the case instead of hanging it.
        waiter.changed.wait_for(hold, std::chrono::minutes(4), [&] { return waiter.last != 0; });
      }
      EXPECT_EQ(waiter.last, SSRENDER_DONE);
      vmbSSRenderEnd(render);
      for (int o = 1; o <= 8; ++o) {
        const fs::path raw = folder_ / ("frame" + std::to_string(o) + ".rgb");
        EXPECT_EQ(Shell("ffmpeg -nostdin -v error -y -i '" + mpg.string() + "' -ss " + std::to_string(2.0 * (o - 1) + 1.0) +
                        " -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw.string() + "' 2>&1"),
                  "");
        std::ifstream in(raw, std::ios::binary);
        discFrames_[o] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
      }
    }
    const std::vector<uint8_t>& frame = discFrames_[orientation];
    if (frame.size() != size_t(352) * 288 * 3) return {};
    return FindScene(352, 288, [&](int x, int y) { return frame.data() + (size_t(y) * 352 + size_t(x)) * 3; });
  }

  fs::path folder_;
  ViewHost* host_ = nullptr;
  std::map<int, std::vector<uint8_t>> discFrames_;
};

}  // namespace orientation_test

using orientation_test::Found;
using orientation_test::OrientationTest;

// Each EXIF orientation a camera writes, through every path that draws or
// renders a photo: the scene comes out wider than high with its colours in
// their corners.
TEST_F(OrientationTest, EveryPathDrawsEachOrientationUpright) {
  if (orientation_test::Shell("command -v ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  using namespace orientation_test;
  const struct Path {
    const char* name;
    std::function<Found(int orientation)> draw;
  } paths[] = {
      {"browser thumbnail",
       [&](int o) {
         CThumbnailMaker maker;
         CThumbnailLoader::Made made;
         made.kind = BI_KIND_IMAGE;
         EXPECT_TRUE(maker.Create(Photo(o).string(), {96, 96}, nullptr, &made));
         return FindSceneInDib(made.dib);
       }},
      {"viewer (the picture read ahead)",
       [&](int o) {
         CVCacheMgr cache(-1);
         cache.SetWanted({Photo(o).string()}, nullptr, true);
         cache.WaitIdle();
         const auto kept = cache.Lookup(Photo(o).string());
         EXPECT_NE(kept, nullptr);
         return kept ? InView(Photo(o), kept->Picture()) : Found{};
       }},
      {"viewer and preview pane (decoded in the view)", [&](int o) { return InView(Photo(o), nullptr); }},
      {"slideshow tray's strip",
       [&](int o) {
         slideshow::SLIDEENTRY slide;
         slide.nKind = slideshow::kSlidePicture;
         slide.strPath = Photo(o).string();
         return FindSceneInDib(slideshow::MakeSlidePreview(slide, 66, 66, true));
       }},
      {"slideshow tray's strip (embedded thumbnail)",
       [&](int o) {
         slideshow::SLIDEENTRY slide;
         slide.nKind = slideshow::kSlidePicture;
         slide.strPath = WithThumbnail(o).string();
         return FindSceneInDib(slideshow::MakeSlidePreview(slide, 66, 66, true));
       }},
      {"full-screen slide show",
       [&](int o) {
         CSliderArray slides;
         slides.fnAdd(PictureSlide(Photo(o).string(), 30));
         return Played(slides, ShowSettings(), nullptr);
       }},
      {"DVD and Video CD render", [&](int o) { return OnDisc(o); }},
      {"Video CD stills",
       [&](int o) {
         CSliderArray slides;
         slides.fnAdd(PictureSlide(Photo(o).string(), 2));
         CSSAudioSectionArray none;
         const CSliderData settings = ShowSettings();
         const fs::path package = folder_ / ("stills" + std::to_string(o) + ".kes");
         EXPECT_TRUE(vmbSaveSlideFile(package.c_str(), &slides, &settings, &none));
         HSSRENDER doc = nullptr;
         EXPECT_TRUE(vmbSSDocInit(&doc, 352, 288, package.c_str(), 0));
         void* image = nullptr;
         EXPECT_TRUE(vmbSSDocGetSlide(doc, 0, nullptr, nullptr, &image));
         const Found found = FindSceneInBuffer(static_cast<HBUF32>(image));
         if (image) buf32Free(static_cast<HBUF32>(image));
         vmbSSRenderEnd(doc);
         return found;
       }},
      {"printing",
       [&](int o) { return FindSceneInDib(CPrintItemList::ReadImageDib(Photo(o).string(), nullptr, false)); }},
      {"PC disc's player",
       [&](int o) {
         // The disc's package names its slides beside it.
         CSliderArray slides;
         slides.fnAdd(PictureSlide(Photo(o).filename().string(), 30));
         CSSAudioSectionArray none;
         const CSliderData settings = ShowSettings();
         const fs::path package = folder_ / ("pcdisc" + std::to_string(o) + ".kes");
         EXPECT_TRUE(vmbSaveSlideFile(package.c_str(), &slides, &settings, &none));
         showplayer::CShowplayerDoc doc;
         EXPECT_TRUE(doc.LoadPackage(package.string()));
         return Played(doc.Slides(), doc.Settings(), &doc.Sections());
       }},
  };
  for (const Path& path : paths) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(path.name) + ", orientation " + std::to_string(orientation));
      const Found found = path.draw(orientation);
      EXPECT_TRUE(found.wide) << "drawn on its side";
      EXPECT_EQ(found.corners, orientation_test::kUpright);
    }
  }
}
