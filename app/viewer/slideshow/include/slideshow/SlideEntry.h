#pragma once
// One slide of the order pane and the texts and numbers its operations use.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace slideshow {

// Slide kinds (as the slideshow library counts them).
constexpr int32_t kSlidePicture = 0;
constexpr int32_t kSlideVideo = 1;
constexpr int32_t kSlideAudio = 2;
constexpr int32_t kSlideBlank = 3;

// Durations.
constexpr int32_t kDurationDefault = -1;
constexpr int32_t kDurationNarration = -3;

// Narration sources.
constexpr int32_t kNarrationExif = 0;
constexpr int32_t kNarrationFile = 1;
constexpr int32_t kNarrationRecording = 2;

// A slide's caption holds at most this many bytes in the pane, a package at
// most kPackageCaptionBytes.
constexpr size_t kCaptionBytes = 999;
constexpr size_t kPackageCaptionBytes = 259;

// The path of a blank slide made in the pane.
constexpr char kBlankImagePath[] = "BLANK_IMAGE";

// Texts (resource string ids).
constexpr UINT kMsgOutOfMemory = 1001;
constexpr UINT kTextBuildingPreviews = res::Vmb_Res::text::BuildingPreviews;     // after adding or duplicating
constexpr UINT kTextLoadingPreviews = res::Vmb_Res::text::LoadingPreviews;      // after opening a package
constexpr UINT kTextResizingPreviews = res::Vmb_Res::text::ResizingPreviews;     // after a new thumbnail size
constexpr UINT kMsgSaveChanges = res::Vmb_Res::text::SaveChanges;           // Yes, No, Cancel
constexpr UINT kMsgCannotSavePackage = res::Vmb_Res::text::CannotOpen;     // with the path
constexpr UINT kMsgCannotMakeLocal = res::Vmb_Res::text::CannotMakeLocal;       // a virtual package, or a file of the VFS's temporary folder
constexpr UINT kMsgCannotReadPackage = res::Vmb_Res::text::NotRead;     // with the path
// The locate dialog's Skip button.
constexpr int kLocateSkip = res::Vmb_Res::LocateFileDialog::Skip;

struct SlideRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct SLIDEENTRY {
  SLIDEENTRY() { Clear(); }

  // The empty state: a kind-3 slide with nothing in it (the item rectangle
  // is left as it is).
  void Clear();
  // Drops the preview and the icon.
  void FreeImage();
  // A copy of every field; the copy owns its own preview and icon.
  void Assign(const SLIDEENTRY& other) { *this = other; }
  // Makes the preview for a box unless it was made for that box (or the
  // slide is blank); 0 when none could be made, the old one kept.
  int UpdatePreview(int width, int height, bool useExifThumbnail = true);
  // Turns the preview by a rotation code; 1 also when there is nothing to turn.
  int RotatePreview(int code);

  int32_t nKind;
  int32_t bUnavailable;
  int32_t bSelected;
  int32_t bBlank;
  SlideRect rcItem;
  std::vector<uint8_t> preview;  // packed DIB, empty for none
  int32_t nRotation;
  std::string strPath;
  std::string strTip;
  int32_t nPreviewWidth;
  int32_t nPreviewHeight;
  std::string strIcon;  // the shell icon's name of an audio slide, empty for none
  int32_t nDuration;
  int32_t nExtra;
  std::string strCaption;
  int32_t nNarrationSource;
  std::string strNarration;
  int32_t bNarration;
};

// The longest start of `text` of at most `maxBytes` bytes that does not cut
// a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t maxBytes);

}  // namespace slideshow
