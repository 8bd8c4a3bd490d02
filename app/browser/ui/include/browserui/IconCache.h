#pragma once
// The one store of file-type icons, by file extension. An icon is fetched
// once (the content type's icon from the icon theme) and kept; all of them
// sit in one 16 x 16 image list that the list draws from, with a 32 x 32
// copy at the same index. The first images of the lists may be fixed ones
// that are no entries (the special icons); entry k is image fixed count + k.

#include <functional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/imaglist.h>

class CIconCache {
 public:
  // The key of the slideshow packages' own icon (their extension tells the
  // desktop nothing of what they are), and the keys of the kinds' icons for
  // files whose extension has none.
  static constexpr const char* kSlideshowKey = "*slideshow";
  static constexpr const char* kVideoKey = "*video";
  static constexpr const char* kAudioKey = "*audio";
  static constexpr const char* kImageKey = "*image";
  static constexpr const char* kFileKey = "*file";
  // The icon of a key (an extension without the dot, or a fixed key) at
  // 16 and 32 pixels; false when there is none.
  using Fetcher = std::function<bool(const std::string& key, wxBitmap* small, wxBitmap* large)>;

  CIconCache();
  ~CIconCache();
  CIconCache(const CIconCache&) = delete;
  CIconCache& operator=(const CIconCache&) = delete;

  // The program's store.
  static CIconCache& Instance();

  void SetFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }
  // Appends an entry unless one has the key (without regard to case).
  void AddIcon(const std::string& key, const wxBitmap& small, const wxBitmap& large);
  // Images appended before any entry (the special icons).
  void AppendFixed(const wxBitmap& small, const wxBitmap& large);
  int GetFixedCount() const { return fixed_; }
  // The icon for the path's extension, fetched on first use; null for an
  // empty path or when there is none (asked again next time).
  const wxBitmap* GetIcon(const std::string& path, bool large = false);
  // The entry's position, found or newly appended; the entry count when
  // there is no icon (naming no image). Add the fixed count for the image.
  int GetIconIndex(const std::string& path);
  // The same for a key itself ("/" names the folder icon).
  const wxBitmap* GetKeyIcon(const std::string& key, bool large = false);
  int GetKeyIndex(const std::string& key);
  wxImageList& SmallList() { return small_; }
  wxImageList& LargeList() { return large_; }
  size_t Count() const { return entries_.size(); }
  const std::string& KeyAt(size_t i) const { return entries_[i].key; }

 private:
  struct Entry {
    std::string key;
    wxBitmap small;
    wxBitmap large;
  };
  int Find(const std::string& key) const;
  int Fetch(const std::string& key);

  std::vector<Entry> entries_;
  wxImageList small_;
  wxImageList large_;
  int fixed_ = 0;
  Fetcher fetcher_;
};

// The icon theme's icon for files with this extension (a folder's for the
// key "/"), through the desktop's content types.
bool FetchThemeIcon(const std::string& key, wxBitmap* small, wxBitmap* large);
