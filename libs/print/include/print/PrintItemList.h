#pragma once
// The pictures of one print or preview job: one slot per picture that keeps
// the picture as a packed DIB once it has been read at the size the page
// needs, and the captions the layouts print beside a picture. Pages free
// their pictures after printing; a preview keeps them for redraws.
// Display-free.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CPrintItemList {
 public:
  using Dib = std::vector<uint8_t>;
  // A ready small picture of the item (the browser's thumbnail), used in
  // place of the file for dense previews; an empty DIB when there is none.
  using ThumbnailSource = std::function<Dib(int index)>;

  // The job's pictures: the chosen files, or one file and its frame (the
  // file's page or frame counted from 1; 0 its default picture).
  void SetFiles(std::vector<std::string> paths);
  void SetSingleFile(const std::string& path, int frame);
  void SetThumbnailSource(ThumbnailSource source) { thumbnails_ = std::move(source); }
  void Clear();
  void FreeDib(int index);
  void ReleaseDibs();  // frees every picture, keeps the slots
  int GetCount() const { return static_cast<int>(paths_.size()); }
  const std::string& GetPath(int index) const;

  // The slot's picture, read on demand; null when the index is outside the
  // job or the picture cannot be read. With useThumbnail a ready thumbnail
  // is taken when one exists. The DIB stays owned by the slot.
  const Dib* GetDib(int index, bool preview, int limitW, int limitH, bool useThumbnail,
                    const RECT* target);

  // The file (its frame counted from 1 when `frame` is above 0) reduced to
  // fit the target (whole without one) as a 24-bit packed DIB with the
  // file's resolution in pixels per metre; empty on failure or for a frame
  // the file does not have.
  static Dib ReadImageDib(const std::string& path, const RECT* target, bool preview, int frame = 0);

  // Captions.
  bool GetFileName(int index, std::string& out) const;
  // "<width>x<height>, <file size>".
  bool GetSizeCaption(int index, std::string& out) const;
  // The picture's description from its folder's descriptions (the comment
  // of its EXIF data when the folder has none for it); `out` is left as it
  // is when there is none. Always true.
  bool GetDescription(int index, std::string& out) const;
  // The camera's settings from the picture's EXIF data: exposure, aperture,
  // 35 mm focal length and whether the flash fired, each part followed by
  // ", "; `out` is left as it is without EXIF data. Always true.
  bool GetCameraCaption(int index, std::string& out) const;
  // The date the picture was taken, else the file's modification time;
  // flags 0 date and time, 2 the date, 2|4 date and time, 4 the time
  // appended to `out`. False when no date is found.
  bool GetDateCaption(int index, std::string& out, int flags) const;

  // Slots read from files so far (for tests of the cache).
  int ReadCount() const { return reads_; }

 private:
  std::vector<std::string> paths_;
  std::vector<std::optional<Dib>> dibs_;
  int singleFrame_ = 0;
  ThumbnailSource thumbnails_;
  int reads_ = 0;
};

// The description of one file from its folder's descriptions, or the
// comment of its EXIF data; empty when it has none.
std::string LoadPictureDescription(const std::string& path);

// Width, height and resolution (pixels per metre) of a packed DIB.
struct DibGeometry {
  int width = 0;
  int height = 0;
  int xPelsPerMetre = 0;
  int yPelsPerMetre = 0;
};
bool ReadDibGeometry(const CPrintItemList::Dib& dib, DibGeometry& out);
