/*
 * Writes ICC profiles with Little CMS and puts profiles into JPEG files. One writer saves an RGB
 * profile with straight tone curves, the other a CMYK printer profile whose lookup tables are
 * sampled through transforms between sRGB and Lab. Both return whether the file was saved.
 * WithIccProfile works on bytes alone and splits a profile over as many segments as it needs.
 */
#include "testing/TestProfiles.h"

#include <lcms2.h>

#include <algorithm>

namespace vmbtest {
namespace {

constexpr double kShadowLimit = 0.8;  // the share of the light the darkest ink takes

// The three channels share one curve, which is freed once here because the profile keeps its own
// copy. The caller closes the profile.
cmsHPROFILE LinearRgb() {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(linear);
  return p;
}

}  // namespace

bool WriteLinearRgbProfile(const std::filesystem::path& path) {
  cmsHPROFILE p = LinearRgb();
  const bool ok = p && cmsSaveProfileToFile(p, path.c_str());
  if (p) cmsCloseProfile(p);
  return ok;
}

bool WriteShallowPrinterProfile(const std::filesystem::path& path) {
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // Both transforms reach the sampling callbacks as their cargo, so they must live until the
  // tables are filled.
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  // Set before any tag is written, since Little CMS chooses how to store the tables by the
  // version.
  cmsSetProfileVersion(p, 2.1);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());

  // Inks to colour: RGB = 255 - limit * CMY.
  cmsPipeline* forward = cmsPipelineAlloc(nullptr, 4, 3);
  // Nine steps for each of four inks make 6561 nodes; the table is filled by the sampling below.
  cmsStage* a2b = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(
      a2b,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        cmsUInt16Number rgb[3];
        // Full ink leaves 65535 - 52428 = 13107, or 51 on a scale of 255, so no ink reaches black.
        // The fourth ink, in[3], is not used.
        for (int i = 0; i < 3; ++i) rgb[i] = static_cast<cmsUInt16Number>(65535 - kShadowLimit * in[i] + 0.5);
        cmsDoTransform(cargo, rgb, out, 1);
        return 1;
      },
      toLab, 0);
  // The pipeline now owns the stage, so only the pipeline is freed.
  cmsPipelineInsertStage(forward, cmsAT_BEGIN, a2b);
  // Colour to inks: the nearest the inks reach.
  cmsPipeline* backward = cmsPipelineAlloc(nullptr, 3, 4);
  cmsStage* b2a = cmsStageAllocCLut16bit(nullptr, 33, 3, 4, nullptr);
  cmsStageSampleCLut16bit(
      b2a,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        cmsUInt16Number rgb[3];
        // Undoes the forward formula: 13107 gives 52428 / 0.8 = 65535, full ink. Anything darker
        // would need more, as 0 gives about 81919, and is clamped. Black ink stays at zero.
        cmsDoTransform(cargo, in, rgb, 1);
        for (int i = 0; i < 3; ++i)
          out[i] = static_cast<cmsUInt16Number>(std::clamp((65535.0 - rgb[i]) / kShadowLimit, 0.0, 65535.0));
        out[3] = 0;
        return 1;
      },
      fromLab, 0);
  cmsPipelineInsertStage(backward, cmsAT_BEGIN, b2a);
  // The same tables serve the perceptual (0) and relative colorimetric (1) intents. Writing a tag
  // copies the pipeline, so each is freed just once.
  const bool ok = cmsWriteTag(p, cmsSigAToB0Tag, forward) && cmsWriteTag(p, cmsSigAToB1Tag, forward) &&
                  cmsWriteTag(p, cmsSigBToA0Tag, backward) && cmsWriteTag(p, cmsSigBToA1Tag, backward) &&
                  cmsSaveProfileToFile(p, path.c_str());
  cmsPipelineFree(forward);
  cmsPipelineFree(backward);
  cmsCloseProfile(p);
  cmsDeleteTransform(toLab);
  cmsDeleteTransform(fromLab);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
  return ok;
}

std::string WithIccProfile(const std::string& jpeg, const std::string& profile, size_t chunk) {
  if (jpeg.size() < 2 || chunk == 0) return jpeg;
  // Rounds up: 10 bytes in chunks of 4 give 3 segments of 4, 4 and 2. An empty profile gives none
  // and the JPEG comes back unchanged.
  const size_t count = (profile.size() + chunk - 1) / chunk;
  std::string segments;
  for (size_t i = 0; i < count; ++i) {
    const std::string part = profile.substr(i * chunk, chunk);
    // Counts itself, the signature and the two numbering bytes, but not the marker. It must fit 16
    // bits, so a chunk may have at most 65519 bytes.
    const size_t length = 2 + 12 + 2 + part.size();
    segments += "\xFF\xE2";
    segments += static_cast<char>(length >> 8);
    segments += static_cast<char>(length & 0xFF);
    segments.append("ICC_PROFILE\0", 12);
    // Segments are numbered from 1, and each also carries the total so a reader can join them.
    // Both are single bytes, which limits a profile to 255 segments.
    segments += static_cast<char>(i + 1);
    segments += static_cast<char>(count);
    segments += part;
  }
  return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

}  // namespace vmbtest
