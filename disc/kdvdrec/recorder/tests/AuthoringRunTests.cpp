// Whole authoring runs: photos and a video authored onto a drive that is a
// file, the image then read by lsdvd, ffmpeg, udfinfo and isoinfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FileDrive.h"
#include "GeneratedPhoto.h"
#include "kdvdrec/area/DirectRecording.h"
#include "kdvdrec/image/DriveFacts.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/media/MediaStream.h"
#include "kdvdrec/mux/SuperMux.h"
#include "kdvdrec/recorder/KdvdRecorder.h"
#include "kdvdrec/recorder/RecorderResult.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;

namespace {

// The capacity the lookup reports: at 2048 bytes a sector about 819 MB.
constexpr DWORD kImageSectors = 400000;

// Returns what the command wrote to both output streams, so a check for empty output also catches
// error messages. The status is the raw value from pclose, where 0 means that the command ended
// with exit code 0.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
  }
  return out;
}

// The drive behind every folder is one file.
class FileDriveLookup final : public IDiscDriveLookup {
public:
  explicit FileDriveLookup(kdvdrec_test::FileDrive& drive) : m_drive(drive) {}
  void Lookup(const std::string&, DiscDriveFacts* facts) override {
    facts->mediaFlags = burnhub::kMediaRandomWrite | burnhub::kMediaDvd | burnhub::kMediaPresent;
    facts->capacity = kImageSectors;
    // Derived from the same flags and sector count as above, so the facts agree with one another.
    facts->recordable = RecordableCapacity(facts->mediaFlags, kImageSectors);
    // This reference is for the caller, who receives the drive through `facts`.
    m_drive.AddRef();
    facts->drive = &m_drive;
  }

private:
  kdvdrec_test::FileDrive& m_drive;
};

// Slides of generated photos, two seconds each.
class Slides final : public IKdvdSlideProvider {
public:
  explicit Slides(int count) : m_count(count) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  // Only counts and never deletes, since the object lives on the test's stack. The count starts at
  // 1 for the test itself, so being back at 1 means that nobody else holds it.
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT GetSlideCount(int* count) override {
    *count = m_count;
    return S_OK;
  }
  // The two seconds here and in GetSlideLayout are what the title lengths are checked against:
  // three slides make 6 seconds.
  HRESULT GetSlideTiming(int, std::uint8_t* duration, std::uint8_t*, std::uint8_t*) override {
    *duration = 2;
    return S_OK;
  }
  HRESULT GetSlideLayout(int, int* margin, int* filter, int* seconds) override {
    *margin = 0;
    *filter = 0;
    *seconds = 2;
    return S_OK;
  }
  HRESULT GetSlideSize(int, int* w, int* h, int* num, int* den) override {
    *w = 1024;
    *h = 768;
    *num = *den = 1;
    return S_OK;
  }
  HRESULT RenderSlide(int index, int w, int h, std::uint8_t* rgb) override {
    // Each index gets a seed of its own, starting at 1.
    const auto photo = kdvdrec_test::GeneratedPhoto(w, h, static_cast<unsigned>(index + 1));
    // Target rows are padded to a multiple of 4 bytes: 1023 pixels take 3069 bytes and a stride of
    // 3072. The photo's own rows have no padding.
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    for (int r = 0; r < h; ++r) {
      // Turns the photo upside down, as a bottom-up bitmap wants it: with 576 rows, target row 0
      // takes photo row 575.
      std::memcpy(rgb + r * stride, photo.data() + static_cast<std::size_t>(h - 1 - r) * w * 3,
                  static_cast<std::size_t>(w) * 3);
    }
    return S_OK;
  }
  int refs = 1;

private:
  int m_count;
};

