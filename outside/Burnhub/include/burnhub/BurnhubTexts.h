#pragma once

#include "res/BurnhubRC.h"
// Texts of the burn engine's resource library that its callers show.

namespace burnhub {

constexpr char kBurnhubResourceLibrary[] = "BurnhubRC";
constexpr unsigned kTextNoDevice = res::BurnhubRC::text::NoDevice;      // the device list's only entry when no device is found
constexpr unsigned kTextMaximumSpeed = res::BurnhubRC::text::MaximumSpeed;  // the speed list's first entry (item data -1)
constexpr unsigned kTextImageFileDrive = res::BurnhubRC::text::ImageFileDrive;  // the device list's entry of the image file drive

}  // namespace burnhub
