// Rendering a show into a video file: the plan's frames painted and
// cross-faded, its sound mixed, both encoded with FFmpeg on a thread of the
// render's own. The file is written under a temporary name beside the
// target and renamed into place only when it is complete.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "MediaDecode.h"
#include "RenderJob.h"
#include "RenderPlan.h"
#include "SlideCanvas.h"
#include "VmbSlide/VmbSlide.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/TemporaryName.h"
#include "platform/AtomicFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

using namespace vmbslide;

constexpr int kErrFailed = kRenderFailed;

// Lets a unique_ptr release a frame with av_frame_free, which also drops the frame's reference to
// its pixel or sample buffers.
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// Gives a frame together with its buffers, or null when either allocation fails. Alignment 0 lets
// FFmpeg choose the row padding, so code that touches the pixels must step by linesize and not by
// width.
Frame NewPicture(int width, int height, AVPixelFormat format) {
  Frame f(av_frame_alloc());
  if (!f) return nullptr;
  f->width = width;
  f->height = height;
  f->format = format;
  if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
  return f;
}

// Tries the comma-separated names from left to right and returns the first encoder this FFmpeg
// has, so the list is in order of preference. With "a,b" the first pass looks up "a" and moves
// start to 2, the second takes the rest of the string. An empty list gives null.
const AVCodec* FindEncoder(const char* names) {
  std::string list = names;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (const AVCodec* c = avcodec_find_encoder_by_name(list.substr(start, end - start).c_str())) return c;
    start = end + 1;
  }
  return nullptr;
}

// One output file being written.
class Writer : public FrameSink {
 public:
  ~Writer() override { Close(); }

