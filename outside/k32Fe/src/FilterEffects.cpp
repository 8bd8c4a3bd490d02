// Effects not yet written refuse.
#include "Effects.h"
namespace k32fe {
bool AddNoise(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Average(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Blur(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool CustomFilter(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Despeckle(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool EmphasizeEdge(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Emboss(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool FindEdge(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool GaussianBlur(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool MotionBlur(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Sharpen(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Watercolor(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool RemoveMoire(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool Unsharp(const cv::Mat&, cv::Mat&, const EffectCall&) { return false; }
bool SpreadMask(int, const cv::Mat&, cv::Mat&, const void*) { return false; }
}  // namespace k32fe
