// The audio pack readers: pack layout, payload sizes, frame counts and PTS
// steps, repeats, and the repairs of MPEG padding, AC-3 excess data and an
// incomplete last LPCM frame.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MediaFixtures.h"
#include "kdvdrec/media/AudioDetect.h"
#include "kdvdrec/media/AudioPackReader.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/media/MediaStream.h"
#include "kdvdrec/media/PackLayout.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;
using namespace kdvdrec_test;

namespace {

// One parsed pack. The substream stays -1 for MPEG audio, which has no substream byte; first and
// last are the times NextPack reports, and priv holds the private header bytes between the
// substream byte and the audio data.
struct PackInfo {
  std::uint8_t streamId = 0;
  int substream = -1;
  bool pts = false, extension = false;
  std::int64_t ptsValue = -1;
  std::int64_t first = 0, last = 0;
  std::vector<std::uint8_t> priv, payload;
};

// Reads every pack, checking the parts every pack must have.
std::vector<PackInfo> AllPacks(IAudioPackReader& reader, std::size_t privLength) {
  std::vector<PackInfo> packs;
  // The bound ends the loop if a reader never reports its end.
  for (int guard = 0; guard < 100000; ++guard) {
    std::uint8_t pack[2048];
    // A fill other than 0 makes bytes that the reader leaves unwritten show up in the checks.
    std::memset(pack, 0xCC, sizeof pack);
    PackInfo info;
    const HRESULT hr = reader.NextPack(pack, &info.first, &info.last);
    // 1 is S_FALSE, the normal end of the stream; other results except S_OK fail the test.
    if (hr == 1) break;
    EXPECT_EQ(hr, S_OK);
    if (hr != S_OK) break;
    EXPECT_EQ(std::memcmp(pack, "\x00\x00\x01\xBA", 4), 0);
    EXPECT_EQ(std::memcmp(pack + 14, "\x00\x00\x01", 3), 0);
    info.streamId = pack[17];
    // Counts from byte 20, just after the length field, so the packet ends at 20 + pesLength.
    const std::size_t pesLength = pack[18] << 8 | pack[19];
    EXPECT_EQ(pack[20], 0x81);
    info.pts = pack[21] & 0x80;
    info.extension = pack[21] & 0x01;
    const std::size_t headerLength = pack[22];
    if (info.pts) info.ptsValue = ReadTimeStamp(pack + 23);
    std::size_t at = 23 + headerLength;
    // Private stream 1 names its audio stream in one extra byte before the private header; MPEG
    // audio streams are told apart by the stream id alone.
    if (info.streamId == 0xBD) info.substream = pack[at++];
    info.priv.assign(pack + at, pack + at + privLength);
    at += privLength;
    const std::size_t end = 20 + pesLength;
    EXPECT_LE(end, 2048u);
    info.payload.assign(pack + at, pack + end);
    if (end < 2048) {
      // A padding packet fills the pack.
      EXPECT_EQ(std::memcmp(pack + end, "\x00\x00\x01\xBE", 4), 0);
      EXPECT_EQ(end + 6 + (pack[end + 4] << 8 | pack[end + 5]), 2048u);
    }
    packs.push_back(std::move(info));
  }
  return packs;
}

std::vector<std::uint8_t> Joined(const std::vector<PackInfo>& packs) {
  std::vector<std::uint8_t> all;
  for (const auto& p : packs) all.insert(all.end(), p.payload.begin(), p.payload.end());
  return all;
}

// Collects media log lines while it lives. The sink holds a pointer to this object, so the
// destructor has to remove it. Tests create it after Init, which leaves messages from opening out
// of the counts.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    SetMediaLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogCapture() { SetMediaLogSink({}); }
  int Count(const std::string& part) const {
    int n = 0;
    // Counts lines that contain the text, not how often it occurs in them.
    for (const auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

}  // namespace

TEST(AudioPack, MpegLayerTwoAt48kHz) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto mp2 = dir / "a.mp2";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=1 -ar 48000 -ac 2 -c:a mp2 -b:a 384k " + mp2.string()));
  CMediaStream source;
  ASSERT_EQ(source.Open(mp2.c_str(), kSelectRaw, 1), S_OK);
  std::unique_ptr<IAudioPackReader> reader;
  ASSERT_EQ(CreateAudioPackReader(kCodecMpeg, &reader), S_OK);
  reader->SetSource(&source);
  reader->SetStreamNumber(1);
  ASSERT_EQ(reader->Init(0), S_OK);
  LogCapture log;
  const auto packs = AllPacks(*reader, 0);
  ASSERT_GT(packs.size(), 10u);
  // The payloads put end to end must give the file byte for byte.
  EXPECT_EQ(Joined(packs), ReadBytes(mp2));
  EXPECT_EQ(packs[0].streamId, 0xC1);
  EXPECT_TRUE(packs[0].extension);
  // 2048 less the 14-byte pack header, 9 bytes of PES header, 5 of PTS and 3 of extension leaves
  // 2017. Later packs have no extension, hence 2020.
  EXPECT_EQ(packs[0].payload.size(), 2017u);
  EXPECT_EQ(packs[1].payload.size(), 2020u);
  EXPECT_FALSE(packs[1].extension);
  // 1152-byte frames: the first pack holds the starts of two, at 0 and 1152.
  EXPECT_EQ(packs[0].first, 8003);
  // At 384 kbit/s a frame is 1152 bytes and its 1152 samples last 2160 ticks of 90 kHz. Frames
  // start at bytes 0 and 1152 of the first pack, and the third, at 2304, falls in the second pack.
  // 8003 is the start time the reader uses when none has been set.
  EXPECT_EQ(packs[0].last, 8003 + 2160);
  EXPECT_EQ(packs[0].ptsValue, 8003);
  EXPECT_EQ(packs[1].first, 8003 + 2 * 2160);
  for (std::size_t i = 1; i < packs.size(); ++i) {
    // After a pack with a PTS the next time is one frame later. A pack without one holds no frame
    // start and already reports the time of the next frame, so nothing is added.
    EXPECT_EQ(packs[i].first, packs[i - 1].last + (packs[i - 1].pts ? 2160 : 0)) << i;
    if (packs[i].pts) {
      EXPECT_EQ(packs[i].ptsValue, packs[i].first);
    }
  }
  EXPECT_EQ(log.Count("audio frame error"), 0);
}

TEST(AudioPack, MpegPaddedFramesAt44kHz) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto mp2 = dir / "a.mp2";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=2 -ar 44100 -ac 2 -c:a mp2 -b:a 192k " + mp2.string()));
  const auto bytes = ReadBytes(mp2);
  CMediaStream source;
  ASSERT_EQ(source.Open(mp2.c_str(), kSelectRaw, 1), S_OK);
  CAudMPEG reader;
  reader.SetSource(&source);
  // With a start time of 0 the default of 8003 is not used.
  reader.SetStartPts(0);
  ASSERT_EQ(reader.Init(0), S_OK);
  LogCapture log;
  const auto packs = AllPacks(reader, 0);
  EXPECT_EQ(log.Count("CAudMPEG: audio frame error"), 0);
  // 626 or 627 bytes a frame; every frame start counted once.
  const std::int64_t frames = (packs.back().last - packs.front().first) / 2160 + 1;
  // 144 * 192000 / 44100 gives 626.94 bytes a frame on average. The reader steps 2160 ticks a
  // frame at this rate too, so the time span divided by 2160 counts frames. The tolerance of 1
  // covers the rounding of the average.
  EXPECT_NEAR(static_cast<double>(frames), bytes.size() / 626.94, 1.0);
  EXPECT_EQ(Joined(packs), bytes);
}

