// Authors one video title (MPEG-2 with AC-3, made once by ffmpeg) and one
// photo title of generated stills into a DVD image: ours through the
// recorder onto a drive that is the image file; the peer codes the stills
// with ffmpeg, multiplexes the video with ffmpeg's DVD muxer, authors both
// with dvdauthor and makes the image with xorriso (whose mkisofs emulation
// takes neither -dvd-video nor -udf: an ISO 9660 image of the folder). The two run in turn, the
// one that goes first changing each round; outputs are removed after each
// run and not timed. Prints the median seconds and xorriso + dvdauthor's
// time over ours (above 1 ours is faster).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FileDrive.h"
#include "GeneratedPhoto.h"
#include "bench/BenchCommon.h"
#include "kdvdrec/image/DriveFacts.h"
#include "kdvdrec/recorder/KdvdRecorder.h"

namespace fs = std::filesystem;
using namespace kdvdrec;

namespace {

// At 2048 bytes a sector this is 4,700,372,992 bytes.
constexpr DWORD kImageSectors = 2295104;  // a single-layer DVD
constexpr int kSlideWidth = 1024, kSlideHeight = 768;

// Unset or empty text, text that does not start with a number, zero and negative values all give
// the fallback, so callers get a positive count as long as the fallback is positive. strtol stops
// at the first character that is no digit: "12x" gives 12.
long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  const long value = text && *text ? std::strtol(text, nullptr, 10) : fallback;
  return value > 0 ? value : fallback;
}

// Whatever name is asked for, the answer is the one drive given at construction, described as a
// blank-sized DVD with random writing. The drive is held by reference and must outlive this
// object.
class ImageLookup final : public IDiscDriveLookup {
public:
  explicit ImageLookup(kdvdrec_test::FileDrive& drive) : m_drive(drive) {}
  void Lookup(const std::string&, DiscDriveFacts* facts) override {
    facts->mediaFlags = burnhub::kMediaRandomWrite | burnhub::kMediaDvd | burnhub::kMediaPresent;
    facts->capacity = kImageSectors;
    facts->recordable = RecordableCapacity(facts->mediaFlags, kImageSectors);
    // The reference is taken before the pointer is handed out, so that the receiver has one of its
    // own to release, as COM's convention has it.
    m_drive.AddRef();
    facts->drive = &m_drive;
  }

private:
  kdvdrec_test::FileDrive& m_drive;
};

// Generated photos, two seconds each; the peer gets the same pictures as files.
class Slides final : public IKdvdSlideProvider {
public:
  explicit Slides(int count) : m_count(count) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // No counting: the object lives on the stack of AuthorOurs, so Release must not delete it. The
  // fixed results merely look like a live object's.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetSlideCount(int* count) override {
    *count = m_count;
    return S_OK;
  }
  // The 2 seconds here, those in GetSlideLayout and the peer's -framerate 1/2 must change
  // together, or the two sides make shows of different lengths.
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
  // The same constants give the size of the peer's PPM files in main.
  HRESULT GetSlideSize(int, int* w, int* h, int* num, int* den) override {
    *w = kSlideWidth;
    *h = kSlideHeight;
    *num = *den = 1;
    return S_OK;
  }
  // The seed is index + 1, as main uses for the peer's files, so slide 0 and s000.ppm come from
  // the same seed.
  HRESULT RenderSlide(int index, int w, int h, std::uint8_t* rgb) override {
    const auto photo = kdvdrec_test::GeneratedPhoto(w, h, static_cast<unsigned>(index + 1));
    // Rows in the target are padded to a multiple of 4 bytes: a width of 1022 has 3066 bytes of
    // pixels and a stride of 3068. The generated photo has no padding.
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    for (int r = 0; r < h; ++r) {
      // The target is filled bottom-up: for r = 0 the photo's last row, h - 1, is copied. WritePpm
      // writes the same data unflipped, since a PPM starts with its top row.
      std::memcpy(rgb + r * stride, photo.data() + static_cast<std::size_t>(h - 1 - r) * w * 3,
                  static_cast<std::size_t>(w) * 3);
    }
    return S_OK;
  }

private:
  int m_count;
};

