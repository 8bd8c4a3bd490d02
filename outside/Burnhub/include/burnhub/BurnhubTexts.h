#pragma once
// Texts of the burn engine's resource library that its callers show.

namespace burnhub {

constexpr char kBurnhubResourceLibrary[] = "BurnhubRC";
constexpr unsigned kTextNoDevice = 1002;      // the device list's only entry when no device is found
constexpr unsigned kTextMaximumSpeed = 1003;  // the speed list's first entry (item data -1)
constexpr unsigned kTextImageFileDrive = 1004;  // the device list's entry of the image file drive

}  // namespace burnhub
