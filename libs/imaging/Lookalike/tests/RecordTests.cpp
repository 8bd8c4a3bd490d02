// The records of the four methods: sizes, layouts, the key table and its
// weighting, and what damaged stored records do.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "Lookalike/Lookalike.h"
#include "platform/ByteOrder.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Uniform(unsigned w, unsigned h, unsigned char r, unsigned char g, unsigned char b) {
  // The cast makes the product size_t, so large sides do not wrap in 32 bits.
  Bytes p(size_t(w) * h * 3);
  for (size_t i = 0; i < p.size(); i += 3) {
    p[i] = r;
    p[i + 1] = g;
    p[i + 2] = b;
  }
  return p;
}

// Runs an extraction into a buffer larger than any record these tests extract and trims it to the
// returned size. A refused picture therefore comes back as an empty vector.
Bytes Extract(FEATURE_METHOD m, Bytes pic, unsigned w, unsigned h, IMAGE_TYPE t = IMAGE_COLOR) {
  Bytes out(2048, 0xAB);
  const unsigned n = FeatureExtraction(m, pic.data(), w, h, t, out.data());
  out.resize(n);
  return out;
}

// The parameters are copies, so const features can be passed although data() here yields mutable
// pointers.
double Match(FEATURE_METHOD m, Bytes a, Bytes b) { return FeatureMatch(m, a.data(), b.data()); }

TEST(LookalikeRecords, UnknownMethodsAndMethod3LeaveTheOutputAlone) {
  Bytes pic = Uniform(16, 16, 1, 2, 3);
  // Method 3 differs from the unknown numbers: it reports 102, the count of its numbers, yet
  // writes nothing. The 0xAB filler reveals any byte written.
  for (int method : {4, -1, 3}) {
    Bytes out(1024, 0xAB);
    const unsigned n =
        FeatureExtraction(static_cast<FEATURE_METHOD>(method), pic.data(), 16, 16, IMAGE_COLOR, out.data());
    EXPECT_EQ(n, method == 3 ? 102u : 0u) << method;
    EXPECT_EQ(out, Bytes(1024, 0xAB)) << method;
  }
  Bytes a(1024, 1), b(1024, 1), out(4096, 0xAB);
  const auto bad = static_cast<FEATURE_METHOD>(7);
  EXPECT_EQ(FeatureMatch(bad, a.data(), b.data()), 0.0);
  EXPECT_EQ(FeatureCombine(bad, a.data(), 0, 0, nullptr, 0, nullptr, out.data()), 0u);
  // A null base is refused with size 0 even for a valid method.
  EXPECT_EQ(FeatureCombine(FEATURE_HISTOGRAM, nullptr, 0, 0, nullptr, 0, nullptr, out.data()), 0u);
  EXPECT_EQ(CombinedFeatureMatch(bad, a.data(), 0, b.data(), 1024), 0.0);
  EXPECT_EQ(out, Bytes(4096, 0xAB));
}

TEST(LookalikeRecords, HistogramOfOneColourAndItsOverlaps) {
  const Bytes red = Extract(FEATURE_HISTOGRAM, Uniform(40, 30, 250, 10, 10), 40, 30);
  ASSERT_EQ(red.size(), 1024u);
  int filled = 0;
  for (int i = 0; i < 512; ++i) {
    const unsigned v = platform::LoadLE16(&red[2 * i]);
    if (v) {
      ++filled;
      EXPECT_EQ(v, 65535u);
      // For bytes 250, 10, 10 this is 0 * 64 + 0 * 8 + 7 = bin 7. A single colour puts the full
      // 65535 into one bin.
      EXPECT_EQ(i, (10 >> 5) * 64 + (10 >> 5) * 8 + (250 >> 5));  // byte 2 is the high part
    }
  }
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(Match(FEATURE_HISTOGRAM, red, red), 1.0);
  const Bytes blue = Extract(FEATURE_HISTOGRAM, Uniform(40, 30, 10, 10, 250), 40, 30);
  EXPECT_EQ(Match(FEATURE_HISTOGRAM, red, blue), 0.0);
  // A grey picture counts each pixel as three equal bytes.
  const Bytes grey = Extract(FEATURE_HISTOGRAM, Bytes(40 * 30, 100), 40, 30, IMAGE_GRAY);
  // 100 >> 5 is 3, so the whole picture lands in bin 192 + 24 + 3 = 219.
  EXPECT_EQ(platform::LoadLE16(&grey[2 * (3 * 64 + 3 * 8 + 3)]), 65535u);
}

