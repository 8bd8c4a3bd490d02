/*
 * Runs one save as a dialogue with the video library. RunVideoSave puts a SaveJob on its stack,
 * publishes it through t_job and calls kVideoSaveVideo, which comes back through SaveCallback for
 * preparation, frames, sound, progress and cleanup. The prepare commands work out whether the
 * source's streams can be copied, the COPY_OK commands bring the library's permission, and the
 * frame and segment answers copy where both hold. TrimSave and ConvertSave set up the save record,
 * run the job and turn its -1, 0 or 1 into the public result codes.
 */
#include "vmbvideo/VideoSave.h"

#include <strings.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "K32VIDEO/Writers.h"
#include "k32Comm/ErrorRecord.h"
#include "kvwmeprofile/kvWMEProfile.h"
#include "vmbvideo/SaveRules.h"
#include "vmbvideo/VideoSettings.h"

namespace vmbvideo {

namespace {

constexpr int kSaveSource = 16061;
constexpr int kFrameSource = 16069;

// What the library's callback works on during one save.
struct SaveJob {
  int mode = kModeRange;
  int64_t rangeStart = 0, rangeEnd = 0;
  // Borrowed from RunVideoSave's caller, which has to keep the record alive until the save
  // returns.
  const KVIDEOFILEINFO* source = nullptr;
  KVIDEOFILEINFO reading{};  // the reader's own copy of the source's record
  const SaveProgress* progress = nullptr;
  // Allowed is the library's word from the COPY_OK commands, possible is this file's own finding;
  // a stream is copied when both are true.
  bool videoCopyAllowed = false, soundCopyAllowed = false;
  bool videoCopyPossible = false, soundCopyPossible = false;
  // The library gets the addresses of these blocks, so they live in the job instead of in the
  // callback's frame. A later answer for the same stream overwrites the earlier one.
  KVIDEOSEGMENT videoBlock{}, soundBlock{};
  bool videoBlockReady = false, soundBlockReady = false;
  KVIDEOREADSTATE reader{};
  bool readerOpen = false;
  std::vector<uint8_t> black;  // the frame for pictures that cannot be read
  int64_t firstSample = 0, lastSample = 0;
  int outputFrames = 0;
  int progressRange = 0, position = 0;
  double soundFrames = 0;
};

// The callback finds its job here; as the pointer is per thread, saves on different threads do not
// see each other's job.
thread_local SaveJob* t_job = nullptr;

// A source without a rate counts as 25 frames a second, which also keeps divisions by the rate
// away from zero.
uint32_t SourceRate(const KVIDEOFILEINFO& info) { return info.dwFrameRate ? info.dwFrameRate : 25000; }

void FillSegmentPath(KVIDEOSEGMENT& block, const KVIDEOFILEINFO& source) {
  std::memcpy(block.szPath, source.szFileName, sizeof block.szPath);
  block.szPath[sizeof block.szPath - 1] = 0;
}

const uint8_t* BlackFrame(SaveJob& job, int width, int height) {
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  const size_t size = sizeof(BITMAPINFOHEADER) + stride * size_t(height);
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(job.black.data());
  // The size test comes first, so the header is read only from a buffer that holds one. The sides
  // are compared too because different sides can give the same size.
  if (job.black.size() != size || h->biWidth != width || h->biHeight != height) {
    job.black.assign(size, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(job.black.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biSizeImage = DWORD(stride * size_t(height));
  }
  return job.black.data();
}

int Step(SaveJob& job) {
  // The position counts even when nobody listens, and a progress answer of 0 travels back to the
  // library as the cancel.
  ++job.position;
  if (!job.progress || !*job.progress) return 1;
  return (*job.progress)(2, job.position, job.progressRange) == 0 ? 0 : 1;
}

// Answers a frame request: a segment the library reads itself, or the frame
// read at the output's size (black where it cannot be read).
int AnswerFrame(SaveJob& job, KVIDEOSAVEINFO& save, int parameter, int* kind, void** data) {
  if (job.videoCopyAllowed && job.videoCopyPossible) {
    // The requested index is used without rescaling: with a range of 100 to 200 (exclusive),
    // request 30 stands for source frames 130 to 199.
    const Segment segment = CopySegment(job.rangeStart, job.rangeEnd, parameter);
    if (!segment.Empty()) {
      job.videoBlock.first = DWORD(segment.first);
      job.videoBlock.end = DWORD(segment.end);
      FillSegmentPath(job.videoBlock, *job.source);
      *kind = KVSAVE_DATA_SEGMENT;
      *data = &job.videoBlock;
      return 1;
    }
  }
  // Turns an output index into a source frame: request 60 of a 30 fps output from a 25 fps source
  // is 50 frames past the range start.
  const int frame = int(job.rangeStart) + OutputFrameCount(parameter, save.dwFrameRate, SourceRate(*job.source));
  if (!job.readerOpen) {
    // The reader opens at the first frame that needs decoding and stays open until
    // KVSAVE_FREE_VIDEO. If opening fails, this frame turns black and the next one tries again.
    job.reading = *job.source;
    int onward = KVIDEO_READ_ONWARD;
    job.readerOpen = kVideoReadVideoBegin(&job.reading, &onward, &job.reader, nullptr) == 1;
  }
  // The frame goes to the library unchanged, so it is asked for in the
  // planar form the encoders take, at the output's size.
  BITMAPINFOHEADER* dib = nullptr;
  BITMAPINFOHEADER size{};
  size.biSize = sizeof size;
  size.biWidth = LONG(save.nWidth);
  size.biHeight = LONG(save.nHeight);
  size.biBitCount = 12;
  size.biCompression = KVIDEO_PLANAR_COMPRESSION;
  // Decoding requests past the end repeat the last frame; the max keeps an empty source at index 0
  // instead of -1.
  const int last = std::max(0, int(job.source->nFrames) - 1);
  if (job.readerOpen &&
      kVideoReadVideoEx(&job.reading, std::min(frame, last), &dib, nullptr, &size, job.reader.hReader) == 1 && dib) {
    *data = dib;
  } else {
    // The black frame stands in for the failed read, so its error must not stay in the record,
    // which RunVideoSave consults when the save ends without success.
    c32ResetDLLErrInfo();
    *data = const_cast<uint8_t*>(BlackFrame(job, int(save.nWidth), int(save.nHeight)));
  }
  *kind = KVSAVE_DATA_DIB;
  return 1;
}

// Describes what the output's pictures or sound from item `parameter` on
// are: with copying, the source's segment; else the output's own items, with
// no file.
int AnswerSegment(SaveJob& job, KVIDEOSAVEINFO& save, bool video, int parameter, int* kind, void** data) {
  KVIDEOSEGMENT& block = video ? job.videoBlock : job.soundBlock;
  const bool copying = video ? job.videoCopyAllowed && job.videoCopyPossible
                             : job.soundCopyAllowed && job.soundCopyPossible;
  if (copying) {
    const Segment segment = video ? CopySegment(job.rangeStart, job.rangeEnd, parameter)
                                  : CopySegment(job.firstSample, job.lastSample, parameter);
    block.first = DWORD(segment.first);
    block.end = DWORD(segment.end);
    FillSegmentPath(block, *job.source);
  } else {
    block.first = DWORD(parameter);
    block.end = video ? save.nFrames : save.nAudioSamples;
    block.szPath[0] = 0;
  }
  *kind = KVSAVE_DATA_SEGMENT;
  *data = &block;
  return 1;
}

int AnswerSound(SaveJob& job, KVIDEOSAVEINFO& save, int parameter, int count, int* kind, void** data) {
  const uint32_t sourceRate = job.source->nSampleRate ? job.source->nSampleRate : save.nSampleRate;
  // Of the span just the start is used: the segment runs on to the end of the range, not to the
  // end of the requested count.
  const SoundSpan span = SourceSoundSpan(job.firstSample, parameter, count, sourceRate, save.nSampleRate);
  job.soundBlock.first = DWORD(span.first);
  // A start beyond the range gives an empty segment instead of one that ends before it begins.
  job.soundBlock.end = DWORD(std::max<int64_t>(job.lastSample, span.first));
  FillSegmentPath(job.soundBlock, *job.source);
  *kind = KVSAVE_DATA_SEGMENT;
  *data = &job.soundBlock;
  return 1;
}

// MatchSaveSettings for the callback: a comparison that fails only leaves
// copying off.
int MatchOrNoCopy(const KVIDEOFILEINFO& source, const KVIDEOSAVEINFO& save) {
  int answer = KVIDEO_SETTINGS_DIFFERENT;
  if (!MatchSaveSettings(source, save, answer)) c32ResetDLLErrInfo();
  return answer;
}

int SaveCallback(KVIDEOSAVEINFO* save, int command, int parameter, int count, void* /*extra*/, int* kind,
                 void** data) {
  SaveJob* job = t_job;
  if (!job || !save) return -1;
  switch (command) {
    case KVSAVE_PREPARE_VIDEO: {
      job->videoBlock = {};
      job->videoBlockReady = true;
      if (job->mode == kModeRange) {
        // A range job makes no comparison here, so the library's KVSAVE_VIDEO_COPY_OK decides.
        // kModeNoCopy matches neither branch and leaves the flag false.
        job->videoCopyPossible = true;
      } else if (job->mode == kModeConvert) {
        const KVIDEOFILEINFO& s = *job->source;
        // An output that names no codec takes the format writer's, which the
        // library compares with the source's when it copies.
        const bool anyCodec = save->dwCompression == 0 || save->dwCompression == 0xFFFFFFFF;
        VideoStreamShape from{s.nWidth, s.nHeight, s.nBitsPerPixel, int(s.nFormatIndex), s.dwCompression,
                              SourceRate(s)};
        VideoStreamShape to{int(save->nWidth), int(save->nHeight), save->wBitCount ? save->wBitCount : 24,
                            int(save->nFormatIndex), anyCodec ? s.dwCompression : save->dwCompression,
                            save->dwFrameRate};
        job->videoCopyPossible = false;
        if (CanCopyVideo(from, to)) {
          const int answer = MatchOrNoCopy(s, *save);
          job->videoCopyPossible = answer != KVIDEO_SETTINGS_DIFFERENT;
          job->videoBlock.bSameSettings = answer == KVIDEO_SETTINGS_SAME;
        }
      }
      return 1;
    }
    case KVSAVE_PREPARE_SOUND: {
      job->soundBlock = {};
      job->soundBlockReady = true;
      const KVIDEOFILEINFO& s = *job->source;
      const uint32_t rate = s.nSampleRate;
      // Frames 50 to 100 at 25 fps with 48000 Hz sound are samples 96000 to 192000. These are
      // source samples, unlike nAudioSamples in the save record.
      job->firstSample = OutputSampleCount(int(job->rangeStart), SourceRate(s), rate);
      job->lastSample = OutputSampleCount(int(job->rangeEnd), SourceRate(s), rate);
      // The source's sound goes out as it stands only into its own format at
      // its own rate, channels, bits and coding (0 in the output: any).
      job->soundCopyPossible = false;
      if (s.bHasAudio && rate == save->nSampleRate && s.nChannels == save->nChannels &&
          (save->wBitsPerSample == 0 || save->wBitsPerSample == s.nBitsPerSample) &&
          (save->wFormatTag == 0 || save->wFormatTag == 0xFFFF || save->wFormatTag == s.wFormatTag) &&
          s.nFormatIndex == save->nFormatIndex) {
        const int answer = MatchOrNoCopy(s, *save);
        job->soundCopyPossible = answer != KVIDEO_SETTINGS_DIFFERENT;
        job->soundBlock.bSameSettings = answer == KVIDEO_SETTINGS_SAME;
      }
      return 1;
    }
    case KVSAVE_COMPRESSED_OK: return 1;
    case KVSAVE_VIDEO_COPY_OK: job->videoCopyAllowed = parameter == 1; return 1;
    case KVSAVE_SOUND_COPY_OK: job->soundCopyAllowed = parameter == 1; return 1;
    case KVSAVE_START: {
      const double soundFrames =
          save->nSampleRate ? double(save->nAudioSamples) / save->nSampleRate * (save->dwFrameRate / 1000.0) : 0;
      // Sound adds one planned step for 20 output frames of its length: 10 seconds at 25 fps make
      // 250 + 12 = 262 steps.
      job->progressRange = job->outputFrames + int(soundFrames / 20);
      job->position = 0;
      if (job->progress && *job->progress) (*job->progress)(1, 0, job->progressRange);
      return 1;
    }
    case KVSAVE_FRAME: return AnswerFrame(*job, *save, parameter, kind, data);
    case KVSAVE_FRAME_DONE: return Step(*job);
    case KVSAVE_SOUND: return AnswerSound(*job, *save, parameter, count, kind, data);
    case KVSAVE_VIDEO_SEGMENT:
    case KVSAVE_SOUND_SEGMENT:
      if (!kind || !data) return -1;
      return AnswerSegment(*job, *save, command == KVSAVE_VIDEO_SEGMENT, parameter, kind, data);
    case KVSAVE_SOUND_DONE: {
      if (!save->nSampleRate) return 1;
      job->soundFrames += double(count) / save->nSampleRate * (save->dwFrameRate / 1000.0);
      // A step comes after more than 20 frames of sound, not with each block, and the reset drops
      // what exceeds 20.
      if (job->soundFrames <= 20) return 1;
      job->soundFrames = 0;
      return Step(*job);
    }
    case KVSAVE_END:
      // Reports the full range as the position, whatever number the steps reached.
      if (job->progress && *job->progress) (*job->progress)(3, job->progressRange, job->progressRange);
      return 1;
    case KVSAVE_FREE_VIDEO: {
      job->videoBlockReady = false;
      job->black.clear();
      if (job->readerOpen) {
        // Cleared before the close, so a close that fails is not repeated.
        job->readerOpen = false;
        if (!kVideoReadVideoEnd(&job->reading, job->reader.hReader)) return -1;
      }
      return 1;
    }
    case KVSAVE_FREE_SOUND: job->soundBlockReady = false; return 1;
    case 4:
      if (data) *data = nullptr;
      return 1;
    case 22: return 1;
    default: return 0;
  }
}

bool EnoughSpace(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return true;  // the writer reports what really fails
  // f_bavail counts blocks of f_frsize bytes. Asking for 512 bytes catches a full disk, not one
  // too small for the whole output.
  return uint64_t(fs.f_bavail) * fs.f_frsize >= 512;
}

int ToJobResult(int saved) { return saved < 0 ? kSaveFailed : saved > 0 ? kSaveDone : kSaveCancelled; }

}  // namespace

bool MatchSaveSettings(const KVIDEOFILEINFO& source, const KVIDEOSAVEINFO& save, int& answer) {
  answer = KVIDEO_SETTINGS_DIFFERENT;
  // Different formats are a finished comparison, hence true with the answer already set.
  if (source.nFormatIndex != save.nFormatIndex) return true;
  // The record owns no memory of the library's, so a copy of its bytes is
  // a copy of all of it.
  KVIDEOSAVEINFO asSource = save;
  if (kVideoSetV2S(&source, &asSource) != 1) return false;
  const auto settings = [](const KVIDEOSAVEINFO& record, std::vector<uint8_t>& buffer) {
    // The first call, without a buffer, asks for the size; the second has to fill exactly that
    // many bytes or the comparison is given up.
    const int size = kVideoSetSettingsBufFromSaveData(&record, nullptr, 0);
    if (size <= 0) return false;
    buffer.assign(size_t(size), 0);
    return kVideoSetSettingsBufFromSaveData(&record, buffer.data(), size) == size;
  };
  std::vector<uint8_t> sourceSettings, outputSettings;
  if (!settings(asSource, sourceSettings) || !settings(save, outputSettings)) return false;
  switch (kVideoCompareVioSettings(sourceSettings.data(), outputSettings.data())) {
    case KVIDEO_SETTINGS_SAME: answer = KVIDEO_SETTINGS_SAME; return true;
    case KVIDEO_SETTINGS_DIFFERENT: return true;
    case KVIDEO_SETTINGS_NEAR:
    case KVIDEO_SETTINGS_ONE_STREAM: answer = KVIDEO_SETTINGS_NEAR; return true;
    default: return false;
  }
}

int ReadFileInfo(const std::string& path, KVIDEOFILEINFO& info) {
  std::memset(&info, 0, sizeof info);
  if (path.size() >= sizeof info.szFileName) return 0;
  std::memcpy(info.szFileName, path.c_str(), path.size() + 1);
  return kVideoGetFileInfo(&info);
}

void FillSaveFromSource(KVIDEOSAVEINFO& save, const KVIDEOFILEINFO& source) {
  save.dwSize = sizeof save;
  save.bVideo = source.bHasVideo ? 1 : 0;
  save.bAudio = source.bHasAudio ? 1 : 0;
  // Encoders of 4:2:0 pictures take even sides only.
  save.nWidth = std::max<DWORD>(16, source.nWidth & ~1u);
  save.nHeight = std::max<DWORD>(16, source.nHeight & ~1u);
  save.dwFrameRate = SourceRate(source);
  save.wBitCount = 24;
  if (source.bHasAudio) {
    save.nSampleRate = std::clamp<DWORD>(source.nSampleRate, 8000, 96000);
    save.nChannels = std::clamp<DWORD>(source.nChannels, 1, 2);
  }
  save.nFormatIndex = source.nFormatIndex;
}

int RunVideoSave(int mode, KVIDEOSAVEINFO& save, const KVIDEOFILEINFO& source, int rangeStart, int count,
                 const SaveProgress& progress) {
  // An old record has to go first, because the code read after an unsuccessful save decides
  // between cancelled and failed.
  c32ResetDLLErrInfo();
  if (!EnoughSpace(save.szFileName)) {
    c32SetDLLErrInfo(nullptr, kErrDiskFull, kErrorModule, kSaveSource, 1, 0);
    return -1;
  }
  if (count <= 0 || rangeStart < 0) {
    c32SetDLLErrInfo(nullptr, kErrUnsupported, kErrorModule, kSaveSource, 2, 0);
    return -1;
  }
  SaveJob job;
  job.mode = mode;
  job.source = &source;
  job.progress = &progress;
  job.rangeStart = rangeStart;
  job.rangeEnd = std::min<int64_t>(int64_t(rangeStart) + count, source.nFrames);
  save.dwFlags = 0;
  // The count is carried over to the output rate: 250 frames at 25 fps become 300 at 30 fps.
  save.nFrames = DWORD(OutputFrameCount(count, SourceRate(source), save.dwFrameRate ? save.dwFrameRate : 25000));
  job.outputFrames = int(save.nFrames);
  save.nAudioSamples = 0;
  if (save.bAudio && source.bHasAudio) {
    const DWORD rate = save.nSampleRate ? save.nSampleRate : 44100;
    save.nAudioSamples = DWORD(OutputSampleCount(count, SourceRate(source), rate));
  }
  // A save started from within the progress callback on the same thread installs its own job;
  // restoring the outer pointer lets the first save go on.
  SaveJob* outer = t_job;
  t_job = &job;
  int result = kVideoSaveVideo(nullptr, &save, SaveCallback);
  t_job = outer;
  if (result <= 0) {
    const int code = c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    // An answer of 0 or less is sorted by the error code: kErrCancelled makes 0, anything else -1.
    result = code == kErrCancelled ? 0 : -1;
  }
  return result;
}

int TrimSave(const std::string& sourcePath, const std::string& targetPath, unsigned first, unsigned last,
             const SaveProgress& progress) {
  KVIDEOFILEINFO source;
  if (ReadFileInfo(sourcePath, source) != 1 || !source.bHasVideo || source.nFrames == 0) {
    if (!c32IsReportableError(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr)))
      c32SetDLLErrInfo(sourcePath.c_str(), kErrUnsupported, kErrorModule, kFrameSource, 1, 0);
    return kSaveFailed;
  }
  // The order is checked before last - first + 1 is computed, which would wrap for unsigned
  // values. Frames 10 to 19 make a count of 10.
  if (last < first || targetPath.size() >= 260) {
    c32SetDLLErrInfo(nullptr, kErrUnsupported, kErrorModule, kSaveSource, 3, 0);
    return kSaveFailed;
  }
  KVIDEOSAVEINFO save{};
  FillSaveFromSource(save, source);
  std::memcpy(save.szFileName, targetPath.c_str(), targetPath.size() + 1);
  const int result = RunVideoSave(kModeRange, save, source, int(first), int(last - first + 1), progress);
  kVideoFreeSaveFileInfo(&save);
  kVideoFreeFileInfo(&source);
  return ToJobResult(result);
}

int WritableFormatOfExtension(const char* ext) {
  if (!ext || !*ext) return -1;
  for (int i = 0; i < kVideoGetFileFmtNum(); ++i) {
    KVIDEOFORMATINFO format{};
    // The video flag and the extension are not enough: a writer has to exist as well. The first
    // matching format wins.
    if (kVideoGetFormatInfo(i, &format) && (format.dwFlags & KVF_VIDEO) && strcasecmp(format.szExt, ext) == 0 &&
        k32video::WriterForExtension(format.szExt))
      return i;
  }
  return -1;
}

bool ApplyProfile(KVIDEOSAVEINFO& save, const KVPROFILE& profile) {
  // Everything that can refuse comes before the first write to save, which is how a false answer
  // leaves the record unchanged.
  const int format = WritableFormatOfExtension(profile.extension);
  if (format < 0 || !profile.videoCodec[0]) return false;
  std::string name(save.szFileName, strnlen(save.szFileName, sizeof save.szFileName));
  const size_t slash = name.find_last_of('/'), dot = name.find_last_of('.');
  // The dot has to follow the last slash: /a.b/clip keeps its whole name and gains the new
  // extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  name += std::string(".") + profile.extension;
  if (name.size() >= sizeof save.szFileName) return false;
  std::memset(save.szFileName, 0, sizeof save.szFileName);
  std::memcpy(save.szFileName, name.data(), name.size());
  save.nFormatIndex = DWORD(format);
  if (profile.width > 0 && profile.height > 0) {
    // Encoders of 4:2:0 pictures take even sides only.
    save.nWidth = std::max<DWORD>(16, DWORD(profile.width) & ~1u);
    save.nHeight = std::max<DWORD>(16, DWORD(profile.height) & ~1u);
  }
  // Taken over unscaled, so the profile's rate has to be x 1000 as well.
  if (profile.frameRate > 0) save.dwFrameRate = DWORD(profile.frameRate);
  // A variable or unset bit rate is stored as 0; 2500000 bits a second are stored as 2500.
  save.dwVideoKbps = profile.videoVbr || profile.videoBitRate <= 0 ? 0 : DWORD(profile.videoBitRate / 1000);
  // Sound can be switched off here but not on: a profile with an audio codec leaves bAudio as it
  // was.
  if (!profile.audioCodec[0]) {
    save.bAudio = 0;
  } else {
    if (profile.sampleRate > 0) save.nSampleRate = DWORD(profile.sampleRate);
    if (profile.channels > 0) save.nChannels = DWORD(profile.channels);
    if (profile.audioBitRate > 0) save.dwAudioKbps = DWORD(profile.audioBitRate / 1000);
  }
  return true;
}

int ConvertSave(const KVIDEOFILEINFO& source, KVIDEOSAVEINFO& save, const SaveProgress& progress) {
  // Without this, a record asking for sound the source lacks would reach the library with bAudio
  // set and nAudioSamples at 0.
  if (!source.bHasAudio) save.bAudio = 0;
  return ToJobResult(RunVideoSave(kModeConvert, save, source, 0, int(source.nFrames), progress));
}

}  // namespace vmbvideo
