// Effects not yet written refuse.
#include "Effects.h"
namespace k32fe {
bool Cool(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Warm(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool CustomMapper(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Ntsc(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Pal(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool TwoColor(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Monochrome(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
}  // namespace k32fe
