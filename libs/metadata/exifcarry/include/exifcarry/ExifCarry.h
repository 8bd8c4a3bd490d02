#pragma once
// Carrying a photo's metadata over to a picture file written from it, so
// that an edited, converted or resized photo keeps what the camera and the
// user wrote: every save that writes a photo's picture anew goes through
// here.
//
// What is carried: every metadata segment a camera or an organiser writes
// into a JPEG file (EXIF and XMP, extended XMP included; the ICC profile in
// any number of chunks; Photoshop resources with IPTC; comments; the other
// APPn), byte for byte; into a TIFF file, the EXIF and GPS tags (those the
// tag library does not know too), the print matching data, the ICC
// profile, XMP with its extension taken in, IPTC and Photoshop's other
// resources, and the maker note: as it stands where its offsets count from
// itself or a header of its own, with its offsets moved to where it lands
// where they count from the EXIF structure, together with the values and
// preview IFDs it reaches past its own end. A CMYK photo's ICC profile is
// left out of a picture written from it in another colour space. A TIFF
// file cannot hold the rest: the EXIF thumbnail (a second IFD is a second
// page there), the Interoperability IFD (the tag library writes none into
// TIFF), FlashPix streams (a JPEG file's own APP2 structure) and a maker
// note whose values lie before it or outside its EXIF structure. A TIFF or
// camera RAW photo gives its camera, date, exposure and GPS tags and its
// profile, XMP and IPTC.

#include <string>

namespace metadata {

// The metadata of a photo, ready to carry: a JPEG file's metadata segments
// as they stand, one after the other (marker and length included); for a
// TIFF or a TIFF-based camera RAW file, segments made of what it holds.
// Empty when the file holds none or cannot be read.
std::string ReadMetadataSegments(const std::string& path);

// The EXIF segment (APP1 "Exif", marker and length included) of a JPEG
// file; empty when the file is not a JPEG file or holds none.
std::string ReadExifSegment(const std::string& path);

// Gives the picture file `target` (JPEG or TIFF), just written from a photo,
// the photo's `segments` (from ReadMetadataSegments), in place of any the
// target had, and makes true what the new picture would otherwise make
// false: the EXIF and XMP pixel size, the thumbnails (made again from the
// new picture; Photoshop's follows EXIF's, or goes), and with `upright` (the
// picture was turned as the photo's orientation tag said) the EXIF and XMP
// orientation, which then say "as stored" (1). The target is replaced in one
// step and keeps its mode. With no segments the target's own EXIF still
// follows its picture. False when the target is neither JPEG nor TIFF or
// cannot be written (it is then unchanged). A target whose EXIF thumbnail
// was already made to follow its picture (a lossless turn turns it too)
// keeps it with `Thumbnail::kKept`.
enum class Thumbnail { kMadeAgain, kKept };
bool CarryMetadata(const std::string& target, const std::string& segments, bool upright = false,
                   Thumbnail thumbnail = Thumbnail::kMadeAgain);

// Whether the maker note among `segments` (if any) can come into a TIFF
// file. False when its values lie where the carrier cannot move them with
// it: a save to TIFF then asks before it writes the picture without it.
bool CanCarryMakerNoteIntoTiff(const std::string& segments);

// Whether the EXIF data among `segments` (a photo's segments as read for
// carrying, one after the other, marker and length included) can be
// carried into a picture written from the photo. False when an EXIF segment
// is there that cannot be read: a save then says so before it writes,
// rather than write the picture without it.
bool CanCarryExif(const std::string& segments);

}  // namespace metadata
