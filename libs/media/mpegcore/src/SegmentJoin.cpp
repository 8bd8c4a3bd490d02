// Joining copied and encoded pieces by their coded pictures and sound frames.

#include "mpegcore/SegmentJoin.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

#include "mpegcore/VideoUnits.h"
#include "platform/RegularFile.h"

namespace kvmpeg2 {
namespace {

// The pictures of the video pieces one after another. Every group keeps the
// display order of its pictures; its display start is the count of pictures
// before it, and a picture is decoded one picture before it would be shown
// if it were never reordered (decode time = decode index).
class VideoFeed {
 public:
  VideoFeed(const std::vector<JoinVideoPiece>& pieces, int frameRate) : pieces_(pieces), frameRate_(frameRate) {}

  bool failed = false;
  int aspect = -1;  // the aspect code every sequence header gets
  PictureUnit unit;
  std::int64_t pts = 0, dts = 0;  // 90 kHz
  bool copied = false;

  // Loads the next picture; false at the end or on failure.
  bool Advance() {
    for (;;) {
      if (!reader_) {
        if (piece_ >= pieces_.size()) return false;
        const JoinVideoPiece& p = pieces_[piece_];
        if (p.ready && !p.ready()) return failed = true, false;
        reader_ = VideoUnitReader::Open(p.path);
        if (!reader_) return failed = true, false;
        sourcePosition_ = 0;
        sourceGroup_ = -1;
        firstOfPiece_ = true;
        // A span that starts at a known group is read from there.
        seeked_ = false;
        if (p.end >= 0 && p.first > 0 && p.packetPosition >= 0 && !seekFailed_) {
          if (reader_->SeekTo(p.packetPosition, p.packetOffset)) {
            sourcePosition_ = p.first;
            seeked_ = true;
          } else {
            reader_.reset();
            seekFailed_ = true;
            continue;
          }
        }
      }
      const JoinVideoPiece& p = pieces_[piece_];
      if (!reader_->Next(unit)) {
        // A piece that ends before its span does is a failure.
        if (p.end >= 0 && sourcePosition_ < p.end) return failed = true, false;
        if (sourcePosition_ == 0) return failed = true, false;
        NextPiece();
        continue;
      }
      if (seeked_) {
        // What a seek lands on must be the group asked for; else the piece
        // is read again from the start of its file.
        seeked_ = false;
        if (!unit.groupStart || !unit.sequenceHeader) {
          reader_.reset();
          seekFailed_ = true;
          continue;
        }
      }
      const bool groupStart = unit.groupStart || sourceGroup_ < 0;
      if (groupStart) sourceGroup_ = sourcePosition_;
      ++sourcePosition_;
      if (p.end >= 0 && sourceGroup_ < p.first) continue;
      if (p.end >= 0 && sourceGroup_ >= p.end) {
        NextPiece();
        continue;
      }
      if (firstOfPiece_ && !unit.sequenceHeader) {
        // Each piece begins with its sequence header, so that a decoder
        // takes up its matrices and rates.
        const auto& seq = reader_->SequenceHeader();
        unit.bytes.insert(unit.bytes.begin(), seq.begin(), seq.end());
      }
      // A change of aspect between pieces would make decoders start over
      // and drop the picture they hold: every piece shows the first copied
      // source's aspect.
      if (aspect >= 0 && unit.bytes.size() > 7 && unit.bytes[0] == 0 && unit.bytes[1] == 0 && unit.bytes[2] == 1 &&
          unit.bytes[3] == 0xB3)
        unit.bytes[7] = static_cast<std::uint8_t>(aspect << 4 | (unit.bytes[7] & 0x0F));
      if (groupStart || firstOfPiece_) outputGroup_ = decoded_;
      firstOfPiece_ = false;
      copied = p.end >= 0;
      pts = FrameTicks(outputGroup_ + unit.temporalReference + 1, frameRate_);
      dts = FrameTicks(decoded_, frameRate_);
      ++decoded_;
      return true;
    }
  }
  long Pictures() const { return decoded_; }

 private:
  void NextPiece() {
    reader_.reset();
    ++piece_;
    seekFailed_ = false;
  }

