/*
 * Writes the HTML pages of a web album into one string, text_, and saves it to disk. A Build
 * method starts text_ afresh with the head and then appends the rest; SaveToFile stores what the
 * last Build left there. The cell helpers return strings, while HeaderBand, Grid and FooterBand
 * append to text_ themselves, so their order in BuildPage is the order on the page. The page,
 * grid, footer and kind settings must be in place before a Build call. The free functions do the
 * formatting, escaping and scaling for the rest.
 */
#include "albumgen/AlbumPageWriter.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "albumgen/AlbumTextIds.h"
#include "platform/AtomicFile.h"

namespace albumgen {

// Expands a small printf subset (%s, %d, %x and %X with -, 0 and a width) from typed arguments, so
// a wrong or missing argument gives an empty field instead of undefined behaviour. Arguments are
// copied in without being scanned again, so a percent sign inside a title or an encoded link is
// left alone.
std::string FormatText(const std::string& format, std::initializer_list<TextArg> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A lone % at the very end of the format has nothing to convert and is kept as text.
    if (c != '%' || i + 1 >= format.size()) {
      out.push_back(c);
      continue;
    }
    const size_t start = i;
    size_t j = i + 1;
    if (format[j] == '%') {
      out.push_back('%');
      i = j;
      continue;
    }
    bool left = false, zero = false;
    for (; j < format.size() && (format[j] == '-' || format[j] == '0'); ++j) {
      if (format[j] == '-') left = true; else zero = true;
    }
    size_t width = 0;
    // The cap of 64 bounds the padding and keeps the running product from overflowing on a long
    // digit string.
    for (; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j)
      width = std::min<size_t>(width * 10 + static_cast<size_t>(format[j] - '0'), 64);
    // A format that ends within a conversion, such as "%05", loses that unfinished tail.
    if (j >= format.size()) break;
    const char conv = format[j];
    i = j;
    // An unknown conversion is copied through as written and uses up no argument, so the later
    // ones stay in step.
    if (conv != 's' && conv != 'd' && conv != 'x' && conv != 'X') {
      out += format.substr(start, j - start + 1);
      continue;
    }
    std::string field;
    const TextArg* a = next != args.end() ? &*next++ : nullptr;
    if (conv == 's') {
      if (a && a->isText) field = a->text;
    } else if (conv == 'd' || conv == 'x' || conv == 'X') {
      if (a && !a->isText) {
        char buf[32];
        // Hex output is cut to the low 32 bits, so -1 prints as ffffffff and not as sixteen
        // digits.
        if (conv == 'd')
          std::snprintf(buf, sizeof buf, "%lld", a->number);
        else
          std::snprintf(buf, sizeof buf, conv == 'x' ? "%llx" : "%llX",
                        static_cast<unsigned long long>(a->number) & 0xFFFFFFFFull);
        field = buf;
      }
    }
    if (field.size() < width) {
      const size_t pad = width - field.size();
      if (left)
        field.append(pad, ' ');
      else if (zero && conv != 's')
        field.insert(field[0] == '-' ? 1 : 0, pad, '0');
      else
        field.insert(0, pad, ' ');
    }
    out += field;
  }
  return out;
}

// Returns one HTML attribute with its leading space, picked by kind, for joining after a tag name.
// A negative value gives a single blank whatever the kind, which is how a caller leaves an
// attribute out, as FooterBand does with a height of -1. Kinds 1 to 6 do not print the value, so
// callers pass 0.
std::string AttrText(int kind, int value) {
  if (value < 0) return " ";
  char buf[64];
  switch (kind) {
    case 1: return " valign=top";
    case 2: return " valign=middle";
    case 3: return " valign=bottom";
    case 4: return " align=left";
    case 5: return " align=center";
    case 6: return " align=right";
    case 7: std::snprintf(buf, sizeof buf, " width=%d%%", value); return buf;
    case 8: std::snprintf(buf, sizeof buf, " width=%d", value); return buf;
    case 9: std::snprintf(buf, sizeof buf, " height=%d", value); return buf;
    case 10: std::snprintf(buf, sizeof buf, " border=%d", value); return buf;
    // These split the window in two: 30 gives "30%,70%", while 0 and 100 use * so that one frame
    // takes all the room and the other none.
    case 11:
    case 12: {
      std::string v;
      if (value == 100) v = "*,0";
      else if (value == 0) v = "0,*";
      else {
        std::snprintf(buf, sizeof buf, "%d%%,%d%%", value, 100 - value);
        v = buf;
      }
      return std::string(kind == 11 ? " rows=\"" : " cols=\"") + v + "\"";
    }
    default: return " ";
  }
}