TEST(AudioPack, RefusedInput) {
  const auto dir = vmbtest::MakeScratchDir();
  struct Case {
    const char* name;
    const char* args;
    int codec;
  };
  // The reasons in order: AC-3 at 44.1 kHz, layer III instead of layer II, 24-bit samples, WAV at
  // 44.1 kHz, and MPEG data given to the AC-3 reader.
  const Case cases[] = {
      {"a44.ac3", "-ar 44100 -c:a ac3", kCodecAc3},
      {"a.mp3", "-ar 48000 -c:a libmp3lame", kCodecMpeg},
      {"a24.wav", "-ar 48000 -c:a pcm_s24le", kCodecWav},
      {"a44.wav", "-ar 44100 -c:a pcm_s16le", kCodecWav},
      {"a.mp2", "-ar 48000 -c:a mp2", kCodecAc3},
  };
  for (const Case& c : cases) {
    // An ffmpeg built without one of these encoders, such as libmp3lame, skips that case and does
    // not fail the test.
    if (!Ffmpeg(std::string("-f lavfi -i sine=duration=1 ") + c.args + " " + (dir / c.name).string())) continue;
    CMediaStream source;
    // Opening the raw file has to succeed: the refusal is expected from the reader's Init.
    ASSERT_EQ(source.Open((dir / c.name).c_str(), kSelectRaw, 1), S_OK);
    std::unique_ptr<IAudioPackReader> reader;
    ASSERT_EQ(CreateAudioPackReader(c.codec, &reader), S_OK);
    reader->SetSource(&source);
    EXPECT_EQ(reader->Init(0), KDVD_E_AUDIOFORMAT) << c.name;
  }
}

