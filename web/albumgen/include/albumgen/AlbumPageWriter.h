#pragma once
// CAlbumPageWriter: the text of one album page (a thumbnail or image page, the
// frames start page or the sound page) built in memory and written to a file.
// The fixed HTML fragments that may be worded differently are numbered texts
// of the album's resource library, handed in as an AlbumTexts lookup.
//
// Every name and text the writer is given is escaped for where it goes: file
// names and page names are percent-encoded references, the header, footer
// and font face are text. Only the picture captions are markup (made by
// BuildCaptions, which escapes what it reads from files).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace albumgen {

// Text `id` of the album's resource library.
using AlbumTexts = std::function<std::string(unsigned id)>;

// One argument of a resource text: a string or a number.
struct TextArg {
  TextArg(const std::string& s) : isText(true), text(s) {}
  TextArg(const char* s) : isText(true), text(s) {}
  TextArg(long long n) : number(n) {}
  TextArg(int n) : number(n) {}
  TextArg(unsigned n) : number(n) {}
  bool isText = false;
  std::string text;
  long long number = 0;
};

// printf-style formatting of a resource text with the arguments in order:
// %s, %d, %x and %X with flags "-" and "0" and a width, and %%. A missing
// or mismatched argument gives an empty field, never a crash.
std::string FormatText(const std::string& format, std::initializer_list<TextArg> args);

struct AlbumBackground {
  int style = 0;            // non-zero: texture; 0: colour
  uint32_t color = 0;       // 0xRRGGBB
  std::string texture;      // file name of the texture
};

struct AlbumCaption {
  // Picture captions: markup. Header and footer: plain text (escaped when
  // written).
  std::vector<std::string> texts;
  std::string faceName;
  bool bold = false;
  bool italic = false;
  int size = 0;
  uint32_t color = 0;       // 0xRRGGBB
};

struct AlbumPageInfo {
  bool navigation = false;
  int pageCount = 0;
  int currentPage = 0;       // from 1
  bool header = false;
  AlbumCaption headerCaption;
  bool headerBgOn = false;
  AlbumBackground headerBg;
  int navigatorStyle = 0;    // 0 picture, 1 text, 2 numbered
  std::string navigatorTarget;
  std::vector<std::string> links;  // the navigation list; empty when none
};

struct AlbumGridInfo {
  bool captions = false;
  int rows = 1;
  int columns = 1;
  bool pageBgOn = false;
  AlbumBackground pageBg;
  bool fit = false;
  int screenWidth = 0;
  int screenHeight = 0;
  bool sourcePaths = false;  // picture references are source paths
  bool fileUrlLinks = false;
  std::vector<std::string> pictures;
  std::vector<std::string> links;
  std::string cellTarget;
  AlbumCaption caption;
  bool captionsBeside = false;
  int pictureAlign = -1;     // 0, 1, 2: left, center, right
  int captionAlign = -1;
  float share = 0.5f;
};

struct AlbumFooterInfo {
  bool footer = false;
  bool bgOn = false;
  AlbumCaption caption;
  AlbumBackground bg;
};

class CAlbumPageWriter {
 public:
  CAlbumPageWriter(AlbumTexts texts, std::string productKey, std::string versionKey);

  // 0 thumbnail page, 1 image page.
  void SetPageKind(int kind, bool autoAdvance, int seconds);
  void SetAlbumFolder(std::string folder) { folder_ = std::move(folder); }
  void SetPageInfo(AlbumPageInfo info) { page_ = std::move(info); }
  void SetGridInfo(AlbumGridInfo info) { grid_ = std::move(info); }
  void SetFooterInfo(AlbumFooterInfo info) { footer_ = std::move(info); }

  void BuildPage();
  void BuildFramesPage(bool columns, int percent, const std::string& firstName,
                       const std::string& secondName, const std::string& firstSource,
                       const std::string& secondSource, const std::string& soundPage);
  void BuildSoundPage(const std::string& music, int width, int height);
  // 1 when written, 0 when the file cannot be created or written.
  int SaveToFile(const std::string& path) const;

  const std::string& Text() const { return text_; }

  // Reads a picture file's width and height (for fitting on image pages).
  using SizeReader = std::function<bool(const std::string& path, int& w, int& h)>;
  void SetSizeReader(SizeReader reader) { sizeReader_ = std::move(reader); }

  // Width and height attributes of a picture shown on a screen of the grid's
  // size, or -1 and -1 when the picture's size cannot be read.
  void FitPictureToScreen(const std::string& path, int& width, int& height) const;

 private:
  std::string Head(bool sound, const std::string& soundPage) const;
  std::string AutoAdvanceTarget() const;
  void HeaderBand();
  void Grid();
  void FooterBand();
  std::string BandTable(int height, bool bgOn, const AlbumBackground& bg) const;
  std::string EmptyCell(int w, int h) const;
  std::string TextCell(int w, const std::string& text) const;
  // `markup`: the caption's text is written as it is, else escaped as text.
  std::string CaptionCell(int w, int align, int valign, const AlbumCaption& c, size_t k,
                          bool markup) const;
  std::string PictureCell(int w, int align, int valign, size_t k) const;
  std::string NavigatorCell(int w) const;
  std::string T(unsigned id) const { return texts_ ? texts_(id) : std::string(); }

  AlbumTexts texts_;
  SizeReader sizeReader_;
  std::string productKey_, versionKey_;
  int kind_ = 0;
  bool autoAdvance_ = false;
  int seconds_ = 0;
  std::string folder_;
  AlbumPageInfo page_;
  AlbumGridInfo grid_;
  AlbumFooterInfo footer_;
  std::string text_;
};

// Attribute fragment of a kind (1..12) and value; " " for a negative value
// or an unknown kind.
std::string AttrText(int kind, int value);

// The width and height a w x h picture takes on a screen: at most 0.8 of its
// width and 0.62 of its height, the picture's own size when it fits; -1 and
// -1 for a picture without a size.
void FitSizeToScreen(int w, int h, int screenWidth, int screenHeight, int& width, int& height);

// Text escaped for an HTML page: & < > " and ' become character references,
// so that it is safe both as element text and inside a quoted attribute.
std::string HtmlText(std::string_view text);

// A file or page name (or a file URL from PathToFileUrl) as a reference in a
// page: every byte but letters, digits, "-._~" and "/" is percent-encoded
// (also ":", so that no name reads as a scheme); a leading "file://" stays
// as it is, and so does "|" after it. The result needs no further escaping
// in an attribute or in a script's string.
std::string UrlReference(std::string_view name);

// "C:\dir\x.jpg" -> "file:///C|/dir/x.jpg"; a native path "/dir/x.jpg" ->
// "file:///dir/x.jpg".
std::string PathToFileUrl(const std::string& path);

}  // namespace albumgen
