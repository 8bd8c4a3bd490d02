// A recording: the driver's pictures and the sound source decoded, scaled to
// the chosen frame size and sound format and encoded into the target file.
// Pictures are stamped by their arrival time on the frame grid, so a device
// that runs slow or late gives a file that still plays in real time (a late
// frame takes the next free slot; two frames in one slot drop the second).
// Test sources deliver at once and are held back to their own time.

#include "Recorder.h"

#include <chrono>
#include <thread>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include "Media.h"

namespace capmgr {
namespace {

using Clock = std::chrono::steady_clock;

struct FifoFreer {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

// One recording from start to end: Run calls Open, loops over the pictures and calls Finish. Both
// encoders write through Encode into the one muxer m_out and share m_outPkt. Picture and sound
// reads also share m_pkt and m_in, so a picture is released before PumpAudio reads sound into the
// same frame.
class Recording {
 public:
  Recording(Session& s, const KVC_CAPTUREREQ& req) : m_s(s), m_req(req) {}
  bool Run();

 private:
  bool Open();
  bool OpenVideoEncoder();
  bool OpenAudioEncoder();
  bool WriteVideo(AVFrame* frame, int64_t pts);
  bool PumpAudio(int64_t wantedSamples);
  bool DrainAudioFifo(bool all);
  bool Encode(AVCodecContext* enc, AVStream* st, AVFrame* frame);
  bool Finish();
  // Without a callback the answer is 1, so the idle question never ends the recording and only the
  // limit or a failure does.
  int Notify(int code, void* record) { return m_s.notify ? m_s.notify(code, record) : 1; }

