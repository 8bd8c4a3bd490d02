// Renders for video discs: a show as an MPEG program stream of the disc's
// kind, or its sound alone as MPEG audio, written by the MPEG driver's
// encoder; the size such a render is expected to take; the slides of a
// stills disc.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MediaDecode.h"
#include "RenderJob.h"
#include "RenderPlan.h"
#include "VmbSlide/VmbSlide.h"
#include "kssagcvt/kssagcvt.h"
#include "mpegcore/MpegEncoder.h"
#include "mpegcore/MpegOptions.h"
#include "platform/TemporaryName.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace vmbslide {
namespace {

// What each disc kind is written as.
struct DiscKind {
  int format;      // SSDISC_*
  int streamType;  // of the encoder's options
  int width, height;
  int rateNum, rateDen;
  int sampleRate;
};
constexpr DiscKind kDiscKinds[] = {
    {SSDISC_DVD_NTSC, kvmpeg2::kStreamDvdNtsc, 720, 480, 30000, 1001, 48000},
    {SSDISC_DVD_PAL, kvmpeg2::kStreamDvdPal, 720, 576, 25, 1, 48000},
    {SSDISC_VCD_NTSC, kvmpeg2::kStreamVcdNtsc, 352, 240, 30000, 1001, 44100},
    {SSDISC_VCD_PAL, kvmpeg2::kStreamVcdPal, 352, 288, 25, 1, 44100},
    {SSDISC_SVCD_NTSC, kvmpeg2::kStreamSvcdNtsc, 480, 480, 30000, 1001, 44100},
    {SSDISC_SVCD_PAL, kvmpeg2::kStreamSvcdPal, 480, 576, 25, 1, 44100},
};
// The sound of every disc render: stereo MPEG audio layer II at this rate.
constexpr int kDiscAudioKbps = 224;
// Pack headers and padding of a program stream over its streams' rates.
constexpr double kMuxOverhead = 1.04;

const DiscKind* FindKind(int format) {
  for (const DiscKind& k : kDiscKinds)
    if (k.format == format) return &k;
  return nullptr;
}

// The encoder's options for a disc kind: the driver's preset of the stream
// type, with MPEG audio (a DVD's preset is LPCM) at the given sample rate.
kvmpeg2::MpegOptions DiscOptions(int streamType, int sampleRate) {
  // The steps build on each other: the preset fills the options for the stream type, the page call
  // takes its video rate from what the preset left, and the public options are read back last, so
  // that only layer, bit rate and sample rate change in the result of the earlier steps.
  kvmpeg2::MpegOptions o = kvmpeg2::DefaultOptions(16);
  kvmpeg2::OutputDescription out;
  kvmpeg2::ApplyStreamPreset(o, kvmpeg2::EntryOfStreamType(streamType), out);
  kvmpeg2::ApplyOptionsPage(o, o.VideoKbps(), true, false, out);
  kvmpeg2::ApplyAudioKind(o, kvmpeg2::kAudioKindMpeg);
  kvmpeg2::PublicOptions p = kvmpeg2::GetPublicOptions(o);
  p.layer = 2;
  p.audioKbps = kDiscAudioKbps;
  p.sampleRate = sampleRate;
  kvmpeg2::SetPublicOptions(o, p);
  return o;
}

// Writes through the MPEG driver's encoder: pictures in its planar form
// handed over as they are (others turned into the bottom-up 24-bit rows it
// takes), the mix into 16-bit samples.
class DiscWriter : public FrameSink {
 public:
  ~DiscWriter() override {
    // Finish clears m_open, so the encoder is ended here only when Open got it started and Finish
    // was not reached. Freeing a null converter does nothing.
    if (m_open) m_encoder.End(true);
    sws_freeContext(m_convert);
  }

