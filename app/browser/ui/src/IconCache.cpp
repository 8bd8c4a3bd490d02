/*
 * Keeps one small and one large icon per file extension or special key, fetched on first demand.
 * Lookups turn a path into its extension, and Fetch returns the entry's index, asking the fetcher
 * and storing the result through AddIcon when there is none yet. The same pictures go into two
 * image lists, where the fixed images come first. FetchThemeIcon, the default fetcher, takes its
 * pictures from the desktop theme.
 */
#include "browserui/IconCache.h"

#include <gio/gio.h>

#include <wx/artprov.h>
#include <wx/image.h>

#include "platform/TextCodec.h"
#include "vfs/VfsPath.h"

CIconCache::CIconCache() : small_(16, 16, true, 100), large_(32, 32, true, 100), fetcher_(FetchThemeIcon) {}

CIconCache::~CIconCache() = default;

CIconCache& CIconCache::Instance() {
  static CIconCache cache;
  return cache;
}

// Case is ignored, so "JPG" and "jpg" share one entry, which keeps the spelling that came first.
int CIconCache::Find(const std::string& key) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (platform::EqualsNoCase(entries_[i].key, key)) return static_cast<int>(i);
  return -1;
}

namespace {
// Gives back a bitmap of exactly the asked size, even for an invalid one, since every image in a
// list has the same size and both lists must grow together.
wxBitmap Sized(const wxBitmap& bmp, int size) {
  if (!bmp.IsOk()) return wxBitmap(size, size, 32);
  if (bmp.GetWidth() == size && bmp.GetHeight() == size) return bmp;
  return wxBitmap(bmp.ConvertToImage().Rescale(size, size, wxIMAGE_QUALITY_HIGH), 32);
}
}  // namespace

// Entry i is image fixed_ + i in both lists, so entries and images must be added together and in
// the same order.
void CIconCache::AddIcon(const std::string& key, const wxBitmap& small, const wxBitmap& large) {
  if (Find(key) >= 0) return;
  entries_.push_back({key, Sized(small, 16), Sized(large, 32)});
  small_.Add(entries_.back().small);
  large_.Add(entries_.back().large);
}

// Call before the first lookup: later calls are ignored, as a fixed image added then would break
// the entries' offset. Indexes handed out by GetIconIndex leave the fixed images out.
void CIconCache::AppendFixed(const wxBitmap& small, const wxBitmap& large) {
  // Fixed images come before every entry.
  if (!entries_.empty()) return;
  small_.Add(Sized(small, 16));
  large_.Add(Sized(large, 32));
  ++fixed_;
}

int CIconCache::Fetch(const std::string& key) {
  const int found = Find(key);
  if (found >= 0) return found;
  wxBitmap small, large;
  // A failure is not stored, so the next request for the key asks the fetcher again.
  if (!fetcher_ || !fetcher_(key, &small, &large)) return -1;
  AddIcon(key, small, large);
  return static_cast<int>(entries_.size()) - 1;
}

const wxBitmap* CIconCache::GetIcon(const std::string& path, bool large) {
  if (path.empty()) return nullptr;
  return GetKeyIcon(GetFileExtension(path), large);
}

int CIconCache::GetIconIndex(const std::string& path) { return GetKeyIndex(GetFileExtension(path)); }

const wxBitmap* CIconCache::GetKeyIcon(const std::string& key, bool large) {
  const int i = Fetch(key);
  if (i < 0) return nullptr;
  // The pointer leads into the cache's own entry; the caller must not delete it.
  return large ? &entries_[i].large : &entries_[i].small;
}

int CIconCache::GetKeyIndex(const std::string& key) {
  const int i = Fetch(key);
  // A miss gives the entry count, one past the last index. Do not keep it: with two entries a miss
  // is 2, and the next icon stored gets index 2 too.
  return i < 0 ? static_cast<int>(entries_.size()) : i;
}

namespace {

// The theme's picture of the first of the icon's names that the theme has.
wxBitmap ThemeIcon(GIcon* icon, int size) {
  if (!icon || !G_IS_THEMED_ICON(icon)) return wxBitmap();
  const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
  for (; names && *names; ++names) {
    wxBitmap bmp = wxArtProvider::GetBitmap(wxString::FromUTF8(*names), wxART_OTHER, wxSize(size, size));
    if (bmp.IsOk()) return bmp;
  }
  return wxBitmap();
}

}  // namespace

bool FetchThemeIcon(const std::string& key, wxBitmap* small, wxBitmap* large) {
  // The kinds' own icons: the first of the names that the theme has.
  static const struct {
    const char* key;
    const char* names[3];
  } kKinds[] = {
      {CIconCache::kSlideshowKey, {"x-office-presentation", "video-x-generic", "application-x-generic"}},
      {CIconCache::kVideoKey, {"video-x-generic", "application-x-generic", nullptr}},
      {CIconCache::kAudioKey, {"audio-x-generic", "application-x-generic", nullptr}},
      {CIconCache::kImageKey, {"image-x-generic", "application-x-generic", nullptr}},
      {CIconCache::kFileKey, {"application-x-generic", "text-x-generic", nullptr}},
  };
  for (const auto& kind : kKinds) {
    if (key != kind.key) continue;
    // The count is passed along because a row with three names has no null at its end.
    int n = 0;
    while (n < 3 && kind.names[n]) ++n;
    GIcon* icon = g_themed_icon_new_from_names(const_cast<char**>(kind.names), n);
    *small = ThemeIcon(icon, 16);
    *large = ThemeIcon(icon, 32);
    g_object_unref(icon);
    // Each size falls back on its own, so a theme lacking one size still gives the other.
    if (!small->IsOk()) *small = wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(16, 16));
    if (!large->IsOk()) *large = wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(32, 32));
    return small->IsOk() || large->IsOk();
  }
  gchar* type = nullptr;
  if (key == "/") {
    type = g_strdup("inode/directory");
  } else {
    // The content type of a file of that name; the file need not exist.
    const std::string name = key.empty() ? std::string("file") : "file." + key;
    // Only the name is looked at, with no data: key "jpg" is asked as "file.jpg".
    type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  }
  if (!type) return false;
  GIcon* icon = g_content_type_get_icon(type);
  g_free(type);
  *small = ThemeIcon(icon, 16);
  *large = ThemeIcon(icon, 32);
  if (icon) g_object_unref(icon);
  // One size is enough; AddIcon fills in a bitmap for the other.
  return small->IsOk() || large->IsOk();
}