  Session& m_s;
  const KVC_CAPTUREREQ& m_req;
  int m_rate = 30000;  // frames a second x 1000
  Input m_video, m_audio;
  bool m_withAudio = false;
  OutputPtr m_out;
  CodecPtr m_venc, m_aenc;
  // Both streams belong to m_out and are freed with it.
  AVStream* m_vst = nullptr;
  AVStream* m_ast = nullptr;
  ScalePtr m_scale;
  ResamplePtr m_resample;
  std::unique_ptr<AVAudioFifo, FifoFreer> m_fifo;
  // m_scaled is the one picture buffer reused for the video encoder, m_in the frame just decoded,
  // m_chunk the block of sound being encoded.
  FramePtr m_scaled, m_in, m_chunk;
  PacketPtr m_pkt, m_outPkt;
  int64_t m_audioIn = 0;   // samples taken from the source (in the file's rate)
  int64_t m_audioOut = 0;  // samples handed to the encoder
  KVC_PROGRESS m_progress{};
  bool m_wroteHeader = false;
};

// Opens the sources and encoders before the target, so a missing device or a refused format leaves
// an existing file at that path untouched. Both streams must exist before the header is written.
bool Recording::Open() {
  // The period is in microseconds: 33333 gives 30000, which is 30 frames a second. Zero keeps the
  // default, and a period above 1000000000 divides to 0 and is refused below.
  if (m_req.framePeriod > 0) m_rate = static_cast<int>(1000000000u / m_req.framePeriod);
  if (m_rate <= 0) return Fail(KVC_ERR_FORMAT, 30, "The frame rate is not usable.");
  m_withAudio = m_req.needAudio != 0;
  if (!OpenVideoInput(m_s, m_s.current, m_rate, m_video)) return false;
  if (m_withAudio && !OpenAudioInput(m_s, m_audio)) return false;

  AVFormatContext* ctx = nullptr;
  const int r = avformat_alloc_output_context2(&ctx, nullptr, "avi", m_req.path);
  if (r < 0 || !ctx) return Fail(KVC_ERR_FILE, 31, AvError(r));
  m_out.reset(ctx);
  if (!OpenVideoEncoder()) return false;
  if (m_withAudio && !OpenAudioEncoder()) return false;
  const int o = avio_open(&m_out->pb, m_req.path, AVIO_FLAG_WRITE);
  if (o < 0) return Fail(KVC_ERR_FILE, 32, std::string("Cannot write ") + m_req.path + ": " + AvError(o));
  const int h = avformat_write_header(m_out.get(), nullptr);
  if (h < 0) return Fail(KVC_ERR_FILE, 33, AvError(h));
  // Tells Finish that a trailer may be written; a trailer without a header is not allowed.
  m_wroteHeader = true;
  m_pkt.reset(av_packet_alloc());
  m_outPkt.reset(av_packet_alloc());
  m_in.reset(av_frame_alloc());
  if (!m_pkt || !m_outPkt || !m_in) return Fail(KVC_ERR_MEMORY, 34);
  return true;
}

bool Recording::OpenVideoEncoder() {
  const std::string name = m_s.Setting("VideoCodec", "mpeg4");
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
    return Fail(KVC_ERR_FORMAT, 35, "There is no video encoder \"" + name + "\".");
  m_venc.reset(avcodec_alloc_context3(codec));
  m_vst = avformat_new_stream(m_out.get(), nullptr);
  if (!m_venc || !m_vst) return Fail(KVC_ERR_MEMORY, 36);
  AVCodecContext* e = m_venc.get();
  e->width = m_s.current.width;
  e->height = m_s.current.height;
  // Takes the first pixel format the encoder lists; WriteVideo converts the pictures to it.
  e->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  // One tick is one frame: 1000/30000 reduces to 1/30, and 29970 gives 100/2997. The cap of 65535
  // is the largest denominator MPEG-4 accepts.
  av_reduce(&e->time_base.num, &e->time_base.den, 1000, m_rate, 65535);
  e->framerate = av_inv_q(e->time_base);
  e->gop_size = 12;
  // Asks for constant quality at quantizer 3 instead of a bit rate, so the file size follows the
  // content.
  e->flags |= AV_CODEC_FLAG_QSCALE;
  e->global_quality = FF_QP2LAMBDA * 3;
  // Containers with this flag want the codec's setup data in their header, which the encoder must
  // know before it is opened.
  if (m_out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int r = avcodec_open2(e, codec, nullptr);
  if (r < 0) return Fail(KVC_ERR_FORMAT, 37, "The video encoder refuses the frame size or rate: " + AvError(r));
  // Copied after opening, because opening fills in the setup data that the stream header needs.
  avcodec_parameters_from_context(m_vst->codecpar, e);
  m_vst->time_base = e->time_base;
  m_scaled.reset(av_frame_alloc());
  if (!m_scaled) return Fail(KVC_ERR_MEMORY, 38);
  m_scaled->format = e->pix_fmt;
  m_scaled->width = e->width;
  m_scaled->height = e->height;
  if (av_frame_get_buffer(m_scaled.get(), 0) < 0) return Fail(KVC_ERR_MEMORY, 38);
  return true;
}

bool Recording::OpenAudioEncoder() {
  const WAVEFORMATEX& w = m_s.audio;
  // Without a setting, the codec follows the sample size: 8 bits give unsigned bytes, other sizes
  // signed 16-bit samples.
  const std::string name = m_s.Setting("AudioCodec", w.wBitsPerSample == 8 ? "pcm_u8" : "pcm_s16le");
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  if (!codec || codec->type != AVMEDIA_TYPE_AUDIO)
    return Fail(KVC_ERR_FORMAT, 39, "There is no audio encoder \"" + name + "\".");
  m_aenc.reset(avcodec_alloc_context3(codec));
  m_ast = avformat_new_stream(m_out.get(), nullptr);
  if (!m_aenc || !m_ast) return Fail(KVC_ERR_MEMORY, 40);
  AVCodecContext* e = m_aenc.get();
  e->sample_rate = static_cast<int>(w.nSamplesPerSec);
  e->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&e->ch_layout, w.nChannels);
  // Sound is stamped in samples, so m_audioOut can serve as the time stamp directly.
  e->time_base = AVRational{1, e->sample_rate};
  if (m_out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int r = avcodec_open2(e, codec, nullptr);
  if (r < 0) return Fail(KVC_ERR_FORMAT, 41, "The audio encoder refuses the sound format: " + AvError(r));
  avcodec_parameters_from_context(m_ast->codecpar, e);
  m_ast->time_base = e->time_base;

  AVCodecContext* d = m_audio.decoder.get();
  SwrContext* swr = nullptr;
  if (swr_alloc_set_opts2(&swr, &e->ch_layout, e->sample_fmt, e->sample_rate, &d->ch_layout,
                          d->sample_fmt, d->sample_rate, 0, nullptr) < 0 ||
      swr_init(swr) < 0) {
    // The context may be null or only half set up here; swr_free accepts both.
    swr_free(&swr);
    return Fail(KVC_ERR_FORMAT, 42, "The sound cannot be converted to the chosen format.");
  }
  m_resample.reset(swr);
  // 4096 samples is only the starting size; the FIFO grows when more is written.
  m_fifo.reset(av_audio_fifo_alloc(e->sample_fmt, e->ch_layout.nb_channels, 4096));
  m_chunk.reset(av_frame_alloc());
  if (!m_fifo || !m_chunk) return Fail(KVC_ERR_MEMORY, 43);
  return true;
}

// Sends one frame and writes out every packet the encoder has ready. A null frame flushes the
// encoder, which then gives up the packets it held back.
bool Recording::Encode(AVCodecContext* enc, AVStream* st, AVFrame* frame) {
  int r = avcodec_send_frame(enc, frame);
  if (r < 0 && r != AVERROR_EOF) return Fail(KVC_ERR_FORMAT, 44, "Encoding failed: " + AvError(r));
  for (;;) {
    r = avcodec_receive_packet(enc, m_outPkt.get());
    // EAGAIN means the encoder wants more input and EOF that it is fully flushed; both end the
    // call normally.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return Fail(KVC_ERR_FORMAT, 45, "Encoding failed: " + AvError(r));
    // Writing the header may have changed the stream's time base, so stamps are converted from the
    // encoder's.
    av_packet_rescale_ts(m_outPkt.get(), enc->time_base, st->time_base);
    m_outPkt->stream_index = st->index;
    // The muxer takes over the packet's data and leaves m_outPkt blank for the next round.
    const int w = av_interleaved_write_frame(m_out.get(), m_outPkt.get());
    if (w < 0) return Fail(KVC_ERR_FILE, 46, "Cannot write the recording: " + AvError(w));
  }
}

bool Recording::WriteVideo(AVFrame* frame, int64_t pts) {
  // The scaler is kept from picture to picture and rebuilt when the source's size or pixel format
  // changes.
  m_scale.reset(sws_getCachedContext(m_scale.release(), frame->width, frame->height,
                                     static_cast<AVPixelFormat>(frame->format), m_scaled->width,
                                     m_scaled->height, static_cast<AVPixelFormat>(m_scaled->format),
                                     SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!m_scale) return Fail(KVC_ERR_FORMAT, 47, "The device's pictures cannot be converted.");
  // The encoder may still hold the previous picture's buffer; this gives m_scaled a new one in
  // that case, so that picture is not overwritten.
  if (av_frame_make_writable(m_scaled.get()) < 0) return Fail(KVC_ERR_MEMORY, 48);
  sws_scale(m_scale.get(), frame->data, frame->linesize, 0, frame->height, m_scaled->data,
            m_scaled->linesize);
  m_scaled->pts = pts;
  return Encode(m_venc.get(), m_vst, m_scaled.get());
}

// Moves sound from the FIFO to the encoder in blocks of the size it requires. With 2500 samples
// waiting and blocks of 1024, two blocks go out and 452 samples stay; with `all` those go out as a
// short last block.
bool Recording::DrainAudioFifo(bool all) {
  AVCodecContext* e = m_aenc.get();
  // PCM encoders report a frame size of 0 and take any length.
  const int chunk = e->frame_size > 0 ? e->frame_size : 1024;
  while (av_audio_fifo_size(m_fifo.get()) >= chunk || (all && av_audio_fifo_size(m_fifo.get()) > 0)) {
    const int n = std::min(chunk, av_audio_fifo_size(m_fifo.get()));
    // Unreferencing also clears the frame's properties, so they are set again for each block.
    av_frame_unref(m_chunk.get());
    m_chunk->nb_samples = n;
    m_chunk->format = e->sample_fmt;
    m_chunk->sample_rate = e->sample_rate;
    av_channel_layout_copy(&m_chunk->ch_layout, &e->ch_layout);
    if (av_frame_get_buffer(m_chunk.get(), 0) < 0) return Fail(KVC_ERR_MEMORY, 49);
    av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_chunk->data), n);
    m_chunk->pts = m_audioOut;
    m_audioOut += n;
    m_progress.audioBytes += static_cast<DWORD>(n) * m_s.audio.nBlockAlign;
    if (!Encode(e, m_ast, m_chunk.get())) return false;
  }
  return true;
}

// Takes sound from the source until `wantedSamples` (in the file's rate)
// have been taken.
bool Recording::PumpAudio(int64_t wantedSamples) {
  AVCodecContext* e = m_aenc.get();
  while (m_audioIn < wantedSamples) {
    // Sound that ends or fails makes the whole recording fail, not just its sound.
    if (!ReadFrame(m_audio, m_pkt.get(), m_in.get())) return false;
    // An upper bound that also counts samples still held in the resampler, so the conversion
    // always has room.
    const int room = swr_get_out_samples(m_resample.get(), m_in->nb_samples);
    uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, e->ch_layout.nb_channels, room,
                                           e->sample_fmt, 0) < 0)
      return Fail(KVC_ERR_MEMORY, 50);
    const int got = swr_convert(m_resample.get(), planes, room,
                                const_cast<const uint8_t**>(m_in->extended_data), m_in->nb_samples);
    if (got > 0) {
      // Never more than was asked for: the source may run ahead of the clock.
      const int keep = static_cast<int>(std::min<int64_t>(got, wantedSamples - m_audioIn));
      av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(planes), keep);
      m_audioIn += keep;
    }
    // The samples of all planes lie in one block starting at planes[0]; the pointer array is a
    // second allocation.
    av_freep(&planes[0]);
    av_freep(&planes);
    av_frame_unref(m_in.get());
    // Tested only after the buffers are freed, so the error path leaks nothing.
    if (got < 0) return Fail(KVC_ERR_FORMAT, 51, "The sound cannot be converted.");
    if (!DrainAudioFifo(false)) return false;
  }
  return true;
}