  // Sets up the encoders and their streams before the header is written, because the header
  // describes the streams. The plan is kept by pointer and must outlive the writer. After a
  // failure the parts already made stay in the members until Close releases them.
  bool Open(const RenderPlan& plan, const std::string& path, std::string& error) {
    m_plan = &plan;
    if (avformat_alloc_output_context2(&m_out, nullptr, plan.writer->muxer, path.c_str()) < 0 || !m_out)
      return Fail(error, "the file format cannot be written");
    if (!OpenVideo(plan, error)) return false;
    if (plan.sound && !OpenAudio(plan, error)) return false;
    // Formats flagged AVFMT_NOFILE do without an AVIOContext, so none is opened for them; Close
    // tests the same flag.
    if (!(m_out->oformat->flags & AVFMT_NOFILE) && avio_open(&m_out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
      return Fail(error, "the file cannot be created");
    if (avformat_write_header(m_out, nullptr) < 0) return Fail(error, "the file's header cannot be written");
    m_headerWritten = true;
    m_packet = av_packet_alloc();
    return m_packet != nullptr;
  }

  // Encodes a picture in YUV 4:2:0 of the plan's size as frame `index`.
  bool WriteVideo(const AVFrame* picture, int64_t index, bool) override {
    AVFrame* frame = m_videoFrame.get();
    // The encoder may still hold a reference to the picture sent last. In that case this gives the
    // frame buffers of its own, so that the new picture does not overwrite one still waiting to be
    // coded.
    if (av_frame_make_writable(frame) < 0) return false;
    if (m_convert) {
      sws_scale(m_convert, picture->data, picture->linesize, 0, picture->height, frame->data, frame->linesize);
    } else {
      av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t**>(picture->data), picture->linesize,
                    AV_PIX_FMT_YUV420P, picture->width, picture->height);
    }
    // The encoder's time base is one frame, so the index is the time stamp: at 30 fps, index 45 is
    // 1.5 s.
    frame->pts = index;
    return Encode(m_video, m_videoStream, frame);
  }

  // Encodes the mix's sample frames up to `until` (padding the last block
  // with silence once `final` is set).
  bool WriteAudio(const std::vector<float>& mix, int64_t until, bool final) override {
    // Without sound in the plan there is no encoder; the call then succeeds, so the render loop
    // need not ask.
    if (!m_audio) return true;
    const int channels = m_plan->channels;
    const int64_t total = int64_t(mix.size()) / channels;
    until = std::min(until, total);
    const int block = m_audioBlock;
    // Encoders want whole blocks, so a remainder waits for a later call. With blocks of 1024 and
    // `until` at 1470, one block goes out; at 2940 a second one does, up to 2048. If the mix ends
    // at 2940, the final call sends the last 892 sample frames followed by 132 of silence.
    while (m_audioDone + block <= until || (final && m_audioDone < total)) {
      const int64_t have = std::min<int64_t>(block, total - m_audioDone);
      m_pad.assign(size_t(block) * size_t(channels), 0.0f);
      std::memcpy(m_pad.data(), mix.data() + m_audioDone * channels, size_t(have) * size_t(channels) * sizeof(float));
      AVFrame* frame = m_audioFrame.get();
      if (av_frame_make_writable(frame) < 0) return false;
      const uint8_t* in = reinterpret_cast<const uint8_t*>(m_pad.data());
      // Rate and channels are the same on both sides, so only the sample format changes and a
      // block in gives a block out.
      if (swr_convert(m_swr, frame->data, block, &in, block) < 0) return false;
      frame->pts = m_audioDone;
      m_audioDone += block;
      if (!Encode(m_audio, m_audioStream, frame)) return false;
    }
    return true;
  }

  // A null frame tells an encoder that no more input comes, which brings out the packets it still
  // holds; they must be written before the trailer. Close is called even if the trailer failed,
  // and its result counts because buffered data may reach the disk only then.
  bool Finish() override {
    if (!Encode(m_video, m_videoStream, nullptr)) return false;
    if (m_audio && !Encode(m_audio, m_audioStream, nullptr)) return false;
    const bool ok = av_write_trailer(m_out) >= 0;
    m_headerWritten = false;
    return Close() && ok;
  }

  // May be called again, as Finish and then the destructor do: the pointers it releases are null
  // afterwards. The file is closed before the context that points to it is freed. The result is
  // false only when closing the file fails.
  bool Close() {
    bool ok = true;
    if (m_out) {
      if (m_out->pb && !(m_out->oformat->flags & AVFMT_NOFILE)) ok = avio_closep(&m_out->pb) >= 0;
      avformat_free_context(m_out);
      m_out = nullptr;
    }
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    swr_free(&m_swr);
    sws_freeContext(m_convert);
    m_convert = nullptr;
    av_packet_free(&m_packet);
    return ok;
  }

 private:
  static bool Fail(std::string& error, const char* text) {
    error = text;
    return false;
  }

  // Makes the picture encoder, its stream and the one frame that WriteVideo refills for each
  // picture. Needs m_out.
  bool OpenVideo(const RenderPlan& plan, std::string& error) {
    const AVCodec* codec = FindEncoder(plan.writer->videoCodecs);
    if (!codec) return Fail(error, "no encoder for the file's pictures");
    m_video = avcodec_alloc_context3(codec);
    if (!m_video) return Fail(error, "out of memory");
    m_video->width = plan.width;
    m_video->height = plan.height;
    // The time base is the inverse of the rate, so one tick is one frame.
    m_video->time_base = AVRational{plan.rateDen, plan.rateNum};
    m_video->framerate = AVRational{plan.rateNum, plan.rateDen};
    m_video->gop_size = plan.gop;
    m_video->sample_aspect_ratio = AVRational{1, 1};
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    // YUV 4:2:0 is taken if the encoder lists it, since the pictures arrive in it and can be
    // copied as they are. Otherwise the first listed format is used and m_convert bridges the two.
    if (codec->pix_fmts) {
      format = codec->pix_fmts[0];
      for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P) format = *f;
    }
    m_video->pix_fmt = format;
    // Such containers keep the codec's headers once in the file header. The flag has to be set
    // before the encoder is opened, as that is when the headers are made.
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER) m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (std::strcmp(codec->name, "libx264") == 0) {
      // A lower CRF means a better picture. The division drops the fraction: quality 1 gives 29, 5
      // gives 23 and 10 gives 15.
      av_dict_set(&options, "preset", "veryfast", 0);
      av_dict_set(&options, "crf", std::to_string(30 - plan.quality * 3 / 2).c_str(), 0);
    } else if (codec->id != AV_CODEC_ID_GIF) {
      m_video->flags |= AV_CODEC_FLAG_QSCALE;
      // Here too a smaller number is better: quality 1 gives a quantizer of 10, 5 gives 6, and 9
      // and 10 both give 2. FF_QP2LAMBDA turns it into the unit global_quality is in.
      m_video->global_quality = FF_QP2LAMBDA * std::max(2, 11 - plan.quality);
      if (codec->id == AV_CODEC_ID_MPEG2VIDEO) m_video->max_b_frames = 2;
    }
    const int opened = avcodec_open2(m_video, codec, &options);
    // The dictionary keeps the options the encoder did not take, so it is freed before the result
    // is looked at.
    av_dict_free(&options);
    if (opened < 0) return Fail(error, "the picture encoder cannot start");
    m_videoStream = avformat_new_stream(m_out, nullptr);
    if (!m_videoStream || avcodec_parameters_from_context(m_videoStream->codecpar, m_video) < 0)
      return Fail(error, "out of memory");
    m_videoStream->time_base = m_video->time_base;
    m_videoStream->avg_frame_rate = m_video->framerate;
    m_videoFrame = NewPicture(plan.width, plan.height, format);
    if (!m_videoFrame) return Fail(error, "out of memory");
    if (format != AV_PIX_FMT_YUV420P) {
      m_convert = sws_getContext(plan.width, plan.height, AV_PIX_FMT_YUV420P, plan.width, plan.height, format,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!m_convert) return Fail(error, "the pictures cannot be converted for the encoder");
    }
    return true;
  }

  // Makes the sound encoder, its stream, the reused block frame and the converter from the mix's
  // interleaved floats to the encoder's sample format, for which the first one listed is taken.
  bool OpenAudio(const RenderPlan& plan, std::string& error) {
    const AVCodec* codec = FindEncoder(plan.writer->audioCodecs);
    if (!codec) return Fail(error, "no encoder for the file's sound");
    m_audio = avcodec_alloc_context3(codec);
    if (!m_audio) return Fail(error, "out of memory");
    AVSampleFormat format = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    m_audio->sample_fmt = format;
    m_audio->sample_rate = plan.sampleRate;
    av_channel_layout_default(&m_audio->ch_layout, plan.channels);
    m_audio->bit_rate = int64_t(plan.audioKbps) * 1000;
    m_audio->time_base = AVRational{1, plan.sampleRate};
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER) m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_audio, codec, nullptr) < 0) return Fail(error, "the sound encoder cannot start");
    m_audioStream = avformat_new_stream(m_out, nullptr);
    if (!m_audioStream || avcodec_parameters_from_context(m_audioStream->codecpar, m_audio) < 0)
      return Fail(error, "out of memory");
    m_audioStream->time_base = m_audio->time_base;
    // An encoder that takes blocks of any length, such as PCM, reports a frame size of 0; 1024 is
    // used for it.
    m_audioBlock = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
    m_audioFrame.reset(av_frame_alloc());
    if (!m_audioFrame) return Fail(error, "out of memory");
    // Format, sample count and channel layout must be in place before av_frame_get_buffer, which
    // works out the buffer sizes from them.
    m_audioFrame->format = format;
    m_audioFrame->sample_rate = plan.sampleRate;
    m_audioFrame->nb_samples = m_audioBlock;
    if (av_channel_layout_copy(&m_audioFrame->ch_layout, &m_audio->ch_layout) < 0 ||
        av_frame_get_buffer(m_audioFrame.get(), 0) < 0)
      return Fail(error, "out of memory");
    if (swr_alloc_set_opts2(&m_swr, &m_audio->ch_layout, format, plan.sampleRate, &m_audio->ch_layout,
                            AV_SAMPLE_FMT_FLT, plan.sampleRate, 0, nullptr) < 0 ||
        swr_init(m_swr) < 0)
      return Fail(error, "the sound cannot be converted for the encoder");
    return true;
  }

  // Sends one frame and writes the packets that are ready. There may be none, as encoders hold
  // frames back, or several. EAGAIN means that more input is needed; AVERROR_EOF ends the draining
  // begun by a null frame. Both are a success.
  bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(codec, m_packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // Writing the header may have changed the stream's time base, so times are converted here.
      // From 1/30 to 1/15360, time stamp 2 becomes 1024.
      av_packet_rescale_ts(m_packet, codec->time_base, stream->time_base);
      m_packet->stream_index = stream->index;
      // Takes over the packet's data and leaves m_packet blank for the next round. It also orders
      // the packets of both streams by time.
      if (av_interleaved_write_frame(m_out, m_packet) < 0) return false;
    }
  }

  const RenderPlan* m_plan = nullptr;
  AVFormatContext* m_out = nullptr;
  AVCodecContext* m_video = nullptr;
  AVCodecContext* m_audio = nullptr;
  // Both streams belong to m_out and are freed with it.
  AVStream* m_videoStream = nullptr;
  AVStream* m_audioStream = nullptr;
  Frame m_videoFrame, m_audioFrame;
  SwsContext* m_convert = nullptr;
  SwrContext* m_swr = nullptr;
  AVPacket* m_packet = nullptr;
  int m_audioBlock = 1024;
  // Sample frames sent to the sound encoder so far, and the time stamp of the next block. The
  // padding of the last block counts too, so it can end above the length of the mix.
  int64_t m_audioDone = 0;
  std::vector<float> m_pad;
  bool m_headerWritten = false;
};

