/*
 * Holds the web album's settings in two maps, ints_ and strings_, under their stored names, and
 * turns them into an AlbumSettings. The tables kIntKeys and kStringKeys drive SetDefaults, Load,
 * Save and Keys, so a new setting has to be entered there. The constructor fills in the defaults,
 * and Load replaces them if the store has been saved before. RecomputeLayout should run after a
 * change of screen, caption or thumbnail settings and before Export, which uses the share_ it
 * leaves and does not compute it again.
 */
#include "albumgen/AlbumSettingsModel.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "albumgen/AlbumTextIds.h"
#include "platform/Paths.h"

namespace albumgen {

namespace {

// The test that Correct applies to a stored value. A value that fails is replaced by the key's
// corrected value, not moved to the nearest limit.
enum class Fix { Switch, Negative, NonPositive, Range, None };

// SetDefaults uses firstRun, while Load uses missing for a key that a saved store lacks. The two
// can differ: P2ScreenWidth starts at 640 but is read as 200 when missing. The limits low and high
// count only for Fix::Range, and both are allowed values.
struct IntKey {
  const char* name;
  int firstRun;
  int missing;
  Fix fix;
  int corrected;  // the value a bad stored value becomes
  int low = 0, high = 0;
};

// Every whole-number key of the six pages.
const IntKey kIntKeys[] = {
    {"P1OutputOption", 0, 0, Fix::Switch, 0},
    {"P1BrowserView", 0, 0, Fix::Switch, 0},
    {"P1Delvo", 0, 0, Fix::Switch, 0},
    {"P1Publish", 0, 0, Fix::Switch, 0},
    {"P1SendMail", 0, 0, Fix::Switch, 0},
    {"P1UnixCompatible", 0, 0, Fix::Switch, 0},
    {"P1AutoStart", 0, 0, Fix::Switch, 0},
    {"P2AutoLoad", 0, 0, Fix::Switch, 0},
    {"P2Second", 3, 3, Fix::Negative, 3},
    {"P2ScreenSetType", 0, 0, Fix::Switch, 0},
    {"P2ScreenSize", 1, 1, Fix::Negative, 1},
    {"P2ScreenWidth", 640, 200, Fix::Negative, 200},
    {"P2ScreenHeight", 480, 200, Fix::Negative, 200},
    {"P2UseHeader", 1, 1, Fix::Switch, 1},
    {"P2UseFooter", 1, 1, Fix::Switch, 1},
    {"P2UseMusic", 0, 0, Fix::Switch, 0},
    {"P2HeaderFontBold", 1, 0, Fix::Switch, 0},
    {"P2HeaderFontItalic", 0, 0, Fix::Switch, 0},
    {"P2HeaderFontSize", 6, 6, Fix::Negative, 6},
    {"P2HeaderFontColor", 0, 0, Fix::Negative, 0},
    {"P2FooterFontBold", 0, 0, Fix::Switch, 0},
    {"P2FooterFontItalic", 0, 0, Fix::Switch, 0},
    {"P2FooterFontSize", 3, 3, Fix::Negative, 3},
    {"P2FooterFontColor", 0, 0, Fix::Negative, 0},
    {"P3FrameStyle", 0, 0, Fix::Range, 0, 0, 4},
    {"P3ThumColumn", 4, 4, Fix::NonPositive, 4},
    {"P3ThumRow", 4, 4, Fix::NonPositive, 4},
    {"P3ThumSizeSel", 0, 0, Fix::Range, 2, 0, 2},
    {"P3ThumDim", 96, 96, Fix::Range, 96, 60, 320},
    {"P3ThumAlign", 0, 0, Fix::Range, 0, 0, 2},
    {"P3ThumSameHeight", 0, 0, Fix::Switch, 0},
    {"P4ImgOption", 0, 0, Fix::Range, 0, 0, 4},
    {"P4UseMaxDim", 1, 1, Fix::Switch, 1},
    {"P4UseMaxSize", 1, 1, Fix::Switch, 1},
    {"P4MaxDim", 500, 500, Fix::NonPositive, 500},
    {"P4MaxSize", 100, 100, Fix::NonPositive, 100},
    {"P4CopySource", 1, 1, Fix::Switch, 1},
    {"P5ThumIndexNum", 0, 0, Fix::Switch, 0},
    {"P5ThumFileName", 1, 1, Fix::Switch, 1},
    {"P5ThumFileSize", 0, 0, Fix::Switch, 0},
    {"P5ThumDescript", 0, 0, Fix::Switch, 0},
    {"P5ThumPictureTake", 0, 0, Fix::Switch, 0},
    {"P5ThumCameraSet", 1, 1, Fix::Switch, 1},
    {"P5ThumDesFontBold", 0, 0, Fix::Switch, 0},
    {"P5ThumDesFontItalic", 0, 0, Fix::Switch, 0},
    {"P5ThumDesFontSize", 2, 3, Fix::NonPositive, 3},
    {"P5ThumDesFontColor", 0, 0, Fix::Negative, 0},
    {"P5ThumLoc", 0, 0, Fix::Switch, 0},
    {"P5ImgFileName", 0, 0, Fix::Switch, 0},
    {"P5ImgDescript", 0, 0, Fix::Switch, 0},
    {"P5ImgDesFontBold", 0, 0, Fix::Switch, 0},
    {"P5ImgDesFontItalic", 0, 0, Fix::Switch, 0},
    {"P5ImgDesFontSize", 3, 3, Fix::Negative, 3},
    {"P5ImgDesFontColor", 0, 0, Fix::Negative, 0},
    {"P5ImgAlign", 1, 1, Fix::Range, 1, 0, 2},
    {"P6HeaderBg", 1, 1, Fix::Switch, 1},
    {"P6HeaderStyle", 0, 0, Fix::Switch, 0},
    {"P6HeaderColor", 16613247, 16613247, Fix::Negative, 16613247},
    {"P6FooterBg", 1, 1, Fix::Switch, 1},
    {"P6FooterStyle", 0, 0, Fix::Switch, 0},
    {"P6FooterColor", 16613247, 16613247, Fix::Negative, 16613247},
    {"P6ThumBg", 0, 0, Fix::Switch, 0},
    {"P6ThumStyle", 0, 0, Fix::Switch, 0},
    {"P6ThumColor", 16613247, 16613247, Fix::Negative, 16613247},
    {"P6ThumNavi", 0, 0, Fix::Range, 0, 0, 2},
    {"P6ImgBg", 0, 0, Fix::Switch, 0},
    {"P6ImgStyle", 0, 0, Fix::Range, 0, 0, 2},
    {"P6ImgColor", 16613247, 16613247, Fix::Negative, 16613247},
    {"P6ImgNavi", 0, 0, Fix::Negative, 0},
};

const char* const kStringKeys[] = {
    "P1OutputFolder", "P1IndexName", "P2Header", "P2Footer", "P2Music",
    "P2HeaderFaceName", "P2FooterFaceName", "P5ThumDesFaceName", "P5ImgDesFaceName",
    "P6HeaderTexture", "P6FooterTexture", "P6ThumTexture", "P6ImgTexture",
};

// P3ThumDim, for instance, allows 60 to 320, so a stored 400 becomes 96 and not 320.
int Correct(const IntKey& k, int v) {
  switch (k.fix) {
    case Fix::Switch: return v == 0 || v == 1 ? v : k.corrected;
    case Fix::Negative: return v < 0 ? k.corrected : v;
    case Fix::NonPositive: return v <= 0 ? k.corrected : v;
    case Fix::Range: return v < k.low || v > k.high ? k.corrected : v;
    case Fix::None: break;
  }
  return v;
}

std::string LowerCase(std::string s) {
  // The unsigned char parameter is needed because tolower is undefined for negative values.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The last dot counts and is kept: "Song.MID" gives ".mid". A name without a dot gives an empty
// string.
std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
}

// Key names are built from the prefix, so "P2Header" reads P2HeaderFaceName, P2HeaderFontBold and
// so on. A prefix without such keys reads as empty and 0 and raises no error. The caption's texts
// are left to the caller.
AlbumCaption Font(const AlbumSettingsModel& m, const std::string& prefix) {
  AlbumCaption c;
  c.faceName = m.Text(prefix + "FaceName");
  c.bold = m.Int(prefix + "FontBold") != 0;
  c.italic = m.Int(prefix + "FontItalic") != 0;
  c.size = m.Int(prefix + "FontSize");
  c.color = HtmlColor(m.Int(prefix + "FontColor"));
  return c;
}

// The area is the middle of the key: "Thum" reads P6ThumBg, P6ThumStyle, P6ThumColor and
// P6ThumTexture.
AlbumBand Band(const AlbumSettingsModel& m, const std::string& area) {
  AlbumBand b;
  b.on = m.Int("P6" + area + "Bg") != 0;
  b.bg.style = m.Int("P6" + area + "Style");
  b.bg.color = HtmlColor(m.Int("P6" + area + "Color"));
  b.bg.texture = m.Text("P6" + area + "Texture");
  return b;
}

// The default output folder's name, in the user's home folder.
std::string DefaultFolder(const std::string& name) {
  const char* home = std::getenv("HOME");
  // An empty name is returned as it is; joined to HOME it would make the home folder itself the
  // output folder.
  if (!home || !*home || name.empty() || platform::IsAbsolutePath(name)) return name;
  return platform::JoinPath(home, name);
}

}  // namespace

// Swaps the lowest and third bytes, because HTML wants red highest and the stored number has it
// lowest. The default 16613247 is FD7F7F in hex and comes out as 7F7FFD. A second call would swap
// it back.
uint32_t HtmlColor(int stored) {
  const auto v = static_cast<uint32_t>(stored);
  return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
}

std::vector<std::string> AlbumSettingsModel::Keys() {
  std::vector<std::string> keys;
  for (const IntKey& k : kIntKeys) keys.emplace_back(k.name);
  for (const char* s : kStringKeys) keys.emplace_back(s);
  return keys;
}

AlbumSettingsModel::AlbumSettingsModel(bool slideShow, AlbumTexts texts, std::string productName,
                                       std::string productVersion)
    : slideShow_(slideShow),
      texts_(std::move(texts)),
      productName_(std::move(productName)),
      productVersion_(std::move(productVersion)) {
  SetDefaults();
}

// Without a text source the texts come out empty, and the output folder with them, since
// DefaultFolder leaves an empty name alone.
void AlbumSettingsModel::SetDefaults() {
  for (const IntKey& k : kIntKeys) ints_[k.name] = k.firstRun;
  for (const char* s : kStringKeys) strings_[s].clear();
  auto text = [&](unsigned id) { return texts_ ? texts_(id) : std::string(); };
  strings_["P1OutputFolder"] = DefaultFolder(text(kTextDefaultOutputFolder));
  strings_["P1IndexName"] = "index.html";
  strings_["P2Header"] = text(slideShow_ ? kTextDefaultShowHeader : kTextDefaultAlbumHeader);
  strings_["P2Footer"] = FormatText(text(kTextDefaultFooter), {productName_, productVersion_});
}

bool AlbumSettingsModel::Load(const AlbumSettingsStore& store) {
  // A store that was never saved has no "First Run" entry and reads as 1. The present values then
  // stay as they are.
  if (store.GetInt("First Run", 1) != 0) return false;
  for (const IntKey& k : kIntKeys) ints_[k.name] = Correct(k, store.GetInt(k.name, k.missing));
  for (const char* s : kStringKeys) strings_[s] = store.GetString(s, "");
  auto text = [&](unsigned id) { return texts_ ? texts_(id) : std::string(); };
  // The folder and the index name cannot be left empty, so they fall back to their defaults; the
  // other strings may be empty.
  if (strings_["P1OutputFolder"].empty())
    strings_["P1OutputFolder"] = DefaultFolder(text(kTextDefaultOutputFolder));
  if (strings_["P1IndexName"].empty()) strings_["P1IndexName"] = "index.html";
  return true;
}

// Goes by the tables, so a key that was set but is not listed there is not saved. The first write
// that fails ends the save with false.
bool AlbumSettingsModel::Save(AlbumSettingsStore& store) const {
  if (!store.WriteInt("First Run", 0)) return false;
  for (const IntKey& k : kIntKeys)
    if (!store.WriteInt(k.name, Int(k.name))) return false;
  for (const char* s : kStringKeys)
    if (!store.WriteString(s, Text(s))) return false;
  return true;
}

// An unknown key reads as 0, so a misspelled name goes unnoticed.
int AlbumSettingsModel::Int(const std::string& key) const {
  const auto it = ints_.find(key);
  return it == ints_.end() ? 0 : it->second;
}

const std::string& AlbumSettingsModel::Text(const std::string& key) const {
  static const std::string empty;
  const auto it = strings_.find(key);
  return it == strings_.end() ? empty : it->second;
}

// Values are stored unchecked. Correct runs only in Load, so a caller must keep to the ranges
// itself.
void AlbumSettingsModel::SetInt(const std::string& key, int value) { ints_[key] = value; }
void AlbumSettingsModel::SetText(const std::string& key, const std::string& value) {
  strings_[key] = value;
}

void AlbumSettingsModel::ScreenSize(int& width, int& height) const {
  if (Int("P2ScreenSetType") == 1) {
    width = Int("P2ScreenWidth");
    height = Int("P2ScreenHeight");
    return;
  }
  static const int kPresets[5][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
  // Load corrects only negative choices here, so one above 4 can still arrive and gives 800 x 600.
  const int i = Int("P2ScreenSize");
  width = i >= 0 && i < 5 ? kPresets[i][0] : 800;
  height = i >= 0 && i < 5 ? kPresets[i][1] : 600;
}

bool AlbumSettingsModel::HasThumbCaptions() const {
  for (const char* k : {"P5ThumIndexNum", "P5ThumFileName", "P5ThumFileSize", "P5ThumDescript",
                        "P5ThumPictureTake", "P5ThumCameraSet"})
    if (Int(k)) return true;
  return false;
}

// Returns 0 or the id of the text to show. The stored name may change during the check: "photos"
// becomes "photos.html", while "my.album" already has a dot, gets nothing added and is refused.
unsigned AlbumSettingsModel::CheckIndexName() {
  std::string& name = strings_["P1IndexName"];
  if (name.empty()) return kTextEmptyIndexName;
  if (name.find('.') == std::string::npos) name += ".html";
  if (!IsPlainPageName(name)) return kTextIndexNotPlain;
  const std::string ext = Extension(name);
  return ext == ".html" || ext == ".htm" ? 0u : static_cast<unsigned>(kTextNotAPage);
}

// Works from the name to the disk, so the id returned names the first thing wrong: no extension,
// an unsupported type, or no regular file at that path. 0 means that the music can be used.
unsigned AlbumSettingsModel::CheckMusic() const {
  const std::string& music = Text("P2Music");
  if (music.find('.') == std::string::npos) return kTextMusicNoExtension;
  const std::string ext = Extension(music);
  if (ext != ".wav" && ext != ".mid" && ext != ".au") return kTextMusicType;
  struct stat st {};
  if (::stat(music.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kTextMusicMissing;
  return 0;
}

// Accepts leading blanks, a whole number and a fraction that is dropped: "96.7" gives 96, while
// "59.9" counts as 59 and is refused. size is changed only on success.
bool AlbumSettingsModel::ParseThumbSize(const std::string& text, int& size) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t digits = i;
  long v = 0;
  // The bound on v stops a long digit string before it overflows; digits left over then fail the
  // end test below.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && v < 100000)
    v = v * 10 + (text[i++] - '0');
  if (i == digits) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  if (i != text.size() || v < 60 || v > 320) return false;
  size = static_cast<int>(v);
  return true;
}

// Brings the thumbnail size and the grid into line with each other. Frame styles 1 and 4 force one
// column, 2 and 3 one row, whichever way the size is chosen. Selection 0 keeps the size and finds
// the grid, 1 keeps the grid and finds the size, and other values compute nothing further.
void AlbumSettingsModel::RecomputeLayout() {
  const int style = Int("P3FrameStyle");
  const bool oneColumn = style == 1 || style == 4, oneRow = style == 2 || style == 3;
  if (oneColumn) SetInt("P3ThumColumn", 1);
  if (oneRow) SetInt("P3ThumRow", 1);
  int w = 0, h = 0;
  ScreenSize(w, h);
  const bool captions = HasThumbCaptions(), beside = Int("P5ThumLoc") == 1;
  const int sel = Int("P3ThumSizeSel");
  float share = -1;
  if (sel == 0) {
    const int dim = Int("P3ThumDim");
    // The counts go in as 0 unless the frame style fixes them at 1, and are read back after the
    // fit.
    ThumbnailLayout l{dim, dim, oneColumn ? 1 : 0, oneRow ? 1 : 0};
    share = FitThumbnailLayout(l, w, h, captions, beside, 0, style != 0);
    // A share of 0 or less means no usable layout, so the earlier counts stay.
    if (share > 0) {
      SetInt("P3ThumColumn", std::clamp(l.columns, 1, 30));
      SetInt("P3ThumRow", std::clamp(l.rows, 1, 30));
    }
  } else if (sel == 1) {
    ThumbnailLayout l{0, 0, Int("P3ThumColumn"), Int("P3ThumRow")};
    share = FitThumbnailLayout(l, w, h, captions, beside, 0, style != 0);
    // The thumbnail size is a single number, so the shorter side is taken and kept within the 60
    // to 320 that Load accepts.
    if (share > 0) SetInt("P3ThumDim", std::clamp(std::min(l.width, l.height), 60, 320));
  }
  if (share > 0) share_ = share;
}

// Options that are switched off, and the thumbnail part for a slide show, keep whatever
// AlbumSettings starts with, so a reader must look at the switch before the details.
AlbumSettings AlbumSettingsModel::Export() const {
  AlbumSettings s;
  s.slideShow = slideShow_;
  s.unixNames = Int("P1UnixCompatible") != 0;
  s.indexName = Text("P1IndexName");
  s.useHeader = Int("P2UseHeader") != 0;
  if (s.useHeader) {
    s.header = Font(*this, "P2Header");
    s.header.texts = {Text("P2Header")};
  }
  s.useFooter = Int("P2UseFooter") != 0;
  if (s.useFooter) {
    s.footer = Font(*this, "P2Footer");
    s.footer.texts = {Text("P2Footer")};
  }
  // Music counts as on only with a file name, so the switch alone does not bring it in.
  s.useMusic = Int("P2UseMusic") != 0 && !Text("P2Music").empty();
  s.music = Text("P2Music");
  ScreenSize(s.screenWidth, s.screenHeight);
  if (slideShow_) {
    s.autoLoad = Int("P2AutoLoad") != 0;
    s.seconds = Int("P2Second");
  } else {
    s.columns = Int("P3ThumColumn");
    s.rows = Int("P3ThumRow");
    s.frameStyle = Int("P3FrameStyle");
    s.thumbAlign = Int("P3ThumAlign");
    s.thumbCaptions = HasThumbCaptions();
    if (s.thumbCaptions) {
      s.thumbFont = Font(*this, "P5ThumDes");
      s.captionsBeside = Int("P5ThumLoc") == 1;
    }
    // A share of 1 or more would leave captions beside the pictures no width, so half is used
    // instead.
    s.share = share_ < 1.0f ? share_ : 0.5f;
    s.thumbBg = Band(*this, "Thum");
    s.thumbNavigator = Int("P6ThumNavi");
  }
  const int option = Int("P4ImgOption");
  s.imagePages = option != 4;
  s.fitToScreen = option == 3;
  // Linking to the source pictures applies to options 2 and up, and only when they are not copied
  // into the album.
  s.linkSources = option >= 2 && Int("P4CopySource") == 0;
  s.imageCaptions = Int("P5ImgFileName") || Int("P5ImgDescript");
  if (s.imageCaptions) s.imageFont = Font(*this, "P5ImgDes");
  s.imageAlign = Int("P5ImgAlign");
  s.headerBg = Band(*this, "Header");
  s.footerBg = Band(*this, "Footer");
  s.imageBg = Band(*this, "Img");
  // Load corrects only negative values for this key, so the upper limit of 2 is applied here.
  s.imageNavigator = std::min(Int("P6ImgNavi"), 2);
  return s;
}

}  // namespace albumgen