TEST(LookalikeRecords, KeyTableAndKeyWeighting) {
  Bytes base = Extract(FEATURE_HISTOGRAM, Uniform(8, 8, 200, 0, 0), 8, 8);
  Bytes other = Extract(FEATURE_HISTOGRAM, Uniform(8, 8, 0, 0, 200), 8, 8);
  // Key 7 comes twice, from different features, and key 0 means no key. The table should thus hold
  // two entries: 7 with count 2 and 9 with count 1.
  std::array<FeatureArray, 4> ex = {{{7, base.data()}, {0, base.data()}, {7, other.data()}, {9, other.data()}}};
  Bytes out(4096, 0);
  const unsigned size = FeatureCombine(FEATURE_HISTOGRAM, base.data(), 0, 4, ex.data(), 0, nullptr, out.data());
  ASSERT_EQ(platform::LoadLE16(&out[4]), 2u);
  EXPECT_EQ(size, 8u + 16u + 1024u);
  // A table entry takes 8 bytes: the key in the first four, little-endian, then the count in one
  // byte. The entries start right after the 8-byte header.
  EXPECT_EQ(platform::LoadLE32(&out[8]), 7u);
  EXPECT_EQ(out[12], 2);
  EXPECT_EQ(platform::LoadLE32(&out[16]), 9u);
  EXPECT_EQ(out[20], 1);

  // Weighting divides the distance by count x 0.35 + 1 only above a count of 2.
  const double plain = CombinedFeatureMatch(FEATURE_HISTOGRAM, base.data(), 0, out.data(), size);
  // The examples of the other colour keep the plain score below 1; with a distance of 0 the
  // weighting could not be seen.
  const double x = 1 - plain;
  EXPECT_DOUBLE_EQ(CombinedFeatureMatch(FEATURE_HISTOGRAM, base.data(), 7, out.data(), size), plain);
  // The count is raised in the stored record itself. At 3 the divisor is 3 * 0.35 + 1 = 2.05,
  // while the count of 2 just before left the score unchanged.
  out[12] = 3;
  EXPECT_DOUBLE_EQ(CombinedFeatureMatch(FEATURE_HISTOGRAM, base.data(), 7, out.data(), size), 1 - x / 2.05);

  // A count never wraps back to 0.
  std::vector<FeatureArray> many(300, FeatureArray{5, base.data()});
  FeatureCombine(FEATURE_HISTOGRAM, base.data(), 0, 300, many.data(), 0, nullptr, out.data());
  // 300 uses stop at 255; a wrapping byte would show 44.
  EXPECT_EQ(out[12], 255);
}

TEST(LookalikeRecords, HistogramCombining) {
  Bytes a = Extract(FEATURE_HISTOGRAM, Uniform(8, 8, 200, 0, 0), 8, 8);
  Bytes b = Extract(FEATURE_HISTOGRAM, Uniform(8, 8, 0, 0, 200), 8, 8);
  // The base alone: the second half is neither counted nor written.
  Bytes out(4096, 0xAB);
  const unsigned size = FeatureCombine(FEATURE_HISTOGRAM, a.data(), 0, 0, nullptr, 0, nullptr, out.data());
  EXPECT_EQ(size, 8u + 1024u);
  // The length field counts bins, not bytes: 512 bins of two bytes each give the 1024 bytes after
  // the header.
  EXPECT_EQ(platform::LoadLE16(&out[6]), 512u);
  EXPECT_EQ(out[size], 0xAB);
  EXPECT_DOUBLE_EQ(CombinedFeatureMatch(FEATURE_HISTOGRAM, a.data(), 0, out.data(), size), Match(FEATURE_HISTOGRAM, a, a));
  // Examples are averaged: half of each bin, truncated.
  FeatureArray ex{0, b.data()};
  FeatureCombine(FEATURE_HISTOGRAM, a.data(), 0, 1, &ex, 0, nullptr, out.data());
  // Both colours now hold 65535 / 2 = 32767. The shared part is 32767 and the denominator is both
  // sums less the shared part, 98302, so the score is about 1/3. The size passed here is 0, and
  // the record is still scored.
  EXPECT_DOUBLE_EQ(CombinedFeatureMatch(FEATURE_HISTOGRAM, a.data(), 0, out.data(), 0),
                   32767.0 / (65535 + 2 * 32767 - 32767));
  // A counter-example equal to the query divides by 11.
  unsigned char* counterPtrs[] = {b.data()};
  const unsigned withCounter =
      FeatureCombine(FEATURE_HISTOGRAM, b.data(), 0, 0, nullptr, 1, counterPtrs, out.data());
  // A counter-example adds a second histogram of 512 bins, which doubles the part after the
  // header.
  EXPECT_EQ(withCounter, 8u + 2048u);
  EXPECT_DOUBLE_EQ(CombinedFeatureMatch(FEATURE_HISTOGRAM, b.data(), 0, out.data(), withCounter), 1.0 / 11);
}