// RunRender calls this, so the callback runs on the worker thread. It must leave vmbSSRenderEnd to
// another thread, since that one joins the worker.
void Report(const RenderJob& job, int type, int value) {
  if (job.progress.pProcessCBFct) job.progress.pProcessCBFct(type, value, 0, job.progress.pData);
}

void RecordError(int code, const std::string& text, int place) { RecordRenderError(code, text, place); }

// The music's gain over the show: 0 over muted slides, with short ramps.
std::vector<float> MusicGain(const RenderPlan& plan, int64_t samples) {
  // The ramps lie outside the muted span and last a tenth of a second. At 44100 Hz the ramp is
  // 4410 samples; for a span from 2 s to 5 s the gain falls from sample 83790, is 0.5 at 85995, 0
  // from 88200, and is back at 1 by 224910.
  std::vector<float> gain(size_t(samples), 1.0f);
  const int64_t ramp = plan.sampleRate / 10;
  for (const auto& [from, to] : plan.mutedSpans) {
    const int64_t a = std::llround(from * plan.sampleRate), b = std::llround(to * plan.sampleRate);
    for (int64_t i = std::max<int64_t>(a - ramp, 0); i < std::min(b + ramp, samples); ++i) {
      float g = 0.0f;
      if (i < a)
        g = float(a - i) / float(ramp);
      else if (i >= b)
        g = float(i - b) / float(ramp);
      // The smaller gain wins where spans meet, so music stays silent across the border of two
      // muted slides instead of rising in between.
      gain[size_t(i)] = std::min(gain[size_t(i)], g);
    }
  }
  return gain;
}

