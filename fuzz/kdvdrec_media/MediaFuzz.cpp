// Arbitrary bytes as a media file: probed, opened with every kind of stream
// selection and read to the end, and cut into audio packs.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kdvdrec/media/AudioDetect.h"
#include "kdvdrec/media/AudioPackReader.h"
#include "kdvdrec/media/MediaInfo.h"
#include "kdvdrec/media/MediaStream.h"

using namespace kdvdrec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    CMemoryByteStream stream(data, size);
    MediaInfo info;
    ProbeMediaStream(&stream, 0, &info);
  }
  static constexpr int kSelectors[] = {kSelectRaw, kSelectVideo, kSelectVideoScan, kSelectFirstAudio, kSelectAudioScan,
                                       kSelectAudio0 + 1, kSelectFirstSubpicture, kSelectSubpicture0 + 2};
  for (const int selector : kSelectors) {
    // Each selector gets a new stream over the same bytes, so no read position carries over from
    // the one before.
    CMemoryByteStream stream(data, size);
    CMediaStream media;
    AudioDescription audio;
    media.AttachAudioDescription(&audio);
    if (FAILED(media.Open(&stream, selector))) continue;
    std::uint8_t buffer[4096];
    std::size_t got = 0;
    // Ends at a failure, at a read of zero bytes, or after 4096 reads of at most 4096 bytes (16
    // MiB), so a stream that never ends cannot hang the run.
    for (int i = 0; i < 4096 && SUCCEEDED(media.Read(buffer, sizeof buffer, &got)) && got; ++i) {
    }
    media.Rewind();
    std::size_t left = 0;
    media.PacketRemaining(&left);
  }
  for (const int codec : {kCodecMpeg, kCodecAc3, kCodecLpcm, kCodecWav}) {
    CMemoryByteStream stream(data, size);
    CMediaStream media;
    // LPCM packs are cut from the first audio stream found in the input; the other three codecs
    // take the input itself as raw audio.
    if (FAILED(media.Open(&stream, codec == kCodecLpcm ? kSelectFirstAudio : kSelectRaw))) continue;
    // Declared after the stream and the media, so it is destroyed before the source it reads from.
    std::unique_ptr<IAudioPackReader> reader;
    if (FAILED(CreateAudioPackReader(codec, &reader))) continue;
    reader->SetSource(&media);
    if (FAILED(reader->Init(1))) continue;
    std::uint8_t pack[2048];
    std::int64_t first = 0, last = 0;
    // Any result other than S_OK ends the loop, other success codes included; the cap is 20000
    // packs of 2048 bytes.
    for (int i = 0; i < 20000 && reader->NextPack(pack, &first, &last) == S_OK; ++i) {
    }
  }
  AudioStreamDescription d;
  DetectAudio({data, size}, d);
  return 0;
}
