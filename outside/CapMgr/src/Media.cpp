/*
 * Opens a session's picture and sound sources through FFmpeg and delivers their decoded frames.
 * OpenVideoInput and OpenAudioInput turn the session's choices into an address, an input name and
 * options, and both end in OpenInput, which opens the source, takes its first stream and prepares
 * the decoder in the caller's Input. ReadFrame then works on that Input, so a successful open has
 * to come first. Filter graphs are marked as not live, V4L2 and ALSA devices as live.
 */
#include "Media.h"

#include <string>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/opt.h>
}

namespace capmgr {
namespace {

struct DictFreer {
  void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

bool OpenInput(const char* url, const char* formatName, AVDictionary* options, bool live,
               Input& in, int place) {
  static const bool registered = [] {
    avdevice_register_all();
    return true;
  }();
  (void)registered;
  const AVInputFormat* fmt = av_find_input_format(formatName);
  if (!fmt) return Fail(KVC_ERR_DEVICE, place, std::string("FFmpeg has no input \"") + formatName + "\".");
  AVFormatContext* ctx = nullptr;
  // OpenInput owns the options from here on. FFmpeg swaps the dictionary for one with the entries
  // it did not use, which is freed whether or not the opening worked.
  AVDictionary* opts = options;
  const int r = avformat_open_input(&ctx, url, fmt, &opts);
  av_dict_free(&opts);
  if (r < 0) return Fail(KVC_ERR_DEVICE, place, std::string("Cannot open ") + url + ": " + AvError(r));
  in.format.reset(ctx);
  in.live = live;
  if (avformat_find_stream_info(ctx, nullptr) < 0 || ctx->nb_streams < 1)
    return Fail(KVC_ERR_DEVICE, place, std::string(url) + " delivers no stream.");
  in.stream = 0;
  const AVStream* st = ctx->streams[0];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return Fail(KVC_ERR_FORMAT, place, std::string(url) + " delivers a format that cannot be decoded.");
  in.decoder.reset(avcodec_alloc_context3(codec));
  if (!in.decoder) return Fail(KVC_ERR_MEMORY, place);
  avcodec_parameters_to_context(in.decoder.get(), st->codecpar);
  in.decoder->pkt_timebase = st->time_base;
  const int o = avcodec_open2(in.decoder.get(), codec, nullptr);
  if (o < 0) return Fail(KVC_ERR_FORMAT, place, "Cannot decode the device's frames: " + AvError(o));
  return true;
}

}  // namespace

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

bool OpenVideoInput(const Session& s, const KVC_VIDEOFORMAT& format, int rateX1000, Input& in) {
  const Driver* d = s.ConnectedDriver();
  if (!d) return Fail(KVC_ERR_STATE, 20, "No capture driver is connected.");
  const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
  char rate[32];
  // Written as a fraction, so 29970 becomes "29970/1000"; an unknown rate becomes 30 frames per
  // second for the test pattern.
  snprintf(rate, sizeof rate, "%d/1000", rateX1000 > 0 ? rateX1000 : 30000);
  if (d->kind == DriverKind::TestPattern) {
    const std::string graph = "testsrc2=size=" + size + ":rate=" + rate;
    return OpenInput(graph.c_str(), "lavfi", nullptr, false, in, 21);
  }
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "video_size", size.c_str(), 0);
  // With no known rate the option is left out and the device keeps its own.
  if (rateX1000 > 0) av_dict_set(&opts, "framerate", rate, 0);
  if (const char* pix = V4l2InputFormat(format.fourcc)) av_dict_set(&opts, "input_format", pix, 0);
  if (s.input >= 0) av_dict_set_int(&opts, "channel", s.input, 0);
  return OpenInput(d->device.c_str(), "v4l2", opts, true, in, 22);
}

bool OpenAudioInput(const Session& s, Input& in) {
  const std::string source = s.AudioSource();
  if (source.rfind("lavfi:", 0) == 0) {
    // Cuts the 6 characters of "lavfi:" and adds the session's rate: "sine=frequency=440" becomes
    // "sine=frequency=440:sample_rate=44100".
    std::string graph = source.substr(6) + ":sample_rate=" + std::to_string(s.audio.nSamplesPerSec);
    return OpenInput(graph.c_str(), "lavfi", nullptr, false, in, 23);
  }
  AVDictionary* opts = nullptr;
  av_dict_set_int(&opts, "sample_rate", s.audio.nSamplesPerSec, 0);
  av_dict_set_int(&opts, "channels", s.audio.nChannels, 0);
  return OpenInput(source.c_str(), "alsa", opts, true, in, 24);
}

// Asks the decoder first and reads a packet only when it wants more, since one packet may yield
// several frames. False means the end or a failure; a plain end of the stream records no error.
bool ReadFrame(Input& in, AVPacket* packet, AVFrame* frame) {
  for (;;) {
    const int r = avcodec_receive_frame(in.decoder.get(), frame);
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN)) return false;
    int rd;
    do {
      rd = av_read_frame(in.format.get(), packet);
    } while (rd == AVERROR(EAGAIN));
    if (rd < 0) {
      if (rd != AVERROR_EOF) Fail(KVC_ERR_DEVICE, 25, "The device stopped delivering: " + AvError(rd));
      return false;
    }
    // The result is not checked, so a packet the decoder rejects is skipped and the loop reads on.
    if (packet->stream_index == in.stream) avcodec_send_packet(in.decoder.get(), packet);
    // Each successful read hands over a new reference, which has to be released before the packet
    // is used again.
    av_packet_unref(packet);
  }
}

}  // namespace capmgr
