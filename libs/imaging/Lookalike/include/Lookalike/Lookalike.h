#pragma once
// Image similarity: a picture becomes a compact feature record; two records
// are compared, several example pictures (and counter-examples) are merged
// into one combined record, and a picture is compared with such a record.
// Four methods, each with its own records:
//   0  512-bin colour histogram (1024 bytes)
//   1  25 blobs of an 8 x 8 reduced picture with their neighbours (700 bytes)
//   2  up to 10 colour regions of a segmentation (390 bytes)
//   3  102 numbers that the caller computes (816 bytes)
// No state is kept between calls; calls may run on several threads at once.
// Records are little-endian byte layouts, the same on every machine.

#include <cstdint>

enum FEATURE_METHOD : int {
  FEATURE_HISTOGRAM = 0,
  FEATURE_BLOBS = 1,
  FEATURE_REGIONS = 2,
  FEATURE_NUMERIC = 3,
};

// Pixel layout of a picture: rows follow each other without gaps.
enum IMAGE_TYPE : int {
  IMAGE_COLOR = 0,  // three bytes a pixel
  IMAGE_GRAY = 1,   // one byte a pixel
};

// One example picture for FeatureCombine: examples with the same non-zero
// key count as one group; key 0 is none.
struct FeatureArray {
  uint32_t key;
  unsigned char* feature;
};

// Sizes of the feature records.
constexpr unsigned int kHistogramFeatureSize = 1024;
constexpr unsigned int kBlobFeatureSize = 700;
constexpr unsigned int kRegionFeatureSize = 390;
constexpr unsigned int kNumericFeatureSize = 816;
// FeatureExtraction's answer for method 3, which it does not compute.
constexpr unsigned int kNumericValueCount = 102;

extern "C" {

// Writes the picture's feature record into `out` (room for the record) and
// returns its size; method 3 writes nothing and returns 102. 0 for an
// unknown method, or when the method cannot describe the picture (method 2
// needs a colour picture).
unsigned int FeatureExtraction(FEATURE_METHOD method, unsigned char* picture, unsigned int width,
                               unsigned int height, IMAGE_TYPE type, unsigned char* out);

// Similarity of two records of one method; higher is more alike.
double FeatureMatch(FEATURE_METHOD method, unsigned char* a, unsigned char* b);

// Merges the base picture's record, the examples' and (methods 0 and 1) the
// counter-examples' into a combined record in `out`; returns its size, 0
// for a null base or an unknown method.
unsigned int FeatureCombine(FEATURE_METHOD method, unsigned char* base, unsigned int baseKey,
                            unsigned int exampleCount, FeatureArray* examples, unsigned int counterCount,
                            unsigned char** counters, unsigned char* out);

// Similarity of one picture's record (with its key, 0 for none) to a
// combined record. `combinedSize` bounds the combined record; 0 means the
// caller does not know it (then only method 3, which needs it, is refused).
double CombinedFeatureMatch(FEATURE_METHOD method, unsigned char* feature, unsigned int key,
                            unsigned char* combined, unsigned int combinedSize);

}  // extern "C"
