// The look-ups of the order pane's host that need no window: the narration
// a picture's EXIF data holds or names.

#include "VmbExif/VmbExif.h"
#include "slideshow/OrderPaneHost.h"

namespace slideshow {

bool COrderPaneHost::HasExifAudio(const std::string& picture) {
  CVmbExifObj exif;
  return exif.fnIsAudioExist(picture.c_str(), 1) != 0;
}

bool COrderPaneHost::RelatedAudioName(const std::string& picture, std::string& name) {
  CVmbExifObj exif;
  return exif.fnIsExifExist(picture.c_str(), 1) && exif.fnIsRelatedAudioExist() &&
         exif.fnGetRelatedAudioFilename(name);
}

}  // namespace slideshow