TEST(LookalikeRecords, BlobsMatchThemselvesAndNotTheirOpposite) {
  Bytes pic(64 * 48 * 3);
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<unsigned char>((i * 7) % 251);
  const Bytes f = Extract(FEATURE_BLOBS, pic, 64, 48);
  // 25 blobs of 28 bytes each.
  ASSERT_EQ(f.size(), 700u);
  EXPECT_EQ(Match(FEATURE_BLOBS, f, f), 1.0);
  const Bytes black = Extract(FEATURE_BLOBS, Uniform(64, 48, 0, 0, 0), 64, 48);
  const Bytes white = Extract(FEATURE_BLOBS, Uniform(64, 48, 255, 255, 255), 64, 48);
  EXPECT_EQ(Match(FEATURE_BLOBS, black, white), 0.0);
  // A grey picture describes all three channels alike.
  const Bytes grey = Extract(FEATURE_BLOBS, Bytes(64 * 48, 90), 64, 48, IMAGE_GRAY);
  for (int b = 0; b < 25; ++b) {
    // The first three bytes of a blob hold one value for each channel, so a uniform grey of 90
    // must appear in all three.
    EXPECT_EQ(grey[28 * b], 90);
    EXPECT_EQ(grey[28 * b + 1], 90);
    EXPECT_EQ(grey[28 * b + 2], 90);
  }
  // Tiny pictures sample their pixels without reading past them.
  for (unsigned side : {1u, 2u, 7u, 9u}) {
    EXPECT_EQ(Extract(FEATURE_BLOBS, Uniform(side, side, 5, 6, 7), side, side).size(), 700u) << side;
  }
}

TEST(LookalikeRecords, OneSharedBlobDoesNotMakePicturesAlike) {
  // b: every blob 0. a: its first blob equal to b's, the other 24 far away.
  Bytes a(700, 0), b(700, 0);
  for (int blob = 1; blob < 25; ++blob) {
    for (int k = 0; k < 3; ++k) a[28 * blob + k] = 100;
  }
  // Seen from b, each blob has an exact partner in a's first blob. A score of 0 therefore needs
  // a's 24 unmatched blobs to count as well.
  EXPECT_EQ(Match(FEATURE_BLOBS, a, b), 0.0);
}