class RunProgress final : public IKdvdProgressSink {
public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  // Keeps the status codes in the order they arrive, so a test can compare the whole sequence.
  HRESULT Function(LONG status) override {
    statuses.push_back(status);
    return S_OK;
  }
  // Keeps only the latest percentage. The cancel flag is left alone, so this sink never asks for a
  // stop.
  HRESULT Progress(LONG percent, LONG*) override {
    last = percent;
    return S_OK;
  }
  int refs = 1;
  std::vector<LONG> statuses;
  LONG last = -1;
};

// A 24-bit bottom-up BMP of a generated photo.
void WriteBmp(const std::string& path, int w, int h) {
  const auto photo = kdvdrec_test::GeneratedPhoto(w, h, 7);
  const int stride = (w * 3 + 3) & ~3;
  // 54 bytes are the 14-byte file header and the 40-byte info header. At 720 x 576 the stride is
  // 2160, and the file has 54 + 1244160 = 1244214 bytes.
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(stride * h);
  std::vector<std::uint8_t> b(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    // BMP numbers are little-endian; written byte by byte they come out right on any host. 54
    // becomes 54, 0, 0, 0.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  // Where the pixels start, followed by the size of the info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  // One plane and 24 bits a pixel. Both are 16-bit fields whose high bytes are still 0 from the
  // vector's fill, as are the header fields not set here.
  b[26] = 1;
  b[28] = 24;
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = photo.data() + (static_cast<std::size_t>(h - 1 - r) * w + x) * 3;
      std::uint8_t* q = b.data() + 54 + static_cast<std::size_t>(r) * stride + x * 3;
      // The photo holds red, green, blue; a BMP wants blue first.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

bool Has(const std::vector<LONG>& v, LONG x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

// Authors a photo title, a video title and a menu in one run, then checks the image with outside
// programs. ffmpeg, lsdvd, udfinfo and isoinfo must be installed. The calls have to come in this
// order: OpenDisc, BeginAuthoring, the titles and the menu, UpdateTitles, UpdateMenus.
TEST(AuthoringRun, PhotosAndVideoOntoADriveImage) {
  const auto dir = vmbtest::MakeScratchDir("authoring");
  const std::string video = (dir / "v.m2v").string(), audio = (dir / "a.ac3").string();
  // Four seconds of PAL video at 25 frames a second, and the sound in a file of its own, so the
  // title takes its audio through audioPath and not from the video file.
  const std::string make =
      "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=4:size=720x576:rate=25 -c:v mpeg2video -g 12 -bf 2 "
      "-b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 -f mpeg2video '" + video +
      "' && ffmpeg -nostdin -v fatal -y -f lavfi -i sine=duration=4 -ar 48000 -ac 2 -c:a ac3 -b:a 192k '" + audio + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string image = (dir / "disc.img").string();
  std::filesystem::create_directories(dir / "mnt");
  std::filesystem::create_directories(dir / "work");

  kdvdrec_test::FileDrive drive(image, 32);
  FileDriveLookup lookup(drive);
  auto* recorder = new KdvdRecorder(nullptr, &lookup);
  // The reference the test works with; the Release before the image is read gives it back.
  recorder->AddRef();
  ASSERT_EQ(recorder->OpenDisc((dir / "mnt").string().c_str()), S_OK);
  ASSERT_EQ(recorder->BeginAuthoring(), S_OK);

  Slides slides(3);
  KdvdPhotoTitleRecord photos{};
  photos.slides = &slides;
  photos.pal = 1;
  DWORD set = 0, number = 0;
  ASSERT_EQ(recorder->AddStillTitleEx(&photos, &set, &number), S_OK);
  EXPECT_EQ(set, 1u);

  std::string paths = video;
  // The paths form a list: this NUL ends the name, and the one c_str() adds ends the list.
  paths.push_back('\0');
  KdvdVideoTitleRecord film{};
  film.paths = paths.c_str();
  film.fileCount = 1;
  film.audioPath = audio.c_str();
  ASSERT_EQ(recorder->AddTitleEx(&film, &set, &number), S_OK);
  // The video joins the set of the photo title, so its attributes must have fitted those already
  // there.
  EXPECT_EQ(set, 1u);
  EXPECT_EQ(number, 2u);

  // A still menu whose one button plays title 2.
  const std::string background = (dir / "menu.bmp").string();
  WriteBmp(background, 720, 576);
  KdvdMenuButton button{};
  button.x1 = 100;
  button.x2 = 300;
  button.y1 = 100;
  button.y2 = 200;
  button.command = KdvdCommand{{0x30, 0x02, 0, 0, 0, 2, 0, 0}};
  KdvdMenuRecord menu{};
  menu.backgroundPath = background.c_str();
  menu.buttonCount = 1;
  menu.buttons = &button;
  menu.stillSeconds = 255;
  DWORD menuNumber = 0;
  ASSERT_EQ(recorder->AddVmgMenu(&menu, &menuNumber), S_OK);
  EXPECT_EQ(menuNumber, 1u);

  RunProgress progress;
  DWORD numbers[2] = {};
  const std::string work = (dir / "work").string();
  ASSERT_EQ(recorder->UpdateTitles(0, work.c_str(), numbers, &progress), S_OK);
  EXPECT_EQ(numbers[0], 1u);
  EXPECT_EQ(numbers[1], 2u);
  // Only the presence of these two codes is checked, not their order or number; after UpdateMenus
  // the whole sequence is compared.
  EXPECT_TRUE(Has(progress.statuses, 5916));
  EXPECT_TRUE(Has(progress.statuses, 5913));
  // The titles can't be updated a second time in the same run; the call is refused as out of
  // sequence.
  EXPECT_EQ(recorder->UpdateTitles(0, work.c_str(), numbers, &progress), KDVD_E_SEQUENCE);
  // Cleared so that the comparison below sees only what UpdateMenus reports.
  progress.statuses.clear();
  ASSERT_EQ(recorder->UpdateMenus(0x200000, "TESTDISC", &progress), S_OK);
  // The menus, then the image writing, then closing the disc: each once.
  EXPECT_EQ(progress.statuses, (std::vector<LONG>{5903, 5914, 5915}));
  // ProgressTicker stops at 99, so a last value of 100 can't be one of its estimates.
  EXPECT_EQ(progress.last, 100);
  // Released before the checks, which also ask whether anything of the run is left behind: the
  // temporary photo VOB, or references to the sink and the slides.
  recorder->Release();
  EXPECT_FALSE(std::filesystem::exists(dir / "work" / "~photovob.tmp"));
  EXPECT_EQ(progress.refs, 1);
  EXPECT_EQ(slides.refs, 1);

  int status = 0;
  const std::string listing = Shell("lsdvd '" + image + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  std::smatch m;
  std::vector<double> lengths;
  const std::regex line(R"(Title: (\d+), Length: (\d+):(\d+):(\d+)\.(\d+))");
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), line); it != std::sregex_iterator(); ++it) {
    // Hours, minutes, seconds and milliseconds become seconds: 00:00:06.040 gives 6.04.
    lengths.push_back(std::stod((*it)[2]) * 3600 + std::stod((*it)[3]) * 60 + std::stod((*it)[4]) +
                      std::stod((*it)[5]) / 1000);
  }
  ASSERT_GE(lengths.size(), 2u) << listing;
  // Three slides of two seconds, then the four-second video. The tolerances leave room for lengths
  // that don't come out exact.
  EXPECT_NEAR(lengths[0], 6.0, 0.7) << listing;
  EXPECT_NEAR(lengths[1], 4.0, 0.5) << listing;
  // The video title carries its audio stream.
  EXPECT_TRUE(std::regex_search(listing, std::regex("Title: 02,[^\n]*Audio streams: 01"))) << listing;

  // udfinfo reads the image's UDF structures and isoinfo its ISO 9660 directory, so both file
  // systems on the disc are checked.
  EXPECT_EQ(std::system(("udfinfo '" + image + "' >/dev/null 2>&1").c_str()), 0);
  const std::string files = Shell("isoinfo -l -i '" + image + "'", &status);
  ASSERT_EQ(status, 0) << files;
  EXPECT_NE(files.find("VIDEO_TS.IFO"), std::string::npos) << files;
  // The menu's VOB is there and decodes.
  EXPECT_NE(files.find("VIDEO_TS.VOB"), std::string::npos) << files;
  const std::string menuVob = (dir / "menu.vob").string();
  ASSERT_EQ(std::system(("isoinfo -i '" + image + "' -x '/VIDEO_TS/VIDEO_TS.VOB;1' > '" + menuVob + "'").c_str()), 0);
  // Rules out an empty or nearly empty extract before the decoder looks at it.
  EXPECT_GT(std::filesystem::file_size(menuVob), 20000u);
  // With -v error ffmpeg prints nothing but errors, and the null output throws the pictures away,
  // so empty output means that the whole file decoded without complaint.
  EXPECT_EQ(Shell("ffmpeg -nostdin -v error -i '" + menuVob + "' -f null -", &status), "");
  const std::string vob = (dir / "title.vob").string();
  // The title VOB of set 1, to which both titles belong.
  ASSERT_EQ(std::system(("isoinfo -i '" + image + "' -x '/VIDEO_TS/VTS_01_1.VOB;1' > '" + vob + "'").c_str()), 0);
  EXPECT_GT(std::filesystem::file_size(vob), 500000u);
  const std::string decode = Shell("ffmpeg -nostdin -v error -i '" + vob + "' -f null -", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(decode, "");
}

namespace {

// The multiplexer's VOBUs handed to a capture client's sequence writer.
class CaptureSink final : public IVobuSink {
public:
  explicit CaptureSink(IKdsDvdSeqWriter* writer) : m_writer(writer) {}
  HRESULT Open() override { return S_OK; }
  // One buffer serves all VOBUs in turn; that works because Commit copies its contents out before
  // the next one is filled.
  HRESULT GetBuffer(std::vector<std::uint8_t>** buffer) override {
    *buffer = &m_buffer;
    return S_OK;
  }
  // Keeps the order of a capture client: ask for the next VOBU's buffer, fill it, then report
  // frames and packs as ready.
  HRESULT Commit(int packs, int frames, int flags) override {
    std::uint8_t* target = nullptr;
    std::int32_t blocks = 0;
    if (HRESULT hr = m_writer->GetNextVobuBuffer(&target, &blocks); FAILED(hr)) return hr;
    // The first buffer holds `blocks` packs. A longer VOBU needs a larger one, and `target` then
    // points to that, so the copy must come after this line.
    if (packs > blocks && FAILED(m_writer->GetBlockBuffer(&target, packs))) return E_FAIL;
    // A pack is 2048 bytes, one DVD sector.
    std::memcpy(target, m_buffer.data(), static_cast<std::size_t>(packs) * 2048);
    return m_writer->VobuDataReady(frames, packs, static_cast<std::uint32_t>(flags));
  }
  HRESULT Close() override { return m_writer->EndSequence(); }

private:
  // Borrowed without a reference, so the writer must not be released before the multiplexer is
  // done with the sink.
  IKdsDvdSeqWriter* m_writer;
  std::vector<std::uint8_t> m_buffer;
};

}  // namespace

// Records the way a capture client does and turns the recording into a title.
// CompleteDirectRecording takes the place UpdateTitles has in the other tests, and UpdateMenus
// follows it as usual.
TEST(AuthoringRun, DirectRecordingBecomesATitle) {
  const auto dir = vmbtest::MakeScratchDir("direct");
  const std::string video = (dir / "v.m2v").string();
  const std::string make =
      "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=3:size=720x576:rate=25 -c:v mpeg2video -g 12 -bf 2 "
      "-b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 -f mpeg2video '" + video + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string image = (dir / "disc.img").string();
  std::filesystem::create_directories(dir / "mnt");
  kdvdrec_test::FileDrive drive(image, 32);
  FileDriveLookup lookup(drive);
  auto* recorder = new KdvdRecorder(nullptr, &lookup);
  recorder->AddRef();
  ASSERT_EQ(recorder->OpenDisc((dir / "mnt").string().c_str()), S_OK);
  ASSERT_EQ(recorder->BeginAuthoring(), S_OK);
  DWORD numbers[1] = {};
  // Refused as long as no direct recording has been prepared.
  EXPECT_EQ(recorder->CompleteDirectRecording(numbers), KDVD_E_SEQUENCE);

  IUnknown* unknown = nullptr;
  ASSERT_EQ(recorder->PrepareDiscForDirectRecording(0, dir.string().c_str(), nullptr, &unknown), S_OK);
  ASSERT_NE(unknown, nullptr);
  // The result is typed as IUnknown but carries the direct-recording interface. The cast adds no
  // reference, so one Release below is enough.
  auto* direct = static_cast<IKdvdDirectRecording*>(unknown);
  std::int32_t index = -1;
  std::uint32_t sectors = 0;
  ASSERT_EQ(direct->GetLargestFreeArea(&index, &sectors), S_OK);
  // The disc is still empty, so more than a quarter of its 400000 sectors must be free in one
  // stretch.
  EXPECT_GT(sectors, 100000u);
  IKdsDvdSeqWriter* writer = nullptr;
  // The index from GetLargestFreeArea picks the stretch the writer records into.
  ASSERT_EQ(direct->CreateSequenceWriter(index, &writer), S_OK);
  MediaInfo info{};
  ASSERT_EQ(ProbeMediaFile(video.c_str(), 0, &info), S_OK);
  ASSERT_EQ(writer->SetSourceInfo(&info), S_OK);
  CSuperMux mux;
  mux.pal = true;
  // 90000 ticks a second over 25 frames are 3600 ticks a frame.
  mux.frameDuration = 3600;
  mux.startTime = 17532;
  // One frame after the start, 21132, the same relation that OpenTitleAudio sets up for authored
  // titles.
  mux.firstPts = 17532 + 3600;
  CaptureSink sink(writer);
  ASSERT_EQ(mux.MuxVideo(video.c_str(), 1, &sink), S_OK);
  IKdsDvdSeqTitle* title = nullptr;
  // QueryInterface adds a reference to the writer's title side, so `title` and `writer` are each
  // released.
  ASSERT_EQ(writer->QueryInterface(IKdsDvdSeqTitle::Iid(), reinterpret_cast<void**>(&title)), S_OK);
  std::int32_t set = 0, number = 0;
  // Called after MuxVideo has run the sequence through. A null record is accepted here.
  ASSERT_EQ(title->AddRecordedTitle(nullptr, &set, &number), S_OK);
  EXPECT_EQ(set, 1);
  EXPECT_EQ(number, 1);
  title->Release();
  writer->Release();
  direct->Release();

  ASSERT_EQ(recorder->CompleteDirectRecording(numbers), S_OK);
  EXPECT_EQ(numbers[0], 1u);
  ASSERT_EQ(recorder->UpdateMenus(0x200000, "CAPTURE", nullptr), S_OK);
  recorder->Release();

  int status = 0;
  const std::string listing = Shell("lsdvd '" + image + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  // 75 frames are 3 seconds; a length listed just below that, such as 2.96, passes as well.
  EXPECT_TRUE(std::regex_search(listing, std::regex(R"(Title: 01, Length: 00:00:0[23]\.)"))) << listing;
}

namespace {

// The disc's VIDEO_TS and VIDEO_RM files copied out of the image into
// `folder`, as they would be seen where the disc is mounted.
void CopyDiscFiles(const std::string& image, const std::filesystem::path& folder) {
  int status = 0;
  const std::string files = Shell("isoinfo -f -i '" + image + "'", &status);
  ASSERT_EQ(status, 0) << files;
  std::istringstream lines(files);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("/VIDEO_TS/", 0) != 0 && line.rfind("/VIDEO_RM/", 0) != 0) continue;
    // Cuts off the version: /VIDEO_TS/VIDEO_TS.IFO;1 becomes /VIDEO_TS/VIDEO_TS.IFO. The
    // extraction below still uses the full line, as isoinfo knows the file by that name.
    const std::string name = line.substr(0, line.find(';'));
    // Skips the leading slash and takes the folder's name; VIDEO_TS and VIDEO_RM both have eight
    // letters.
    std::filesystem::create_directories(folder / name.substr(1, 8));
    const std::string target = (folder / name.substr(1)).string();
    ASSERT_EQ(std::system(("isoinfo -i '" + image + "' -x '" + line + "' > '" + target + "'").c_str()), 0);
  }
}

// A file that can't be opened gives an empty text.
std::string LogText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The title lengths in seconds, in the order of the listing; 00:01:05.500 gives 65.5. The title
// number is matched but not used.
std::vector<double> TitleLengths(const std::string& listing) {
  std::vector<double> lengths;
  const std::regex line(R"(Title: (\d+), Length: (\d+):(\d+):(\d+)\.(\d+))");
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), line); it != std::sregex_iterator(); ++it) {
    lengths.push_back(std::stod((*it)[2]) * 3600 + std::stod((*it)[3]) * 60 + std::stod((*it)[4]) +
                      std::stod((*it)[5]) / 1000);
  }
  return lengths;
}

}  // namespace

