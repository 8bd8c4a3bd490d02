// Writing a video from what a caller hands over: pictures as packed DIBs or
// segments of another file, sound as 16-bit samples or segments. A segment of
// pictures that can go into the output as it stands (same codec and size, no
// bit rate asked for, stored in display order) is copied without decoding
// from its first keyframe on, the pictures before that encoded where the
// codec's keyframes carry its headers; any other is decoded and encoded
// again. Sound that the callback describes
// as a copyable segment is copied packet for packet where the container takes
// its coding at the output's rate and channels. The file is
// written under a temporary name beside the target and renamed into place
// once complete; a failed or cancelled save leaves the target as it was.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FfmpegHandles.h"
#include "FrameReader.h"
#include "K32VIDEO/K32Video.h"
#include "K32VIDEO/Writers.h"
#include "PlanarPicture.h"
#include "SegmentCopier.h"
#include "SoundCopier.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/TemporaryName.h"
#include "platform/AtomicFile.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

using namespace k32video;

constexpr int kSource = 18071;

struct SwrFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

int Fail(int place, const char* text = nullptr) {
  c32SetDLLErrInfo(text, KVIDEO_ERR_ARGUMENT, KVIDEO_ERROR_MODULE, kSource, place, 0);
  return -1;
}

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

// The sound of a file from a sample on, resampled to the output's rate and
// channels as 16-bit interleaved samples. Reads go forward; an earlier start
// decodes again from the beginning.
class SoundSegmentReader {
 public:
  bool Open(const char* path, int rate, int channels) {
    m_path = path;
    m_rate = rate;
    m_channels = channels;
    return Restart();
  }
  const std::string& Path() const { return m_path; }
  int SourceRate() const { return m_sourceRate; }

  // `count` output samples from output sample `first`; silence where the
  // file has none.
  bool Read(int64_t first, int count, std::vector<int16_t>& out) {
    if (first < m_base) {
      if (!Restart()) return false;
    }
    const size_t ch = size_t(m_channels);
    while (!m_ended && m_base + int64_t(m_fifo.size() / ch) < first + count) Decode();
    // Drop what lies before the start.
    const int64_t drop = std::min<int64_t>(first - m_base, int64_t(m_fifo.size() / ch));
    if (drop > 0) {
      m_fifo.erase(m_fifo.begin(), m_fifo.begin() + drop * int64_t(ch));
      m_base += drop;
    }
    out.assign(size_t(count) * ch, 0);
    if (first >= m_base) {
      const size_t have = std::min<size_t>(m_fifo.size() / ch, size_t(count));
      std::copy_n(m_fifo.begin(), have * ch, out.begin());
    }
    return true;
  }

 private:
  bool Restart() {
    m_fifo.clear();
    m_base = 0;
    m_ended = false;
    m_input = OpenInput(m_path.c_str());
    if (!m_input) return false;
    m_stream = FindAudioStream(m_input.get());
    if (m_stream < 0) {
      m_ended = true;  // no sound: silence
      return true;
    }
    m_codec = OpenDecoder(m_input->streams[m_stream], 0);
    if (!m_codec) return false;
    m_sourceRate = m_codec->sample_rate;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, m_channels);
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, m_rate, &m_codec->ch_layout, m_codec->sample_fmt,
                            m_codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      return false;
    }
    m_swr.reset(swr);
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    return m_packet && m_frame;
  }

  void Append(const AVFrame* frame) {
    const int room = swr_get_out_samples(m_swr.get(), frame ? frame->nb_samples : 0);
    if (room <= 0) return;
    const size_t at = m_fifo.size();
    m_fifo.resize(at + size_t(room) * size_t(m_channels));
    uint8_t* out = reinterpret_cast<uint8_t*>(m_fifo.data() + at);
    const int made = swr_convert(m_swr.get(), &out, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                 frame ? frame->nb_samples : 0);
    m_fifo.resize(at + size_t(std::max(made, 0)) * size_t(m_channels));
  }

  void Decode() {
    while (true) {
      const int r = avcodec_receive_frame(m_codec.get(), m_frame.get());
      if (r == 0) {
        Append(m_frame.get());
        av_frame_unref(m_frame.get());
        return;
      }
      if (r == AVERROR_EOF) {
        Append(nullptr);
        m_ended = true;
        return;
      }
      if (av_read_frame(m_input.get(), m_packet.get()) < 0) {
        avcodec_send_packet(m_codec.get(), nullptr);
        continue;
      }
      if (m_packet->stream_index == m_stream) avcodec_send_packet(m_codec.get(), m_packet.get());
      av_packet_unref(m_packet.get());
    }
  }

  std::string m_path;
  int m_rate = 44100, m_channels = 2, m_sourceRate = 0, m_stream = -1;
  InputPtr m_input;
  CodecPtr m_codec;
  SwrPtr m_swr;
  PacketPtr m_packet;
  FramePtr m_frame;
  std::vector<int16_t> m_fifo;
  int64_t m_base = 0;
  bool m_ended = false;
};

