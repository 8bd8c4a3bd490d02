// Media stream sources: program streams demultiplexed byte for byte as
// ffmpeg extracts them, elementary streams passed through, CD-XA sectors
// and AVI chunks, the stream selector's rules and the VOB set reader.

#include <gtest/gtest.h>

#include "MediaFixtures.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaStream.h"
#include "kdvdrec/media/VobSetReader.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;
using namespace kdvdrec_test;

namespace {

// Drains the stream from its current position. The end shows as S_OK with zero bytes. The
// 3000-byte buffer matches neither the 2048-byte nor the 2324-byte packs used here, so the result
// cannot rest on reads lining up with packs.
std::vector<std::uint8_t> ReadAll(CMediaStream& s) {
  std::vector<std::uint8_t> out;
  std::uint8_t buf[3000];
  for (;;) {
    // Reset each round, so a Read that fails without setting it ends the loop instead of repeating
    // the last count.
    std::size_t got = 0;
    EXPECT_EQ(s.Read(buf, sizeof buf, &got), S_OK);
    if (got == 0) break;
    out.insert(out.end(), buf, buf + got);
  }
  return out;
}

}  // namespace

TEST(MediaStream, RefusesBadSelectorsAndUseBeforeOpen) {
  CMediaStream s;
  std::uint8_t b[4];
  std::size_t got = 0;
  int percent = 0;
  std::size_t left = 0;
  EXPECT_EQ(s.Read(b, 4, &got), KDVD_E_NOTOPEN);
  EXPECT_EQ(s.Rewind(), KDVD_E_NOTOPEN);
  EXPECT_EQ(s.Percent(&percent), KDVD_E_NOTOPEN);
  EXPECT_EQ(s.PacketRemaining(&left), KDVD_E_NOTOPEN);
  // The path does not exist, so E_INVALIDARG shows that the selector is checked before the file is
  // looked for. Selector 2 passes that check and gets as far as the missing file.
  EXPECT_EQ(s.Open("/nonexistent", 64, 1), E_INVALIDARG);
  EXPECT_EQ(s.Open("/nonexistent", -1, 1), E_INVALIDARG);
  EXPECT_EQ(s.Open("/nonexistent", 2, 1), KDVD_E_FILENOTFOUND);
  const auto empty = vmbtest::MakeScratchDir() / "empty.mpg";
  vmbtest::WriteFile(empty, "");
  EXPECT_EQ(s.Open(empty.c_str(), 2, 1), KDVD_E_READ);
}

TEST(MediaStream, ProgramStreamGivesTheElementaryStreamsByteForByte) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto vob = MakeTarget(dir, "pal-dvd");
  // Both references are stream copies, not new encodes, so the demultiplexer's output can be
  // compared byte for byte.
  ASSERT_TRUE(Ffmpeg("-i " + vob.string() + " -map 0:v -c copy -f mpeg2video " + (dir / "v.m2v").string()));
  ASSERT_TRUE(Ffmpeg("-i " + vob.string() + " -map 0:a -c copy -f ac3 " + (dir / "a.ac3").string()));

  CMediaStream video;
  ASSERT_EQ(video.Open(vob.c_str(), kSelectVideo, 1), S_OK);
  EXPECT_TRUE(video.HasPackLayer());
  EXPECT_EQ(video.SelectedClass(), kClassVideo);
  // Times is asked before any Read: Open must already have reached a video packet that carries a
  // time stamp.
  std::int64_t pts = 0, dts = 0;
  video.Times(&pts, &dts);
  EXPECT_GT(pts, 0);
  EXPECT_EQ(ReadAll(video), ReadBytes(dir / "v.m2v"));
  // Rewinding starts over at the first video packet.
  ASSERT_EQ(video.Rewind(), S_OK);
  // The stream was drained above, so these bytes can only come from the new start. 00 00 01 B3 is
  // the MPEG sequence header code.
  std::uint8_t head[4];
  std::size_t got = 0;
  ASSERT_EQ(video.Read(head, 4, &got), S_OK);
  EXPECT_EQ(std::memcmp(head, "\x00\x00\x01\xB3", 4), 0);
  int percent = 0;
  ASSERT_EQ(video.Percent(&percent), S_OK);
  EXPECT_LE(percent, 100);

  // The file has a single audio stream, so searching for the first one and naming number 0 must
  // give the same bytes.
  for (const int selector : {kSelectFirstAudio, kSelectAudio0}) {
    CMediaStream audio;
    ASSERT_EQ(audio.Open(vob.c_str(), selector, 1), S_OK);
    EXPECT_EQ(audio.SelectedClass(), kClassAc3);
    EXPECT_EQ(ReadAll(audio), ReadBytes(dir / "a.ac3"));
  }
  // No audio stream 1, and no subpicture stream at all.
  CMediaStream missing;
  EXPECT_EQ(missing.Open(vob.c_str(), kSelectAudio0 + 1, 1), KDVD_E_MEDIA);
  EXPECT_EQ(missing.Open(vob.c_str(), kSelectFirstSubpicture, 1), KDVD_E_MEDIA);
}