  bool Open(const RenderPlan& plan, int streamType, const std::string& path, std::string& error) {
    kvmpeg2::EncoderInit init;
    init.path = path;
    init.video = plan.video;
    init.audio = plan.sound;
    init.width = plan.width;
    init.height = plan.height;
    // The encoder takes frames per thousand seconds: 30000/1001 becomes 29970 and 25/1 becomes
    // 25000.
    init.frameRate = int(std::lround(1000.0 * plan.rateNum / plan.rateDen));
    init.sampleRate = plan.sampleRate;
    init.channels = plan.channels;
    m_channels = plan.channels;
    if (!m_encoder.Init(init, DiscOptions(streamType, plan.sampleRate))) {
      error = "the MPEG encoder cannot start: " + m_encoder.Error();
      return false;
    }
    // Set before the converter is made, so that the destructor still ends a started encoder when a
    // step below fails.
    m_open = true;
    if (plan.video) {
      m_width = plan.width;
      m_height = plan.height;
      // Bytes of a 24-bit row, rounded up to a multiple of four: 720 pixels give 17280 bits and
      // 2160 bytes, while 5 pixels would give 120 bits and 16 bytes instead of 15.
      m_row = (plan.width * 24 + 31) / 32 * 4;
      m_pixels.assign(size_t(m_row) * size_t(plan.height), 0);
      m_convert = sws_getContext(plan.width, plan.height, AV_PIX_FMT_YUV420P, plan.width, plan.height,
                                 AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!m_convert) {
        error = "the pictures cannot be converted for the encoder";
        return false;
      }
    }
    return true;
  }

  // Frames must arrive in showing order, as the middle argument is not used. A repeat the encoder
  // declines is no error: the picture then goes through the normal encoding below.
  bool WriteVideo(const AVFrame* picture, int64_t, bool unchanged) override {
    // The picture of the frame before is not converted again.
    if (unchanged && m_encoder.RepeatFrame()) return true;
    // A picture in the coder's own form goes to it as it is: no round trip
    // through 24-bit rows.
    if (picture->format == AV_PIX_FMT_YUV420P && picture->width == m_width && picture->height == m_height)
      return m_encoder.EncodePlanes(picture->data, picture->linesize);
    // The last row first: the target starts at the bottom row and steps up.
    uint8_t* const target[4] = {m_pixels.data() + size_t(picture->height - 1) * size_t(m_row), nullptr, nullptr,
                                nullptr};
    const int lines[4] = {-m_row, 0, 0, 0};
    if (sws_scale(m_convert, picture->data, picture->linesize, 0, picture->height, target, lines) <= 0) return false;
    return m_encoder.EncodeFrame(m_pixels.data(), 24);
  }

  // `mix` is the interleaved sound from the start of the show, not just the new part. A call hands
  // over the sample frames from m_done to `until`: in stereo, with m_done at 48000 and `until` at
  // 72000, that is 48000 values beginning at index 96000.
  bool WriteAudio(const std::vector<float>& mix, int64_t until, bool final) override {
    const int64_t total = int64_t(mix.size()) / m_channels;
    until = final ? total : std::min(until, total);
    if (until <= m_done) return true;
    m_samples.resize(size_t(until - m_done) * size_t(m_channels));
    // Clamping comes before scaling because sounds added together may pass 1.0, and such a value
    // would not fit 16 bits: 1.5 becomes 32767 and -1.5 becomes -32767.
    for (size_t i = 0; i < m_samples.size(); ++i)
      m_samples[i] = int16_t(std::lround(std::clamp(mix[size_t(m_done * m_channels) + i], -1.0f, 1.0f) * 32767.0f));
    const int64_t count = until - m_done;
    m_done = until;
    return m_encoder.EncodeAudio(m_samples.data(), count);
  }

  bool Finish() override {
    // Cleared first, so that the destructor does not end the encoder a second time, even when End
    // reports a failure here.
    m_open = false;
    return m_encoder.End(false);
  }