class VideoSaver {
 public:
  // `soundKbpsAsked`: the caller asked for a sound bit rate (the record's
  // own, before the library's default filled it in).
  VideoSaver(KVIDEOSAVEINFO& info, KVIDEOSAVECALLBACK callback, bool soundKbpsAsked)
      : m_info(info), m_callback(callback), m_soundKbpsAsked(soundKbpsAsked) {}
  ~VideoSaver() { Close(); }

  // 1 written, 0 cancelled, -1 failed.
  int Run(const WriterInfo& writer, const std::string& path) {
    if (avformat_alloc_output_context2(&m_out, nullptr, writer.muxer, path.c_str()) < 0 || !m_out) return Fail(10);
    m_writer = &writer;
    m_path = path;
    m_sound = m_info.bAudio && m_info.nAudioSamples > 0 && writer.audioCodecs[0] != 0;
    m_packet.reset(av_packet_alloc());
    if (!m_packet) return Fail(15);

    int r = Ask(KVSAVE_PREPARE_VIDEO, 0, 0);
    if (r == 1 && m_sound) r = Ask(KVSAVE_PREPARE_SOUND, 0, 0);
    if (r != 1) r = Stopped(r);
    for (int command : {KVSAVE_COMPRESSED_OK, KVSAVE_VIDEO_COPY_OK, KVSAVE_SOUND_COPY_OK})
      if (r == 1) Ask(command, 1, 0);
    if (r == 1) r = Ask(KVSAVE_START, 0, 0) == -1 ? -1 : 1;
    if (r == 1) r = WriteAll();
    if (r == 1) r = Ask(KVSAVE_END, 0, 0) == -1 ? -1 : 1;
    if (r == 1 && !Finish()) r = Fail(16);
    // The callback frees its blocks whatever happened.
    if (Ask(KVSAVE_FREE_VIDEO, 0, 0) == -1 && r == 1) r = -1;
    if (m_sound) Ask(KVSAVE_FREE_SOUND, 0, 0);
    return r;
  }

  int Ask(int command, int parameter, int count, int* kind = nullptr, void** data = nullptr) {
    int k = 0;
    void* d = nullptr;
    const int r = m_callback(&m_info, command, parameter, count, nullptr, kind ? kind : &k, data ? data : &d);
    return r;
  }

  int Stopped(int answer) {
    if (answer == 0) {
      c32SetDLLErrInfo(nullptr, KVIDEO_ERR_CANCELLED, KVIDEO_ERROR_MODULE, kSource, 20, 0);
      return 0;
    }
    return -1;
  }

