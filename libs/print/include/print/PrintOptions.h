#pragma once
// The stored options of the four print layouts, one settings section each
// ("Print\Card", "Print\Image", "Print\Special Layout", "Print\Thumbnail").

#include <string>

#include "print/PrintGeometry.h"

struct ImageLayoutOptions : printgeo::ImageOptions {
  std::string title;
  int showDate = 0;  // stamp the date on each picture
  int showTime = 0;  // stamp the time on each picture
};
struct SpecialLayoutOptions {
  bool oneImagePerSheet = false;
  int style = 1;
};

printgeo::CardOptions LoadCardOptions();
void SaveCardOptions(const printgeo::CardOptions& options);
ImageLayoutOptions LoadImageOptions();
void SaveImageOptions(const ImageLayoutOptions& options);
SpecialLayoutOptions LoadSpecialOptions();
void SaveSpecialOptions(const SpecialLayoutOptions& options);
printgeo::ThumbOptions LoadThumbOptions();
void SaveThumbOptions(const printgeo::ThumbOptions& options);
