// The four entry points: each switches on the method and calls its routine.
#include <cstdint>

#include "Records.h"

namespace lookalike {

// Builds the table in place behind the header and fills in the method and key count, but not the
// length, which the caller must store. Each key gets one entry with the number of pictures that
// carry it: base key 7 and examples 7, 0, 9 give 7 twice and 9 once, and the result is 2. Callers
// need that result to find where their data starts.
uint16_t WriteKeyTable(uint8_t* out, int method, uint32_t baseKey, unsigned int exampleCount,
                       const FeatureArray* examples) {
  uint8_t* table = out + kHeaderSize;
  uint16_t keys = 0;
  const auto add = [&](uint32_t key) {
    for (uint16_t i = 0; i < keys; ++i) {
      uint8_t* entry = table + i * kKeyEntrySize;
      if (platform::LoadLE32(entry) == key) {
        // A count stays at its highest value rather than wrapping to 0.
        if (entry[4] < kMaxKeyCount) ++entry[4];
        return;
      }
    }
    // Once the table is full, new keys are dropped, while keys already in it go on counting.
    if (keys == kMaxKeys) return;
    uint8_t* entry = table + keys * kKeyEntrySize;
    platform::StoreLE32(entry, key);
    entry[4] = 1;
    ++keys;
  };
  if (baseKey != 0) add(baseKey);
  for (unsigned int i = 0; examples != nullptr && i < exampleCount; ++i) {
    if (examples[i].key != 0) add(examples[i].key);
  }
  platform::StoreLE32(out + kHeaderMethod, static_cast<uint32_t>(method));
  platform::StoreLE16(out + kHeaderKeys, keys);
  return keys;
}

// Locates the data behind the key table and tells how many bytes of it are available. On false
// some fields may already be set, so the header must not be used.
bool ReadCombinedHeader(const uint8_t* combined, unsigned int size, CombinedHeader& header) {
  if (combined == nullptr || (size != 0 && size < kHeaderSize)) return false;
  header.method = static_cast<int32_t>(platform::LoadLE32(combined + kHeaderMethod));
  header.keys = platform::LoadLE16(combined + kHeaderKeys);
  header.length = platform::LoadLE16(combined + kHeaderLength);
  const size_t tableEnd = kHeaderSize + size_t{header.keys} * kKeyEntrySize;
  if (size != 0 && size < tableEnd) return false;
  header.data = combined + tableEnd;
  // With an unknown size the data counts as unlimited, so the callers' length checks pass and the
  // record has to be complete.
  header.dataSize = size == 0 ? SIZE_MAX : size - tableEnd;
  return true;
}

// `x` is a distance, so dividing it makes the match better. A key must have been counted at least
// three times to matter: a count of 3 divides by 3 * 0.35 + 1 = 2.05, so 0.41 becomes 0.2.
// WriteKeyTable stores a key only once, so one entry at most applies.
double ApplyKeyWeight(double x, uint32_t key, const uint8_t* combined, uint16_t keys) {
  if (key == 0) return x;
  const uint8_t* table = combined + kHeaderSize;
  for (uint16_t i = 0; i < keys; ++i) {
    const uint8_t* entry = table + i * kKeyEntrySize;
    if (platform::LoadLE32(entry) == key && entry[4] > 2) x /= entry[4] * 0.35 + 1;
  }
  return x;
}

}  // namespace lookalike

using namespace lookalike;

extern "C" unsigned int FeatureExtraction(FEATURE_METHOD method, unsigned char* picture, unsigned int width,
                                          unsigned int height, IMAGE_TYPE type, unsigned char* out) {
  // Answered before the pointer checks, so a caller may ask for this count without a picture or a
  // buffer.
  if (method == FEATURE_NUMERIC) return kNumericValueCount;
  if (picture == nullptr || out == nullptr || width == 0 || height == 0) return 0;
  // The histogram and blob routines read three bytes a pixel for everything but grey, so another
  // type must not reach them.
  if (type != IMAGE_COLOR && type != IMAGE_GRAY) return 0;
  switch (method) {
    case FEATURE_HISTOGRAM:
      return ExtractHistogram(picture, width, height, type, out);
    case FEATURE_BLOBS:
      return ExtractBlobs(picture, width, height, type, out);
    case FEATURE_REGIONS:
      return ExtractRegions(picture, width, height, type, out);
    default:
      return 0;
  }
}

// No sizes are passed, so both buffers must hold complete records of this method. A null record
// gives 0.0, which callers cannot tell from a pair that does not match.
extern "C" double FeatureMatch(FEATURE_METHOD method, unsigned char* a, unsigned char* b) {
  if (a == nullptr || b == nullptr) return 0.0;
  switch (method) {
    case FEATURE_HISTOGRAM:
      return MatchHistogram(a, b);
    case FEATURE_BLOBS:
      return MatchBlobs(a, b);
    case FEATURE_REGIONS:
      return MatchRegions(a, b);
    case FEATURE_NUMERIC:
      return MatchNumeric(a, b);
    default:
      return 0.0;
  }
}

// `out` has no size parameter: the caller must leave room for the header, the key table and the
// method's data, and the key table grows with the number of different keys.
extern "C" unsigned int FeatureCombine(FEATURE_METHOD method, unsigned char* base, unsigned int baseKey,
                                       unsigned int exampleCount, FeatureArray* examples,
                                       unsigned int counterCount, unsigned char** counters, unsigned char* out) {
  if (base == nullptr || out == nullptr) return 0;
  // Missing arrays count as empty; so do examples without a record.
  if (examples == nullptr) exampleCount = 0;
  // A null record inside a given array ends the call with 0 before anything is written to `out`.
  // The same holds for the counter-examples below, even for the methods that do not use them.
  for (unsigned int i = 0; i < exampleCount; ++i) {
    if (examples[i].feature == nullptr) return 0;
  }
  if (counters == nullptr) counterCount = 0;
  for (unsigned int i = 0; i < counterCount; ++i) {
    if (counters[i] == nullptr) return 0;
  }
  switch (method) {
    case FEATURE_HISTOGRAM:
      return CombineHistogram(base, baseKey, exampleCount, examples, counterCount, counters, out);
    case FEATURE_BLOBS:
      return CombineBlobs(base, baseKey, exampleCount, examples, counterCount, counters, out);
    case FEATURE_REGIONS:
      return CombineRegions(base, baseKey, exampleCount, examples, out);
    case FEATURE_NUMERIC:
      return CombineNumeric(base, exampleCount, examples, out);
    default:
      return 0;
  }
}

extern "C" double CombinedFeatureMatch(FEATURE_METHOD method, unsigned char* feature, unsigned int key,
                                       unsigned char* combined, unsigned int combinedSize) {
  if (feature == nullptr || combined == nullptr) return 0.0;
  switch (method) {
    case FEATURE_HISTOGRAM:
      return CombinedMatchHistogram(feature, key, combined, combinedSize);
    case FEATURE_BLOBS:
      return CombinedMatchBlobs(feature, key, combined, combinedSize);
    case FEATURE_REGIONS:
      return CombinedMatchRegions(feature, key, combined, combinedSize);
    case FEATURE_NUMERIC:
      // The key is not passed on: this method's combined record is built without keys.
      return CombinedMatchNumeric(feature, combined, combinedSize);
    default:
      return 0.0;
  }
}
