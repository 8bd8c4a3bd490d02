// Recordings made straight onto a disc image through the capture class,
// read back by lsdvd and libdvdread, and the disc's update path.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "capture/KLXOnDiscCaptureDVDDiscCompiler.h"
#include "capture/KLXOnDiscFileBasedCaptureDVDDiscCompiler.h"
#include "dvd/FileImageDrive.h"
#include "dvd/IsoFolderExport.h"
#include "dvd/KLXOnDiscDVDDiscCompiler.h"
#include "kdvdrec/mux/SuperMux.h"
#include "kdvdrec/recorder/KdvdRecorder.h"
#include "read/KLXDVDVRDiscReader.h"
#include "testing/TestEnvironment.h"

namespace discplan {
namespace {

// Standard error is merged into the returned text, so a failed tool's message reaches the
// assertion output. The status is what pclose reports, 0 for a clean exit. The command goes
// through a shell, which is why callers quote the paths they put in it.
std::string ShellOutput(const std::string& command, int* status) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    *status = ::pclose(p);
  }
  return out;
}

// Returns the titles' lengths in seconds, in listing order; the title number is matched but not
// used. "Length: 00:01:05.500" gives 0 * 3600 + 1 * 60 + 5 + 500 / 1000 = 65.5. Text without a
// matching line gives an empty vector, so callers check the size before indexing.
std::vector<double> Lengths(const std::string& listing) {
  std::vector<double> lengths;
  const std::regex line(R"(Title: (\d+), Length: (\d+):(\d+):(\d+)\.(\d+))");
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), line); it != std::sregex_iterator(); ++it) {
    lengths.push_back(std::stod((*it)[2]) * 3600 + std::stod((*it)[3]) * 60 + std::stod((*it)[4]) +
                      std::stod((*it)[5]) / 1000);
  }
  return lengths;
}

// Binary mode keeps every byte, which the size and equality checks on streams and IFO files rely
// on. A file that cannot be opened reads as an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The multiplexer's VOBUs handed to a sequence writer, as a capture
// client feeds them.
class WriterSink final : public kdvdrec::IVobuSink {
 public:
  explicit WriterSink(kdvdrec::IKdsDvdSeqWriter* writer) : writer_(writer) {}
  HRESULT Open() override { return S_OK; }
  // The same vector is lent out for every VOBU. The multiplexer fills it, and Commit copies it
  // into the writer's memory before it is lent again.
  HRESULT GetBuffer(std::vector<std::uint8_t>** buffer) override {
    *buffer = &buffer_;
    return S_OK;
  }
  // Moves one VOBU from the lent vector to the writer in three steps: get the writer's buffer,
  // copy the packs, report them ready. A failure at any step is returned to the multiplexer.
  HRESULT Commit(int packs, int frames, int flags) override {
    std::uint8_t* target = nullptr;
    std::int32_t blocks = 0;
    if (HRESULT hr = writer_->GetNextVobuBuffer(&target, &blocks); FAILED(hr)) return hr;
    // The buffer offered first may have fewer blocks than this VOBU has packs. In that case a
    // buffer of the needed size replaces the target before anything is copied.
    if (packs > blocks && FAILED(writer_->GetBlockBuffer(&target, packs))) return E_FAIL;
    // A pack fills one 2048-byte DVD sector, so 3 packs copy 6144 bytes.
    std::memcpy(target, buffer_.data(), static_cast<std::size_t>(packs) * 2048);
    // The writer takes frames before packs, the reverse of Commit's own parameter order.
    return writer_->VobuDataReady(frames, packs, static_cast<std::uint32_t>(flags));
  }
  HRESULT Close() override { return writer_->EndSequence(); }

 private:
  // Borrowed without a reference, so the writer must outlive the sink.
  kdvdrec::IKdsDvdSeqWriter* writer_;
  std::vector<std::uint8_t> buffer_;
};