TEST(LookalikeRecords, RegionsOfUniformPicturesAtEverySize) {
  // Every picture becomes 300 x 200 or 200 x 300: one region of all but the outermost pixels.
  struct Size {
    unsigned w, h;
  } sizes[] = {{300, 200}, {640, 480}, {480, 640}, {64, 64}, {200, 300}};
  for (const Size& s : sizes) {
    const Bytes f = Extract(FEATURE_REGIONS, Uniform(s.w, s.h, 40, 160, 90), s.w, s.h);
    // 10 regions of 39 bytes each: ten weight bytes at 0, ten 16-bit bins at 10, the size at 30
    // and the colour at 34.
    ASSERT_EQ(f.size(), 390u) << s.w << "x" << s.h;
    // Without the outermost pixels 298 * 198 = 59004 remain, the same for either orientation.
    EXPECT_EQ(platform::LoadLE16(&f[30]), 59004u) << s.w << "x" << s.h;
    EXPECT_EQ(f[0], 255);
    EXPECT_EQ(f[1], 0);
    // The same formula as RegionColorBin: 322 >> 7 is 2, 206 >> 7 is 1 and 96 >> 5 is 3, so the
    // bin is 2 + 8 + 192 = 202. It takes the whole weight of 255.
    EXPECT_EQ(platform::LoadLE16(&f[10]), (((40 + 90 - 320 + 512) >> 7) + 8 * ((40 - 90 + 256) >> 7) + 64 * ((290 / 3) >> 5)));
    EXPECT_EQ(f[34], 40);
    EXPECT_EQ(f[35], 160);
    EXPECT_EQ(f[36], 90);
    EXPECT_EQ(platform::LoadLE16(&f[39 + 30]), 0u);  // no second region
    EXPECT_EQ(Match(FEATURE_REGIONS, f, f), 1.0);
  }
  // Only colour pictures have regions; a grey one is refused without a word.
  EXPECT_EQ(Extract(FEATURE_REGIONS, Bytes(300 * 200, 9), 300, 200, IMAGE_GRAY).size(), 0u);
}

TEST(LookalikeRecords, RegionScoresOfEmptyAndUnmatchedRecords) {
  Bytes a(390, 0), b(390, 0);
  // A size above 0 is what makes a region count as present; the other nine stay empty.
  platform::StoreLE16(&a[30], 1000);  // a's first region: dark, b's: light
  platform::StoreLE16(&b[30], 1000);
  std::memset(&b[34], 200, 3);
  // Nine empty regions score 1, the unmatched first one 1 - 3000/765 halved.
  const double first = (0 - 3000.0f / 765 + 1) * 0.5f;
  EXPECT_NEAR(Match(FEATURE_REGIONS, a, b), ((first + 9) / 10 + 1) * 0.5, 1e-6);
  // Two empty records are alike.
  Bytes empty(390, 0);
  EXPECT_EQ(Match(FEATURE_REGIONS, empty, empty), 1.0);
}

TEST(LookalikeRecords, RegionCombiningOfABaseAlone) {
  const Bytes f = Extract(FEATURE_REGIONS, Uniform(300, 200, 40, 160, 90), 300, 200);
  Bytes base = f;
  Bytes out(8 + 30 + 5220 + 64, 0);
  const unsigned size = FeatureCombine(FEATURE_REGIONS, base.data(), 3, 0, nullptr, 0, nullptr, out.data());
  // The base's key 3 adds one 8-byte table entry. Then come a prefix of 30 bytes and ten regions
  // of 522 bytes each.
  EXPECT_EQ(size, 8u + 8u + 30u + 5220u);
  EXPECT_EQ(platform::LoadLE16(&out[6]), 10u);
  // The prefix starts after the header and the one key entry, at 8 + 8 = 16. All ten regions
  // count, although nine of them are empty.
  EXPECT_EQ(out[16], 10);  // prefix byte of the base
  EXPECT_NEAR(CombinedFeatureMatch(FEATURE_REGIONS, base.data(), 0, out.data(), size), 1.0, 1e-9);
}

TEST(LookalikeRecords, NumericFeatures) {
  Bytes a(816), b(816), out(816 + 8, 0xAB);
  for (int i = 0; i < 102; ++i) {
    const double va = i, vb = 2.0 * i;
    std::memcpy(&a[8 * i], &va, 8);
    std::memcpy(&b[8 * i], &vb, 8);
  }
  EXPECT_EQ(Match(FEATURE_NUMERIC, a, a), 1.0);
  // The first number is 0 in both features; in the other 101 b is twice a, which gives one half.
  EXPECT_DOUBLE_EQ(Match(FEATURE_NUMERIC, a, b), 0.5);
  // A numeric record is a bare copy of the base with no header, so nothing may be written from
  // byte 816 on.
  EXPECT_EQ(FeatureCombine(FEATURE_NUMERIC, a.data(), 0, 0, nullptr, 0, nullptr, out.data()), 816u);
  EXPECT_EQ(0, std::memcmp(out.data(), a.data(), 816));
  EXPECT_EQ(out[816], 0xAB);
  EXPECT_EQ(CombinedFeatureMatch(FEATURE_NUMERIC, a.data(), 0, out.data(), 816), 1.0);
  // Too short to hold a number: 0, not 0/0; too long: only the feature's 102 count.
  EXPECT_EQ(CombinedFeatureMatch(FEATURE_NUMERIC, a.data(), 0, out.data(), 7), 0.0);
  Bytes longer = a;
  // The 0x7F bytes read as huge doubles, so using even one of them would pull the score away from
  // 1.
  longer.resize(816 * 4, 0x7F);
  EXPECT_EQ(CombinedFeatureMatch(FEATURE_NUMERIC, a.data(), 0, longer.data(), 816 * 4), 1.0);
}