TEST(MediaStream, LpcmPacketsCarryTheirDescriptor) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto vob = dir / "lpcm.vob";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=duration=1:size=720x576:rate=25 -f lavfi -i sine=duration=1 -ac 2 -ar 48000 "
                     "-c:v mpeg2video -c:a pcm_s16be -f vob " + vob.string()));
  CMediaStream audio;
  ASSERT_EQ(audio.Open(vob.c_str(), kSelectFirstAudio, 1), S_OK);
  EXPECT_EQ(audio.SelectedClass(), kClassLpcm);
  const std::uint8_t* d = audio.LpcmDescriptor();
  EXPECT_EQ(d[0], 3);
  // Byte 2 of the descriptor alone yields the sample rate, sample size and channel count.
  AudioStreamDescription desc;
  ASSERT_TRUE(DecodeLpcmHeader(d[2], desc));
  EXPECT_EQ(desc.sampleRate, 48000);
  EXPECT_EQ(desc.bitsPerSample, 16);
  EXPECT_EQ(desc.channelsMinus1, 1);
  // One second of 16-bit stereo at 48 kHz.
  EXPECT_NEAR(static_cast<double>(ReadAll(audio).size()), 192000.0, 192000.0 * 0.05);
}

TEST(MediaStream, ElementaryStreamIsReadRaw) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto es = dir / "v.m2v";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=duration=1:size=352x288:rate=25 -c:v mpeg2video -f mpeg2video " + es.string()));
  CMediaStream s;
  ASSERT_EQ(s.Open(es.c_str(), kSelectVideo, 1), S_OK);
  EXPECT_FALSE(s.HasPackLayer());
  EXPECT_EQ(ReadAll(s), ReadBytes(es));
  std::size_t left = 0;
  // With no pack layer there is no packet to count down: 2048 is reported even after ReadAll has
  // reached the end.
  ASSERT_EQ(s.PacketRemaining(&left), S_OK);
  EXPECT_EQ(left, 2048u);
}