// Order matters: the remaining sound goes to its encoder before that is flushed, and both encoders
// are flushed before the trailer closes the index. Each call stands before `&& ok`, so a failed
// step does not skip the later ones.
bool Recording::Finish() {
  bool ok = true;
  if (m_venc) ok = Encode(m_venc.get(), m_vst, nullptr) && ok;
  if (m_aenc) {
    ok = DrainAudioFifo(true) && ok;
    ok = Encode(m_aenc.get(), m_ast, nullptr) && ok;
  }
  if (m_wroteHeader) {
    const int r = av_write_trailer(m_out.get());
    if (r < 0) ok = Fail(KVC_ERR_FILE, 52, "Cannot finish the recording: " + AvError(r));
  }
  // Closed here rather than in OutputCloser so that a failed last write is reported. The pointer
  // becomes null, so the closer does not close it again.
  if (m_out && m_out->pb && avio_closep(&m_out->pb) < 0) ok = Fail(KVC_ERR_FILE, 53, "Cannot close the recording.");
  return ok;
}

bool Recording::Run() {
  const bool opened = Open();
  bool ok = opened;
  if (opened) {
    Notify(KVC_NOTIFY_STARTED, nullptr);
    const Clock::time_point start = Clock::now();
    int64_t nextPts = 0;
    bool first = true;
    Clock::time_point firstArrival{};
    for (;;) {
      // Asked before each read, so pictures that are dropped also give the owner a chance to stop.
      if (Notify(KVC_NOTIFY_IDLE, nullptr) == 0) break;
      if (!ReadFrame(m_video, m_pkt.get(), m_in.get())) {
        // A device that went away ends the recording; the owner closes.
        ok = false;
        Notify(KVC_NOTIFY_CLOSE, nullptr);
        break;
      }
      int64_t pts = nextPts;
      if (m_video.live) {
        const Clock::time_point now = Clock::now();
        if (first) firstArrival = now;
        const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now - firstArrival).count();
        // At rate 30000, a picture arriving 40000 microseconds after the first gives 1.2 and takes
        // slot 1; one at 100000 takes slot 3.
        const int64_t slot = av_rescale(us, m_rate, 1000000LL * 1000);
        // Time stamps must rise, so a picture whose slot is already used is dropped, without sound
        // or a progress call.
        if (slot < nextPts) {
          ++m_progress.dropped;
          av_frame_unref(m_in.get());
          continue;
        }
        pts = slot;
      } else {
        // Hold a test source back to real time.
        std::this_thread::sleep_until(start + std::chrono::microseconds(av_rescale(pts, 1000000LL * 1000, m_rate)));
      }
      first = false;
      const bool wrote = WriteVideo(m_in.get(), pts);
      av_frame_unref(m_in.get());
      if (!wrote) {
        ok = false;
        break;
      }
      nextPts = pts + 1;
      ++m_progress.frames;
      // Recorded time: the end of this frame.
      const int64_t endUs = av_rescale(nextPts, 1000000LL * 1000, m_rate);
      if (m_withAudio &&
          !PumpAudio(av_rescale(endUs, m_s.audio.nSamplesPerSec, 1000000))) {
        ok = false;
        break;
      }
      m_progress.elapsedMs = static_cast<DWORD>(endUs / 1000);
      m_progress.fileBytes = m_out->pb ? static_cast<uint64_t>(avio_tell(m_out->pb)) : 0;
      Notify(KVC_NOTIFY_PROGRESS, &m_progress);
      // The limit is compared with recorded time: 3000 ms at 30 a second ends after frame 90,
      // whose end is at 3000000 microseconds.
      if (m_req.limitMs > 0 && endUs >= static_cast<int64_t>(m_req.limitMs) * 1000) break;
    }
  }
  // Runs after a failure in the loop too, so what was recorded so far gets its trailer; the result
  // still stays false.
  if (m_out) ok = Finish() && ok;
  if (ok && m_progress.frames == 0) ok = Fail(KVC_ERR_DEVICE, 54, "The device delivered no picture.");
  return ok;
}

}  // namespace

bool Record(Session& s, const KVC_CAPTUREREQ& request) {
  Recording rec(s, request);
  return rec.Run();
}

}  // namespace capmgr
