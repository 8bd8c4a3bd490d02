// The software encoder over FFmpeg's MPEG video and audio encoders and its
// program stream muxers, writing through our buffered file stream.

#include "mpegcore/MpegEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "mpegcore/BlockQueue.h"
#include "mpegcore/OutputStream.h"
#include "mpegcore/RingStream.h"
#include "platform/RegularFile.h"

namespace kvmpeg2 {

std::int64_t AlignedSampleCount(std::int64_t count) {
  const std::int64_t rest = count % 1152;
  return rest <= 576 ? count - rest : count + 1152 - rest;
}

namespace {

AVRational FrameRateOf(int thousandths) {
  if (thousandths == 23976) return {24000, 1001};
  if (thousandths == 29970) return {30000, 1001};
  AVRational r{thousandths, 1000};
  av_reduce(&r.num, &r.den, r.num, r.den, 1 << 30);
  return r;
}

// The shape of a sample that makes the frame fill the screen it is shown
// on, which the sequence header's aspect code carries: the caller's display
// aspect, else 16:9 for a wide DVD and 4:3 for the other disc kinds (their
// players go by the code; 1, square samples, would show a 720 x 480 frame
// 3:2), else square samples.
AVRational SampleAspect(const EncoderInit& init, int codecVideoType, bool wide) {
  int num = init.displayAspectNum, den = init.displayAspectDen;
  if (num <= 0 || den <= 0) {
    num = 0, den = 1;
    if (codecVideoType == 4 && wide) {
      num = 16, den = 9;
    } else if (codecVideoType == 1 || codecVideoType == 3 || codecVideoType == 4) {
      num = 4, den = 3;
    }
  }
  if (num <= 0 || init.width <= 0 || init.height <= 0) return {1, 1};
  AVRational sample{1, 1};
  av_reduce(&sample.num, &sample.den, std::int64_t{num} * init.height, std::int64_t{den} * init.width, 255);
  return sample;
}

}  // namespace

std::int64_t FrameTicks(std::int64_t frames, int frameRate) {
  return av_rescale_q(frames, av_inv_q(FrameRateOf(frameRate)), {1, 90000});
}

int DecoderBufferBits(int codecVideoType) {
  if (codecVideoType == 1) return 40 * 1024 * 8;
  if (codecVideoType == 0) return 40 * 1024 * 8 * 4;
  return 224 * 1024 * 8;
}

namespace {

constexpr std::size_t kOutputBuffer = 64 * 1024;

int WritePacket(void* opaque, std::uint8_t* buf, int size) {
  auto* s = static_cast<FileOutputStream*>(opaque);
  return s->CopyBytes(buf, static_cast<std::size_t>(size)) == static_cast<std::size_t>(size) ? size : AVERROR(EIO);
}

std::uint32_t Big32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The presentation time of a video packet that starts a sector, if it has one.
bool VideoPts(const std::uint8_t* s, std::int64_t& pts) {
  const std::size_t at = 14 + (s[13] & 7);
  if (at + 14 > 2048 || Big32(s + at) != 0x000001E0 || !(s[at + 7] & 0x80)) return false;
  const std::uint8_t* p = s + at + 9;
  pts = static_cast<std::int64_t>(p[0] & 0x0E) << 29 | static_cast<std::int64_t>(p[1]) << 22 |
        static_cast<std::int64_t>(p[2] & 0xFE) << 14 | static_cast<std::int64_t>(p[3]) << 7 | p[4] >> 1;
  return true;
}

// The navigation packs of a DVD program stream and the time each unit
// presents: from the earliest picture of the unit to that of the next (the
// last one to its last picture's end). The muxer leaves the packs' own times
// empty, so they come from the pictures.
std::vector<NavPack> ScanNavPacks(const std::string& path, std::int64_t frameTicks, std::uint32_t& videoEnd) {
  std::vector<NavPack> units;
  std::vector<std::int64_t> starts;
  std::int64_t last = -1;
  std::FILE* f = platform::OpenRegularFileStream(path.c_str());
  if (!f) return units;
  // Read in large blocks: the file is read whole, a sector at a time.
  std::vector<char> buffer(1 << 20);
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  std::uint8_t s[2048];
  for (std::uint32_t sector = 0; std::fread(s, 1, sizeof s, f) == sizeof s; ++sector) {
    if (Big32(s) != 0x000001BA) continue;
    const bool nav = Big32(s + 0x26) == 0x000001BF && s[0x2C] == 0x00 && Big32(s + 0x400) == 0x000001BF &&
                     s[0x406] == 0x01;
    if (nav) {
      units.push_back({sector, 0});
      starts.push_back(-1);
      continue;
    }
    std::int64_t pts = 0;
    if (units.empty() || !VideoPts(s, pts)) continue;
    if (starts.back() < 0 || pts < starts.back()) starts.back() = pts;
    last = std::max(last, pts);
  }
  std::fclose(f);
  const std::int64_t end = last + frameTicks;
  for (std::size_t k = 0; k < units.size(); ++k) {
    if (starts[k] < 0) continue;
    std::int64_t next = end;
    for (std::size_t j = k + 1; j < units.size(); ++j)
      if (starts[j] >= 0) {
        next = starts[j];
        break;
      }
    units[k].duration = static_cast<std::uint32_t>(std::max<std::int64_t>(next - starts[k], 0));
  }
  videoEnd = static_cast<std::uint32_t>(std::max<std::int64_t>(end, 0));
  return units;
}

}  // namespace

struct MpegEncoder::Impl {
  EncoderInit init;
  std::unique_ptr<FileOutputStream> stream;
  AVFormatContext* out = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  // The caller's frames: each converted into a picture of its own from this
  // pool, laid out as the video coder lays out its own pictures, so that
  // the coder takes it as it is (no copy on the writer thread) and gives
  // the buffer back for a later frame once coded.
  AVBufferPool* pictures = nullptr;
  AVFrame* lastPicture = nullptr;  // a reference to the picture queued last, for RepeatFrame
  int pictureLines[3] = {0, 0, 0};
  std::size_t pictureOffsets[3] = {0, 0, 0};
  // With a writer thread the sound is coded on the caller's thread, which
  // mostly waits for the writer, and only its coded frames are queued.
  AVPacket* soundPacket = nullptr;
  std::vector<std::int16_t> pending;  // interleaved samples not yet a whole codec frame
  std::int64_t frames = 0;
  std::int64_t samples = 0;
  bool headerWritten = false;
  bool markNext = false;
  std::atomic<bool> failed{false};
  // The writer thread codes and multiplexes what the caller's thread has
  // converted, so that conversion and coding overlap.
  BlockQueue queue;
  std::mutex wake;
  std::condition_variable added, taken;
  std::thread writer;
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> mostQueued{0};
  std::FILE* soundDump = nullptr;
  std::string writerError;
  std::vector<std::uint8_t> handOver;
  bool dvd = false;
  bool copy = false;
  // Multiplexing while coding: each coder's packets go through its ring
  // (0 pictures, 1 sound) and the multiplexer takes them from there in
  // decode-time order.
  bool online = false;
  std::unique_ptr<RingStream> rings[2];

