#pragma once
// Numbers of the errors that the driver records for its callers.

namespace kvmpeg2 {

constexpr int kModuleNumber = 2;
constexpr int kErrOpenFile = 1001;
constexpr int kErrReadAudio = 19002;
constexpr int kTextReadAudio = 18055;
constexpr int kTextReadVideo = 18069;
constexpr int kTextFileInfo = 18073;

}  // namespace kvmpeg2