  const std::vector<JoinVideoPiece>& pieces_;
  int frameRate_;
  std::size_t piece_ = 0;
  std::unique_ptr<VideoUnitReader> reader_;
  long sourcePosition_ = 0, sourceGroup_ = -1;
  bool firstOfPiece_ = true;
  bool seeked_ = false, seekFailed_ = false;
  long outputGroup_ = 0, decoded_ = 0;
};

// One sound source open for reading its coded frames.
struct SoundSource {
  AVFormatContext* fmt = nullptr;
  AVPacket* packet = av_packet_alloc();
  int stream = -1;
  std::int64_t zero = 0;  // 90 kHz time of sample 0: the first picture, else the first sound
  ~SoundSource() {
    av_packet_free(&packet);
    avformat_close_input(&fmt);
  }
  bool Open(const std::string& path) {
    if (!packet || !platform::IsRegularFileToRead(path.c_str()) ||
        avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
      return false;
    if (avformat_find_stream_info(fmt, nullptr) < 0) return false;
    stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0 || fmt->streams[stream]->codecpar->sample_rate <= 0) return false;
    const int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* from = video >= 0 && fmt->streams[video]->start_time != AV_NOPTS_VALUE ? fmt->streams[video]
                                                                                          : fmt->streams[stream];
    zero = from->start_time == AV_NOPTS_VALUE ? 0 : av_rescale_q(from->start_time, from->time_base, {1, 90000});
    // The demuxer skips the payload of the other streams.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
      if (static_cast<int>(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
    return true;
  }
  // Places the demuxer a second before sample `sample`, so that the frame
  // that holds it is read whole; false near the start or when the file
  // cannot be positioned (it is then read from its start).
  bool SeekBefore(long sample) {
    const AVStream* st = fmt->streams[stream];
    const std::int64_t at = zero + av_rescale(sample, 90000, st->codecpar->sample_rate) - 90000;
    if (at <= zero + 90000) return false;
    return av_seek_frame(fmt, stream, av_rescale_q(at, {1, 90000}, st->time_base), AVSEEK_FLAG_BACKWARD) >= 0;
  }
};

// The sound frames of the sound pieces in timeline order: a frame of a span
// is taken when its middle lies in the span, and placed where the span puts
// it, never over the frame before.
class AudioFeed {
 public:
  AudioFeed(const std::vector<JoinAudioPiece>& pieces, std::int64_t offset) : pieces_(pieces), offset_(offset) {}

  bool failed = false;
  std::vector<std::uint8_t> bytes;
  std::int64_t pts = 0;  // 90 kHz
  long samples = 0;
  bool copied = false;

  // The parameters of the first piece's sound, for the output stream.
  const AVCodecParameters* Parameters() {
    if (!source_ && !OpenPiece()) return nullptr;
    return source_->fmt->streams[source_->stream]->codecpar;
  }

  bool Advance() {
    for (;;) {
      if (!source_ && !OpenPiece()) return false;
      SoundSource& s = *source_;
      const JoinAudioPiece& p = pieces_[piece_];
      if (av_read_frame(s.fmt, s.packet) < 0) {
        NextPiece();
        continue;
      }
      AVStream* st = s.fmt->streams[s.packet->stream_index];
      if (s.packet->stream_index != s.stream) st->discard = AVDISCARD_ALL;  // one found on the way
      if (s.packet->stream_index != s.stream || s.packet->pts == AV_NOPTS_VALUE) {
        av_packet_unref(s.packet);
        continue;
      }
      const int rate = st->codecpar->sample_rate;
      long length = s.packet->duration > 0 ? static_cast<long>(av_rescale_q(s.packet->duration, st->time_base, {1, rate}))
                                           : st->codecpar->frame_size;
      if (length <= 0) length = 1152;
      const std::int64_t at = av_rescale_q(s.packet->pts, st->time_base, {1, 90000}) - s.zero;
      const long sample = static_cast<long>(av_rescale(at, rate, 90000));
      const long middle = sample + length / 2;
      if (landing_) {
        // A seek must land before the span; else it is read from the start.
        landing_ = false;
        if (middle >= p.first) {
          av_packet_unref(s.packet);
          source_.reset();
          seekFailed_ = true;
          continue;
        }
      }
      if (p.end >= 0 && middle < p.first) {
        av_packet_unref(s.packet);
        continue;
      }
      if (p.end >= 0 && middle >= p.end) {
        av_packet_unref(s.packet);
        NextPiece();
        continue;
      }
      const std::int64_t wanted = p.start + (sample - (p.end >= 0 ? p.first : 0));
      const std::int64_t place = std::max(wanted, next_);
      next_ = place + length;
      pts = offset_ + av_rescale(place, 90000, rate);
      samples = length;
      copied = p.end >= 0;
      bytes.assign(s.packet->data, s.packet->data + s.packet->size);
      av_packet_unref(s.packet);
      return true;
    }
  }

 private:
  bool OpenPiece() {
    if (piece_ >= pieces_.size()) return false;
    const JoinAudioPiece& p = pieces_[piece_];
    // A span of the file the piece before read is reached by a seek in it.
    if (spare_ && sparePath_ == p.path && p.end >= 0 && !seekFailed_ && spare_->SeekBefore(p.first)) {
      source_ = std::move(spare_);
      landing_ = true;
      return true;
    }
    spare_.reset();
    source_ = std::make_unique<SoundSource>();
    if (!source_->Open(p.path)) {
      source_.reset();
      failed = true;
      return false;
    }
    landing_ = p.end >= 0 && !seekFailed_ && source_->SeekBefore(p.first);
    return true;
  }
  void NextPiece() {
    spare_ = std::move(source_);
    sparePath_ = pieces_[piece_].path;
    ++piece_;
    seekFailed_ = false;
  }

  const std::vector<JoinAudioPiece>& pieces_;
  std::int64_t offset_;
  std::size_t piece_ = 0;
  std::unique_ptr<SoundSource> source_;
  std::unique_ptr<SoundSource> spare_;  // the last piece's source, kept open
  std::string sparePath_;
  std::int64_t next_ = 0;  // the first timeline sample not yet covered
  bool landing_ = false;   // the source was positioned: its first frame is checked
  bool seekFailed_ = false;
};

}  // namespace

bool JoinPieces(const JoinInput& in, const JoinProgress& progress, JoinCounts& counts) {
  counts = {};
  const bool video = in.output.video && !in.video.empty();
  const bool audio = in.output.audio && !in.audio.empty();
  if (!video && !audio) return false;
  VideoFeed pictures(in.video, in.output.frameRate);
  for (const JoinVideoPiece& p : in.video) {
    if (p.end < 0) continue;
    PictureUnit first;
    auto reader = VideoUnitReader::Open(p.path);
    if (reader && reader->Next(first) && reader->SequenceHeader().size() > 7)
      pictures.aspect = reader->SequenceHeader()[7] >> 4;
    break;
  }
  // Sample 0 of the timeline is shown with its first picture.
  AudioFeed sound(in.audio, video ? FrameTicks(1, in.output.frameRate) : 0);
  EncoderInit init = in.output;
  init.video = video;
  init.audio = audio;
  const AVCodecParameters* par = audio ? sound.Parameters() : nullptr;
  if (audio && !par) return false;
  MpegEncoder out;
  if (!out.InitCopy(init, in.options, par)) return false;
  bool havePicture = video && pictures.Advance();
  bool haveSound = audio && sound.Advance();
  bool ok = true;
  while (ok && (havePicture || haveSound)) {
    const bool takePicture = havePicture && (!haveSound || pictures.dts <= sound.pts);
    if (takePicture) {
      const bool key = pictures.unit.type == kPictureI;
      ok = out.WriteCoded(true, pictures.unit.bytes.data(), pictures.unit.bytes.size(), pictures.pts, pictures.dts, key);
      counts.copiedPictures += pictures.copied ? 1 : 0;
      if (ok && pictures.copied && progress && !progress(true, 1)) ok = false;
      havePicture = ok && pictures.Advance();
    } else {
      ok = out.WriteCoded(false, sound.bytes.data(), sound.bytes.size(), sound.pts, sound.pts, true);
      if (ok && sound.copied && progress && !progress(false, sound.samples)) ok = false;
      haveSound = ok && sound.Advance();
    }
  }
  counts.pictures = pictures.Pictures();
  if (!ok || pictures.failed || sound.failed) {
    out.End(true);
    return false;
  }
  return out.End(false);
}

}  // namespace kvmpeg2
