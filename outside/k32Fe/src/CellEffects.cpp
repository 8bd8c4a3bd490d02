// Effects not yet written refuse.
#include "Effects.h"
namespace k32fe {
bool Facet(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Mosaic(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Puzzle(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Tile(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Blast(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Stagger(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Windy(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
}  // namespace k32fe