TEST(LookalikeRecords, DamagedCombinedRecordsAreRefused) {
  Bytes feature = Extract(FEATURE_REGIONS, Uniform(300, 200, 40, 160, 90), 300, 200);
  Bytes hist = Extract(FEATURE_HISTOGRAM, Uniform(8, 8, 1, 2, 3), 8, 8);
  Bytes blobs = Extract(FEATURE_BLOBS, Uniform(8, 8, 1, 2, 3), 8, 8);
  struct Case {
    const char* what;
    FEATURE_METHOD method;
    Bytes* query;
    Bytes record;
  };
  // Builds a record whose header may claim more than it holds: total is the real size, while keys
  // and length are only stored as claims. The rest is zero.
  auto header = [](int method, unsigned keys, unsigned length, size_t total) {
    Bytes r(total, 0);
    platform::StoreLE32(&r[0], uint32_t(method));
    platform::StoreLE16(&r[4], uint16_t(keys));
    platform::StoreLE16(&r[6], uint16_t(length));
    return r;
  };
  // Each claim breaks one bound. 60000 keys would need 480000 bytes, 1024 bins need 2048 bytes
  // where 1500 follow the header, and 40 regions are claimed where three are held. The method
  // number must also match the one asked for.
  std::vector<Case> cases = {
      {"key table past the end", FEATURE_HISTOGRAM, &hist, header(0, 60000, 512, 8 + 1024)},
      {"histogram cut short", FEATURE_HISTOGRAM, &hist, header(0, 0, 1024, 8 + 1500)},
      {"record of another method", FEATURE_HISTOGRAM, &hist, header(1, 0, 512, 8 + 1024)},
      {"prototype without length", FEATURE_BLOBS, &blobs, header(1, 0, 0, 128)},
      {"regions past the end", FEATURE_REGIONS, &feature, header(2, 0, 40, 8 + 30 + 522 * 3)},
      {"shorter than a header", FEATURE_REGIONS, &feature, Bytes(5, 0)},
  };
  for (Case& c : cases) {
    // The vector is exactly as long as the size passed in, so a read past that size would leave
    // the allocation.
    EXPECT_EQ(CombinedFeatureMatch(c.method, c.query->data(), 0, c.record.data(), unsigned(c.record.size())), 0.0)
        << c.what;
  }
  // Bin numbers past the histogram and prototype values past what a record
  // holds are read without harm.
  Bytes odd = feature;
  // These bins run from 65535 down to 65526, far above 479, the highest that RegionColorBin gives.
  for (int i = 0; i < 10; ++i) platform::StoreLE16(&odd[10 + 2 * i], uint16_t(0xFFFF - i));
  Bytes out(8 + 30 + 522 * 10, 0);
  FeatureArray ex{0, feature.data()};
  const unsigned size = FeatureCombine(FEATURE_REGIONS, odd.data(), 0, 1, &ex, 0, nullptr, out.data());
  EXPECT_GT(size, 0u);
  EXPECT_GE(CombinedFeatureMatch(FEATURE_REGIONS, odd.data(), 0, out.data(), size), 0.0);
  Bytes proto = header(1, 0, 1, 128);
  for (int k = 0; k < 15; ++k) {
    // The square of 1e300 overflows to infinity, from which later arithmetic can produce NaN.
    // Comparisons with NaN are false, so the two range checks below also catch that.
    const double v = k % 2 ? 1e300 : -1e300;
    std::memcpy(&proto[8 + 8 * k], &v, 8);
  }
  const double m = CombinedFeatureMatch(FEATURE_BLOBS, blobs.data(), 0, proto.data(), 128);
  EXPECT_GE(m, 0.0);
  EXPECT_LE(m, 1.0);
}

}  // namespace