TEST(AudioPack, Ac3PacksAndExcessDataRepair) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto ac3 = dir / "a.ac3";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=1 -ar 48000 -ac 2 -c:a ac3 -b:a 192k " + ac3.string()));
  const auto clean = ReadBytes(ac3);
  // 192 kbit/s at 48 kHz and 1536 samples a frame make 768 bytes.
  const std::size_t frame = 192 * 4;
  for (const bool garbage : {false, true}) {
    auto bytes = clean;
    // The 10 extra bytes go in at 2304, just before the fourth frame. They can't be taken for a
    // frame, as 0x55 does not occur in the AC-3 sync word 0x0B77.
    if (garbage) bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(3 * frame), 10, 0x55);
    WriteBytes(dir / "b.ac3", bytes);
    CMediaStream source;
    ASSERT_EQ(source.Open((dir / "b.ac3").c_str(), kSelectRaw, 1), S_OK);
    CAudAC3 reader;
    reader.SetSource(&source);
    reader.SetStreamNumber(2);
    ASSERT_EQ(reader.Init(0), S_OK);
    LogCapture log;
    const auto packs = AllPacks(reader, 3);
    EXPECT_EQ(Joined(packs), clean);  // the excess bytes dropped
    EXPECT_EQ(log.Count("audio frame excess data 10 bytes compensated"), garbage ? 1 : 0);
    ASSERT_GT(packs.size(), 3u);
    // 0x80 plus the stream number 2.
    EXPECT_EQ(packs[0].substream, 0x82);
    // The substream byte and 3 private bytes take 4 from the 2017 and 2020 that an MPEG pack can
    // hold.
    EXPECT_EQ(packs[0].payload.size(), 2013u);
    EXPECT_EQ(packs[1].payload.size(), 2016u);
    // Frames starting in the first pack: 0, 768, 1536; pointer 0 + 1.
    EXPECT_EQ(packs[0].priv[0], 3);
    // The pointer counts from its own last byte, so 1 means the first payload byte.
    EXPECT_EQ(packs[0].priv[1] << 8 | packs[0].priv[2], 1);
    // Three frames start here, and the last begins two frames after the first, at 2880 ticks each.
    EXPECT_EQ(packs[0].last - packs[0].first, 2 * 2880);
    // The second pack's first frame starts at 2304 - 2013 = 291.
    EXPECT_EQ(packs[1].priv[1] << 8 | packs[1].priv[2], 292);
  }
}