 private:
  kvmpeg2::MpegEncoder m_encoder;
  bool m_open = false;
  SwsContext* m_convert = nullptr;
  int m_width = 0, m_height = 0, m_row = 0, m_channels = 2;
  std::vector<uint8_t> m_pixels;
  std::vector<int16_t> m_samples;
  int64_t m_done = 0;
};

bool LoadShow(const char* path, CSliderArray& slides, CSliderData& settings, CSSAudioSectionArray& sections) {
  return path && *path && vmbLoadSlideFile(path, &slides, &settings, &sections);
}

// The plan of a disc render: the disc's frame size and exact rate, sound at
// the disc's sample rate, cross-fades as the show asks.
bool MakeDiscPlan(const DiscKind& kind, const std::vector<double>* seconds, const CSliderArray& slides,
                  const CSliderData& settings, const CSSAudioSectionArray& sections, RenderPlan& plan,
                  std::string& error) {
  KVIDEOSAVEINFO save{};
  save.dwSize = sizeof save;
  save.bVideo = 1;
  save.bAudio = 1;
  save.nWidth = DWORD(kind.width);
  save.nHeight = DWORD(kind.height);
  save.nSampleRate = DWORD(kind.sampleRate);
  save.nChannels = 2;
  save.dwAudioKbps = kDiscAudioKbps;
  KVIDEOFORMATINFO format{};
  format.dwFlags = KVF_VIDEO | KVF_AUDIO_COMPRESSED;
  std::snprintf(format.szExt, sizeof format.szExt, "MPG");
  RenderParams params;
  params.exactRateNum = kind.rateNum;
  params.exactRateDen = kind.rateDen;
  params.slideSeconds = seconds;
  return MakeRenderPlan(params, save, format, slides, settings, &sections, MediaLengthSeconds, plan, error);
}

RenderJob* Job(HSSRENDER handle) { return static_cast<RenderJob*>(handle); }

SSRenderProgress FromBlock(const DSAIK32PCB* block) {
  if (!block) return SSRenderProgress{};
  return SSRenderProgress{block->bInterruptable, block->pProcessCBFct, block->pData, block->lStartPercent,
                          block->lEndPercent};
}

}  // namespace
}  // namespace vmbslide

using namespace vmbslide;

// Each of the three outputs may be null. The lists are added to, not cleared, while `audio` is
// emptied first; none of them is touched when the show cannot be read.
BOOL vmbSSGetVCDFile(const char* path, std::vector<std::string>* files, std::vector<double>* seconds,
                     std::string* audio, void* /*reserved*/) {
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  if (!LoadShow(path, slides, settings, sections)) return FALSE;
  for (int i = 0; i < slides.fnGetSize(); ++i) {
    const CSliderItem& item = *slides.fnGetAt(i);
    // A slide that is not a picture still adds an empty name, so that names and lengths keep the
    // same index.
    if (files) files->push_back(item.m_nKind == SLIDE_KIND_PICTURE ? item.m_szPath : "");
    if (seconds) seconds->push_back(SlideSeconds(item, settings, MediaLengthSeconds));
  }
  if (audio) {
    audio->clear();
    // Ends at the first name that is not empty. Only the first file of a section is looked at, and
    // sections that are missing or have no music are passed over.
    for (int k = 0; k < sections.GetSize() && audio->empty(); ++k)
      if (const CSSAudioSection* s = sections.GetAt(k); s && !s->GetAudioFilename().empty())
        *audio = s->GetAudioFilename().front();
  }
  return TRUE;
}

double vmbSSRenderEstSize(int format, const char* path, int flag) {
  const DiscKind* kind = FindKind(format);
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  if (!kind || !LoadShow(path, slides, settings, sections)) return 0;
  // With `flag` set, media files may be opened to learn their length; otherwise SlideSeconds gets
  // an empty function and has to do without.
  const MediaLength length = flag ? MediaLength(MediaLengthSeconds) : MediaLength();
  double seconds = 0;
  for (int i = 0; i < slides.fnGetSize(); ++i) seconds += SlideSeconds(*slides.fnGetAt(i), settings, length);
  const kvmpeg2::MpegOptions o = DiscOptions(kind->streamType, kind->sampleRate);
  // Kilobits a second become bytes: 10 seconds at a video rate of 1000 would be 10 * 1224 * 1000 /
  // 8 = 1530000, or 1591200 with the multiplexing share.
  return std::floor(seconds * (o.VideoKbps() + kDiscAudioKbps) * 1000.0 / 8.0 * kMuxOverhead);
}

// Only checks and stores the settings; the show is read in vmbSSRender. Given a place for it, the
// handle is null after a failure.
BOOL vmbSSRenderInitDisc(HSSRENDER* handle, int format, int margin, int showText, int transparency,
                         int defaultFont, int minimumFont, void* /*reserved*/) {
  if (!handle) return FALSE;
  *handle = nullptr;
  if (!FindKind(format)) {
    RecordRenderError(kRenderFailed, "the disc format is unknown", 20);
    return FALSE;
  }
  auto job = std::make_unique<RenderJob>();
  job->discFormat = format;
  job->margin = std::clamp(margin, 0, 40);
  job->showText = showText != 0;
  job->captionStyle.points = std::max(defaultFont, 1);
  // Depends on `points` being at least 1 from the line above, since std::clamp needs an upper
  // bound that is not below the lower one. A minimum of 20 with a size of 13 becomes 13.
  job->captionStyle.minimumPoints = std::clamp(minimumFont, 1, job->captionStyle.points);
  job->captionStyle.transparency = std::clamp(transparency, 0, 99);
  job->captionStyle.margin = job->margin;
  *handle = job.release();
  return TRUE;
}