  ~Impl() {
    StopWriter();
    if (soundDump) std::fclose(soundDump);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    sws_freeContext(sws);
    swr_free(&swr);
    av_frame_free(&sound);
    av_packet_free(&packet);
    av_packet_free(&soundPacket);
    av_frame_free(&lastPicture);
    av_buffer_pool_uninit(&pictures);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (out) avformat_free_context(out);
  }

  bool Send(AVCodecContext* c, AVStream* st, AVFrame* frame) {
    if (avcodec_send_frame(c, frame) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(c, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      if (!Mux(st)) return false;
    }
  }

  // Hands the coded `packet` of the stream (in its coder's time base) to the
  // multiplexer.
  bool Mux(AVStream* st) {
    av_packet_rescale_ts(packet, (st == videoStream ? video : audio)->time_base, st->time_base);
    packet->stream_index = st->index;
    return online ? ToRing(st == videoStream ? 0 : 1) : av_interleaved_write_frame(out, packet) >= 0;
  }

  // Codes sound on the caller's thread and queues its coded frames for the
  // writer thread to multiplex, in their place among the pictures.
  bool SendQueued(AVFrame* frame) {
    if (avcodec_send_frame(audio, frame) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(audio, soundPacket);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      const RingRecord record{soundPacket->pts, soundPacket->dts, soundPacket->duration, soundPacket->size,
                              soundPacket->flags};
      handOver.resize(1 + sizeof record + static_cast<std::size_t>(soundPacket->size));
      handOver[0] = 'P';
      std::memcpy(handOver.data() + 1, &record, sizeof record);
      if (soundPacket->size)
        std::memcpy(handOver.data() + 1 + sizeof record, soundPacket->data, static_cast<std::size_t>(soundPacket->size));
      av_packet_unref(soundPacket);
      if (!Queue(handOver)) return false;
    }
  }

  // What stands before each packet in a ring.
  struct RingRecord {
    std::int64_t pts, dts, duration;
    std::int32_t size, flags;
  };

  bool ToRing(int which) {
    RingStream& ring = *rings[which];
    const std::size_t n = sizeof(RingRecord) + static_cast<std::size_t>(packet->size);
    std::uint8_t* at = ring.WriterRequest(n);
    if (!at) {
      // A full ring is emptied into the multiplexer first; a packet larger
      // than the ring goes there directly.
      if (!Drain(true)) return false;
      at = ring.WriterRequest(n);
      if (!at) return av_interleaved_write_frame(out, packet) >= 0;
    }
    const RingRecord r{packet->pts, packet->dts, packet->duration, packet->size, packet->flags};
    std::memcpy(at, &r, sizeof r);
    if (packet->size) std::memcpy(at + sizeof r, packet->data, static_cast<std::size_t>(packet->size));
    ring.WriterConfirm(n);
    av_packet_unref(packet);
    return Drain(false);
  }

  // Moves packets from the rings into the multiplexer, the earlier decode
  // time first; while one ring is empty the other waits, unless `all`.
  bool Drain(bool all) {
    AVStream* streams[2] = {videoStream, audioStream};
    for (;;) {
      RingRecord head[2]{};
      bool has[2] = {false, false};
      // Records go in whole, so a ring holding bytes holds a record.
      for (int i = 0; i < 2; ++i) {
        if (const std::uint8_t* h = rings[i]->ReaderRequest(sizeof(RingRecord))) {
          std::memcpy(&head[i], h, sizeof(RingRecord));
          has[i] = true;
        }
      }
      if (!has[0] && !has[1]) return true;
      if (!all && !(has[0] && has[1])) return true;
      int take = has[0] ? 0 : 1;
      if (has[0] && has[1] &&
          av_compare_ts(head[1].dts, streams[1]->time_base, head[0].dts, streams[0]->time_base) < 0)
        take = 1;
      const RingRecord& r = head[take];
      const std::size_t n = sizeof(RingRecord) + static_cast<std::size_t>(r.size);
      const std::uint8_t* data = rings[take]->ReaderRequest(n);
      if (!data || av_new_packet(packet, r.size) < 0) return Fail("a ring record cannot be read");
      std::memcpy(packet->data, data + sizeof(RingRecord), static_cast<std::size_t>(r.size));
      rings[take]->ReaderConfirm(n);
      packet->pts = r.pts;
      packet->dts = r.dts;
      packet->duration = r.duration;
      packet->flags = r.flags;
      packet->stream_index = streams[take]->index;
      if (av_interleaved_write_frame(out, packet) < 0) return false;
    }
  }

  bool Fail(const char* what) {
    writerError = what;
    return false;
  }

  // Blocks: a tag byte and the data: 'F' with a mark byte and the address of
  // a picture (an AVFrame the block owns), 'P' with a coded sound frame (its
  // RingRecord and bytes).
  bool Queue(std::vector<std::uint8_t>& block) {
    // Without a writer thread the block is coded at once.
    if (!writer.joinable()) {
      if (!Take(block)) failed = true;
      return !failed;
    }
    bool full = false;
    const std::size_t capacity = static_cast<std::size_t>(std::max(init.queueBlocks, 1));
    while (!failed) {
      if (queue.Push(block.data(), block.size(), full)) {
        mostQueued = std::max(mostQueued.load(), queue.Count());
        Signal(added);
        return true;
      }
      if (!full) return false;
      std::unique_lock lock(wake);
      taken.wait_for(lock, std::chrono::milliseconds(300), [&] { return queue.Count() < capacity || failed; });
    }
    return false;
  }

  void WriterLoop() {
    std::vector<std::uint8_t> block;
    for (;;) {
      if (!queue.Pop(block)) {
        if (stop) return;
        std::unique_lock lock(wake);
        added.wait_for(lock, std::chrono::milliseconds(300), [&] { return queue.HasEntries() || stop.load(); });
        continue;
      }
      Signal(taken);
      if (init.queueWatch) init.queueWatch(queue.Count(), static_cast<std::size_t>(std::max(init.queueBlocks, 1)));
      if (failed) {  // what is still queued is dropped
        Drop(block);
        continue;
      }
      if (!Take(block)) failed = true;
    }
  }

  static AVFrame* FrameOf(const std::vector<std::uint8_t>& block) {
    AVFrame* frame = nullptr;
    std::memcpy(&frame, block.data() + 2, sizeof frame);
    return frame;
  }

  // Frees what a block that is not taken owns.
  static void Drop(const std::vector<std::uint8_t>& block) {
    if (block.empty() || block[0] != 'F') return;
    AVFrame* frame = FrameOf(block);
    av_frame_free(&frame);
  }

  // A picture of the output's size from the pool, its planes as the video
  // coder lays out its own; null when there is no memory.
  AVFrame* NewPicture() {
    AVFrame* f = av_frame_alloc();
    if (!f) return nullptr;
    f->buf[0] = av_buffer_pool_get(pictures);
    if (!f->buf[0]) {
      av_frame_free(&f);
      return nullptr;
    }
    f->format = AV_PIX_FMT_YUV420P;
    f->width = init.width;
    f->height = init.height;
    for (int plane = 0; plane < 3; ++plane) {
      f->data[plane] = f->buf[0]->data + pictureOffsets[plane];
      f->linesize[plane] = pictureLines[plane];
    }
    return f;
  }

  // Queues a converted picture; the queue owns it from here on, also when
  // this fails.
  bool QueuePicture(AVFrame* frame) {
    // The coder only reads the pictures, so a repeated frame can share them.
    if (!lastPicture) lastPicture = av_frame_alloc();
    if (lastPicture) {
      av_frame_unref(lastPicture);
      if (av_frame_ref(lastPicture, frame) < 0) av_frame_free(&lastPicture);
    }
    handOver.resize(2 + sizeof frame);
    handOver[0] = 'F';
    handOver[1] = markNext ? 1 : 0;
    markNext = false;
    std::memcpy(handOver.data() + 2, &frame, sizeof frame);
    if (Queue(handOver)) return true;
    // Without a writer thread the picture was taken (and freed) already.
    if (writer.joinable()) av_frame_free(&frame);
    return false;
  }

  bool Take(const std::vector<std::uint8_t>& block) {
    if (block.empty()) return true;
    if (block[0] == 'F') {
      AVFrame* picture = FrameOf(block);
      picture->pts = frames++;
      picture->pict_type = block[1] ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
      const bool sent = Send(video, videoStream, picture);
      av_frame_free(&picture);  // the coder holds its own reference while it needs the picture
      if (!sent) return writerError = "a frame could not be encoded", false;
      return true;
    }
    if (block[0] == 'P') {
      RingRecord r{};
      std::memcpy(&r, block.data() + 1, sizeof r);
      if (av_new_packet(packet, r.size) < 0) return writerError = "no memory", false;
      if (r.size) std::memcpy(packet->data, block.data() + 1 + sizeof r, static_cast<std::size_t>(r.size));
      packet->pts = r.pts;
      packet->dts = r.dts;
      packet->duration = r.duration;
      packet->flags = r.flags;
      if (!Mux(audioStream)) return writerError = "sound could not be written", false;
      return true;
    }
    return true;
  }

  // Taking the lock between the change and the notice means a waiter has
  // either seen the change or is already waiting for the notice.
  void Signal(std::condition_variable& cv) {
    { std::lock_guard lock(wake); }
    cv.notify_one();
  }

  // Waits until everything queued was taken, then ends the writer thread.
  void StopWriter() {
    if (!writer.joinable()) return;
    stop = true;
    Signal(added);
    writer.join();
  }

  // Codes `count` samples: queued for the writer thread while it runs (on
  // the caller's thread), else multiplexed at once.
  bool SendSound(const std::int16_t* data, int count) {
    if (av_frame_make_writable(sound) < 0) return false;
    const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(data);
    if (swr_convert(swr, sound->data, count, &in, count) < 0) return false;
    sound->nb_samples = count;
    sound->pts = samples;
    samples += count;
    return writer.joinable() ? SendQueued(sound) : Send(audio, audioStream, sound);
  }

  // Codes the whole codec frames of `pending`, keeping the rest.
  bool SendPending() {
    const int ch = init.channels, size = sound->nb_samples;
    std::size_t used = 0;
    bool ok = true;
    while (ok && pending.size() - used >= static_cast<std::size_t>(size * ch)) {
      ok = SendSound(pending.data() + used, size);
      used += static_cast<std::size_t>(size * ch);
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    return ok;
  }
};

MpegEncoder::MpegEncoder() = default;
MpegEncoder::~MpegEncoder() {
  if (impl_) End(true);
}

bool MpegEncoder::Init(const EncoderInit& init, const MpegOptions& o) { return Open(init, o, false, nullptr); }

bool MpegEncoder::InitCopy(const EncoderInit& init, const MpegOptions& o, const void* audioParameters) {
  return Open(init, o, true, audioParameters);
}

bool MpegEncoder::Open(const EncoderInit& init, const MpegOptions& o, bool copy, const void* audioParameters) {
  if (impl_) return false;
  impl_ = std::make_unique<Impl>();
  Impl& m = *impl_;
  m.init = init;
  m.copy = copy;
  if (!init.soundDump.empty()) m.soundDump = std::fopen(init.soundDump.c_str(), "wb");
  auto fail = [&](const char* what) {
    error_ = what;
    End(true);
    return false;
  };
  const int type = o.I32(opt::kCodecVideoType);
  const char* muxer = "mpeg";
  switch (type) {
    case 1: muxer = "vcd"; break;
    case 2: muxer = "vob"; break;
    case 3: muxer = "svcd"; break;
    case 4: muxer = "dvd"; break;
    default: break;
  }
  if (!init.video) {
    muxer = o.AudioKind() == kAudioKindAc3 ? "ac3" : o.AudioKind() == kAudioKindLpcm ? "wav" : "mp2";
  } else if (!init.audio) {
    muxer = type == 0 || type == 1 ? "mpeg1video" : "mpeg2video";
  }
  m.dvd = init.video && init.audio && type == 4;
  m.stream = FileOutputStream::Open(init.path, kOutputBuffer, [this](const std::string& t) { error_ = t; });
  if (!m.stream) {
    impl_.reset();
    return false;
  }
  if (avformat_alloc_output_context2(&m.out, nullptr, muxer, nullptr) < 0 || !m.out) return fail("no muxer");
  m.packet = av_packet_alloc();

  if (init.video && copy) {
    // Coded pictures are taken as they come; the stream only describes them
    // to the muxer.
    m.videoStream = avformat_new_stream(m.out, nullptr);
    AVCodecParameters* par = m.videoStream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = type == 0 || type == 1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO;
    par->width = init.width;
    par->height = init.height;
    par->bit_rate = static_cast<std::int64_t>(o.F64(opt::kRate) > 0 ? o.F64(opt::kRate) : o.VideoKbps() * 1000.0);
    m.videoStream->time_base = {1, 90000};
    m.videoStream->avg_frame_rate = FrameRateOf(init.frameRate);
    std::size_t size = 0;
    if (AVCPBProperties* props = av_cpb_properties_alloc(&size)) {
      props->buffer_size = DecoderBufferBits(type);
      props->max_bitrate = par->bit_rate;
      if (av_stream_add_side_data(m.videoStream, AV_PKT_DATA_CPB_PROPERTIES, reinterpret_cast<std::uint8_t*>(props),
                                  size) < 0)
        av_free(props);
    }
  } else if (init.video) {
    const bool mpeg1 = type == 0 || type == 1;
    const AVCodec* codec = avcodec_find_encoder(mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
    if (!codec) return fail("no video encoder");
    m.video = avcodec_alloc_context3(codec);
    AVCodecContext* c = m.video;
    c->width = init.width;
    c->height = init.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->sample_aspect_ratio = SampleAspect(init, type, o.I32(opt::kWideFlag) == 3);
    const AVRational rate = FrameRateOf(init.frameRate);
    c->framerate = rate;
    c->time_base = av_inv_q(rate);
    const bool intra = o.I32(opt::kPictStruct1) == 1 && o.I32(opt::kPictStruct2) == 1;
    c->gop_size = intra ? 0 : std::max(o.I32(opt::kPictStruct1), 1);
    c->max_b_frames = intra ? 0 : std::clamp(o.I32(opt::kPictStruct2) - 1, 0, 2);
    const double bps = o.F64(opt::kRate) > 0 ? o.F64(opt::kRate) : o.VideoKbps() * 1000.0;
    c->bit_rate = static_cast<std::int64_t>(bps);
    // The disc kinds have a fixed decoder buffer and peak rate.
    const int buffer = DecoderBufferBits(type);
    std::int64_t peak = static_cast<std::int64_t>(o.F64(opt::kMaxRate));
    if (type == 1) peak = c->bit_rate, c->rc_min_rate = c->bit_rate;
    else if (type == 3) peak = 2516000;
    else if (type == 4) peak = 9000000;
    c->rc_max_rate = std::max(peak, c->bit_rate);
    c->rc_buffer_size = buffer;
    if (o.RateMode() == 0 && type != 3 && type != 4) c->rc_min_rate = c->bit_rate;
    auto matrix = [](const std::array<std::uint8_t, 64>& m) {
      auto* q = static_cast<std::uint16_t*>(av_malloc(64 * sizeof(std::uint16_t)));
      if (q) std::copy(m.begin(), m.end(), q);
      return q;
    };
    if (init.intraMatrix) c->intra_matrix = matrix(*init.intraMatrix);
    if (init.nonIntraMatrix) c->inter_matrix = matrix(*init.nonIntraMatrix);
    if (m.out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Slices of a picture are coded on the threads asked for; by default one
    // a processor, but with at least four rows of macroblocks each: on small
    // pictures (a Video CD's) more threads spend more time being woken for
    // each picture than coding it.
    int threads = init.threads;
    if (threads <= 0) {
      const int rows = (init.height + 15) / 16;
      const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
      threads = rows / 4 <= processors ? std::max(rows / 4, 1) : 0;  // 0: the coder's own choice
    }
    c->thread_count = threads;
    c->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(c, codec, nullptr) < 0) return fail("the video encoder refused the settings");
    m.videoStream = avformat_new_stream(m.out, nullptr);
    avcodec_parameters_from_context(m.videoStream->codecpar, c);
    m.videoStream->time_base = c->time_base;
    // The muxer sizes its buffers from the decoder buffer the encoder declares.
    for (int i = 0; i < c->nb_coded_side_data; ++i) {
      const AVPacketSideData& sd = c->coded_side_data[i];
      if (std::uint8_t* d = av_stream_new_side_data(m.videoStream, sd.type, sd.size)) std::memcpy(d, sd.data, sd.size);
    }
    // The coder takes a picture as it is when its rows are as far apart as
    // in its own pictures (which have a border of 16 pixels on each side),
    // and copies it otherwise: ask for one of those to learn the strides.
    AVFrame* probe = av_frame_alloc();
    if (!probe) return fail("no memory");
    probe->format = c->pix_fmt;
    probe->width = c->width + 32;
    probe->height = c->height + 32;
    if (avcodec_default_get_buffer2(c, probe, 0) >= 0) {
      for (int plane = 0; plane < 3; ++plane) m.pictureLines[plane] = probe->linesize[plane];
    }
    av_frame_free(&probe);
    const int chromaWidth = (init.width + 1) / 2, chromaHeight = (init.height + 1) / 2;
    if (m.pictureLines[0] < init.width || m.pictureLines[1] < chromaWidth || m.pictureLines[2] < chromaWidth) {
      m.pictureLines[0] = FFALIGN(init.width, 64);
      m.pictureLines[1] = m.pictureLines[2] = FFALIGN(chromaWidth, 64);
    }
    // Planes start on 64-byte boundaries, as the coder's own do.
    const std::size_t luma = FFALIGN(static_cast<std::size_t>(m.pictureLines[0]) * init.height, 64);
    const std::size_t chroma = FFALIGN(static_cast<std::size_t>(m.pictureLines[1]) * chromaHeight, 64);
    m.pictureOffsets[0] = 0;
    m.pictureOffsets[1] = luma;
    m.pictureOffsets[2] = luma + chroma;
    const std::size_t bytes = luma + chroma + static_cast<std::size_t>(m.pictureLines[2]) * chromaHeight;
    m.pictures = av_buffer_pool_init(bytes + AV_INPUT_BUFFER_PADDING_SIZE, av_buffer_alloc);
    if (!m.pictures) return fail("no memory");
    // The colour conversion runs in slices on as many threads.
    m.sws = sws_alloc_context();
    if (!m.sws) return fail("no picture converter");
    av_opt_set_int(m.sws, "srcw", init.width, 0);
    av_opt_set_int(m.sws, "srch", init.height, 0);
    av_opt_set_int(m.sws, "src_format", AV_PIX_FMT_BGR24, 0);
    av_opt_set_int(m.sws, "dstw", init.width, 0);
    av_opt_set_int(m.sws, "dsth", init.height, 0);
    av_opt_set_int(m.sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(m.sws, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(m.sws, "threads", init.threads, 0);
    if (sws_init_context(m.sws, nullptr, nullptr) < 0) return fail("no picture converter");
  }

  if (init.audio && copy) {
    m.audioStream = avformat_new_stream(m.out, nullptr);
    if (!audioParameters ||
        avcodec_parameters_copy(m.audioStream->codecpar, static_cast<const AVCodecParameters*>(audioParameters)) < 0)
      return fail("no sound stream to copy");
    m.audioStream->codecpar->codec_tag = 0;
    m.audioStream->time_base = {1, 90000};
  } else if (init.audio) {
    AVCodecID id = AV_CODEC_ID_MP2;
    std::int64_t kbps = MpegAudioChoiceKbps(o.Layer() == 1 ? 1 : 2, o.AudioMode(), o.AudioChoice());
    if (o.AudioKind() == kAudioKindAc3) id = AV_CODEC_ID_AC3, kbps = Ac3Kbps(o.AudioChoice());
    else if (o.AudioKind() == kAudioKindLpcm) id = init.video ? AV_CODEC_ID_PCM_DVD : AV_CODEC_ID_PCM_S16LE, kbps = 0;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return fail("no audio encoder");
    m.audio = avcodec_alloc_context3(codec);
    AVCodecContext* c = m.audio;
    c->sample_rate = o.SampleRate() > 0 ? o.SampleRate() : init.sampleRate;
    av_channel_layout_default(&c->ch_layout, init.channels);
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (kbps) c->bit_rate = kbps * 1000;
    c->time_base = {1, c->sample_rate};
    if (avcodec_open2(c, codec, nullptr) < 0) return fail("the audio encoder refused the settings");
    m.audioStream = avformat_new_stream(m.out, nullptr);
    avcodec_parameters_from_context(m.audioStream->codecpar, c);
    m.audioStream->time_base = c->time_base;
    AVChannelLayout in;
    av_channel_layout_default(&in, init.channels);
    if (swr_alloc_set_opts2(&m.swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &in, AV_SAMPLE_FMT_S16,
                            init.sampleRate, 0, nullptr) < 0 ||
        swr_init(m.swr) < 0)
      return fail("no sound converter");
    m.sound = av_frame_alloc();
    m.sound->format = c->sample_fmt;
    m.sound->sample_rate = c->sample_rate;
    av_channel_layout_copy(&m.sound->ch_layout, &c->ch_layout);
    m.sound->nb_samples = c->frame_size > 0 ? c->frame_size : 1152;
    if (av_frame_get_buffer(m.sound, 0) < 0) return fail("no memory");
    m.soundPacket = av_packet_alloc();
    if (!m.soundPacket) return fail("no memory");
  }

  const int ioSize = 64 * 1024;
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
  m.io = avio_alloc_context(ioBuffer, ioSize, 1, m.stream.get(), nullptr, WritePacket, nullptr);
  if (!m.io) return fail("no memory");
  m.out->pb = m.io;
  m.out->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* mux = nullptr;
  if (type == 4) {
    m.out->packet_size = 2048;
    av_dict_set(&mux, "muxrate", "10080000", 0);
  } else if (type == 3) {
    m.out->packet_size = 2324;
  } else if (type == 1) {
    // A Video CD's packs fill its 2324-byte sectors at the disc's rate (75
    // sectors of 2352 bytes a second); the muxer then writes the disc's
    // system headers and leading padding packs. The first time stamps wait
    // for the SCR of the first pack that can carry data (36000 + 3 x 1200).
    m.out->packet_size = 2324;
    av_dict_set(&mux, "muxrate", "1411200", 0);
    av_dict_set(&mux, "preload", "440000", 0);
  }
  const int r = avformat_write_header(m.out, &mux);
  av_dict_free(&mux);
  if (r < 0) return fail("the output's header cannot be written");
  m.headerWritten = true;
  if (copy) return true;
  const bool intra = o.I32(opt::kPictStruct1) == 1 && o.I32(opt::kPictStruct2) == 1;
  m.online = init.onlineMux && m.video && m.audio && !intra;
  if (m.online) {
    m.rings[0] = std::make_unique<RingStream>(2u << 20, 4097);
    m.rings[1] = std::make_unique<RingStream>(1u << 20, 4097);
  }
  if (init.writerThread) {
    m.queue.SetCapacity(static_cast<std::size_t>(std::max(init.queueBlocks, 1)));
    m.writer = std::thread([&m] { m.WriterLoop(); });
  }
  return true;
}

bool MpegEncoder::UsesWriterThread() const { return impl_ && impl_->writer.joinable(); }

std::size_t MpegEncoder::MostQueued() const { return impl_ ? impl_->mostQueued.load() : 0; }

bool MpegEncoder::EncodeFrame(const std::uint8_t* pixels, int bitsPerPixel) {
  if (!impl_ || !impl_->video || impl_->failed) return false;
  if (bitsPerPixel != 24 || !pixels) return true;
  Impl& m = *impl_;
  const int row = (m.init.width * 24 + 31) / 32 * 4;
  const int h = m.init.height;
  AVFrame* picture = m.NewPicture();
  if (!picture) {
    error_ = "no memory";
    m.failed = true;
    return false;
  }
  // The bitmap is stored bottom-up: start at its last row and step back.
  const std::uint8_t* src[1] = {pixels + static_cast<std::ptrdiff_t>(row) * (h - 1)};
  const int stride[1] = {-row};
  sws_scale(m.sws, src, stride, 0, h, picture->data, picture->linesize);
  if (!m.QueuePicture(picture)) {
    error_ = m.writerError.empty() ? "a frame could not be queued" : m.writerError;
    m.failed = true;
    return false;
  }
  return true;
}

bool MpegEncoder::EncodePlanes(const std::uint8_t* const planes[3], const int strides[3]) {
  if (!impl_ || !impl_->video || impl_->failed) return false;
  if (!planes || !strides || !planes[0] || !planes[1] || !planes[2]) return false;
  Impl& m = *impl_;
  const int w = m.init.width, h = m.init.height;
  for (int plane = 0; plane < 3; ++plane)
    if (strides[plane] < (plane ? w / 2 : w)) return false;
  AVFrame* picture = m.NewPicture();
  if (!picture) {
    error_ = "no memory";
    m.failed = true;
    return false;
  }
  // The planes go into the picture row by row.
  for (int plane = 0; plane < 3; ++plane) {
    const int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
    for (int y = 0; y < ph; ++y)
      std::memcpy(picture->data[plane] + static_cast<std::ptrdiff_t>(y) * picture->linesize[plane],
                  planes[plane] + static_cast<std::ptrdiff_t>(y) * strides[plane], static_cast<std::size_t>(pw));
  }
  if (!m.QueuePicture(picture)) {
    error_ = m.writerError.empty() ? "a frame could not be queued" : m.writerError;
    m.failed = true;
    return false;
  }
  return true;
}

bool MpegEncoder::RepeatFrame() {
  if (!impl_ || !impl_->video || impl_->failed || !impl_->lastPicture || !impl_->lastPicture->buf[0]) return false;
  Impl& m = *impl_;
  AVFrame* picture = av_frame_clone(m.lastPicture);
  if (!picture) return false;
  if (!m.QueuePicture(picture)) {
    error_ = m.writerError.empty() ? "a frame could not be queued" : m.writerError;
    m.failed = true;
    return false;
  }
  return true;
}

bool MpegEncoder::WriteCoded(bool video, const std::uint8_t* data, std::size_t size, std::int64_t pts,
                             std::int64_t dts, bool key) {
  if (!impl_ || !impl_->copy || impl_->failed) return false;
  Impl& m = *impl_;
  AVStream* st = video ? m.videoStream : m.audioStream;
  if (!st || !data || !size) return false;
  if (av_new_packet(m.packet, static_cast<int>(size)) < 0) return false;
  std::memcpy(m.packet->data, data, size);
  m.packet->stream_index = st->index;
  m.packet->pts = pts;
  m.packet->dts = dts;
  m.packet->flags = key ? AV_PKT_FLAG_KEY : 0;
  av_packet_rescale_ts(m.packet, {1, 90000}, st->time_base);
  if (av_interleaved_write_frame(m.out, m.packet) < 0) {
    av_packet_unref(m.packet);
    error_ = "a coded frame could not be written";
    m.failed = true;
    return false;
  }
  return true;
}

void MpegEncoder::MarkFrame() {
  if (impl_) impl_->markNext = true;
}

bool MpegEncoder::EncodeAudio(const std::int16_t* samples, std::int64_t count) {
  if (!impl_ || !impl_->audio || impl_->failed) return false;
  Impl& m = *impl_;
  const std::size_t bytes = static_cast<std::size_t>(count * m.init.channels) * sizeof(std::int16_t);
  if (m.soundDump && bytes) std::fwrite(samples, 1, bytes, m.soundDump);
  if (count > 0) m.pending.insert(m.pending.end(), samples, samples + count * m.init.channels);
  if (!m.SendPending()) {
    error_ = m.writerError.empty() ? "sound could not be encoded" : m.writerError;
    m.failed = true;
    return false;
  }
  return true;
}

bool MpegEncoder::End(bool cancel) {
  if (!impl_) return false;
  Impl& m = *impl_;
  if (cancel) m.failed = true;
  m.StopWriter();
  if (!m.writerError.empty()) error_ = m.writerError;
  bool ok = !cancel && !m.failed && m.headerWritten;
  if (ok && m.audio && !m.pending.empty()) {
    // The last codec frame is completed with silence.
    m.pending.resize(static_cast<std::size_t>(m.sound->nb_samples * m.init.channels), 0);
    ok = m.SendSound(m.pending.data(), m.sound->nb_samples);
  }
  if (ok && m.video) ok = m.Send(m.video, m.videoStream, nullptr);
  if (ok && m.audio) ok = m.Send(m.audio, m.audioStream, nullptr);
  if (ok && m.online) ok = m.Drain(true);
  if (ok) ok = av_write_trailer(m.out) >= 0;
  if (m.io) avio_flush(m.io);
  const bool dvd = m.dvd;
  const std::int64_t frameTicks = 90000LL * 1000 / std::max(m.init.frameRate, 1);
  if (m.stream && !m.stream->Done(!ok)) ok = false;
  const auto files = m.stream ? m.stream->Files() : std::vector<std::string>{};
  impl_.reset();
  if (ok && dvd) {
    // The muxer leaves the search pointers of its navigation packs empty.
    for (const std::string& f : files) {
      std::uint32_t end = 0;
      const auto units = ScanNavPacks(f, frameTicks, end);
      if (!units.empty() && !PatchNavPacks(f, units, end)) ok = false;
    }
  }
  if (!ok) {
    if (error_.empty() && !cancel) error_ = "the output could not be written";
    std::error_code ec;
    for (const std::string& f : files) std::filesystem::remove(f, ec);
  }
  return ok;
}

}  // namespace kvmpeg2
