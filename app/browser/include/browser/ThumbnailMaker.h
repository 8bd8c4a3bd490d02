#pragma once
// Makes the thumbnail of one file, shown as the picture's EXIF orientation
// tag says: the picture's embedded EXIF thumbnail (its black bars cut off)
// when it is large enough and of the picture's orientation, else a preview
// decoded near the cell size (JPEG files scale while they decode, camera
// RAW files give their embedded preview), a video's first frame, or the
// first page of a document rendered to a picture. Every maker takes an
// abort test that it asks between its steps and, through the decoders'
// continue callbacks, while it decodes; a null test never aborts.
//
// Thumbnails are packed 24-bit DIBs (40-byte header, rows bottom-up padded
// to four bytes).

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "browser/ThumbnailLoader.h"

class CThumbnailMaker {
 public:
  using AbortFn = std::function<bool()>;
  // Renders the first page of a document into a picture file; true with the
  // picture's path. Set when a document renderer exists.
  using DocumentRenderer = std::function<bool(const std::string& document, std::string* picture)>;

  struct Settings {
    bool useExifThumbnail = true;
  };

  CThumbnailMaker() = default;
  explicit CThumbnailMaker(const Settings& settings) : useExifThumbnail_(settings.useExifThumbnail) {}

  // The settings may change while the loader makes thumbnails.
  void SetSettings(const Settings& settings) { useExifThumbnail_ = settings.useExifThumbnail; }
  Settings GetSettings() const { return Settings{useExifThumbnail_.load()}; }
  void SetDocumentRenderer(DocumentRenderer renderer) { renderer_ = std::move(renderer); }
  bool HasDocumentRenderer() const { return static_cast<bool>(renderer_); }

  // The loader's maker for one local file and the cell; `aborted` is the
  // cancel test. False when nothing came out for now (aborted, or the file
  // could not be read); true with out->dib empty when the file never gives
  // a thumbnail. out->flags, kind, taken and voiceNote start as the item's
  // and come back changed.
  bool Create(const std::string& path, ThumbSize cell, const AbortFn& aborted, CThumbnailLoader::Made* out) const;

  // Reads the EXIF flags, date taken and voice note of a file whose
  // extension can carry EXIF data into `out`; with `thumbnail` also the
  // embedded thumbnail (empty when there is none), with `orientation` the
  // orientation tag (1 when there is none). False for other files.
  static bool ReadExifInfo(const std::string& path, CThumbnailLoader::Made* out,
                           std::vector<uint8_t>* thumbnail, int* orientation = nullptr);

  // A picture decoded near the cell size and fitted into it (a picture
  // smaller than the cell is scaled up), a JPEG picture turned as its EXIF
  // orientation says. Fills the picture's size as it shows (turned), bit
  // count and the multi-frame flag into `out`. True without a picture for
  // one past what the readers may take (k32File/PictureBound.h).
  // `orientation` is the tag when the caller read it already (0: read it).
  static bool DecodeThumbnail(const std::string& path, int cellWidth, int cellHeight,
                              const AbortFn* aborted, CThumbnailLoader::Made* out, int orientation = 0);

  // A video's first frame fitted into the cell (a smaller frame keeps its
  // size). `frameWidth` and `frameHeight` (may be null) get the frame size.
  static bool VideoFirstFrame(const std::string& path, int cellWidth, int cellHeight,
                              const AbortFn* aborted, std::vector<uint8_t>* dib,
                              int* frameWidth = nullptr, int* frameHeight = nullptr);

  // A packed DIB resampled to width x height as a 24-bit DIB; false when the
  // DIB is damaged.
  static bool ResampleDib(std::span<const uint8_t> dib, int width, int height,
                          std::vector<uint8_t>* out);

 private:
  // The embedded thumbnail, without the black bars a camera puts around a
  // picture of another shape than its own, turned as `orientation` says.
  bool FromExifThumbnail(const std::string& path, std::span<const uint8_t> thumbnail, int orientation,
                         int cellWidth, int cellHeight, CThumbnailLoader::Made* out, bool* sizeUnknown) const;

  std::atomic<bool> useExifThumbnail_{true};
  DocumentRenderer renderer_;  // changed only while the loader is paused
};