  // The streams and the file's header, once the first picture's answer
  // tells whether its pictures are copied from a segment or encoded.
  int OpenOutput(const KVIDEOSEGMENT* segment) {
    const AVCodec* codec = FindEncoder(m_writer->videoCodecs);
    if (!codec) return Fail(11);
    // A bit rate asked for is a setting a copy cannot keep.
    if (segment && m_info.dwVideoKbps == 0)
      m_copier = CSegmentCopier::Open(segment->szPath, segment->first, segment->end, codec->id, int(m_info.nWidth),
                                      int(m_info.nHeight), m_out->oformat);
    if (m_copier) {
      m_videoStream = m_copier->AddStream(m_out);
      if (!m_videoStream) return Fail(17);
      // The pictures before the segment's first keyframe are encoded into
      // the copied stream.
      if (m_copier->Head() > 0 && !OpenVideo(codec, false)) return Fail(19);
    } else if (!OpenVideo(codec)) {
      return Fail(11);
    }
    if (m_sound) OpenSoundCopy();
    if (m_soundCopier) {
      m_audioStream = m_soundCopier->AddStream(m_out);
      if (!m_audioStream) return Fail(18);
    } else if (m_sound && !OpenAudio(*m_writer)) {
      return Fail(12);
    }
    if (avio_open(&m_out->pb, m_path.c_str(), AVIO_FLAG_WRITE) < 0) return Fail(13, m_path.c_str());
    // The program stream muxer sizes its buffers from the streams' bit rates,
    // which quality-driven encoders leave open: give it the most a DVD takes.
    AVDictionary* options = nullptr;
    if (std::strcmp(m_writer->muxer, "mpeg") == 0) av_dict_set(&options, "muxrate", "10080000", 0);
    const int header = avformat_write_header(m_out, &options);
    av_dict_free(&options);
    if (header < 0) return Fail(14);
    m_opened = true;
    return 1;
  }

  // The sound is copied packet for packet when the callback describes it as
  // a segment of a file that can be copied and no bit rate is asked for (a
  // setting a copy cannot keep); the copier checks the file's sound.
  void OpenSoundCopy() {
    if (m_soundKbpsAsked) return;
    int kind = 0;
    void* data = nullptr;
    if (Ask(KVSAVE_SOUND_SEGMENT, 0, int(m_info.nAudioSamples), &kind, &data) != 1 || kind != KVSAVE_DATA_SEGMENT ||
        !data)
      return;
    const auto* seg = static_cast<const KVIDEOSEGMENT*>(data);
    if (!std::memchr(seg->szPath, 0, sizeof seg->szPath) || !seg->szPath[0]) return;
    m_soundCopier = CSoundCopier::Open(seg->szPath, seg->first, seg->end, int(m_info.nSampleRate),
                                       int(m_info.nChannels), m_out->oformat);
  }

  // The pictures of a copied segment before its first keyframe, decoded and
  // encoded; the encoder is then drained so that they all come before the
  // copied ones.
  int EncodeHead(const KVIDEOSEGMENT* segment, int64_t& i, int64_t frames) {
    const int64_t head = m_copier->Head();
    if (head == 0) return 1;
    std::unique_ptr<CFrameReader> reader = CFrameReader::Open(segment->szPath, 0);
    if (!reader) return Fail(37, segment->szPath);
    for (int64_t n = 0; n < head && i < frames; ++n) {
      if (!reader->ReadPicture(int(segment->first + n))) return Fail(38, segment->szPath);
      const AVFrame& picture = reader->Picture();
      if (!EncodePicture(picture.data, picture.linesize, AVPixelFormat(picture.format), picture.width,
                         picture.height, i))
        return Fail(39);
      const int r = FrameDone(i);
      if (r != 1) return r;
      ++i;
    }
    if (!Encode(m_video.get(), m_videoStream, nullptr)) return Fail(39);
    m_videoDrained = true;
    return 1;
  }

  // The pictures of a segment copied as they stand, each counted as written.
  int CopyPictures(int64_t& i, int64_t frames) {
    while (i < frames) {
      const int copied = m_copier->CopyNext(m_out, m_packet.get());
      if (copied < 0) return Fail(36);
      if (copied == 0) break;
      const int r = FrameDone(i);
      if (r != 1) return r;
      ++i;
    }
    return 1;
  }