// Authors a disc, opens it again with a second recorder and adds to it. The lengths at the end
// show that the first title was cut, the second kept whole and the third added.
TEST(AuthoringRun, SecondSessionAddsATitleAndKeepsTheFirst) {
  const auto dir = vmbtest::MakeScratchDir("session");
  const std::string video = (dir / "v.m2v").string();
  const std::string make =
      "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=3:size=720x576:rate=25 -c:v mpeg2video -g 12 -bf 2 "
      "-b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 -f mpeg2video '" + video + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string image = (dir / "disc.img").string();
  const std::string work = (dir / "work").string();
  std::filesystem::create_directories(dir / "mnt");
  std::filesystem::create_directories(work);
  kdvdrec_test::FileDrive drive(image, 32);
  FileDriveLookup lookup(drive);
  { std::ofstream(dir / "RecLog.txt"); }
  // The log goes beside the module named here, which puts it into `dir`, where LogText reads it
  // below.
  RecLog().Init((dir / "module").string(), "RecLog.txt", "");

  // First session: a video and a photo title.
  {
    auto* recorder = new KdvdRecorder(nullptr, &lookup);
    recorder->AddRef();
    ASSERT_EQ(recorder->OpenDisc((dir / "mnt").string().c_str()), S_OK);
    ASSERT_EQ(recorder->BeginAuthoring(), S_OK);
    std::string paths = video;
    paths.push_back('\0');
    KdvdVideoTitleRecord film{};
    film.paths = paths.c_str();
    film.fileCount = 1;
    // The caller may pass null for the set and the number when it doesn't need them.
    ASSERT_EQ(recorder->AddTitleEx(&film, nullptr, nullptr), S_OK);
    Slides slides(2);
    KdvdPhotoTitleRecord photos{};
    photos.slides = &slides;
    photos.pal = 1;
    ASSERT_EQ(recorder->AddStillTitleEx(&photos, nullptr, nullptr), S_OK);
    DWORD numbers[2] = {};
    ASSERT_EQ(recorder->UpdateTitles(0, work.c_str(), numbers, nullptr), S_OK);
    ASSERT_EQ(recorder->UpdateMenus(0x200000, "SESSION1", nullptr), S_OK);
    // The recorder goes, while the drive and its lookup stay for the second session, which finds
    // the disc as this one left it.
    recorder->Release();
  }

  // Second session on the same disc: the video cut, the photos kept, a
  // photo title added.
  CopyDiscFiles(image, dir / "mnt");
  {
    auto* recorder = new KdvdRecorder(nullptr, &lookup);
    recorder->AddRef();
    ASSERT_EQ(recorder->OpenDisc((dir / "mnt").string().c_str()), S_OK);
    DWORD programs = 0;
    // The two titles of the first session, found through the files just copied into the mount
    // folder.
    ASSERT_EQ(recorder->GetProgramCount(&programs), S_OK);
    ASSERT_EQ(programs, 2u);
    ASSERT_EQ(recorder->BeginAuthoring(), S_OK);
    KdvdOnDiscTitleRecord kept{};
    // Indexes start at 0, so with two programs the index 2 is one past the last and is refused.
    kept.titleIndex = programs;
    EXPECT_EQ(recorder->AddOnDiscTitle(&kept, nullptr, nullptr), E_INVALIDARG);
    for (DWORD p = 0; p < programs; ++p) {
      kept.titleIndex = p;
      // The video is cut to frames 25 to 75: its VOBUs in that range form
      // a cell of their own, so their NAV packs are rewritten in place.
      kept.firstCell = p == 0 ? 25 : 0;
      // Both values 0 keep the whole title, as the four seconds expected of the photo title below
      // confirm.
      kept.lastCell = p == 0 ? 75 : 0;
      DWORD set = 0, number = 0;
      ASSERT_EQ(recorder->AddOnDiscTitle(&kept, &set, &number), S_OK) << p;
      EXPECT_EQ(set, 1u);
      // The title number starts at 1, the index at 0.
      EXPECT_EQ(number, p + 1);
    }
    Slides slides(3);
    KdvdPhotoTitleRecord photos{};
    photos.slides = &slides;
    photos.pal = 1;
    ASSERT_EQ(recorder->AddStillTitleEx(&photos, nullptr, nullptr), S_OK);
    DWORD numbers[3] = {};
    // The recorder's log is added to the message if this fails.
    ASSERT_EQ(recorder->UpdateTitles(0, work.c_str(), numbers, nullptr), S_OK) << LogText(dir / "RecLog.txt");
    // The kept titles stay first on the disc, the new one follows them.
    EXPECT_NE(LogText(dir / "RecLog.txt").find("Start update disc"), std::string::npos);
    EXPECT_EQ(numbers[0], 1u);
    EXPECT_EQ(numbers[1], 2u);
    EXPECT_EQ(numbers[2], 3u);
    ASSERT_EQ(recorder->UpdateMenus(0x200000, "SESSION2", nullptr), S_OK);
    recorder->Release();
  }

  int status = 0;
  const std::string listing = Shell("lsdvd '" + image + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  const std::vector<double> lengths = TitleLengths(listing);
  // The disc lists its titles, then the same titles for its recordings.
  ASSERT_GE(lengths.size(), 3u) << listing;
  // Frames 25 to 75 are 50 frames, 2 seconds at 25 a second. The cut goes by whole VOBUs, and a
  // group of 12 pictures lasts about half a second, hence the tolerance.
  EXPECT_NEAR(lengths[0], 2.0, 0.5) << listing;
  // The photo title of two slides kept from the first session, then the new one of three.
  EXPECT_NEAR(lengths[1], 4.0, 0.7) << listing;
  EXPECT_NEAR(lengths[2], 6.0, 0.7) << listing;
  const std::string vob = (dir / "title.vob").string();
  ASSERT_EQ(std::system(("isoinfo -i '" + image + "' -x '/VIDEO_TS/VTS_01_1.VOB;1' > '" + vob + "'").c_str()), 0);
  // Decodes the set's VOB from the start, across the cut title whose NAV packs were rewritten.
  const std::string decode = Shell("ffmpeg -nostdin -v error -i '" + vob + "' -f null -", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(decode, "");
}