TEST(MediaStream, CdxaSectorsDeliverTheirPacks) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto mpg = MakeTarget(dir, "pal-vcd");
  const auto packs = ReadBytes(mpg);
  // WrapCdxa pads a short last pack with zeros to fill its sector, which would spoil the raw
  // comparison below.
  ASSERT_EQ(packs.size() % 2324, 0u);
  const auto dat = dir / "AVSEQ01.DAT";
  // The 40 empty sectors put the first pack's sector at 44 + 40 * 2352 = 94124, so Open has to
  // search past them.
  WriteBytes(dat, WrapCdxa(packs, 40));

  CMediaStream plain, cdxa;
  ASSERT_EQ(plain.Open(mpg.c_str(), kSelectVideo, 1), S_OK);
  ASSERT_EQ(cdxa.Open(dat.c_str(), kSelectVideo, 1), S_OK);
  EXPECT_TRUE(cdxa.IsCdxa());
  EXPECT_FALSE(plain.IsCdxa());
  EXPECT_EQ(ReadAll(cdxa), ReadAll(plain));
  // Raw, the reader hands out the packs from the 41st sector on.
  CMediaStream raw;
  ASSERT_EQ(raw.Open(dat.c_str(), kSelectRaw, 1), S_OK);
  // Equality means that the 24 bytes before and the 4 bytes after each 2324-byte pack are
  // stripped, and the empty sectors are left out.
  EXPECT_EQ(ReadAll(raw), packs);

  // A CD-XA file whose first sector has no sync pattern is refused.
  auto broken = WrapCdxa(packs, 0);
  // The RIFF header takes 44 bytes, so offset 45 is the second byte of the first sector, an 0xFF
  // of its sync pattern.
  broken[45] = 0;
  WriteBytes(dir / "broken.dat", broken);
  EXPECT_EQ(raw.Open((dir / "broken.dat").c_str(), kSelectRaw, 1), KDVD_E_MEDIA);
}

TEST(MediaStream, AviChunksOfMpegVideo) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto avi = dir / "mmes.avi";
  const auto xvid = dir / "xvid.avi";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=duration=1:size=352x288:rate=25 -c:v mpeg2video -vtag MMES -f avi " + avi.string()));
  ASSERT_TRUE(Ffmpeg("-i " + avi.string() + " -c copy -f mpeg2video " + (dir / "v.m2v").string()));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=duration=1:size=352x288:rate=25 -c:v mpeg4 -vtag XVID -f avi " + xvid.string()));

  CAviReader reader;
  CFileByteStream* file = nullptr;
  ASSERT_EQ(CFileByteStream::Create(avi.string(), &file), S_OK);
  ASSERT_EQ(reader.Open(file), S_OK);
  // The test gives up its own reference here, before it asks the reader for the extents.
  file->Release();
  // One second at 25 frames a second, with one extent for each frame's chunk.
  EXPECT_EQ(reader.Extents().size(), 25u);

  CMediaStream s;
  ASSERT_EQ(s.Open(avi.c_str(), kSelectVideo, 1), S_OK);
  EXPECT_EQ(ReadAll(s), ReadBytes(dir / "v.m2v"));
  // Another handler: not taken as MPEG in AVI, read as a plain file.
  ASSERT_EQ(s.Open(xvid.c_str(), kSelectRaw, 1), S_OK);
  EXPECT_EQ(ReadAll(s), ReadBytes(xvid));

  // A header that claims more than the file holds is refused, never read past.
  auto bytes = ReadBytes(avi);
  // These are the low bytes of the avih chunk's little-endian size, which becomes at least 65535.
  bytes[28] = 0xFF;
  bytes[29] = 0xFF;
  WriteBytes(dir / "bad.avi", bytes);
  ASSERT_EQ(CFileByteStream::Create((dir / "bad.avi").string(), &file), S_OK);
  EXPECT_EQ(reader.Open(file), KDVD_E_MEDIA);
  // The caller's reference must be released after a refused Open too.
  file->Release();
}

TEST(MediaStream, FileListReadsTheFilesInOrder) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto mpg = MakeTarget(dir, "pal-vcd");
  auto bytes = ReadBytes(mpg);
  // Dividing first rounds down to a whole pack, so the cut falls between packs: 101 packs would
  // give 50 * 2324 = 116200.
  const std::size_t half = bytes.size() / 2324 / 2 * 2324;
  WriteBytes(dir / "a.mpg", {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half)});
  WriteBytes(dir / "b.mpg", {bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end()});
  // Each name ends with a zero byte, and c_str() adds one more after the last. Open is told the
  // number of files separately.
  const std::string list = (dir / "a.mpg").string() + '\0' + (dir / "b.mpg").string() + '\0';
  CMediaStream joined, whole;
  ASSERT_EQ(joined.Open(list.c_str(), kSelectVideo, 2), S_OK);
  ASSERT_EQ(whole.Open(mpg.c_str(), kSelectVideo, 1), S_OK);
  EXPECT_EQ(ReadAll(joined), ReadAll(whole));
}