  int WriteAll() {
    const int64_t frames = m_info.nFrames;
    int64_t i = 0;
    while (i < frames) {
      int kind = 0;
      void* data = nullptr;
      int r = Ask(KVSAVE_FRAME, int(i), 0, &kind, &data);
      if (r != 1) return Stopped(r);
      const bool segment = kind == KVSAVE_DATA_SEGMENT && data;
      if (!m_opened && (r = OpenOutput(segment ? static_cast<const KVIDEOSEGMENT*>(data) : nullptr)) != 1) return r;
      if (m_copier) {
        // The copied segment is all the pictures the file gets.
        if ((r = EncodeHead(static_cast<const KVIDEOSEGMENT*>(data), i, frames)) != 1) return r;
        if ((r = CopyPictures(i, frames)) != 1) return r;
        break;
      }
      if (segment) {
        const auto* seg = static_cast<const KVIDEOSEGMENT*>(data);
        if (!m_segmentReader || m_segmentPath != seg->szPath) {
          m_segmentReader = CFrameReader::Open(seg->szPath, 0);
          m_segmentPath = seg->szPath;
          if (!m_segmentReader) return Fail(30, seg->szPath);
        }
        for (DWORD f = seg->first; f < seg->end && i < frames; ++f, ++i) {
          if (!m_segmentReader->ReadPicture(int(f))) return Fail(31, seg->szPath);
          const AVFrame& picture = m_segmentReader->Picture();
          if (!EncodePicture(picture.data, picture.linesize, AVPixelFormat(picture.format), picture.width,
                             picture.height, i))
            return Fail(32);
          if ((r = FrameDone(i)) != 1) return r;
        }
        if (seg->first >= seg->end) return Fail(33);
      } else if (kind == KVSAVE_DATA_DIB && data) {
        if (!EncodeDib(static_cast<const uint8_t*>(data), i)) return Fail(34);
        if ((r = FrameDone(i)) != 1) return r;
        ++i;
      } else {
        return Fail(35);
      }
    }
    if (m_sound) return SoundUpTo(int64_t(m_info.nAudioSamples));
    return 1;
  }

  int FrameDone(int64_t frame) {
    const int r = Ask(KVSAVE_FRAME_DONE, int(frame), 0);
    if (r != 1) return Stopped(r);
    if (!m_sound) return 1;
    // The sound that plays up to the end of this frame.
    const int64_t until = std::min<int64_t>(
        int64_t(m_info.nAudioSamples),
        (frame + 1) * int64_t(m_info.nSampleRate) * 1000 / int64_t(m_info.dwFrameRate));
    return SoundUpTo(until);
  }

  int SoundUpTo(int64_t until) {
    const int channels = int(m_info.nChannels);
    while (m_soundDone < until) {
      const int count = int(std::min<int64_t>(m_audioBlock, int64_t(m_info.nAudioSamples) - m_soundDone));
      if (count <= 0) break;
      int kind = 0;
      void* data = nullptr;
      int r = Ask(KVSAVE_SOUND, int(m_soundDone), count, &kind, &data);
      if (r != 1) return Stopped(r);
      if (m_soundCopier) {
        // The packets that start before the end of the samples asked for;
        // the last request takes the rest of the segment.
        if (kind != KVSAVE_DATA_SEGMENT || !data) return Fail(44);
        const bool last = m_soundDone + count >= int64_t(m_info.nAudioSamples);
        if (m_soundCopier->CopyUntil(m_out, m_packet.get(), last ? INT64_MAX : m_soundDone + count) < 0)
          return Fail(45);
      } else if (kind == KVSAVE_DATA_SEGMENT && data) {
        const auto* seg = static_cast<const KVIDEOSEGMENT*>(data);
        if (m_soundReader.Path() != seg->szPath &&
            !m_soundReader.Open(seg->szPath, int(m_info.nSampleRate), channels))
          return Fail(40, seg->szPath);
        const int srcRate = m_soundReader.SourceRate() > 0 ? m_soundReader.SourceRate() : int(m_info.nSampleRate);
        const int64_t first = int64_t(seg->first) * int64_t(m_info.nSampleRate) / srcRate;
        if (!m_soundReader.Read(first, count, m_pcm)) return Fail(41);
      } else if (kind == KVSAVE_DATA_PCM && data) {
        const auto* samples = static_cast<const int16_t*>(data);
        m_pcm.assign(samples, samples + size_t(count) * size_t(channels));
      } else {
        return Fail(42);
      }
      if (!m_soundCopier && !EncodeSound(count)) return Fail(43);
      m_soundDone += count;
      r = Ask(KVSAVE_SOUND_DONE, 0, count);
      if (r != 1) return Stopped(r);
    }
    return 1;
  }