// Scales a picture down, never up, to 80% of the screen's width and 62% of its height, keeping its
// proportions. On 1024 x 768 the limits are 819 and 476: a 2000 x 1500 picture is first cut to 819
// x 614, is still too high, and ends as 634 x 476. Both results stay -1 for a picture without a
// size.
void FitSizeToScreen(int w, int h, int screenWidth, int screenHeight, int& width, int& height) {
  width = height = -1;
  if (w <= 0 || h <= 0) return;
  const int W = static_cast<int>(static_cast<float>(screenWidth) * 0.8f);
  const int H = static_cast<int>(static_cast<float>(screenHeight) * 0.62f);
  const double fw = w, fh = h;
  int rw, rh;
  if (W < w) {
    rw = W;
    rh = static_cast<int>(fh / fw * W);
    // The height is judged again after scaling, since fitting the width may already have brought
    // it under the limit.
    if (H < h && H < rh) {
      rw = static_cast<int>(fw / fh * H);
      rh = H;
    }
  } else if (H < h) {
    rw = static_cast<int>(fw / fh * H);
    rh = H;
  } else {
    rw = w;
    rh = h;
  }
  // A very narrow or flat picture, say 1 x 5000, can round to 0 on one side; -1 for both then
  // leaves the size to the browser.
  if (rw <= 0 || rh <= 0) return;
  width = rw;
  height = rh;
}