TEST(AudioPack, LpcmFromWav) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto wav = dir / "a.wav";
  // 0.5 s and 100 more samples: the last 320-byte frame is incomplete.
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=0.5 -af apad=pad_len=100 -ar 48000 -ac 2 -c:a pcm_s16le " + wav.string()));
  const auto file = ReadBytes(wav);
  CMediaStream source;
  ASSERT_EQ(source.Open(wav.c_str(), kSelectRaw, 1), S_OK);
  CAudLPCM reader;
  reader.SetSource(&source);
  ASSERT_EQ(reader.Init(0), S_OK);
  LogCapture log;
  const auto packs = AllPacks(reader, 6);
  ASSERT_GT(packs.size(), 20u);
  EXPECT_EQ(packs[0].substream, 0xA0);
  // The first pack has 2017 - 1 - 6 = 2010 bytes for samples, and 251 sample pairs of 8 bytes make
  // 2008. A later pack has 2013, which holds no further pair.
  EXPECT_EQ(packs[0].payload.size(), 2008u);
  EXPECT_EQ(packs[5].payload.size(), 2008u);
  // Header bytes: stereo 48 kHz 16 bit, dynamic range 0x80.
  EXPECT_EQ(packs[0].priv[4], 0x01);
  EXPECT_EQ(packs[0].priv[5], 0x80);
  // Frame numbers cycle 0 ... 19; the first frame of pack n starts where
  // the 320-byte frames fall.
  std::uint32_t started = 0;
  // Bytes of a frame begun in an earlier pack that still have to come at the start of this one.
  std::size_t pending = 0;
  // The last pack is left out, as it may be shorter than 2008 bytes.
  for (std::size_t i = 0; i + 1 < packs.size(); ++i) {
    const auto& p = packs[i];
    const int frames = p.priv[0];
    // Three more private bytes follow the pointer, so the first payload byte is number 4. The
    // first pack has 4, the second 236.
    EXPECT_EQ(p.priv[1] << 8 | p.priv[2], static_cast<int>(pending) + 4) << i;
    EXPECT_EQ(p.priv[3] & 31, static_cast<int>(started % 20)) << i;
    // Rounds up, since a frame that only begins here counts as well. The first pack starts 7
    // frames and leaves 7 * 320 - 2008 = 232 bytes pending; the second starts (2008 - 232 + 319) /
    // 320 = 6 and leaves 144.
    EXPECT_EQ(frames, static_cast<int>((2008 - pending + 319) / 320)) << i;
    started += static_cast<std::uint32_t>(frames);
    pending = frames * 320 - (2008 - pending);
    // 320 bytes are 80 stereo samples, or 150 ticks at 90 kHz.
    EXPECT_EQ(p.last - p.first, (frames - 1) * 150);
  }
  // Samples are big-endian in the packs; the data is the file's after its header.
  const auto joined = Joined(packs);
  // Walks the RIFF chunks from byte 12 until the data chunk, since ffmpeg may put others before
  // it. Three of the four size bytes are enough for a file this small.
  std::size_t header = 12;
  while (header + 8 <= file.size() && std::memcmp(file.data() + header, "data", 4) != 0)
    header += 8 + (file[header + 4] | file[header + 5] << 8 | file[header + 6] << 16);
  ASSERT_LT(header + 8, file.size());
  const std::size_t dataBytes = file[header + 4] | file[header + 5] << 8 | file[header + 6] << 16;
  header += 8;
  // Checked, not assumed, as ffmpeg decides the exact number of samples; without a remainder the
  // repair would not be tested.
  ASSERT_NE(dataBytes % 320, 0u);  // the last frame is incomplete
  ASSERT_GE(joined.size(), dataBytes);
  for (std::size_t i = 0; i < dataBytes; i += 2) {
    ASSERT_EQ(joined[i], file[header + i + 1]) << i;
    ASSERT_EQ(joined[i + 1], file[header + i]) << i;
  }
  // The incomplete last frame is completed with silence.
  EXPECT_EQ(joined.size() % 320, 0u);
  EXPECT_EQ(log.Count("CAudLPCM: last incompleted audio frame compensated"), 1);
}

