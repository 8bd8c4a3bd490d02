#pragma once
// Byte layouts of the feature and combined records (little-endian, field by
// field) and the helpers that every method shares.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "Lookalike/Lookalike.h"
#include "platform/ByteOrder.h"

namespace lookalike {

// --- Combined record header and key table ---------------------------------
constexpr size_t kHeaderMethod = 0;   // signed 32-bit
constexpr size_t kHeaderKeys = 4;     // K, unsigned 16-bit
constexpr size_t kHeaderLength = 6;   // L, unsigned 16-bit
constexpr size_t kHeaderSize = 8;
constexpr size_t kKeyEntrySize = 8;   // key (32-bit), count (8-bit), 3 bytes not written
constexpr size_t kMaxKeys = 0xFFFF;
constexpr uint8_t kMaxKeyCount = 0xFF;
static_assert(kHeaderLength + 2 == kHeaderSize);

// --- Method 0 -------------------------------------------------------------
constexpr int kBins = 512;
static_assert(kBins * 2 == kHistogramFeatureSize);
constexpr uint16_t kHistogramWithCounters = 1024;  // L when counter-examples count
constexpr uint16_t kHistogramWithoutCounters = 512;

// --- Method 1 -------------------------------------------------------------
constexpr int kGrid = 8;
constexpr int kBlobsPerSide = 5;
constexpr int kBlobCount = kBlobsPerSide * kBlobsPerSide;
constexpr size_t kBlobMean = 0;        // 3 bytes, then 1 not written
constexpr size_t kBlobDiffs = 4;       // 12 signed 16-bit: below, right, above, left x 3 channels
constexpr size_t kBlobRecordSize = 28;
constexpr int kBlobValues = 15;        // 3 means + 12 differences
static_assert(kBlobDiffs + 12 * 2 == kBlobRecordSize);
static_assert(kBlobCount * kBlobRecordSize == kBlobFeatureSize);
constexpr size_t kPrototypeDataSize = kBlobValues * 8;  // 15 doubles
static_assert(kHeaderSize + kPrototypeDataSize == 128);

// --- Method 2 -------------------------------------------------------------
constexpr int kRegions = 10;
constexpr int kRegionBins = 10;
constexpr size_t kRegionWeights = 0;   // 10 bytes
constexpr size_t kRegionBinNumbers = 10;  // 10 x unsigned 16-bit
constexpr size_t kRegionSize = 30;     // unsigned 16-bit
constexpr size_t kRegionColor = 34;    // 3 bytes (32 and 33 not written)
constexpr size_t kRegionColumn = 37;
constexpr size_t kRegionRow = 38;
constexpr size_t kRegionRecordSize = 39;
static_assert(kRegionBinNumbers + kRegionBins * 2 == kRegionSize);
static_assert(kRegions * kRegionRecordSize == kRegionFeatureSize);
constexpr int kMaxCombinedPictures = 30;   // prefix bytes of a combined region record
constexpr size_t kProtoPicture = 0;
constexpr size_t kProtoHistogram = 1;      // 512 bytes
constexpr size_t kProtoColor = 513;        // 3 bytes, then column and row
constexpr size_t kProtoSize = 518;         // unsigned 16-bit
constexpr size_t kProtoWeight = 520;       // unsigned 16-bit
constexpr size_t kProtoRecordSize = 522;
static_assert(kProtoHistogram + kBins + 5 == kProtoSize);
static_assert(kProtoWeight + 2 == kProtoRecordSize);

// --- Method 3 -------------------------------------------------------------
static_assert(kNumericValueCount * 8 == kNumericFeatureSize);

// --- Helpers ----------------------------------------------------------------
inline int16_t LoadI16(const uint8_t* p) { return static_cast<int16_t>(platform::LoadLE16(p)); }
inline double LoadDouble(const uint8_t* p) { return std::bit_cast<double>(platform::LoadLE64(p)); }
inline void StoreDouble(uint8_t* p, double v) { platform::StoreLE64(p, std::bit_cast<uint64_t>(v)); }

// a / b, or 0 when b is 0 (an empty record is like nothing).
inline double Ratio(double a, double b) { return b == 0 ? 0.0 : a / b; }

// Writes the header and key table of a combined record; returns the number
// of key entries K.
uint16_t WriteKeyTable(uint8_t* out, int method, uint32_t baseKey, unsigned int exampleCount,
                       const FeatureArray* examples);

// A combined record's header as read back, with its bounds checked.
struct CombinedHeader {
  int method = 0;
  uint16_t keys = 0;
  uint16_t length = 0;
  const uint8_t* data = nullptr;  // after the key table
  size_t dataSize = 0;            // bytes after the key table; SIZE_MAX when unknown
};
// False when `size` (non-zero) cannot hold the header and key table.
bool ReadCombinedHeader(const uint8_t* combined, unsigned int size, CombinedHeader& header);

// Divides the distance x by (count x 0.35 + 1) for every key-table entry of
// `key` with a count above 2.
double ApplyKeyWeight(double x, uint32_t key, const uint8_t* combined, uint16_t keys);

// Method routines.
unsigned int ExtractHistogram(const uint8_t* picture, unsigned int width, unsigned int height, IMAGE_TYPE type,
                              uint8_t* out);
double MatchHistogram(const uint8_t* a, const uint8_t* b);
unsigned int CombineHistogram(const uint8_t* base, uint32_t baseKey, unsigned int exampleCount,
                              const FeatureArray* examples, unsigned int counterCount, uint8_t* const* counters,
                              uint8_t* out);
double CombinedMatchHistogram(const uint8_t* feature, uint32_t key, const uint8_t* combined, unsigned int size);

unsigned int ExtractBlobs(const uint8_t* picture, unsigned int width, unsigned int height, IMAGE_TYPE type,
                          uint8_t* out);
double MatchBlobs(const uint8_t* a, const uint8_t* b);
unsigned int CombineBlobs(const uint8_t* base, uint32_t baseKey, unsigned int exampleCount,
                          const FeatureArray* examples, unsigned int counterCount, uint8_t* const* counters,
                          uint8_t* out);
double CombinedMatchBlobs(const uint8_t* feature, uint32_t key, const uint8_t* combined, unsigned int size);

unsigned int ExtractRegions(const uint8_t* picture, unsigned int width, unsigned int height, IMAGE_TYPE type,
                            uint8_t* out);
double MatchRegions(const uint8_t* a, const uint8_t* b);
unsigned int CombineRegions(const uint8_t* base, uint32_t baseKey, unsigned int exampleCount,
                            const FeatureArray* examples, uint8_t* out);
double CombinedMatchRegions(const uint8_t* feature, uint32_t key, const uint8_t* combined, unsigned int size);

double MatchNumeric(const uint8_t* a, const uint8_t* b);
unsigned int CombineNumeric(const uint8_t* base, unsigned int exampleCount, const FeatureArray* examples,
                            uint8_t* out);
double CombinedMatchNumeric(const uint8_t* feature, const uint8_t* combined, unsigned int size);

}  // namespace lookalike
