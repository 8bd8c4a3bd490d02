#pragma once
// What the tests of every save compare: a photo's tags as exiftool reads
// them (exiftest::ExifToolTags) before and after a save, all equal but for
// those the save must change.

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace carrytest {

using Tags = std::map<std::string, std::string>;

// The camera files with IPTC, XMP and ICC (testing/data/camera-segments).
inline std::filesystem::path SegmentsFile(const std::string& name) {
  return std::filesystem::path(VMB_CAMERA_SEGMENTS_DIR) / name;
}

// What a save may change in what exiftool reads: the file's own facts and
// what is worked out from them, the encoder's own segments, the picture's
// size and thumbnails (checked apart; where an uncompressed one lies), where a maker note's preview lies in
// the file (it moves with the segments before it), and, for a picture
// turned upright, its orientation.
inline bool SaveMayChange(const std::string& key, bool upright) {
  for (const char* group : {"File:", "Composite:", "JFIF:", "APP14:", "ExifTool:"})
    if (key.rfind(group, 0) == 0) return true;
  for (const char* tag :
       {"EXIF:ExifIFD:ExifImageWidth", "EXIF:ExifIFD:ExifImageHeight", "EXIF:IFD0:ImageWidth", "EXIF:IFD0:ImageHeight",
        "EXIF:IFD1:ThumbnailOffset", "EXIF:IFD1:ThumbnailLength", "EXIF:IFD1:StripOffsets", "EXIF:IFD1:ThumbnailImage", "EXIF:IFD1:ImageWidth",
        "EXIF:IFD1:ImageHeight", "XMP:XMP-tiff:ImageWidth", "XMP:XMP-tiff:ImageHeight", "XMP:XMP-exif:ExifImageWidth",
        "XMP:XMP-exif:ExifImageHeight", "Photoshop:PhotoshopThumbnail"})
    if (key == tag) return true;
  if (key.ends_with(":PreviewImageStart")) return true;
  return upright && (key == "EXIF:IFD0:Orientation" || key == "XMP:XMP-tiff:Orientation");
}

// What a TIFF file cannot hold of a camera JPEG's metadata: the EXIF
// thumbnail (a second IFD is a second page there), the Interoperability
// IFD (the tag library writes none into a TIFF file), FlashPix streams (a
// JPEG file's own APP2 structure) and the picture layout tags of IFD0,
// which the new picture decides. Maker notes come, their offsets moved to
// where they land; IFD0's resolution stays.
inline bool TiffCannotHold(const std::string& key) {
  for (const char* group : {"EXIF:IFD1:", "EXIF:InteropIFD:", "FlashPix:"})
    if (key.rfind(group, 0) == 0) return true;
  if (key.rfind("EXIF:IFD0:", 0) == 0) {
    for (const char* kept : {"Make", "Model", "ModifyDate", "Software", "Artist", "Copyright", "ImageDescription",
                             "Orientation", "Rating", "RatingPercent", "XPTitle", "XPComment", "XPAuthor",
                             "XPKeywords", "XPSubject", "XResolution", "YResolution", "ResolutionUnit"})
      if (key == std::string("EXIF:IFD0:") + kept) return false;
    return true;
  }
  return key == "EXIF:ExifIFD:InteropOffset";
}

// A tag's value, "<missing>" when exiftool does not read it.
inline std::string At(const Tags& tags, const std::string& key) {
  const auto found = tags.find(key);
  return found == tags.end() ? "<missing>" : found->second;
}

// A CMYK photo written as an RGB picture leaves its CMYK profile behind:
// `before` without its profile's tags, once `after` is seen to hold none;
// `before` as it is for any other photo or picture.
inline Tags WithoutCmykProfile(const Tags& before, const Tags& after) {
  if (At(before, "File:ColorComponents") != "4" || At(after, "File:ColorComponents") == "4") return before;
  Tags kept;
  for (const auto& [key, value] : before)
    if (key.rfind("ICC_Profile:", 0) != 0) kept[key] = value;
  for (const auto& [key, value] : after)
    if (key.rfind("ICC_Profile:", 0) == 0) ADD_FAILURE() << key << " describes inks the RGB picture does not have";
  return kept;
}

// Every tag of `before` reads the same in `after` but those a save may
// change, and nothing new appears among the rest.
inline void ExpectSameTags(const Tags& before, const Tags& after, bool upright) {
  for (const auto& [key, value] : before) {
    if (SaveMayChange(key, upright)) continue;
    const auto found = after.find(key);
    if (found == after.end())
      ADD_FAILURE() << key << " is gone (was " << value << ")";
    else
      EXPECT_EQ(found->second, value) << key;
  }
  for (const auto& [key, value] : after)
    if (!SaveMayChange(key, upright) && !before.count(key)) ADD_FAILURE() << key << " appeared: " << value;
}

// Every copy of the picture's size that `before` holds gives the new one.
inline void ExpectSizeTrue(const Tags& before, const Tags& after, const std::string& w, const std::string& h) {
  for (const auto& [key, side] : std::map<std::string, std::string>{{"EXIF:ExifIFD:ExifImageWidth", w},
                                                                   {"EXIF:ExifIFD:ExifImageHeight", h},
                                                                   {"XMP:XMP-tiff:ImageWidth", w},
                                                                   {"XMP:XMP-tiff:ImageHeight", h},
                                                                   {"XMP:XMP-exif:ExifImageWidth", w},
                                                                   {"XMP:XMP-exif:ExifImageHeight", h}})
    if (before.count(key)) EXPECT_EQ(At(after, key), side) << key;
}

}  // namespace carrytest