TEST(AudioPack, RepeatedStreamKeepsRisingTimes) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto mp2 = dir / "a.mp2";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=0.3 -ar 48000 -ac 2 -c:a mp2 -b:a 192k " + mp2.string()));
  const auto bytes = ReadBytes(mp2);
  CMediaStream source;
  ASSERT_EQ(source.Open(mp2.c_str(), kSelectRaw, 1), S_OK);
  CAudMPEG reader;
  reader.SetSource(&source);
  // Two repeats, so the stream is played three times.
  ASSERT_EQ(reader.Init(2), S_OK);
  const auto packs = AllPacks(reader, 0);
  int extensions = 0;
  std::int64_t lastFirst = -1;
  for (const auto& p : packs) {
    extensions += p.extension;
    // Equal times are allowed, because a pack without a frame start reports the time of the next
    // one.
    EXPECT_GE(p.first, lastFirst);
    lastFirst = p.first;
  }
  // One extension for the first pack of each pass.
  EXPECT_EQ(extensions, 3);
  const auto joined = Joined(packs);
  ASSERT_EQ(joined.size(), 3 * bytes.size());
  // The third pass must match the file again, which shows that the source was rewound properly.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), joined.begin() + static_cast<std::ptrdiff_t>(2 * bytes.size())));
  // Every frame counted once per pass.
  const std::int64_t frames = (packs.back().last - packs.front().first) / 2160 + 1;
  // 576 bytes is a frame at 192 kbit/s and 48 kHz. The times run on across the passes, so the span
  // covers the frames of all three.
  EXPECT_EQ(frames, 3 * static_cast<std::int64_t>(bytes.size() / 576));
}

TEST(AudioPack, LpcmFromADvdStream) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto vob = dir / "lpcm.vob";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=duration=1:size=720x576:rate=25 -f lavfi -i sine=duration=1 -ac 2 -ar 48000 "
                     "-c:v mpeg2video -c:a pcm_s16be -f vob " + vob.string()));
  CMediaStream source;
  ASSERT_EQ(source.Open(vob.c_str(), kSelectAudio0, 1), S_OK);
  std::unique_ptr<IAudioPackReader> reader;
  ASSERT_EQ(CreateAudioPackReader(kCodecLpcm, &reader), S_OK);
  reader->SetSource(&source);
  ASSERT_EQ(reader->Init(0), S_OK);
  const auto packs = AllPacks(*reader, 6);
  ASSERT_GT(packs.size(), 50u);
  EXPECT_EQ(packs[0].priv[4], 0x01);  // from the stream's own header
  EXPECT_EQ(packs[0].payload.size(), 2008u);
  // One second of 16-bit stereo at 48 kHz is 192000 bytes. The 5 percent leave room for where
  // ffmpeg ends the audio in the VOB.
  EXPECT_NEAR(static_cast<double>(Joined(packs).size()), 192000.0, 192000.0 * 0.05);
}