// The worker: every frame of the plan, then the file renamed into place.
void RunRender(RenderJob* job) {
  const RenderPlan& plan = job->plan;
  Report(*job, SSRENDER_STARTED, 0);
  if (!job->writer) {  // a sound render of a show without sound: no file
    job->running = false;
    Report(*job, SSRENDER_DONE, 100);
    return;
  }
  std::string error;
  bool ok = true;
  // The sound is mixed on a thread of its own while the first pictures are
  // painted and coded. They go ahead of it by kSoundLead seconds at most:
  // the multiplexer holds pictures until the sound beside them arrives, but
  // no more than 10 s of them, so within that the file written is the same
  // as when both come together.
  constexpr double kSoundLead = 8.0;
  std::vector<float> mix;
  // While this is false the mix belongs to the mixer thread. Its release store and the acquire
  // load in the frame loop, followed by the join, make the finished samples visible here.
  std::atomic<bool> mixed{true};
  std::thread mixer;
  if (plan.sound) {
    mixed = false;
    mixer = std::thread([&plan, &mix, &mixed, job] {
      const int64_t samples = std::llround(plan.Seconds() * plan.sampleRate);
      // The buffer covers the whole plan from the start, so sounds that overlap are added in
      // place.
      mix.assign(size_t(samples) * size_t(plan.channels), 0.0f);
      const std::vector<float> gain = plan.mutedSpans.empty() ? std::vector<float>{} : MusicGain(plan, samples);
      for (const PlannedSound& s : plan.sounds) {
        // Looked at between sounds, so an abort still waits for the file being mixed.
        if (job->abort) break;
        MixSoundInto(s.path, s.start, s.length, s.fadeOut, plan.sampleRate, plan.channels, mix,
                     s.music && !gain.empty() ? &gain : nullptr);
      }
      // Sums can leave the range: narration at 0.7 over music at 0.6 gives 1.3, cut to 1.0. This
      // comes after the last sound, so that the order of adding does not matter.
      for (float& v : mix) v = std::clamp(v, -1.0f, 1.0f);
      mixed.store(true, std::memory_order_release);
    });
  }
  bool soundReady = !plan.sound;
  // Blocks until the mixer has ended. A second call finds nothing to join, so the one after the
  // loop is harmless.
  const auto awaitSound = [&] {
    if (mixer.joinable()) mixer.join();
    soundReady = true;
  };

  // `current` is the slide's own picture, `previous` the last one of the slide before, and
  // `blended` takes fades and captions so that the other two stay as painted.
  Frame current, previous, blended;
  if (plan.video) {
    current = NewPicture(plan.width, plan.height, AV_PIX_FMT_YUV420P);
    previous = NewPicture(plan.width, plan.height, AV_PIX_FMT_YUV420P);
    blended = NewPicture(plan.width, plan.height, AV_PIX_FMT_YUV420P);
    if (!current || !previous || !blended) {
      ok = false;
      error = "out of memory";
    }
  }
  SlideCanvas canvas;
  canvas.SetPixelAspect(job->pixelAspect);
  canvas.SetMargin(job->margin);
  // The next picture slide is painted on a thread of its own, into a spare
  // frame, while this one's frames are handed over: the encoder then need
  // not wait at each slide for a picture file to be read and scaled.
  SlideCanvas ahead;
  ahead.SetPixelAspect(job->pixelAspect);
  ahead.SetMargin(job->margin);
  Frame spare = plan.video ? NewPicture(plan.width, plan.height, AV_PIX_FMT_YUV420P) : nullptr;
  std::future<void> painting;
  size_t paintedSlide = plan.slides.size();  // the slide being painted ahead, if any
  // Starts on picture slides alone; other kinds are painted in the loop. Until `painting` has been
  // waited for, `ahead` and `spare` belong to the other thread, which is why it has a canvas of
  // its own.
  const auto paintAhead = [&](size_t k) {
    if (!spare || k >= plan.slides.size() || plan.slides[k].kind != SLIDE_KIND_PICTURE) return;
    const PlannedSlide& next = plan.slides[k];
    AVFrame* target = spare.get();
    try {
      painting = std::async(std::launch::async, [&ahead, &next, target, background = plan.background] {
        ahead.PaintPicture(next.path, next.rotation, target, background);
      });
      paintedSlide = k;
    } catch (const std::system_error&) {
      // No thread to be had: the slide is painted when its turn comes.
    }
  };
  int percent = -1;
  const double fps = double(plan.rateNum) / plan.rateDen;
  for (size_t i = 0; ok && plan.video && i < plan.slides.size() && !job->abort; ++i) {
    const PlannedSlide& slide = plan.slides[i];
    // Keeps the picture the last slide ended on for the fade and frees the older one to be painted
    // over. The first slide has no fade, so the still blank `previous` is not shown.
    std::swap(current, previous);
    VideoFrames video;
    // A video that cannot be opened counts as not moving and gets a plain background below.
    const bool moving = slide.kind == SLIDE_KIND_VIDEO && video.Open(slide.path);
    if (paintedSlide == i) {
      // Waits for the painter, after which the swap puts its picture in place without copying.
      painting.get();
      std::swap(current, spare);  // the spare now holds a picture no frame shows any more
      paintedSlide = plan.slides.size();
    } else if (slide.kind == SLIDE_KIND_PICTURE)
      canvas.PaintPicture(slide.path, slide.rotation, current.get(), plan.background);
    else if (slide.kind == SLIDE_KIND_AUDIO)
      canvas.PaintSound(current.get(), plan.background);
    else if (!moving)
      SlideCanvas::Fill(current.get(), plan.background);
    // Has to follow the swap, since only then is `spare` free for the next slide.
    paintAhead(i + 1);
    for (int64_t f = 0; f < slide.frames && ok; ++f) {
      if (job->abort) break;
      // The video's clock starts at 0 with its slide: frame 45 at 30 fps asks for 1.5 s.
      if (moving) canvas.PaintFrame(video.FrameAt(double(f) / fps), current.get(), plan.background);
      const AVFrame* picture = current.get();
      if (f < slide.fadeFrames) {
        // Weights are out of 256 and leave out both ends: a fade of 3 frames uses 64, 128 and 192,
        // and the fourth frame shows the new picture unmixed.
        BlendFrames(previous.get(), current.get(), int((f + 1) * 256 / (slide.fadeFrames + 1)), blended.get());
        picture = blended.get();
      }
      if (i < job->captions.size() && !job->captions[i].Empty()) {
        // The caption goes over the picture shown, never into the slide
        // that the next one fades from.
        if (picture != blended.get()) av_frame_copy(blended.get(), picture);
        DrawCaption(job->captions[i], job->captionStyle.transparency, blended.get());
        picture = blended.get();
      }
      const int64_t index = slide.firstFrame + f;
      // A still slide shows one picture from the end of its fade on.
      const bool unchanged = f > 0 && !moving && f > slide.fadeFrames;
      // Joins once the mix is done, or when the pictures reach the lead, which at 30 fps is frame
      // 240.
      if (!soundReady && (mixed.load(std::memory_order_acquire) || double(index) / fps >= kSoundLead)) awaitSound();
      // Sound follows up to the end of this picture: at 30 fps and 44100 Hz, 1470 sample frames
      // after index 0. The first call after the mix is ready catches up on the backlog. Counting
      // from the index keeps rounding from adding up.
      if (!job->writer->WriteVideo(picture, index, unchanged) ||
          (soundReady &&
           !job->writer->WriteAudio(mix, std::llround(double(index + 1) / fps * plan.sampleRate), false))) {
        ok = false;
        error = "the video file could not be written";
        break;
      }
      const int now = int((index + 1) * 100 / std::max<int64_t>(plan.totalFrames, 1));
      // Reports a percentage when it changes. 100 is held back for SSRENDER_DONE, because the file
      // still has to be completed and renamed.
      if (now != percent && now < 100) {
        percent = now;
        Report(*job, SSRENDER_PROGRESS, now);
      }
    }
  }
  // The painter uses `ahead` and `spare`, so it must have ended before they go out of scope. After
  // an abort or a failure it may still be at work.
  if (painting.valid()) painting.wait();
  // Needed for shows shorter than the lead, for plans without pictures and after an abort: a
  // thread must be joined before it is destroyed, and the mixer refers to locals of this function.
  awaitSound();
  if (ok && !job->abort) {
    ok = job->writer->WriteAudio(mix, int64_t(mix.size()), true) && job->writer->Finish();
    if (!ok) error = "the video file could not be completed";
  }
  // Destroying the writer closes the file, which has to happen before it is renamed or removed.
  job->writer.reset();
  if (ok && !job->abort) {
    // Over the file a link at the output names, keeping its mode.
    std::error_code ec;
    if (!platform::RenameKeepingMode(job->temporary, job->output, ec)) {
      ok = false;
      error = "the video file could not be put in place";
    }
  }
  if (!ok || job->abort) {
    std::remove(job->temporary.c_str());
    // An abort takes precedence over an error when both occurred, and is recorded as cancelled.
    if (job->abort)
      RecordError(C32_ERR_CANCELLED, "", 2);
    else
      RecordError(kErrFailed, error + ": " + job->output, 3);
    job->running = false;
    Report(*job, SSRENDER_ENDED, 0);
    return;
  }
  // Cleared before the last callback, so that a caller told of the end finds the handle no longer
  // marked as running. The thread is joined later, by ReadyForRender or StopWorker.
  job->running = false;
  Report(*job, SSRENDER_DONE, 100);
}