  // The encoder, and unless the stream comes from elsewhere, its stream.
  bool OpenVideo(const AVCodec* codec, bool addStream = true) {
    m_video.reset(avcodec_alloc_context3(codec));
    if (!m_video) return false;
    const int width = int(m_info.nWidth), height = int(m_info.nHeight);
    m_video->width = width;
    m_video->height = height;
    AVRational rate = av_d2q(m_info.dwFrameRate / 1000.0, 100000);
    m_video->time_base = av_inv_q(rate);
    m_video->framerate = rate;
    m_video->gop_size = 12;
    m_video->sample_aspect_ratio = AVRational{1, 1};
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    if (codec->pix_fmts) {
      format = codec->pix_fmts[0];
      for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P) format = *f;
    }
    m_video->pix_fmt = format;
    // As many threads as FFmpeg chooses, as its own tools do.
    m_video->thread_count = 0;
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER) m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (std::strcmp(codec->name, "libx264") == 0) {
      av_dict_set(&options, "preset", "veryfast", 0);
      av_dict_set(&options, "crf", "20", 0);
    } else if (m_info.dwVideoKbps && codec->id != AV_CODEC_ID_GIF) {
      // A bit rate asked for is kept on average.
      m_video->bit_rate = int64_t(m_info.dwVideoKbps) * 1000;
      m_video->rc_buffer_size = int(std::min<int64_t>(m_video->bit_rate * 2, INT32_MAX));
      m_video->rc_max_rate = m_video->bit_rate * 3 / 2;
      if (codec->id == AV_CODEC_ID_MPEG2VIDEO) m_video->max_b_frames = 2;
    } else if (codec->id != AV_CODEC_ID_GIF) {
      m_video->flags |= AV_CODEC_FLAG_QSCALE;
      m_video->global_quality = FF_QP2LAMBDA * 3;
      if (codec->id == AV_CODEC_ID_MPEG2VIDEO) m_video->max_b_frames = 2;
    }
    // Pictures encoded ahead of copied ones stay in their order.
    if (!addStream) m_video->max_b_frames = 0;
    const int opened = avcodec_open2(m_video.get(), codec, &options);
    av_dict_free(&options);
    if (opened < 0) return false;
    if (addStream) {
      m_videoStream = avformat_new_stream(m_out, nullptr);
      if (!m_videoStream || avcodec_parameters_from_context(m_videoStream->codecpar, m_video.get()) < 0)
        return false;
      m_videoStream->time_base = m_video->time_base;
      m_videoStream->avg_frame_rate = rate;
    }
    m_picture.reset(av_frame_alloc());
    if (!m_picture) return false;
    m_picture->width = width;
    m_picture->height = height;
    m_picture->format = format;
    return av_frame_get_buffer(m_picture.get(), 0) >= 0;
  }

  bool OpenAudio(const WriterInfo& writer) {
    const AVCodec* codec = FindEncoder(writer.audioCodecs);
    if (!codec) return false;
    m_audio.reset(avcodec_alloc_context3(codec));
    if (!m_audio) return false;
    const AVSampleFormat format = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    m_audio->sample_fmt = format;
    m_audio->sample_rate = int(m_info.nSampleRate);
    av_channel_layout_default(&m_audio->ch_layout, int(m_info.nChannels));
    m_audio->bit_rate = int64_t(m_info.dwAudioKbps ? m_info.dwAudioKbps : 128) * 1000;
    m_audio->time_base = AVRational{1, int(m_info.nSampleRate)};
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER) m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_audio.get(), codec, nullptr) < 0) return false;
    m_audioStream = avformat_new_stream(m_out, nullptr);
    if (!m_audioStream || avcodec_parameters_from_context(m_audioStream->codecpar, m_audio.get()) < 0) return false;
    m_audioStream->time_base = m_audio->time_base;
    m_audioBlock = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
    m_sampleFrame.reset(av_frame_alloc());
    if (!m_sampleFrame) return false;
    m_sampleFrame->format = format;
    m_sampleFrame->sample_rate = int(m_info.nSampleRate);
    m_sampleFrame->nb_samples = m_audioBlock;
    if (av_channel_layout_copy(&m_sampleFrame->ch_layout, &m_audio->ch_layout) < 0 ||
        av_frame_get_buffer(m_sampleFrame.get(), 0) < 0)
      return false;
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &m_audio->ch_layout, format, int(m_info.nSampleRate), &m_audio->ch_layout,
                            AV_SAMPLE_FMT_S16, int(m_info.nSampleRate), 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      return false;
    }
    m_swr.reset(swr);
    return true;
  }

  // A handed-over picture: planar 4:2:0 ones go to the encoder as they are
  // (or through one scaler pass when the encoder wants another size or
  // form), 24- and 32-bit DIBs through the scaler.
  bool EncodeDib(const uint8_t* dib, int64_t index) {
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    if (h->biCompression == KVIDEO_PLANAR_COMPRESSION) {
      uint8_t* planes[4];
      int linesizes[4];
      if (!PlanarPlanes(h, 0, planes, linesizes)) return false;
      return EncodePicture(planes, linesizes, AV_PIX_FMT_YUV420P, h->biWidth, h->biHeight, index);
    }
    const int width = h->biWidth, height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    const int bits = h->biBitCount;
    if (width <= 0 || height <= 0 || (bits != 24 && bits != 32) || h->biCompression != 0) return false;
    const int stride = ((width * bits + 31) / 32) * 4;
    const uint8_t* pixels = dib + h->biSize;
    const uint8_t* rows[4] = {pixels, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (h->biHeight > 0) {  // bottom-up: start at the top row and walk back
      rows[0] = pixels + size_t(stride) * size_t(height - 1);
      strides[0] = -stride;
    }
    return EncodePicture(rows, strides, bits == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA, width, height, index);
  }

  // Draws a picture into the encoder's next frame, whole, and encodes it.
  bool EncodePicture(const uint8_t* const data[4], const int linesize[4], AVPixelFormat format, int width,
                     int height, int64_t index) {
    if (!WritablePicture()) return false;
    if (format == m_video->pix_fmt && width == m_video->width && height == m_video->height) {
      av_image_copy(m_picture->data, m_picture->linesize, const_cast<const uint8_t**>(data), linesize, format, width,
                    height);
    } else {
      m_scale.reset(sws_getCachedContext(m_scale.release(), width, height, format, m_video->width, m_video->height,
                                         m_video->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
      if (!m_scale || sws_scale(m_scale.get(), data, linesize, 0, height, m_picture->data, m_picture->linesize) !=
                          m_video->height)
        return false;
    }
    m_picture->pts = index;
    return Encode(m_video.get(), m_videoStream, m_picture.get());
  }

  // The picture to draw the next frame into. While the encoder still holds
  // the last one, a fresh buffer is taken: its contents are drawn over
  // whole, so nothing is copied into it.
  bool WritablePicture() {
    AVFrame* picture = m_picture.get();
    if (av_frame_is_writable(picture)) return true;
    const int width = picture->width, height = picture->height, format = picture->format;
    av_frame_unref(picture);
    picture->width = width;
    picture->height = height;
    picture->format = format;
    return av_frame_get_buffer(picture, 0) >= 0;
  }

  bool EncodeSound(int count) {
    AVFrame* frame = m_sampleFrame.get();
    if (av_frame_make_writable(frame) < 0) return false;
    // The encoder takes whole blocks: the last one is padded with silence.
    const size_t samples = size_t(m_audioBlock) * m_info.nChannels;
    m_pcm.resize(std::max(m_pcm.size(), samples), 0);
    std::fill(m_pcm.begin() + ptrdiff_t(size_t(count) * m_info.nChannels), m_pcm.end(), int16_t(0));
    const uint8_t* in = reinterpret_cast<const uint8_t*>(m_pcm.data());
    const int block = (m_audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? count : m_audioBlock;
    frame->nb_samples = block;
    if (swr_convert(m_swr.get(), frame->data, block, &in, block) < 0) return false;
    frame->pts = m_soundDone;
    return Encode(m_audio.get(), m_audioStream, frame);
  }

  bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(codec, m_packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      av_packet_rescale_ts(m_packet.get(), codec->time_base, stream->time_base);
      m_packet->stream_index = stream->index;
      if (av_interleaved_write_frame(m_out, m_packet.get()) < 0) return false;
    }
  }

  bool Finish() {
    if (!m_opened) return false;
    if (m_video && !m_videoDrained && !Encode(m_video.get(), m_videoStream, nullptr)) return false;
    if (m_audio && !Encode(m_audio.get(), m_audioStream, nullptr)) return false;
    const bool ok = av_write_trailer(m_out) >= 0;
    return Close() && ok;
  }

  bool Close() {
    bool ok = true;
    if (m_out) {
      if (m_out->pb) ok = avio_closep(&m_out->pb) >= 0;
      avformat_free_context(m_out);
      m_out = nullptr;
    }
    return ok;
  }

  KVIDEOSAVEINFO& m_info;
  KVIDEOSAVECALLBACK m_callback;
  bool m_soundKbpsAsked = false;
  AVFormatContext* m_out = nullptr;
  CodecPtr m_video, m_audio;
  AVStream* m_videoStream = nullptr;
  AVStream* m_audioStream = nullptr;
  FramePtr m_picture, m_sampleFrame;
  ScalePtr m_scale;
  SwrPtr m_swr;
  PacketPtr m_packet;
  bool m_sound = false;
  int m_audioBlock = 1024;
  int64_t m_soundDone = 0;
  std::vector<int16_t> m_pcm;
  const WriterInfo* m_writer = nullptr;
  std::string m_path;
  bool m_opened = false;
  bool m_videoDrained = false;
  std::unique_ptr<CSegmentCopier> m_copier;
  std::unique_ptr<CSoundCopier> m_soundCopier;
  std::unique_ptr<CFrameReader> m_segmentReader;
  std::string m_segmentPath;
  SoundSegmentReader m_soundReader;
};

}  // namespace

extern "C" int kVideoSaveVideo(HWND /*owner*/, KVIDEOSAVEINFO* info, KVIDEOSAVECALLBACK callback) {
  if (!info || !callback || !info->bVideo || info->nFrames == 0) return Fail(1) + 1;
  const bool soundKbpsAsked = info->dwAudioKbps != 0;
  if (!kVideoGetSaveFileInfo(info)) return 0;
  KVIDEOFORMATINFO format;
  if (!kVideoGetFormatInfo(int(info->nFormatIndex), &format)) return Fail(2) + 1;
  const WriterInfo* writer = WriterForExtension(format.szExt);
  if (!writer) return Fail(3, format.szExt) + 1;
  const std::string target = info->szFileName;
  const std::string temporary = platform::TemporaryPathBeside(target);
  int result;
  {
    VideoSaver saver(*info, callback, soundKbpsAsked);
    result = saver.Run(*writer, temporary);
  }
  // A link in the target's place is followed: the file it names is
  // replaced, keeping its mode, and the link stays.
  std::error_code ec;
  if (result == 1 && !platform::RenameKeepingMode(temporary, target, ec)) result = Fail(4, target.c_str());
  if (result != 1) std::remove(temporary.c_str());
  return result == 1 ? 1 : 0;
}