// Escapes the characters that could end a text or a quoted attribute. The input must be plain
// text, as text that is already escaped would be escaped twice.
std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string UrlReference(std::string_view name) {
  static constexpr std::string_view kFileScheme = "file://";
  std::string out;
  bool fileUrl = false;
  if (name.substr(0, kFileScheme.size()) == kFileScheme) {
    out = kFileScheme;
    name.remove_prefix(kFileScheme.size());
    fileUrl = true;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : name) {
    // Without the cast a byte above 127 could be negative and index outside kHex.
    const auto u = static_cast<unsigned char>(c);
    // The bar is kept only in file URLs, where PathToFileUrl puts it in place of the drive's
    // colon.
    const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~' || c == '/' ||
                      (fileUrl && c == '|');
    if (keep) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

std::string PathToFileUrl(const std::string& path) {
  if (path.empty()) return path;
  std::string url = path;
  if (url.size() > 1 && url[1] == ':') {
    url[1] = '|';
    url = "file:///" + url;
  } else if (url[0] == '/') {
    // A native absolute path: the page is opened from disk, so the link needs
    // the scheme to reach a file outside the album.
    url = "file://" + url;
  }
  for (char& c : url)
    if (c == '\\') c = '/';
  return url;
}

CAlbumPageWriter::CAlbumPageWriter(AlbumTexts texts, std::string productKey,
                                   std::string versionKey)
    : texts_(std::move(texts)),
      productKey_(std::move(productKey)),
      versionKey_(std::move(versionKey)) {}

void CAlbumPageWriter::SetPageKind(int kind, bool autoAdvance, int seconds) {
  kind_ = kind;
  autoAdvance_ = autoAdvance;
  seconds_ = seconds;
}

namespace {
// A position past the end counts as an empty entry, so a link list may be shorter than the layout
// asks for. The reference points into the vector or to a static string, so it must not be kept
// across a change of the vector.
const std::string& Entry(const std::vector<std::string>& v, size_t i) {
  static const std::string empty;
  return i < v.size() ? v[i] : empty;
}
}  // namespace

// Finds the link a page moves on to by itself, from the same slots that NavigatorCell draws. In
// style 2, slots 0 to 9 hold the pages of the current group of ten: page 3 sits in slot 2 and goes
// to slot 3, while page 10 needs slot 12, the link past the group. If that is empty, slot 10 is
// tried and then slot 0.
std::string CAlbumPageWriter::AutoAdvanceTarget() const {
  const auto& l = page_.links;
  if (l.empty()) return {};
  if (page_.navigatorStyle == 2) {
    const int current = page_.currentPage;
    const size_t pos = current % 10 == 0 ? 12 : static_cast<size_t>(current % 10);
    if (!Entry(l, pos).empty()) return Entry(l, pos);
    return !Entry(l, 10).empty() ? Entry(l, 10) : Entry(l, 0);
  }
  const size_t offset = page_.navigatorStyle == 0 ? 1 : 0;
  if (l.size() <= offset) return {};
  const size_t n = l.size() - offset;
  // With five or more links a thumbnails link sits before the next link and moves it from 2 to 3.
  // Style 0 shifts everything by one, because its slot 0 names the navigator picture.
  const size_t next = offset + (n >= 5 ? 3 : 2);
  if (!Entry(l, next).empty()) return Entry(l, next);
  return Entry(l, offset);  // the last page goes back to the first
}

std::string CAlbumPageWriter::Head(bool sound, const std::string& soundPage) const {
  std::string h = "<head>\r\n";
  if (page_.header)
    h += "<title> " + HtmlText(Entry(page_.headerCaption.texts, 0)) + "</title>\r\n";
  if (autoAdvance_) {
    // The refresh element is written only when there is a target, so a page without links stays
    // open.
    const std::string target = AutoAdvanceTarget();
    if (!target.empty()) h += FormatText(T(kTextRefresh), {seconds_, UrlReference(target)});
  }
  h += T(kTextCharset);
  h += FormatText(T(kTextGenerator), {HtmlText(productKey_), HtmlText(versionKey_)});
  if (sound) h += FormatText(T(kTextSoundElement), {UrlReference(soundPage), 190, 50});
  h += "</head>";
  return h;
}

// Leaves the table open: the caller writes the rows and the closing tag. A style other than 0
// selects the texture. The colour is printed as six hex digits, so it must already be in HTML's
// red, green, blue order.
std::string CAlbumPageWriter::BandTable(int height, bool bgOn, const AlbumBackground& bg) const {
  std::string t = "<table " + AttrText(10, 0) + AttrText(9, height) + AttrText(7, 100);
  if (bgOn) {
    if (bg.style)
      t += " background=\"" + UrlReference(bg.texture) + "\"";
    else
      t += FormatText(" bgcolor=#%06x", {static_cast<long long>(bg.color)});
  }
  return t + ">\r\n";
}

std::string CAlbumPageWriter::EmptyCell(int w, int h) const {
  return "<td " + AttrText(7, w) + AttrText(9, h) + "></td>";
}

std::string CAlbumPageWriter::TextCell(int w, const std::string& text) const {
  return "<td " + AttrText(7, w) + AttrText(5, 0) + ">" + text + "</td>";
}

// With markup true the text goes in unescaped and must already be HTML, which is what Grid asks
// for; the bands pass false and have their titles escaped here. A missing caption still yields a
// cell, so the row keeps its column count.
std::string CAlbumPageWriter::CaptionCell(int w, int align, int valign, const AlbumCaption& c,
                                          size_t k, bool markup) const {
  if (k >= c.texts.size()) return TextCell(w, "<br>");
  std::string s = "<td " + AttrText(7, w) + AttrText(align, 0) + AttrText(valign, 0) + ">";
  if (c.bold) s += "<b>";
  if (c.italic) s += "<I>";
  s += FormatText(T(kTextFont), {HtmlText(c.faceName), c.size, static_cast<long long>(c.color)});
  s += markup ? c.texts[k] : HtmlText(c.texts[k]);
  s += "</font>";
  if (c.italic) s += "</I>";
  if (c.bold) s += "</b>";
  return s + "</td>\r\n";
}

// Writes picture k with its link, if it has one. Only kind 1 with fit set writes a size; a picture
// that cannot be measured keeps -1 for both sides, and AttrText then leaves them out.
std::string CAlbumPageWriter::PictureCell(int w, int align, int valign, size_t k) const {
  std::string s = "<td " + AttrText(7, w) + AttrText(align, 0) + AttrText(valign, 0) + ">";
  std::string link = Entry(grid_.links, k);
  if (!link.empty()) {
    if (grid_.fileUrlLinks) link = PathToFileUrl(link);
    s += FormatText(T(kTextLink), {UrlReference(link), HtmlText(grid_.cellTarget)});
  }
  const std::string& name = Entry(grid_.pictures, k);
  if (kind_ == 1 && grid_.fit) {
    int width = -1, height = -1;
    std::string ref = name;
    // A source picture is measured at its own path and needs a file URL. One in the album is
    // measured under folder_ but named without it, so the reference stays relative to the page.
    if (grid_.sourcePaths) {
      FitPictureToScreen(name, width, height);
      ref = PathToFileUrl(name);
    } else {
      FitPictureToScreen(folder_ + name, width, height);
    }
    s += "<img src=\"" + UrlReference(ref) + "\" " + AttrText(9, height) + AttrText(8, width) +
         ">";
  } else {
    s += "<img src=\"" + UrlReference(name) + "\" >";
  }
  if (!link.empty()) s += "</a>";
  return s + "</td>\r\n";
}

// Draws the links to other pages: style 0 is a picture with click areas, style 2 a row of page
// numbers, and other values give a row of words. In the picture and the words, a slot without a
// link keeps its place but leads nowhere; in style 2 it is left out.
std::string CAlbumPageWriter::NavigatorCell(int w) const {
  const auto& l = page_.links;
  if (l.empty()) return TextCell(w, "<br>");
  std::string s = FormatText("<td width=%d%% align=center>", {w});
  const std::string& target = page_.navigatorTarget;
  if (page_.navigatorStyle == 2) {
    auto linked = [&](const std::string& entry, const std::string& text) {
      return FormatText("<a href=\"%s\" target=%s>%s</a>", {UrlReference(entry), target, text});
    };
    if (!Entry(l, 14).empty()) s += linked(Entry(l, 14), T(kTextUp)) + " ";
    if (!Entry(l, 11).empty()) s += linked(Entry(l, 11), "&lt;") + " ";
    // Page 17 gives 10, so the slots are numbered 11 to 20. Subtracting 1 before dividing keeps
    // page 20 in that group.
    const int group = 10 * ((page_.currentPage - 1) / 10);
    for (size_t pos = 0; pos < 10; ++pos) {
      if (Entry(l, pos).empty()) continue;
      const int number = group + static_cast<int>(pos) + 1;
      const std::string text = std::to_string(number);
      s += (number == page_.currentPage ? text : linked(Entry(l, pos), text)) + " ";
    }
    if (!Entry(l, 12).empty()) s += linked(Entry(l, 12), "&gt;") + " ";
    return s + "</td>\r\n";
  }
  struct Button { unsigned caption; int left, right; };
  const size_t offset = page_.navigatorStyle == 0 ? 1 : 0;
  const size_t n = l.size() > offset ? l.size() - offset : 0;
  std::vector<Button> buttons;
  // Each pair holds the left and right edge of a button in the navigator picture, 24 wide with
  // gaps of 5, so these numbers must match the picture that slot 0 names. The button order must
  // match the slot numbers used in AutoAdvanceTarget.
  if (n >= 5)
    buttons = {{kTextFirst, 0, 24}, {kTextPrevious, 29, 53}, {kTextThumbnails, 58, 82},
               {kTextNext, 87, 111}, {kTextLast, 116, 140}};
  else
    buttons = {{kTextFirst, 0, 24}, {kTextPrevious, 29, 53}, {kTextNext, 58, 82},
               {kTextLast, 87, 111}};
  if (page_.navigatorStyle == 0) {
    s += FormatText(T(kTextNavigatorPicture), {UrlReference(Entry(l, 0))});
    s += "<map name=\"map\">\r\n";
    for (size_t i = 0; i < buttons.size(); ++i) {
      const std::string& entry = Entry(l, offset + i);
      const std::string attrs =
          entry.empty() ? std::string(" ")
                        : FormatText("a href=\"%s\" target=%s", {UrlReference(entry), target});
      s += FormatText(T(kTextArea), {buttons[i].left, 0, buttons[i].right, 21, attrs,
                                     T(buttons[i].caption)});
    }
    s += "</map>\r\n";
  } else {
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (i) s += " | ";
      const std::string& entry = Entry(l, offset + i);
      const std::string caption = T(buttons[i].caption);
      s += entry.empty() ? caption
                         : FormatText("<a href=\"%s\" target=%s>%s</a>",
                                      {UrlReference(entry), target, caption});
    }
  }
  return s + "</td>\r\n";
}

void CAlbumPageWriter::HeaderBand() {
  const bool list = !page_.links.empty();
  text_ += BandTable(51, page_.headerBgOn, page_.headerBg);
  text_ += "<tr>\r\n";
  const std::string counter =
      TextCell(20, FormatText("%d of %d", {page_.currentPage, page_.pageCount}));
  // Without a title, a kind 0 page of one column puts the navigator in a row above the counter,
  // and one of a single row spreads the two over the full width with a blank cell between them.
  if (kind_ == 0 && !page_.header && page_.navigation && list) {
    if (grid_.columns == 1) {
      text_ += NavigatorCell(20) + "</tr>\r\n" + "<tr>\r\n" + counter;
    } else if (grid_.rows == 1) {
      text_ += counter + TextCell(60, "<br>") + NavigatorCell(20);
    }
  } else if (page_.navigation && list) {
    text_ += counter;
    text_ += page_.header ? CaptionCell(60, 5, 2, page_.headerCaption, 0, false)
                          : TextCell(60, "<br>");
    text_ += NavigatorCell(20);
  } else if (page_.header && !page_.navigation && !list) {
    text_ += CaptionCell(100, 5, 2, page_.headerCaption, 0, false);
  }
  text_ += "</tr>\r\n</table>\r\n";
}

// Cell c of row r shows picture c + r * columns, counted from 0: with 4 columns, the second cell
// of the third row is picture 9. Cells past the last picture are written empty to keep the table
// regular. Counts below 1 are raised to 1, which also keeps the width divisions away from zero.
void CAlbumPageWriter::Grid() {
  const int columns = std::max(grid_.columns, 1);
  const int rows = std::max(grid_.rows, 1);
  text_ += kind_ == 0 ? FormatText("<table border=0 width=%d%% align=center>\r\n", {100})
                      : std::string("<table border=0 align=center>\r\n");
  const size_t n = grid_.pictures.size();
  // Maps a setting of 0, 1 or 2 to AttrText's kinds 4 to 6, which are left, center and right.
  auto alignKind = [](int setting, int fallback) {
    return setting >= 0 && setting <= 2 ? 4 + setting : fallback;
  };
  if (grid_.captions && grid_.captionsBeside) {
    // Each column splits into a picture part and a caption part: 4 columns with a share of 0.5
    // give 12.5 each, cut to 12 percent. The share must lie between 0 and 1 for both to get room.
    const int P = static_cast<int>(100.0f / static_cast<float>(columns) * grid_.share);
    const int Q = static_cast<int>(100.0f / static_cast<float>(columns) * (1.0f - grid_.share));
    // This row of empty cells fixes the column widths at the top and is repeated as the gap below
    // each picture row.
    std::string sizing = "<tr>\r\n";
    for (int c = 0; c < columns; ++c) sizing += EmptyCell(P, 15) + EmptyCell(Q, 15);
    sizing += "</tr>\r\n";
    text_ += sizing;
    for (int r = 0; r < rows; ++r) {
      text_ += "<tr>\r\n";
      for (int c = 0; c < columns; ++c) {
        const size_t k = static_cast<size_t>(c + r * columns);
        if (k >= n) {
          text_ += EmptyCell(P, 0) + EmptyCell(Q, 0);
        } else {
          text_ += PictureCell(P, 6, 1, k) + CaptionCell(Q, 4, 1, grid_.caption, k, true);
        }
      }
      text_ += "</tr>\r\n" + sizing;
      // Rows after the last picture are dropped here, whereas the other layout writes all its
      // rows.
      if (static_cast<size_t>((r + 1) * columns) >= n) break;
    }
  } else {
    const int B = 100 / columns;
    std::string sizing = "<tr>\r\n";
    for (int c = 0; c < columns; ++c) sizing += EmptyCell(B, 15);
    sizing += "</tr>\r\n";
    text_ += sizing;
    for (int r = 0; r < rows; ++r) {
      text_ += "<tr>\r\n";
      for (int c = 0; c < columns; ++c) {
        const size_t k = static_cast<size_t>(c + r * columns);
        if (k >= n)
          text_ += EmptyCell(B, 0);
        else if (grid_.captions)
          text_ += PictureCell(B, kind_ == 0 ? alignKind(grid_.pictureAlign, 4) : 5, 3, k);
        else
          text_ += PictureCell(B, 5, 2, k);
      }
      text_ += "</tr>\r\n";
      // Captions take a second table row with the same index, so each stands under its picture.
      if (grid_.captions) {
        text_ += "<tr>\r\n";
        for (int c = 0; c < columns; ++c) {
          const size_t k = static_cast<size_t>(c + r * columns);
          if (k >= n)
            text_ += EmptyCell(B, 0);
          else
            text_ += CaptionCell(B, kind_ == 0 ? 4 : alignKind(grid_.captionAlign, 5), 1,
                                 grid_.caption, k, true);
        }
        text_ += "</tr>\r\n";
      }
      text_ += sizing;
    }
  }
  text_ += "</table>\r\n";
}

void CAlbumPageWriter::FooterBand() {
  text_ += BandTable(-1, footer_.bgOn, footer_.bg);
  text_ += "<tr>\r\n";
  text_ += CaptionCell(100, 5, 2, footer_.caption, 0, false);
  text_ += "</tr>\r\n</table>\r\n";
}

void CAlbumPageWriter::BuildPage() {
  text_ = "<html>\r\n" + Head(false, {});
  if (grid_.pageBgOn && grid_.pageBg.style)
    text_ += "\r\n<body background=\"" + UrlReference(grid_.pageBg.texture) + "\">\r\n";
  else if (grid_.pageBgOn)
    text_ += FormatText("\r\n<body bgcolor=#%06x>\r\n", {static_cast<long long>(grid_.pageBg.color)});
  else
    text_ += "\r\n<body>\r\n";
  // A header without a title (blanks only) has nothing to show: no band for it.
  const std::string& title = Entry(page_.headerCaption.texts, 0);
  const bool titled = page_.header && title.find_first_not_of(" \t\r\n") != std::string::npos;
  // Navigation or links bring the band in even without a title, because the counter and the
  // navigator are drawn there.
  if (titled || page_.navigation || !page_.links.empty()) HeaderBand();
  Grid();
  if (footer_.footer) FooterBand();
  text_ += "</body>\r\n</html>";
}

// A split of 0 or 100 gives one frame the whole window. It is then written as rows whatever
// columns says, and noresize keeps the hidden frame from being dragged open. A percent outside 0
// to 100 writes the head and no frames.
void CAlbumPageWriter::BuildFramesPage(bool columns, int percent, const std::string& firstName,
                                       const std::string& secondName,
                                       const std::string& firstSource,
                                       const std::string& secondSource,
                                       const std::string& soundPage) {
  text_ = "<html>\r\n" + Head(!soundPage.empty(), soundPage);
  if (percent >= 0 && percent <= 100) {
    const bool fixed = percent == 100 || percent == 0;
    text_ += "\r\n<frameset " + AttrText(fixed ? 11 : (columns ? 12 : 11), percent) + ">\r\n";
    const std::string extra = fixed ? "noresize" : "";
    text_ += FormatText(T(kTextFrame), {HtmlText(firstName), UrlReference(firstSource), extra});
    text_ += FormatText(T(kTextFrame), {HtmlText(secondName), UrlReference(secondSource), extra});
    text_ += "</frameset>\r\n";
  }
  text_ += "\r\n</html>";
}

void CAlbumPageWriter::BuildSoundPage(const std::string& music, int width, int height) {
  text_ = "<html>\r\n" + Head(false, {}) + "<body>\r\n" +
          FormatText(T(kTextSoundPage), {UrlReference(music), width, height}) + "\r\n</body>\r\n</html>";
}

// Returns 1 only after a successful commit, and 0 if the file cannot be opened or committed.
int CAlbumPageWriter::SaveToFile(const std::string& path) const {
  std::error_code ec;
  platform::AtomicFileWriter out;
  out.SetFlush(false);  // a page can always be made again
  if (!out.Open(path, ec)) return 0;
  out.Write(text_);
  return out.Commit(ec) ? 1 : 0;
}

// Without a size reader, or when it fails on the file, both results stay -1 and the picture is
// written without a size.
void CAlbumPageWriter::FitPictureToScreen(const std::string& path, int& width, int& height) const {
  width = height = -1;
  int w = 0, h = 0;
  if (!sizeReader_ || !sizeReader_(path, w, h)) return;
  FitSizeToScreen(w, h, grid_.screenWidth, grid_.screenHeight, width, height);
}

}  // namespace albumgen