// Plays the part of a capture client for one clip: probes the file, tells the writer what the
// source is, then multiplexes the video into it through a WriterSink. The first failing step ends
// it and its result is returned.
HRESULT Record(kdvdrec::IKdsDvdSeqWriter* writer, const std::string& clip) {
  kdvdrec::MediaInfo info{};
  if (HRESULT hr = kdvdrec::ProbeMediaFile(clip.c_str(), 0, &info); FAILED(hr)) return hr;
  if (HRESULT hr = writer->SetSourceInfo(&info); FAILED(hr)) return hr;
  kdvdrec::CSuperMux mux;
  mux.pal = true;
  // One frame at 25 frames a second on MPEG's 90 kHz clock: 90000 / 25 = 3600. It has to agree
  // with the rate the clips are encoded at.
  mux.frameDuration = 3600;
  mux.startTime = 17532;
  // The first picture is shown one frame after the start time: 17532 + 3600 = 21132.
  mux.firstPts = 17532 + 3600;
  WriterSink sink(writer);
  return mux.MuxVideo(clip.c_str(), 1, &sink);
}

// Any object that is not the capture's current writer.
class Stranger final : public IUnknown {
 public:
  // Refuses every interface, IUnknown included, and clears the pointer so that a caller never sees
  // a stale one.
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the object lives on the stack and nothing may delete it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
};

class CaptureDisc : public ::testing::Test {
 protected:
  // Makes two silent PAL elementary streams that differ in both picture and length, 3 and 5
  // seconds, so that a mix-up of the recordings shows in the bytes as well as in the listing. The
  // mount folder stays empty, standing for a blank disc.
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("capture");
    for (int i = 0; i < 2; ++i) {
      clips[i] = (dir / ("clip" + std::to_string(i) + ".m2v")).string();
      const std::string make = "ffmpeg -nostdin -v fatal -y -f lavfi -i " +
                               std::string(i == 0 ? "testsrc=duration=3" : "smptebars=duration=5") +
                               ":size=720x576:rate=25 -c:v mpeg2video -g 12 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k "
                               "-aspect 4:3 -f mpeg2video '" + clips[i] + "'";
      ASSERT_EQ(std::system(make.c_str()), 0);
    }
    image = (dir / "disc.img").string();
    mounted = (dir / "mnt").string();
    temp = (dir / "temp").string();
    std::filesystem::create_directories(mounted);
    std::filesystem::create_directories(temp);
  }
  // A reader whose recorder works on `drive`.
  static KLXDVDVRDiscReader* ReaderOn(FileImageDrive& drive) {
    // The reader is returned with one reference, which the caller releases. Its factory keeps the
    // drive by reference, so the drive must outlive the reader.
    auto* reader = new KLXDVDVRDiscReader;
    reader->AddRef();
    reader->SetRecorderFactory([&drive](kdvdrec::IKdvdDiscAccess** access) {
      auto* recorder = new kdvdrec::KdvdRecorder(nullptr, &drive);
      recorder->AddRef();
      *access = recorder;
      return S_OK;
    });
    return reader;
  }

  std::filesystem::path dir;
  std::string clips[2];
  std::string image, mounted, temp;
};

