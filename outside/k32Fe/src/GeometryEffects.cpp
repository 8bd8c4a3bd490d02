// Effects not yet written refuse.
#include "Effects.h"
namespace k32fe {
bool Fat(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Thin(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Pinch(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Punch(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Ripple(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Sphere(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Whirlpool(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Warping(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
}  // namespace k32fe