// TRUE means that the render was started, not that it is finished. A job that carries a document
// is refused here; vmbSSRenderAudio is the one that takes it.
BOOL vmbSSRender(HSSRENDER handle, const char* output, const char* package, DSAIK32PCB* progress, int* showFlag) {
  RenderJob* job = Job(handle);
  const DiscKind* kind = job ? FindKind(job->discFormat) : nullptr;
  if (!kind || job->document || !output || !*output) {
    RecordRenderError(kRenderFailed, "nothing to render", 21);
    return FALSE;
  }
  if (!ReadyForRender(job)) return FALSE;
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  if (!LoadShow(package, slides, settings, sections)) {
    RecordRenderError(kRenderFailed, std::string("the slideshow cannot be read: ") + (package ? package : ""), 22);
    return FALSE;
  }
  if (showFlag) *showFlag = settings.m_bLoop ? 1 : 0;
  std::string error;
  if (!MakeDiscPlan(*kind, nullptr, slides, settings, sections, job->plan, error)) {
    RecordRenderError(kRenderFailed, error, 23);
    return FALSE;
  }
  // Width of a pixel against its height when the frame fills a 4:3 screen: 720 x 480 gives 1920 /
  // 2160, about 0.89, and 720 x 576 gives 2304 / 2160, about 1.07.
  job->pixelAspect = 4.0 * kind->height / (3.0 * kind->width);
  LayOutCaptions(*job, slides, settings);
  job->output = output;
  job->temporary = platform::TemporaryPathBeside(job->output);
  auto writer = std::make_unique<DiscWriter>();
  if (!writer->Open(job->plan, kind->streamType, job->temporary, error)) {
    // The writer goes first, so that its destructor has ended the encoder before the file is
    // removed. Only the temporary file is deleted; one already at the output path is left alone.
    writer.reset();
    std::remove(job->temporary.c_str());
    RecordRenderError(kRenderFailed, error + ": " + job->output, 24);
    return FALSE;
  }
  job->writer = std::move(writer);
  job->progress = FromBlock(progress);
  return StartRenderThread(job) ? TRUE : FALSE;
}

BOOL vmbSSRenderAudio(HSSRENDER handle, const char* output, int audioFormat, DSAIK32PCB* progress) {
  RenderJob* job = Job(handle);
  // Indexed by audioFormat: 0 gives 48000 samples a second, 1 and 2 give 44100. The three formats
  // are all in kDiscKinds, so once the index is checked the lookup below cannot come back null.
  static constexpr int kKindOfAudio[] = {SSDISC_DVD_PAL, SSDISC_SVCD_PAL, SSDISC_VCD_PAL};
  if (!job || !job->document || !output || !*output || audioFormat < 0 || audioFormat > 2) {
    RecordRenderError(kRenderFailed, "nothing to render", 25);
    return FALSE;
  }
  if (!ReadyForRender(job)) return FALSE;
  const DiscKind& kind = *FindKind(kKindOfAudio[audioFormat]);
  const SlideDocument& doc = *job->document;
  std::string error;
  if (!MakeDiscPlan(kind, &doc.seconds, doc.slides, doc.settings, doc.sections, job->plan, error)) {
    RecordRenderError(kRenderFailed, error, 26);
    return FALSE;
  }
  // Turned off after planning, so DiscWriter::Open tells the encoder to expect no pictures and
  // makes no converter.
  job->plan.video = false;
  job->captions.clear();
  job->output = output;
  job->temporary = platform::TemporaryPathBeside(job->output);
  job->writer.reset();
  // A document without sounds gets no writer, and the job is still started; the reset above keeps
  // a writer from an earlier render from being used again.
  if (!job->plan.sounds.empty()) {
    auto writer = std::make_unique<DiscWriter>();
    if (!writer->Open(job->plan, kind.streamType, job->temporary, error)) {
      writer.reset();
      std::remove(job->temporary.c_str());
      RecordRenderError(kRenderFailed, error + ": " + job->output, 27);
      return FALSE;
    }
    job->writer = std::move(writer);
  }
  job->progress = FromBlock(progress);
  return StartRenderThread(job) ? TRUE : FALSE;
}
