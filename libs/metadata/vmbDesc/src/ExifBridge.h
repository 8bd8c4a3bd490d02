#pragma once
// What the description library asks of a picture's EXIF data: whether a file
// can carry it, its user comment and image description, and writing a new
// description into the picture.

#include <string>

namespace vmbdesc {

// True for the extensions whose files can carry EXIF data (the JPEG family).
bool IsExifCapable(const char* path);

struct ExifTexts {
  bool hasUserComment = false;
  std::string userComment;
  bool hasImageDescription = false;
  std::string imageDescription;
  // The XMP description, else the IPTC caption; read only when EXIF holds
  // neither text.
  bool hasOtherCaption = false;
  std::string otherCaption;
};

// False when the file has no EXIF data (or cannot be read).
bool ReadExifTexts(const char* path, ExifTexts& texts);

// Stores `text` in the picture: a non-empty text becomes the user comment,
// and the image description too when it is 7-bit (an older one goes when it
// is not), and the XMP and IPTC captions the file holds; an empty text
// deletes them all. Does nothing for a file without EXIF data. Results are
// not reported.
void WriteDescriptionToPicture(const char* path, const std::string& text);

}  // namespace vmbdesc