bool AuthorOurs(const fs::path& video, const fs::path& audio, int stills, const fs::path& image,
                const fs::path& work) {
  kdvdrec_test::FileDrive drive(image.string(), 256);
  ImageLookup lookup(drive);
  auto* recorder = new KdvdRecorder(nullptr, &lookup);
  recorder->AddRef();
  // Releases the recorder on each way out. Declared after the drive and the lookup, it is
  // destroyed before them, so both still exist while the recorder is released.
  struct Hold {
    KdvdRecorder* r;
    ~Hold() { r->Release(); }
  } hold{recorder};
  fs::create_directories(work / "mnt");
  if (FAILED(recorder->OpenDisc((work / "mnt").c_str())) || FAILED(recorder->BeginAuthoring())) return false;
  std::string paths = video.string();
  // With the terminator that c_str() adds, the text ends in two null characters, the usual end of
  // a list of strings; here the list has one path.
  paths.push_back('\0');
  const std::string audioPath = audio.string();
  KdvdVideoTitleRecord film{};
  film.paths = paths.c_str();
  film.fileCount = 1;
  // The record holds bare pointers, so paths and audioPath must stay alive and unchanged through
  // the calls below.
  film.audioPath = audioPath.c_str();
  Slides slides(stills);
  KdvdPhotoTitleRecord photos{};
  photos.slides = &slides;
  photos.pal = 1;
  DWORD numbers[2] = {};
  // The order matters: both titles are added before UpdateTitles, and the menus come last. The
  // first failing call ends the chain and makes the result false.
  return SUCCEEDED(recorder->AddTitleEx(&film, nullptr, nullptr)) &&
         SUCCEEDED(recorder->AddStillTitleEx(&photos, nullptr, nullptr)) &&
         SUCCEEDED(recorder->UpdateTitles(0, work.c_str(), numbers, nullptr)) &&
         SUCCEEDED(recorder->UpdateMenus(0x200000, "PHOTOS", nullptr));
}

// Four programs run in a chain, each needing files from earlier steps, and the first failure stops
// it. The film is copied without recoding; the stills are coded here, inside the round.
bool AuthorPeer(const fs::path& video, const fs::path& audio, const fs::path& stillsDir, const fs::path& image,
                const fs::path& work) {
  const fs::path film = work / "film.vob", show = work / "show.vob", disc = work / "disc";
  const fs::path xml = work / "disc.xml";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // dvdauthor reads it. Each pgc is one title, film first, as in AuthorOurs.
  std::ofstream(xml) << "<dvdauthor dest=\"" << disc.string() << "\"><vmgm/><titleset><titles>"
                     << "<pgc><vob file=\"" << film.string() << "\"/></pgc>"
                     << "<pgc><vob file=\"" << show.string() << "\"/></pgc>"
                     << "</titles></titleset></dvdauthor>\n";
  setenv("VIDEO_FORMAT", "PAL", 1);
  // For the stills, a 1024x768 picture is scaled to 720x540 and centred in 720x576 with 18 black
  // lines above and below. One picture each 2 seconds at 25 frames a second makes 50 frames a
  // picture.
  return vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", video.string(), "-i", audio.string(),
                               "-map", "0:v", "-map", "1:a", "-c", "copy", "-f", "dvd", film.string()}) &&
         vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-framerate", "1/2", "-i",
                               (stillsDir / "s%03d.ppm").string(), "-vf",
                               "scale=720:576:force_original_aspect_ratio=decrease,pad=720:576:-1:-1,fps=25",
                               "-c:v", "mpeg2video", "-g", "12", "-b:v", "6M", "-maxrate", "9M", "-bufsize", "1835k",
                               "-f", "dvd", show.string()}) &&
         vmbbench::RunProgram({"sh", "-c", "dvdauthor -x '" + xml.string() + "' >/dev/null 2>&1"}) &&
         vmbbench::RunProgram({"xorriso", "-as", "mkisofs", "-quiet", "-V", "PHOTOS", "-o", image.string(),
                               disc.string()});
}