// Sets the flag first, as the join waits for RunRender to notice it and tidy up.
void StopWorker(RenderJob* job) {
  job->abort = true;
  if (job->worker.joinable()) job->worker.join();
}

}  // namespace

namespace vmbslide {

void RecordRenderError(int code, const std::string& text, int place) {
  c32SetDLLErrInfo(text.empty() ? nullptr : text.c_str(), code, VMBSLIDE_ERROR_MODULE, 1, place, 0);
}

// A thread that has ended stays joinable until it is joined, and assigning a new std::thread over
// a joinable one ends the program. StartRenderThread therefore goes through here first.
bool ReadyForRender(RenderJob* job) {
  if (!job->running && job->worker.joinable()) job->worker.join();  // an earlier render of this handle
  if (job->running) {
    RecordRenderError(kRenderFailed, "the render is already running", 5);
    return false;
  }
  return true;
}

// Needs the plan and the pixel aspect. It makes one entry per planned slide, empty ones included,
// so that the render loop can use the same index for slides and captions.
void LayOutCaptions(RenderJob& job, const CSliderArray& slides, const CSliderData& settings) {
  job.captions.clear();
  if (!job.showText) return;
  CaptionStyle style = job.captionStyle;
  style.pixelAspect = job.pixelAspect;
  for (const PlannedSlide& s : job.plan.slides)
    job.captions.push_back(s.index >= 0 && s.index < slides.fnGetSize()
                               ? LayoutCaption(CaptionOf(*slides.fnGetAt(s.index), settings), job.plan.width,
                                               job.plan.height, style)
                               : CaptionMask{});
}

bool StartRenderThread(RenderJob* job) {
  if (!ReadyForRender(job)) return false;
  // Both flags are set before the thread exists: the worker must not see an old abort, and a
  // second start must be refused from now on.
  job->abort = false;
  job->running = true;
  job->worker = std::thread(RunRender, job);
  return true;
}

}  // namespace vmbslide