TEST(MediaStream, VobSetSeeksAcrossItsFiles) {
  const auto dir = vmbtest::MakeScratchDir();
  std::vector<std::uint8_t> a(5000), b(3000);
  // One file counts up and the other down from 200, so a byte's value tells which file and offset
  // it came from.
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(200 - i);
  WriteBytes(dir / "VTS_01_1.VOB", a);
  WriteBytes(dir / "VTS_01_2.VOB", b);
  CVobSetReader set;
  ASSERT_EQ(set.Open((dir / "VTS_01_").string(), {5000, 3000}), S_OK);
  // Offsets 0 to 4999 lie in the first file and 5000 to 7999 in the second, so 8000 is the first
  // one refused.
  EXPECT_EQ(set.Seek(8000), KDVD_E_BEYONDEND);
  ASSERT_EQ(set.Seek(7999), S_OK);
  std::uint8_t byte[4];
  std::size_t got = 0;
  ASSERT_EQ(set.Read(byte, 4, &got), S_OK);
  // A read that meets the end of the set is cut short and still succeeds.
  ASSERT_EQ(got, 1u);
  // 200 - 2999 = -2799, which wraps to 17 in a byte.
  EXPECT_EQ(byte[0], static_cast<std::uint8_t>(200 - 2999));
  ASSERT_EQ(set.Seek(4998), S_OK);
  // This read crosses the join: two bytes from offsets 4998 and 4999, then the second file's first
  // two.
  ASSERT_EQ(set.Read(byte, 4, &got), S_OK);
  ASSERT_EQ(got, 4u);
  EXPECT_EQ(byte[0], static_cast<std::uint8_t>(4998));
  EXPECT_EQ(byte[2], 200);
  EXPECT_EQ(byte[3], 199);
}

// Packs with nothing but padding, then one MPEG audio packet: the search for
// the audio stream gives up after 512 packs.
TEST(MediaStream, SelectionGivesUpAfterThePackLimit) {
  const auto dir = vmbtest::MakeScratchDir();
  auto packs = [](int emptyPacks) {
    std::vector<std::uint8_t> bytes;
    auto pack = [&](std::uint8_t id, std::size_t payload) {
      const std::uint8_t header[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
      bytes.insert(bytes.end(), header, header + 14);
      // The length field counts only what follows it. Padding gets 2028, which fills the pack to
      // 2048 bytes; the audio packet gets 3 + 100 = 103, so its pack is just 123 bytes long.
      const std::size_t length = id == 0xBE ? 2048 - 14 - 6 : 3 + payload;
      bytes.insert(bytes.end(), {0, 0, 1, id, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
      if (id == 0xBE) {
        bytes.insert(bytes.end(), length, 0xFF);
      } else {
        // The last of these three bytes is the header data length: zero, so no time stamp comes
        // between it and the payload.
        bytes.insert(bytes.end(), {0x81, 0x00, 0x00});
        bytes.insert(bytes.end(), payload, 0x42);
      }
    };
    for (int i = 0; i < emptyPacks; ++i) pack(0xBE, 0);
    pack(0xC0, 100);
    return bytes;
  };
  // Here the audio is in pack 521, past the limit; in the other file it is in pack 501, within it.
  WriteBytes(dir / "late.mpg", packs(520));
  WriteBytes(dir / "early.mpg", packs(500));
  CMediaStream s;
  EXPECT_EQ(s.Open((dir / "late.mpg").c_str(), kSelectAudio0, 1), KDVD_E_MEDIA);
  ASSERT_EQ(s.Open((dir / "early.mpg").c_str(), kSelectAudio0, 1), S_OK);
  // Just the 100 payload bytes come out, with none of the padding or headers.
  EXPECT_EQ(ReadAll(s), std::vector<std::uint8_t>(100, 0x42));
}