bool WritePpm(const fs::path& path, int w, int h, unsigned seed) {
  const auto photo = kdvdrec_test::GeneratedPhoto(w, h, seed);
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  out.write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
  // A file that could not be opened also ends here as false, since the stream keeps its failed
  // state through the writes.
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  // The argument wins over the environment. An argument of 0 or of no number becomes 1 minute,
  // while such a value in the variable gives 5.
  const long minutes = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : EnvNumber("DVD_AUTHOR_MINUTES", 5);
  const int stills = static_cast<int>(EnvNumber("DVD_AUTHOR_STILLS", 100));
  const int rounds = static_cast<int>(EnvNumber("DVD_AUTHOR_ROUNDS", 3));
  const fs::path scratch = vmbbench::MakeScratchFolder("bench-dvd-author");
  if (scratch.empty()) return 1;
  const fs::path video = scratch / "v.m2v", audio = scratch / "a.ac3", stillsDir = scratch / "stills";
  fs::create_directories(stillsDir);
  const std::string n = std::to_string(minutes * 60);
  // One run writes two separate streams, video and sound, because the recorder takes them as two
  // files; the peer multiplexes them in its own round. The default of 5 minutes makes n 300
  // seconds.
  if (!vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", "2", "-f", "lavfi", "-i",
                             "testsrc2=size=720x576:rate=25:duration=" + n, "-c:v", "mpeg2video", "-g", "12", "-bf",
                             "2", "-b:v", "6M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", "-f",
                             "mpeg2video", video.string(), "-f", "lavfi", "-i", "sine=duration=" + n, "-ar", "48000",
                             "-ac", "2", "-c:a", "ac3", "-b:a", "192k", audio.string()})) {
    std::fprintf(stderr, "the streams cannot be made\n");
    return 1;
  }
  for (int i = 0; i < stills; ++i) {
    char name[32];
    // The name must fit the pattern s%03d.ppm that AuthorPeer gives to ffmpeg, numbered from 0
    // without gaps.
    std::snprintf(name, sizeof name, "s%03d.ppm", i);
    if (!WritePpm(stillsDir / name, kSlideWidth, kSlideHeight, static_cast<unsigned>(i + 1))) return 1;
  }
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  const fs::path ours = scratch / "ours.img", peer = scratch / "peer.iso";
  bool oursOk = true, peerOk = true;
  const vmbbench::Alternated t = vmbbench::Alternate(
      rounds,
      [&] {
        const fs::path work = scratch / "ours-work";
        fs::create_directories(work);
        // The call stands left of && so that it runs in each round even after a failure, while one
        // failure keeps the flag false to the end.
        oursOk = AuthorOurs(video, audio, stills, ours, work) && oursOk;
        std::error_code ec;
        fs::remove(ours, ec);
        fs::remove_all(work, ec);
      },
      [&] {
        const fs::path work = scratch / "peer-work";
        fs::create_directories(work);
        peerOk = AuthorPeer(video, audio, stillsDir, peer, work) && peerOk;
        std::error_code ec;
        fs::remove(peer, ec);
        // Clears the disc folder too, so that the next round's dvdauthor starts from an empty
        // place. The error code form does not throw when a failed run left nothing to remove.
        fs::remove_all(work, ec);
      });
  std::error_code ec;
  fs::remove_all(scratch, ec);
  // One failed round on either side withholds all the times. If both sides failed, the message
  // names the recorder.
  if (!oursOk || !peerOk) {
    std::fprintf(stderr, "%s failed\n", oursOk ? "ffmpeg, dvdauthor or xorriso" : "the recorder");
    return 1;
  }
  std::printf("\nDVD of %ld minutes of MPEG-2 and %d stills, %d rounds (medians)\n", minutes, stills, rounds);
  std::printf("  ours                        %8.2f s\n", t.MedianA());
  std::printf("  ffmpeg + dvdauthor + xorriso %7.2f s\n", t.MedianB());
  // This can differ from the ratio of the two medians above: with ours 10, 20, 30 s and theirs 20,
  // 20, 90 s the ratios are 2, 1 and 3, so 2 is shown, though both medians are 20.
  std::printf("  theirs over ours: %.2f (median of the rounds' ratios)\n", t.MedianRatio());
  return 0;
}