// Makes the handle and opens no file. The save record is checked by its size and copied. The
// handle is nulled first, so a failure leaves no stale value behind. It has to be released with
// vmbSSRenderEnd.
BOOL vmbSSRenderInit(HSSRENDER* handle, int frameRate, int maxFadeTenths, int sound, int reserved, int keySeconds,
                     int quality, void* saveSettings) {
  if (!handle) return FALSE;
  *handle = nullptr;
  const auto* save = static_cast<const KVIDEOSAVEINFO*>(saveSettings);
  if (!save || save->dwSize != sizeof(KVIDEOSAVEINFO)) {
    RecordError(kErrFailed, "the video save settings are missing", 1);
    return FALSE;
  }
  auto job = std::make_unique<RenderJob>();
  job->params = RenderParams{frameRate, maxFadeTenths, sound, reserved, keySeconds, quality};
  job->save = *save;
  // A show carries its slides' captions as the player shows them; a picture
  // sequence is the pictures alone.
  job->showText = sound != 0;
  *handle = job.release();
  return TRUE;
}

// Prepares everything on the caller's thread, so that errors of the plan or the encoders come back
// as FALSE, then starts the worker and returns. How the render ends is told through `progress`.
BOOL vmbSSRender(HSSRENDER handle, const char* output, const CSliderArray* slides, const CSliderData* settings,
                 const CSSAudioSectionArray* sections, SSRenderProgress* progress, void* /*reserved*/) {
  auto* job = static_cast<RenderJob*>(handle);
  if (!job || job->discFormat || job->document || !output || !*output || !slides || !settings) {
    RecordError(kErrFailed, "nothing to render", 4);
    return FALSE;
  }
  // Must come before the plan and captions are replaced, since a running worker reads them from
  // the job.
  if (!ReadyForRender(job)) return FALSE;
  KVIDEOFORMATINFO format;
  if (!kVideoGetFormatInfo(int(job->save.nFormatIndex), &format)) {
    RecordError(kErrFailed, "the video format is unknown", 6);
    return FALSE;
  }
  std::string error;
  if (!MakeRenderPlan(job->params, job->save, format, *slides, *settings, sections, MediaLengthSeconds, job->plan,
                      error)) {
    RecordError(kErrFailed, error, 7);
    return FALSE;
  }
  LayOutCaptions(*job, *slides, *settings);
  job->output = output;
  // Being beside the target, the file can be renamed into place without crossing file systems.
  job->temporary = platform::TemporaryPathBeside(job->output);
  auto writer = std::make_unique<Writer>();
  if (!writer->Open(job->plan, job->temporary, error)) {
    // Closes the unfinished file before it is removed.
    writer.reset();
    std::remove(job->temporary.c_str());
    RecordError(kErrFailed, error + ": " + job->output, 8);
    return FALSE;
  }
  job->writer = std::move(writer);
  job->progress = progress ? *progress : SSRenderProgress{};
  return StartRenderThread(job) ? TRUE : FALSE;
}

// Sets a flag and returns at once; the worker stops at its next look at it. The handle stays valid
// and still needs vmbSSRenderEnd.
void vmbSSRenderAbort(HSSRENDER handle) {
  if (auto* job = static_cast<RenderJob*>(handle)) job->abort = true;
}

// Aborts a render still running and waits for its thread before the job is freed, because the
// worker uses the job to its end.
void vmbSSRenderEnd(HSSRENDER handle) {
  auto* job = static_cast<RenderJob*>(handle);
  if (!job) return;
  StopWorker(job);
  if (job->writer) {  // opened but never started
    job->writer.reset();
    std::remove(job->temporary.c_str());
  }
  delete job;
}
