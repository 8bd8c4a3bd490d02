/*
 * Writes the HTML pages of an album whose pictures, thumbnails and captions the caller has already
 * put in the generator's lists. HandOver first copies music and textures and cuts their settings
 * down to bare names; Generate then runs either thumbnail pages followed by optional image pages,
 * or image pages alone for a slide show. Page names are all chosen before the pages are written,
 * because pages link to each other. The first page that cannot be saved is remembered in
 * failedPage_, and a failure or cancel deletes the files listed for cleanup. Layout fitting,
 * unique names and navigation links are free functions.
 */
#include "albumgen/AlbumGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "albumgen/AlbumTextIds.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace albumgen {

namespace {

// The link itself is examined, not its target, so a dangling symbolic link still counts as a taken
// name.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Turns "Sea View.JPG" into "seaview.jpg". Only the space character is removed, not tabs or other
// separators.
std::string UnixName(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Printf(const char* format, const std::string& a, int n) {
  return FormatText(format, {a, n});
}

// A count from a quotient: down unless the fraction is 0.9 or more; at least 1.
int RoundCount(double v) {
  // 3.95 gives 4, 3.85 gives 3 and 0.4 gives 1, so a layout never ends up with zero rows or
  // columns.
  double whole = std::floor(v);
  if (v - whole >= 0.9) whole += 1;
  return std::max(1, static_cast<int>(whole));
}

// A file that already lies at the target counts as copied, since copying a file onto itself would
// fail. Another file of that name is overwritten.
bool CopyInto(const std::string& source, const std::string& target) {
  std::error_code ec;
  if (platform::SamePath(source, target)) return true;
  return fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

// Fills in the missing half of a layout in place: sizes from given counts, or counts from given
// sizes. The result is the part of a cell's width left to the picture, or -1, with the layout
// untouched, when there is nothing to start from.
float FitThumbnailLayout(ThumbnailLayout& l, int W, int H, bool captions, bool beside, int c,
                         bool sideFrame) {
  if ((l.width == 0 && l.height == 0 && l.columns == 0 && l.rows == 0) || W == 0 || H == 0)
    return -1;
  float share = captions ? 0.5f : 1.0f;
  // Rows share only 65 percent of the height, and each gives up 15 more. With W 1000, H 800, 4
  // columns and 3 rows, a cell is 250 wide and 520 / 3 - 15 = 158 high.
  const double U = H * 0.65;
  if (l.columns && l.rows) {
    if (l.width && l.height) return share;
    double T, D;
    const bool oneColumnSide = l.columns == 1 && sideFrame;
    // One column or one row in a side frame gets a quarter of the width or of the usable height,
    // as the frame takes only a part of the window.
    if (oneColumnSide) {
      T = W * 0.25;
      D = U / l.rows - 15;
    } else if (l.rows == 1 && sideFrame) {
      T = W / l.columns;
      D = U * 0.25 - 15;
    } else {
      T = W / l.columns;
      D = U / l.rows - 15;
    }
    if (captions && c != 0 && T != 0) share = static_cast<float>(T / (T + c));
    if (oneColumnSide ? !beside : beside) T *= share;
    // Many rows can push the height to zero or below: H 480 with 20 rows leaves 312 / 20 - 15 =
    // 0.6, which becomes 16.
    l.width = std::max(16, static_cast<int>(T));
    l.height = std::max(16, static_cast<int>(D));
    return share;
  }
  // A caption width under 60 percent of the picture's is raised to the picture's width. For a
  // picture 160 wide, 80 becomes 160 and the share 0.5, while 100 stays and gives 160 / 260, about
  // 0.62.
  if (captions && l.width * 0.6 > c) c = l.width;
  if (captions && l.width && c) share = static_cast<float>(l.width) / static_cast<float>(l.width + c);
  // Beside the picture, the caption adds to the cell's width; otherwise the wider of the two
  // counts. With W 1000, a picture of 160 and a caption of 100 this gives 3.85 or 6.25, so 3 or 6
  // columns. Zero widths give 0, which RoundCount lifts to 1.
  auto columnsFromWidth = [&]() -> double {
    if (beside && captions) return l.width ? W / (l.width / share) : 0;
    const int wide = std::max(l.width, c);
    return wide ? static_cast<double>(W) / wide : 0;
  };
  const double rowsFromHeight = U / (l.height + 15);
  // Only a count of 1 is kept as given; in the last branch both counts are computed from the
  // sizes.
  if (l.columns == 1) {
    l.rows = RoundCount(rowsFromHeight);
  } else if (l.rows == 1) {
    l.columns = RoundCount(columnsFromWidth());
  } else {
    l.columns = RoundCount(columnsFromWidth());
    // Captions under the pictures need height too, so one row is given up for them.
    l.rows = RoundCount(rowsFromHeight - (captions && !beside ? 1 : 0));
  }
  return share;
}

// Chooses a free name but does not create the file, so asking again before writing gives the same
// answer. The path is set even when the result is false, which means it has 259 characters or
// more.
bool MakeUniqueFileName(const std::string& source, std::string& out, const std::string& folderIn,
                        const std::string& extensionIn, bool unixNames) {
  std::string name(platform::PathName(source));
  std::string extension = extensionIn;
  if (unixNames) {
    // The name is changed before the search for existing files, so the test is made on the name
    // that will really be written.
    name = UnixName(name);
    extension = UnixName(extension);
  }
  const size_t dot = name.rfind('.');
  name = dot == std::string::npos ? std::string() : name.substr(0, dot);
  std::string folder = folderIn.empty() ? std::string(platform::PathFolder(source)) : folderIn;
  if (!folder.empty()) folder = platform::AddTrailingSeparator(folder);
  std::string candidate = folder + name + "." + extension;
  for (int n = 1; Exists(candidate); ++n)
    candidate = folder + name + "_" + std::to_string(n) + "." + extension;
  // A long stem is replaced by "a1", "a2" and so on, but only when the plain name is taken. A free
  // plain name is kept even if too long, hence the length test in the result.
  if (candidate.size() > 258) {
    candidate = folder + name + "." + extension;
    for (int n = 1; Exists(candidate); ++n) candidate = folder + "a" + std::to_string(n) + "." + extension;
  }
  out = candidate;
  return candidate.size() < 259;
}

// Appends to the list without clearing it, so callers can put the navigator picture first. Targets
// that do not exist get an empty entry, which keeps the later links in their places. Fewer than
// two pages add nothing.
void MakeNavigationLinks(const std::vector<std::string>& pages, const std::string& up, int style,
                         int j, std::vector<std::string>& links) {
  const int M = static_cast<int>(pages.size());
  if (M < 2 || j < 0 || j >= M) return;
  const std::string none;
  if (style == 0 || style == 1) {
    links.push_back(j > 0 ? pages[0] : none);
    links.push_back(j > 0 ? pages[static_cast<size_t>(j - 1)] : none);
    if (!up.empty()) links.push_back(up);
    links.push_back(j < M - 1 ? pages[static_cast<size_t>(j + 1)] : none);
    links.push_back(j < M - 1 ? pages[static_cast<size_t>(M - 1)] : none);
    return;
  }
  // Pages are shown in tens. For j 12 of 25 pages the group is 1: links go to indexes 10 to 19,
  // then to first 0, previous group 0, next group 20 and last 24.
  const int group = j / 10;
  for (int pos = 0; pos < 10; ++pos) {
    const int k = 10 * group + pos;
    links.push_back(k < M ? pages[static_cast<size_t>(k)] : none);
  }
  const bool firstGroup = group == 0;
  links.push_back(firstGroup ? none : pages[0]);
  links.push_back(firstGroup ? none : pages[static_cast<size_t>(10 * (group - 1))]);
  // Dividing M - 1 rather than M matters for full tens: with 20 pages the last group is 1, and no
  // link reaches for index 20.
  const bool lastGroup = group == (M - 1) / 10;
  links.push_back(lastGroup ? none : pages[static_cast<size_t>(10 * (group + 1))]);
  links.push_back(lastGroup ? none : pages[static_cast<size_t>(M - 1)]);
  links.push_back(up);
}

// The name is appended to the album folder, so a separator of either kind could lead out of it,
// and a zero byte would cut the path short.
bool IsPlainPageName(const std::string& name) {
  // Not hidden either: a web server may refuse a name with a leading dot,
  // and the user would not see the page in the folder.
  return !name.empty() && name.front() != '.' &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// Both the check in Generate and the writing of the frames page go through here, so the name
// checked is the name written.
std::string CAlbumGenerator::StartPageName() const {
  return s_.unixNames ? UnixName(s_.indexName) : s_.indexName;
}

CAlbumPageWriter CAlbumGenerator::NewWriter() const {
  CAlbumPageWriter w(res_.text, res_.productKey, res_.versionKey);
  w.SetAlbumFolder(folder_);
  w.SetSizeReader(sizeReader_);
  return w;
}

// Stops at the first path that is too long, so the list can be shorter than count. Callers loop
// over its size or test an index before using it.
std::vector<std::string> CAlbumGenerator::MakePageNames(const std::string& prefix,
                                                        int count) const {
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) {
    std::string path;
    if (!MakeUniqueFileName(Printf("%s%d.html", prefix, k), path, folder_, "html", s_.unixNames))
      break;
    names.emplace_back(platform::PathName(path));
  }
  return names;
}

// An unset data source or an unknown id that yields no bytes counts as a failure, and no empty
// file is left behind.
bool CAlbumGenerator::WriteData(unsigned id, const std::string& name) {
  const std::vector<uint8_t> bytes = res_.data ? res_.data(id) : std::vector<uint8_t>();
  std::error_code ec;
  return !bytes.empty() && platform::WriteFileAtomic(folder_ + name, bytes, ec);
}

// Run this once, after the settings are in place and before Generate: afterwards they hold bare
// names, which the pages use relative to the album folder. A failed copy makes the result false
// but does not stop the others, and only files that arrived are listed in handed_.
bool CAlbumGenerator::HandOver() {
  handed_.clear();
  bool ok = true;
  if (s_.useMusic && !s_.music.empty()) {
    const std::string name(platform::PathName(s_.music));
    if (CopyInto(s_.music, folder_ + name)) handed_.push_back(name); else ok = false;
    s_.music = name;
  }
  std::string builtIn;
  for (AlbumBand* band : {&s_.headerBg, &s_.footerBg, &s_.imageBg, &s_.thumbBg}) {
    // A slide show has no thumbnail pages, so their background is not needed.
    if (band == &s_.thumbBg && s_.slideShow) continue;
    if (!band->on || !band->bg.style) continue;
    if (!band->bg.texture.empty()) {
      const std::string name(platform::PathName(band->bg.texture));
      if (CopyInto(band->bg.texture, folder_ + name)) handed_.push_back(name); else ok = false;
      band->bg.texture = name;
      continue;
    }
    // Bands without a texture of their own share one built-in file, written for the first band
    // that needs it. Its name is kept even when writing fails, so it is not tried again.
    if (builtIn.empty()) {
      std::string path;
      MakeUniqueFileName("texture.jpg", path, folder_, "JPG", s_.unixNames);
      builtIn = std::string(platform::PathName(path));
      if (WriteData(kDataTexture, builtIn)) handed_.push_back(builtIn); else ok = false;
    }
    band->bg.texture = builtIn;
  }
  return ok;
}

// The name is returned even when saving fails; callers look at failedPage_ before they build the
// page that refers to it.
std::string CAlbumGenerator::WriteSoundPage() {
  std::string path;
  MakeUniqueFileName("bgsound.html", path, folder_, "html", s_.unixNames);
  CAlbumPageWriter w = NewWriter();
  w.BuildSoundPage(s_.music, 150, 40);
  const std::string name(platform::PathName(path));
  SavePage(w, name);
  return name;
}

bool CAlbumGenerator::SavePage(const CAlbumPageWriter& w, const std::string& name) {
  if (w.SaveToFile(folder_ + name) == 1) return true;
  // Later failures do not replace the first, so the user is told where the trouble began.
  if (failedPage_.empty()) failedPage_ = name;
  return false;
}

int CAlbumGenerator::Fail(const std::vector<std::string>& more) {
  Cleanup(more);
  return 0;
}

bool CAlbumGenerator::WriteFramesPage(const std::string& sound, const std::string& first,
                                      const std::string& second) {
  CAlbumPageWriter w = NewWriter();
  if (s_.slideShow) {
    // first: the first picture page, second: the navigator picture (or empty)
    w.BuildFramesPage(false, 100, "image", "thumbnail", first, second, sound);
  } else {
    // Styles 3 and 4 put the image frame first, so the frame names and the pages swap together and
    // each frame still opens its own page.
    switch (s_.frameStyle) {
      case 0: w.BuildFramesPage(false, 100, "thumbnail", "image", first, second, sound); break;
      case 1: w.BuildFramesPage(true, 25, "thumbnail", "image", first, second, sound); break;
      case 2: w.BuildFramesPage(false, 25, "thumbnail", "image", first, second, sound); break;
      case 3: w.BuildFramesPage(false, 75, "image", "thumbnail", second, first, sound); break;
      case 4: w.BuildFramesPage(true, 75, "image", "thumbnail", second, first, sound); break;
      default: break;  // an empty start page
    }
  }
  return SavePage(w, StartPageName());
}

// Thumbnail pages inside a frame set ask for no text, so the footer's words appear on the image
// pages and not twice on the screen.
AlbumFooterInfo CAlbumGenerator::Footer(bool withText) const {
  AlbumFooterInfo f;
  f.footer = s_.useFooter;
  f.caption = s_.footer;
  if (!withText) f.caption.texts.clear();
  f.bgOn = s_.footerBg.on;
  f.bg = s_.footerBg.bg;
  return f;
}

void CAlbumGenerator::DeleteNames(const std::vector<std::string>& names) const {
  std::error_code ec;
  for (const std::string& n : names) {
    // An empty name, such as a navigator that was not needed, would otherwise address the album
    // folder itself.
    if (n.empty() || platform::IsAbsolutePath(n)) continue;  // never a source file
    fs::remove(folder_ + n, ec);
  }
}

// Also deletes the pictures and thumbnails the caller made, unless the album links to the sources.
void CAlbumGenerator::Cleanup(const std::vector<std::string>& more) const {
  if (!s_.linkSources) DeleteNames(pictures);
  DeleteNames(thumbnails);
  DeleteNames(handed_);
  DeleteNames(more);
}

// Gives 1 for a finished album and 0 after a failure or cancel. The old failure is cleared first
// because both builders treat a filled failedPage_ as a reason to stop.
int CAlbumGenerator::Generate(AlbumProgress* p) {
  if (!IsPlainPageName(StartPageName())) return 0;
  failedPage_.clear();
  if (!folder_.empty()) folder_ = platform::AddTrailingSeparator(folder_);
  if (s_.slideShow) return BuildImagePages(p, {}, {}, {});
  return BuildThumbnailPages(p);
}

int CAlbumGenerator::BuildThumbnailPages(AlbumProgress* p) {
  if (p) p->SetText(res_.text ? res_.text(kTextThumbnailPages) : std::string());
  const int count = static_cast<int>(pictures.size());
  const int C = std::max(1, s_.columns) * std::max(1, s_.rows);
  // Rounds up: 25 pictures at 12 to a page need 3 pages, 24 need 2, and none need 0.
  const int N = count / C + (count % C ? 1 : 0);
  const std::vector<std::string> thumbPages = MakePageNames("Thum", N);
  const std::vector<std::string> imagePages = MakePageNames("Image", count);
  const std::string sound = s_.useMusic ? WriteSoundPage() : std::string();
  // The sound page comes first because the frames page names it. If either fails, no thumbnail
  // page is begun.
  if (!failedPage_.empty() || !WriteFramesPage(sound, thumbPages.empty() ? std::string() : thumbPages[0],
                                               imagePages.empty() ? std::string() : imagePages[0]))
    return Fail({});
  std::string navigator;
  if (s_.thumbNavigator == 0 && N >= 2) {
    std::string path;
    MakeUniqueFileName("navigator_s.gif", path, folder_, "gif", s_.unixNames);
    navigator = std::string(platform::PathName(path));
    WriteData(kDataNavigatorS, navigator);
  }
  std::vector<std::string> written;
  for (int i = 1; i <= static_cast<int>(thumbPages.size()); ++i) {
    AlbumPageInfo page;
    if (N >= 2) {
      if (s_.thumbNavigator == 0) page.links.push_back(navigator);
      MakeNavigationLinks(thumbPages, {}, s_.thumbNavigator, i - 1, page.links);
    }
    AlbumGridInfo grid;
    const size_t from = static_cast<size_t>((i - 1) * C);
    // The last page may be partly filled: for page 3 of 25 pictures at 12 each, the range is 24 to
    // 25, one cell.
    const size_t to = std::min(from + static_cast<size_t>(C), pictures.size());
    // Without image pages a cell links straight to the picture. A target or thumbnail missing from
    // its list becomes an empty entry, so the cells stay aligned.
    const std::vector<std::string>& targets = s_.imagePages ? imagePages : pictures;
    for (size_t k = from; k < to; ++k) {
      grid.links.push_back(k < targets.size() ? targets[k] : std::string());
      grid.pictures.push_back(k < thumbnails.size() ? thumbnails[k] : std::string());
      if (k < thumbCaptions.size()) grid.caption.texts.push_back(thumbCaptions[k]);
    }
    page.navigation = true;
    page.pageCount = N;
    page.currentPage = i;
    page.header = s_.useHeader && s_.frameStyle == 0;
    page.headerCaption = s_.header;
    page.headerBgOn = s_.headerBg.on;
    page.headerBg = s_.headerBg.bg;
    page.navigatorStyle = s_.thumbNavigator;
    page.navigatorTarget = "thumbnail";
    grid.captions = s_.thumbCaptions;
    const AlbumCaption font = s_.thumbFont;
    grid.caption.faceName = font.faceName;
    grid.caption.bold = font.bold;
    grid.caption.italic = font.italic;
    grid.caption.size = font.size;
    grid.caption.color = font.color;
    grid.rows = s_.rows;
    grid.columns = s_.columns;
    grid.pageBgOn = s_.thumbBg.on;
    grid.pageBg = s_.thumbBg.bg;
    grid.cellTarget = s_.frameStyle >= 1 && s_.frameStyle <= 4 ? "image" : "thumbnail";
    grid.fileUrlLinks = !s_.imagePages && s_.frameStyle == 0;
    grid.captionsBeside = s_.captionsBeside;
    grid.pictureAlign = s_.thumbAlign;
    grid.share = s_.share;
    CAlbumPageWriter w = NewWriter();
    w.SetPageKind(0, false, 0);
    w.SetPageInfo(std::move(page));
    w.SetGridInfo(std::move(grid));
    w.SetFooterInfo(Footer(s_.frameStyle == 0));
    w.BuildPage();
    if (!SavePage(w, thumbPages[static_cast<size_t>(i - 1)])) {
      // The navigator is listed only when cleanup needs it, as pages written earlier still use it.
      written.push_back(navigator);
      return Fail(written);
    }
    written.push_back(thumbPages[static_cast<size_t>(i - 1)]);
    if (p && p->IsCancelled()) {
      written.push_back(navigator);
      Cleanup(written);
      return 0;
    }
  }
  if (p) p->Step(1);
  if (!s_.imagePages) return 1;
  const int result = BuildImagePages(p, thumbPages, imagePages, navigator);
  // BuildImagePages has cleaned up its own pages by now, but it does not know the thumbnail pages
  // written here.
  if (!result) DeleteNames(written);
  return result;
}

// Serves two callers: Generate for a slide show, with empty lists, and BuildThumbnailPages, with
// names its cells already link to. The names are taken by value because the slide show fills them
// in here.
int CAlbumGenerator::BuildImagePages(AlbumProgress* p, const std::vector<std::string>& thumbPages,
                                     std::vector<std::string> imagePages,
                                     const std::string& thumbNavigator) {
  if (p) p->SetText(res_.text ? res_.text(kTextImagePages) : std::string());
  const int count = static_cast<int>(pictures.size());
  // In these styles the thumbnails stay visible in their own frame, so image pages need no
  // navigation.
  const bool split = !s_.slideShow && s_.frameStyle >= 1 && s_.frameStyle <= 4;
  const int C = std::max(1, s_.columns) * std::max(1, s_.rows);
  std::string navigator;
  std::vector<std::string> written;
  if (s_.slideShow) {
    imagePages = MakePageNames("Image", count);
    const std::string sound = s_.useMusic ? WriteSoundPage() : std::string();
    if (s_.imageNavigator == 0 && count >= 2) {
      std::string path;
      MakeUniqueFileName("navigator_s.gif", path, folder_, "gif", s_.unixNames);
      navigator = std::string(platform::PathName(path));
      WriteData(kDataNavigatorS, navigator);
    }
    if (!failedPage_.empty() || !WriteFramesPage(sound, imagePages.empty() ? std::string() : imagePages[0], navigator))
      return Fail({navigator});
  } else if (s_.imageNavigator == 0 && !split && count >= 2) {
    std::string path;
    MakeUniqueFileName("navigator_t.gif", path, folder_, "gif", s_.unixNames);
    navigator = std::string(platform::PathName(path));
    WriteData(kDataNavigatorT, navigator);
  }
  for (int i = 1; i <= static_cast<int>(imagePages.size()); ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    CAlbumPageWriter w = NewWriter();
    w.SetPageKind(1, s_.slideShow && s_.autoLoad, s_.seconds);
    AlbumPageInfo page;
    if (!split && count >= 2) {
      if (s_.imageNavigator == 0) page.links.push_back(navigator);
      std::string up;
      if (!s_.slideShow) {
        // Finds the thumbnail page that holds this picture: index 24 at 12 to a page gives 2, the
        // third page. A slide show leaves the way up empty.
        const size_t t = k / static_cast<size_t>(C);
        if (t < thumbPages.size()) up = thumbPages[t];
      }
      MakeNavigationLinks(imagePages, up, s_.imageNavigator, i - 1, page.links);
    }
    AlbumGridInfo grid;
    grid.pictures.push_back(k < pictures.size() ? pictures[k] : std::string());
    grid.links.emplace_back();
    grid.caption = s_.imageFont;
    // Only the font settings are wanted from imageFont; the text is this picture's own caption.
    grid.caption.texts.clear();
    if (k < imageCaptions.size()) grid.caption.texts.push_back(imageCaptions[k]);
    page.navigation = !split;
    page.pageCount = count;
    page.currentPage = i;
    page.header = s_.useHeader;
    page.headerCaption = s_.header;
    page.headerBgOn = s_.headerBg.on;
    page.headerBg = s_.headerBg.bg;
    page.navigatorStyle = s_.imageNavigator;
    page.navigatorTarget = s_.slideShow ? "image" : "thumbnail";
    grid.rows = grid.columns = 1;
    grid.captions = s_.imageCaptions;
    grid.pageBgOn = s_.imageBg.on;
    grid.pageBg = s_.imageBg.bg;
    grid.fit = s_.fitToScreen;
    grid.screenWidth = s_.screenWidth;
    grid.screenHeight = s_.screenHeight;
    grid.sourcePaths = s_.linkSources;
    grid.captionAlign = s_.imageAlign;
    w.SetPageInfo(std::move(page));
    w.SetGridInfo(std::move(grid));
    w.SetFooterInfo(Footer(true));
    w.BuildPage();
    if (!SavePage(w, imagePages[k])) {
      written.push_back(navigator);
      // The thumbnail pages' navigator goes too, since the caller deletes only the pages it wrote.
      written.push_back(thumbNavigator);
      return Fail(written);
    }
    written.push_back(imagePages[k]);
    if (p && p->IsCancelled()) {
      written.push_back(navigator);
      written.push_back(thumbNavigator);
      Cleanup(written);
      return 0;
    }
  }
  if (p) p->Step(1);
  return 1;
}

}  // namespace albumgen
