#pragma once
// Numbers of the errors that the driver records for its callers.

namespace kvmpeg2 {

constexpr int kModuleNumber = 2;
constexpr int kErrOpenFile = 1001;
constexpr int kErrReadAudio = 19002;
constexpr int kTextReadAudio = 18055;
constexpr int kTextReadVideo = 18069;
constexpr int kTextFileInfo = 18073;
// Writing: the encoder could not start, a frame or sound could not be
// encoded, the sound's sample rate is not one the discs take.
constexpr int kTextEncoderInit = 25702;
constexpr int kTextEncodeFailed = 25704;
constexpr int kTextBadSampleRate = 25707;

}  // namespace kvmpeg2