// Two recordings on a blank disc: each programme serves its own stream and
// title, the finished disc lists both with their lengths, updating the disc
// afterwards keeps them, and a video file added by the file-based class
// comes after them.
TEST_F(CaptureDisc, TwoRecordingsThenUpdate) {
  {
    FileImageDrive drive(image, true);
    ASSERT_TRUE(drive.IsOpen());
    {
      // A blank disc has nothing to update.
      KLXDVDVRDiscReader* blank = ReaderOn(drive);
      ASSERT_EQ(blank->Open(mounted.c_str(), 0, 0), S_OK);
      EXPECT_EQ(blank->UpdateDisc(temp.c_str(), nullptr, nullptr, 0), KLX_E_NOT_UPDATABLE);
      blank->Release();
    }
    auto* capture = new KLXOnDiscCaptureDVDDiscCompiler;
    capture->AddRef();
    // ReaderOn's single reference passes to the capture object through the out pointer, so nothing
    // is released here.
    capture->SetReaderFactory([&drive](IKLXDiscRead** reader) {
      *reader = ReaderOn(drive);
      return S_OK;
    });
    IKLXCaptureRecording* recording = capture;
    IKLXDiscPrograms* programs = capture;
    kdvdrec::IKdsDvdSeqWriter* writer = nullptr;
    // The refusals between here and Prepare pin the order of calls: open the disc, prepare, then
    // ask for a sequence writer.
    EXPECT_EQ(recording->PrepareDirectRecording(0, nullptr, nullptr), E_FAIL) << "no disc yet";
    EXPECT_EQ(capture->OpenDisc(nullptr, temp.c_str(), 0, 0), E_FAIL);
    ASSERT_EQ(capture->OpenDisc(mounted.c_str(), temp.c_str(), 0, 0x656E), S_OK);
    EXPECT_EQ(recording->NewSequenceWriter(&writer), E_FAIL) << "not prepared";
    ASSERT_EQ(recording->Prepare(0, nullptr), S_OK);

    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(recording->NewSequenceWriter(&writer), S_OK);
      kdvdrec::SeqSummary summary{};
      IUnknown* result = nullptr;
      // With a writer handed out but its recording not finished, both queries must answer "not
      // finished". They are asked again after RecordingFinished and must then succeed.
      EXPECT_EQ(recording->GetSummary(&summary), KLX_E_NOT_FINISHED);
      EXPECT_EQ(capture->GetRecordingResult(&result), KLX_E_NOT_FINISHED);
      ASSERT_EQ(Record(writer, clips[i]), S_OK);
      Stranger stranger;
      // The refusal must also leave the recording as it was, because the next call finishes it
      // with the real writer.
      EXPECT_EQ(recording->RecordingFinished(&stranger, 0, nullptr), E_FAIL) << "not the current writer";
      ASSERT_EQ(recording->RecordingFinished(writer, 0, nullptr), S_OK);
      ASSERT_EQ(capture->GetRecordingResult(&result), S_OK);
      result->Release();
      EXPECT_EQ(recording->GetSummary(&summary), S_OK);
      EXPECT_GE(summary.lastProgram, 1);
    }

    LONG count = 0;
    // Filled with 9, which is no valid index here, so the 0 and 1 checked below can only have been
    // written by GetOrder.
    BYTE order[4] = {9, 9, 9, 9};
    ASSERT_EQ(programs->GetOrder(&count, order), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    // Each programme's stream is its own recording's.
    std::string saved[2];
    for (int i = 0; i < 2; ++i) {
      saved[i] = (dir / ("saved" + std::to_string(i) + ".vob")).string();
      ASSERT_EQ(programs->SaveToFile(i, saved[i].c_str(), nullptr), S_OK) << i;
      IKXTitleInfo* title = nullptr;
      ASSERT_EQ(programs->GetTitleInfo(i, &title), S_OK);
      // Starts at -1 so that the 0 expected below proves the call wrote a length, that of an empty
      // name.
      LONG nameLength = -1;
      title->GetInfoName(nullptr, &nameLength, nullptr);
      EXPECT_EQ(nameLength, 0);
      EXPECT_EQ(title->GetG(), 0);
      title->Release();
      IKXChapter* chapter = nullptr;
      ASSERT_EQ(programs->GetChapter(i, 1, &chapter), S_OK);
      chapter->Release();
      EXPECT_EQ(programs->GetChapter(i, 99, &chapter), E_FAIL);
    }
    // The clips differ in length and picture: so do the saved streams,
    // each as long as its own recording's packs.
    for (int i = 0; i < 2; ++i) {
      kdvdrec::SeqSummary summary{};
      ASSERT_EQ(programs->GetAttributes(i, &summary), S_OK);
      EXPECT_EQ(std::filesystem::file_size(saved[i]), static_cast<std::uintmax_t>(summary.packs) * 2048) << i;
    }
    const std::string first = FileText(saved[0]), second = FileText(saved[1]);
    // Makes sure the first stream is longer than the 100000-byte prefix compared below.
    EXPECT_GT(first.size(), 100000u);
    EXPECT_NE(first.size(), second.size());
    EXPECT_NE(first.substr(0, 100000), second.substr(0, 100000));
    IKXTitleInfo* none = nullptr;
    // Programmes count from 0, so 2 is the first index past the two recordings.
    EXPECT_EQ(programs->GetTitleInfo(2, &none), E_INVALIDARG);

    ASSERT_EQ(capture->Compile(1, mounted.c_str(), nullptr, nullptr, 0, "CAPTURE", temp.c_str(), nullptr, 0, 0,
                               nullptr),
              S_OK);
    EXPECT_EQ(capture->GetLastResult(), S_OK);
    // Only the sum over the two title sets is fixed; how the recordings are divided between them
    // is left open.
    EXPECT_EQ(capture->Placement().titlesPerSet[1] + capture->Placement().titlesPerSet[2], 2u);
    // Released while the drive still exists, since the factories refer to it. The scope then
    // closes the drive before lsdvd and libdvdread open the image.
    capture->Release();
  }
  int status = 0;
  std::string listing = ShellOutput("lsdvd '" + image + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  std::vector<double> lengths = Lengths(listing);
  ASSERT_GE(lengths.size(), 2u) << listing;
  // The tolerance accepts 2.3 to 3.7 seconds here and 4.3 to 5.7 on the next line. The ranges do
  // not overlap, so swapped titles fail.
  EXPECT_NEAR(lengths[0], 3.0, 0.7) << listing;
  EXPECT_NEAR(lengths[1], 5.0, 0.7) << listing;
  dvd_reader_t* dvd = DVDOpen(image.c_str());
  ASSERT_NE(dvd, nullptr);
  // File 0 is the video manager, whose title table must list both recordings.
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr);
  EXPECT_GE(vmg->tt_srpt->nr_of_srpts, 2);
  ifoClose(vmg);
  DVDClose(dvd);

  // The disc as a mounted disc shows it, updated in place.
  const std::string again = (dir / "mnt2").string();
  ASSERT_EQ(ExportIsoFolders(image, {"VIDEO_TS", "VIDEO_RM"}, again), S_OK);
  {
    FileImageDrive drive(image, false);
    KLXDVDVRDiscReader* reader = ReaderOn(drive);
    reader->SetCompilerFactory([&drive](IKLXOnDiscDVDCompile** out) {
      auto* compiler = new KLXOnDiscDVDDiscCompiler;
      compiler->AddRef();
      // The reader and the compiler it creates each make their own recorder, but both work on the
      // same drive and therefore on the same image.
      compiler->Core().SetRecorderFactory([&drive](kdvdrec::IKdvdDiscAccess** access) {
        auto* recorder = new kdvdrec::KdvdRecorder(nullptr, &drive);
        recorder->AddRef();
        *access = recorder;
        return S_OK;
      });
      *out = compiler;
      return S_OK;
    });
    ASSERT_EQ(reader->Open(again.c_str(), 0, 0), S_OK);
    EXPECT_EQ(reader->UpdateDisc(temp.c_str(), nullptr, nullptr, 0), S_OK);
    reader->Release();
  }
  // The disc was written again: its manager files are new ones.
  const std::string after = (dir / "mnt3").string();
  ASSERT_EQ(ExportIsoFolders(image, {"VIDEO_TS", "VIDEO_RM"}, after), S_OK);
  EXPECT_NE(FileText(again + "/VIDEO_TS/VIDEO_TS.IFO"), FileText(after + "/VIDEO_TS/VIDEO_TS.IFO"));
  listing = ShellOutput("lsdvd '" + image + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  lengths = Lengths(listing);
  ASSERT_GE(lengths.size(), 2u) << listing;
  EXPECT_NEAR(lengths[0], 3.0, 0.7) << listing;
  EXPECT_NEAR(lengths[1], 5.0, 0.7) << listing;

  // A video file added after the disc's programmes by the file-based class.
  {
    FileImageDrive drive(image, false);
    auto* files = new KLXOnDiscFileBasedCaptureDVDDiscCompiler;
    files->AddRef();
    files->SetReaderFactory([&drive](IKLXDiscRead** reader) {
      *reader = ReaderOn(drive);
      return S_OK;
    });
    files->Core().SetRecorderFactory([&drive](kdvdrec::IKdvdDiscAccess** access) {
      auto* recorder = new kdvdrec::KdvdRecorder(nullptr, &drive);
      recorder->AddRef();
      *access = recorder;
      return S_OK;
    });
    IKLXFileTitles* titles = files;
    IKLXDiscPrograms* programs = files;
    // The import flag brings in the two recorded programmes, which is why the file added below
    // becomes the third.
    ASSERT_EQ(files->OpenDisc(after.c_str(), temp.c_str(), kOpenImportPrograms, 0), S_OK);
    IKXVideoTitle* video = nullptr;
    ASSERT_EQ(titles->NewTitle(&video, 0, 0), S_OK);
    ASSERT_EQ(video->SetFile(clips[0].c_str(), 0, 0, 0, 0), S_OK);
    video->AddChapter(0, kChapterVisible, nullptr);
    ASSERT_EQ(titles->ConfirmTitle(video, 0), S_OK);
    ASSERT_EQ(titles->ConfirmTitle(video, 0), S_OK);
    EXPECT_EQ(files->ConfirmedTitles(), 1) << "a title counts once";
    LONG count = 0;
    BYTE order[4] = {9, 9, 9, 9};
    ASSERT_EQ(programs->GetOrder(&count, order), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(order[2], 2);
    LONG attributes[6] = {};
    // For a programme that comes from a file the attributes are six LONGs, where the recordings
    // above filled a SeqSummary.
    ASSERT_EQ(programs->GetAttributes(2, attributes), S_OK);
    EXPECT_EQ(std::vector<LONG>(attributes, attributes + 6), (std::vector<LONG>{3, 1, 1, 1, 0, 1}));
    EXPECT_EQ(programs->GetAttributes(3, attributes), E_FAIL);
    const std::string saved = (dir / "file.m2v").string();
    ASSERT_EQ(programs->SaveToFile(2, saved.c_str(), nullptr), S_OK);
    // A file programme is saved as the source file itself, byte for byte, not as a multiplexed
    // stream.
    EXPECT_EQ(FileText(saved), FileText(clips[0]));
    ASSERT_EQ(files->Compile(1, after.c_str(), nullptr, nullptr, 0, "FILES", temp.c_str(), nullptr, 0, 0, nullptr),
              S_OK);
    video->Release();
    files->Release();
  }
  listing = ShellOutput("lsdvd '" + image + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  lengths = Lengths(listing);
  ASSERT_GE(lengths.size(), 3u) << listing;
  EXPECT_NEAR(lengths[0], 3.0, 0.7) << listing;
  EXPECT_NEAR(lengths[1], 5.0, 0.7) << listing;
  // The added title was made from the first clip, so it lasts 3 seconds again.
  EXPECT_NEAR(lengths[2], 3.0, 0.7) << listing;
}

// Before an open nothing is there to record on or list.
TEST_F(CaptureDisc, OperationsBeforeAnOpen) {
  auto* capture = new KLXOnDiscCaptureDVDDiscCompiler;
  capture->AddRef();
  IKLXCaptureRecording* recording = capture;
  IKLXDiscPrograms* programs = capture;
  IKXContentCenterEdit* project = nullptr;
  IUnknown* result = nullptr;
  // Starts at -1 to show that GetCount succeeds and writes 0 even without a disc, while the calls
  // that need one fail.
  LONG count = -1;
  EXPECT_EQ(recording->Prepare(0, nullptr), E_FAIL);
  EXPECT_EQ(recording->GetProject(&project), E_FAIL);
  EXPECT_EQ(capture->GetRecordingResult(&result), E_NOINTERFACE);
  EXPECT_EQ(recording->GetTitleStream(&result), E_NOINTERFACE);
  EXPECT_EQ(programs->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(capture->Compile(1, "x", nullptr, nullptr, 0, "", "y", nullptr, 0, 0, nullptr), E_FAIL);
  // A refused Compile is remembered too: the last result repeats its error.
  EXPECT_EQ(capture->GetLastResult(), E_FAIL);
  capture->Release();
}

}  // namespace
}  // namespace discplan