TEST(AudioPack, LpcmHeaderBytesOfWavAndAiff) {
  const auto dir = vmbtest::MakeScratchDir();
  // A plain PCM WAV header (format tag 1) written here: ffmpeg writes the
  // extensible form for these rates and channel counts.
  auto wav = [](int channels, int rate, std::size_t dataBytes) {
    std::vector<std::uint8_t> h;
    // Appends the low n bytes of v, lowest first, as RIFF wants its numbers.
    auto le = [&](std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: the header here is 44 bytes, so 36 plus the data.
    le(static_cast<std::uint32_t>(36 + dataBytes), 4);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4);
    le(1, 2);
    le(static_cast<std::uint32_t>(channels), 2);
    le(static_cast<std::uint32_t>(rate), 4);
    le(static_cast<std::uint32_t>(rate * channels * 2), 4);
    le(static_cast<std::uint32_t>(channels * 2), 2);
    le(16, 2);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    le(static_cast<std::uint32_t>(dataBytes), 4);
    for (std::size_t i = 0; i < dataBytes; ++i) h.push_back(static_cast<std::uint8_t>(i * 13));
    return h;
  };
  // Both lengths are whole numbers of frames, 30 of 320 bytes and 20 of 960, so no silence is
  // added and sizes can be compared exactly.
  WriteBytes(dir / "mono96.wav", wav(1, 96000, 9600));
  WriteBytes(dir / "six.wav", wav(6, 48000, 19200));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=0.2 -ar 48000 -ac 2 -c:a pcm_s16be " + (dir / "stereo.aiff").string()));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=0.2 -ar 96000 -ac 2 -c:a pcm_s16le " + (dir / "extensible.wav").string()));
  struct Case {
    const char* name;
    std::uint8_t quantRateChannels;
    std::size_t payload;
  };
  // The low three bits of the header byte hold the channel count less one, and 0x10 marks 96 kHz.
  // For six channels 83 * 24 = 1992, as an 84th pair would need 2016 bytes.
  const Case cases[] = {
      {"mono96.wav", 0x10, 2008},   // 4-byte sample pairs
      {"six.wav", 0x05, 1992},      // 24-byte sample pairs, 83 of them
      {"stereo.aiff", 0x01, 2008},
  };
  for (const Case& c : cases) {
    const auto path = dir / c.name;
    CMediaStream source;
    ASSERT_EQ(source.Open(path.c_str(), kSelectRaw, 1), S_OK);
    CAudLPCM reader;
    reader.SetSource(&source);
    ASSERT_EQ(reader.Init(0), S_OK) << c.name;
    const auto packs = AllPacks(reader, 6);
    ASSERT_GT(packs.size(), 2u);
    EXPECT_EQ(packs[0].priv[4], c.quantRateChannels) << c.name;
    EXPECT_EQ(packs[1].payload.size(), c.payload) << c.name;
  }
  // The WAV data swapped to big-endian; AIFF data as they are.
  {
    CMediaStream source;
    ASSERT_EQ(source.Open((dir / "mono96.wav").c_str(), kSelectRaw, 1), S_OK);
    CAudLPCM reader;
    reader.SetSource(&source);
    ASSERT_EQ(reader.Init(0), S_OK);
    const auto joined = Joined(AllPacks(reader, 6));
    ASSERT_EQ(joined.size(), 9600u);
    // The generated bytes start with 0 and 13, so the first sample comes out as 13 and 0 once
    // swapped.
    EXPECT_EQ(joined[0], 13);
    EXPECT_EQ(joined[1], 0);
  }
  CMediaStream source;
  ASSERT_EQ(source.Open((dir / "extensible.wav").c_str(), kSelectRaw, 1), S_OK);
  CAudLPCM reader;
  reader.SetSource(&source);
  EXPECT_EQ(reader.Init(0), KDVD_E_AUDIOFORMAT);  // only the plain PCM format tag
}

// Megabytes of garbage after the last AC-3 frame are dropped without being
// read into memory as a whole.
TEST(AudioPack, Ac3TrailingGarbageEndsTheStream) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto ac3 = dir / "a.ac3";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=0.3 -ar 48000 -ac 2 -c:a ac3 -b:a 192k " + ac3.string()));
  const auto clean = ReadBytes(ac3);
  auto bytes = clean;
  // 3 MiB without the byte 0x0B, so no AC-3 sync word can turn up in it.
  bytes.insert(bytes.end(), 3u << 20, 0x55);
  WriteBytes(dir / "b.ac3", bytes);
  CMediaStream source;
  ASSERT_EQ(source.Open((dir / "b.ac3").c_str(), kSelectRaw, 1), S_OK);
  CAudAC3 reader;
  reader.SetSource(&source);
  // One repeat: the second pass must start again from the first frame although the first pass
  // ended in garbage.
  ASSERT_EQ(reader.Init(1), S_OK);
  LogCapture log;
  const auto joined = Joined(AllPacks(reader, 3));
  // Both passes give the frames and nothing after them.
  ASSERT_EQ(joined.size(), 2 * clean.size());
  EXPECT_TRUE(std::equal(clean.begin(), clean.end(), joined.begin() + static_cast<std::ptrdiff_t>(clean.size())));
  // At least one such line shows that the reader met the extra data and logged it.
  EXPECT_GT(log.Count("read extra"), 0);
}
