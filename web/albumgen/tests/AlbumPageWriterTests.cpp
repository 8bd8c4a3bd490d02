/*
 * Builds album pages in memory and checks their text, mostly by searching for exact fragments. A
 * CAlbumPageWriter is first given its settings through the Set methods; BuildPage then turns them
 * into a page that Text() returns, and a further build replaces that text. Frame and sound pages
 * take their contents as arguments instead. The last test parses finished pages back into tags and
 * attributes, to show that odd file names and typed texts stay where they were put.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "albumgen/AlbumPageWriter.h"

using namespace albumgen;

TEST(AlbumPageWriter, AttributeFragments) {
  // Kind 12 gives the second column the rest of 100, so 25 becomes 25 and 75 percent. Kind 9 with
  // -1 and kind 13 with 5 yield a lone space, not an attribute.
  struct Case { int kind, value; const char* text; };
  const Case cases[] = {
      {1, 0, " valign=top"},   {6, 0, " align=right"},  {7, 25, " width=25%"},
      {8, 819, " width=819"},  {9, -1, " "},            {10, 0, " border=0"},
      {11, 100, " rows=\"*,0\""}, {11, 0, " rows=\"0,*\""}, {12, 25, " cols=\"25%,75%\""},
      {13, 5, " "},
  };
  for (const Case& c : cases) EXPECT_EQ(AttrText(c.kind, c.value), c.text) << c.kind;
}

#include "AlbumTestSupport.h"

namespace {

CAlbumPageWriter Writer() {
  const AlbumResources r = albumtest::Resources();
  return CAlbumPageWriter(r.text, "VMB", "1.0");
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes one character after the start of each match, so overlapping matches count
  // too: aa occurs twice in aaa.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(AlbumPageWriter, GridRowsWithoutCaptions) {
  CAlbumPageWriter w = Writer();
  AlbumGridInfo g;
  g.columns = 4;
  g.rows = 2;
  g.pictures = {"a", "b", "c", "d", "e", "f"};
  g.links.resize(6);
  w.SetGridInfo(g);
  w.BuildPage();
  const std::string& t = w.Text();
  EXPECT_EQ(Count(t, "<td  width=25% height=15></td>"), 3u * 4u);  // three sizing rows
  // Two rows of four make eight cells; six pictures leave two cells without one.
  EXPECT_EQ(Count(t, "<td  width=25% height=0></td>"), 2u);       // the empty end of row two
  EXPECT_EQ(Count(t, "<td  width=25% align=center valign=middle><img src="), 6u);
  EXPECT_EQ(t.find("<table border=0 width=100% align=center>\r\n<tr>\r\n<td  width=25% height=15>"),
            t.find("<table border=0 width=100%"));
}

TEST(AlbumPageWriter, AHeaderWithoutATitleDrawsNoBand) {
  struct Case {
    std::vector<std::string> texts;
    bool band;
  } cases[] = {{{}, false}, {{""}, false}, {{"  "}, false}, {{"Harbour"}, true}};
  for (const Case& c : cases) {
    CAlbumPageWriter w = Writer();
    AlbumPageInfo p;
    p.header = true;
    p.headerCaption.texts = c.texts;
    // The background is on in each case, so only the missing or blank title can keep the band
    // away.
    p.headerBgOn = true;
    w.SetPageKind(0, true, 5);
    w.SetPageInfo(p);
    AlbumGridInfo g;
    g.pictures = {"a"};
    g.links.resize(1);
    w.SetGridInfo(g);
    w.BuildPage();
    EXPECT_EQ(Count(w.Text(), "height=51"), c.band ? 1u : 0u) << ::testing::PrintToString(c.texts);
  }
}

TEST(AlbumPageWriter, CaptionsBesideShareTheCell) {
  CAlbumPageWriter w = Writer();
  AlbumGridInfo g;
  // Captions beside the pictures double the cells: 3 columns give 6, and 100 / 6 rounds down to 16
  // percent.
  g.columns = 3;
  g.rows = 3;
  g.captions = true;
  g.captionsBeside = true;
  g.pictures = {"a", "b"};
  g.links.resize(2);
  g.caption.texts = {"one", "two"};
  w.SetGridInfo(g);
  w.BuildPage();
  const std::string& t = w.Text();
  EXPECT_NE(t.find("<td  width=16% align=right valign=top><img src=\"a\" ></td>"), std::string::npos) << t;
  EXPECT_NE(t.find("<td  width=16% align=left valign=top><font"), std::string::npos);
  // The rows stop after the one holding the last picture: one row of cells.
  EXPECT_EQ(Count(t, "<td  width=16% height=15></td>"), 2u * 6u);  // two sizing rows
}

TEST(AlbumPageWriter, FramesPages) {
  CAlbumPageWriter w = Writer();
  w.BuildFramesPage(true, 25, "thumbnail", "image", "Thum1.html", "Image1.html", "");
  EXPECT_NE(w.Text().find("<frameset  cols=\"25%,75%\">\r\n"), std::string::npos);
  EXPECT_EQ(w.Text().find("noresize"), std::string::npos);
  // With 100 the frames split into rows instead, and the second row gets no height.
  w.BuildFramesPage(true, 100, "thumbnail", "image", "Thum1.html", "Image1.html", "bgsound.html");
  EXPECT_NE(w.Text().find("<frameset  rows=\"*,0\">\r\n"), std::string::npos);
  EXPECT_EQ(Count(w.Text(), "noresize"), 2u);
  EXPECT_NE(w.Text().find("bgsound.html"), std::string::npos);
}

TEST(AlbumPageWriter, Navigators) {
  // Six entries: five buttons, the third to the thumbnails.
  CAlbumPageWriter w = Writer();
  AlbumPageInfo p;
  p.navigation = true;
  p.pageCount = 3;
  p.currentPage = 2;
  p.navigatorTarget = "thumbnail";
  // The first entry is the button picture, the rest are the targets. On page 2 of 3 the first and
  // the previous page coincide, and so do the next and the last.
  p.links = {"navigator_t.gif", "Image1.html", "Image1.html", "Thum1.html", "Image3.html",
             "Image3.html"};
  w.SetPageKind(1, false, 0);
  w.SetPageInfo(p);
  w.BuildPage();
  EXPECT_EQ(Count(w.Text(), "<area "), 5u);
  EXPECT_NE(w.Text().find("coords=\"58,0,82,21\" a href=\"Thum1.html\" target=thumbnail alt=\"Thumbnails\""),
            std::string::npos) << w.Text();
  EXPECT_NE(w.Text().find("2 of 3"), std::string::npos);

  // Numbered, page 12 of 25.
  std::vector<std::string> pages;
  for (int i = 1; i <= 25; ++i) pages.push_back("T" + std::to_string(i) + ".html");
  p.links.clear();
  MakeNavigationLinks(pages, {}, 2, 11, p.links);
  p.navigatorStyle = 2;
  p.pageCount = 25;
  p.currentPage = 12;
  w.SetPageInfo(p);
  w.BuildPage();
  const std::string& t = w.Text();
  // Numbers come in tens, here 11 to 20, with the current page as plain text. The less-than link
  // goes to T1 and the greater-than link to T21, the first pages of the tens on either side.
  EXPECT_NE(t.find("<a href=\"T1.html\" target=thumbnail>&lt;</a> "
                   "<a href=\"T11.html\" target=thumbnail>11</a> 12 "
                   "<a href=\"T13.html\" target=thumbnail>13</a> "),
            std::string::npos) << t;
  EXPECT_NE(t.find("<a href=\"T20.html\" target=thumbnail>20</a> "
                   "<a href=\"T21.html\" target=thumbnail>&gt;</a> </td>"),
            std::string::npos);
  EXPECT_EQ(t.find(">10</a>"), std::string::npos);
  EXPECT_EQ(t.find(">21</a>"), std::string::npos);
}

TEST(AlbumPageWriter, AutoAdvanceGoesToTheNextPageAndWrapsAround) {
  CAlbumPageWriter w = Writer();
  AlbumPageInfo p;
  p.navigation = true;
  p.navigatorStyle = 1;
  // The two empty entries mean there is no page to go on to, so the refresh falls back to the
  // first entry; the 7 given to SetPageKind is its delay.
  p.links = {"I1.html", "I2.html", "", ""};  // the last page
  w.SetPageKind(1, true, 7);
  w.SetPageInfo(p);
  w.BuildPage();
  EXPECT_NE(w.Text().find("content=\"7; url=I1.html\""), std::string::npos);
  p.links.clear();  // a show of one picture
  w.SetPageInfo(p);
  w.BuildPage();
  EXPECT_EQ(w.Text().find("refresh"), std::string::npos);
}

TEST(AlbumPageWriter, PicturesFitTheScreen) {
  int width = 0, height = 0;
  // Width decides here: 2000 is cut to 819, about 80 percent of 1024, and the height follows as
  // 819 * 1000 / 2000, cut down to 409.
  FitSizeToScreen(2000, 1000, 1024, 768, width, height);
  EXPECT_EQ(width, 819);
  EXPECT_EQ(height, 409);
  FitSizeToScreen(400, 300, 1024, 768, width, height);
  EXPECT_EQ(width, 400);
  // Here the height decides, since 600 is already below 819: 1200 becomes 476 and the width
  // follows as 238.
  FitSizeToScreen(600, 1200, 1024, 768, width, height);
  EXPECT_EQ(height, 476);
  EXPECT_EQ(width, 238);
  // No width means no ratio to scale by, so the result is -1.
  FitSizeToScreen(0, 10, 1024, 768, width, height);
  EXPECT_EQ(width, -1);

  CAlbumPageWriter w = Writer();
  // The reader stands in for opening a file and knows one path, so the size in the page proves it
  // was asked for exactly that one.
  w.SetSizeReader([](const std::string& path, int& pw, int& ph) {
    if (path != "/pics/wide.jpg") return false;
    pw = 2000;
    ph = 1000;
    return true;
  });
  AlbumGridInfo g;
  g.fit = true;
  g.sourcePaths = true;
  g.screenWidth = 1024;
  g.screenHeight = 768;
  g.pictures = {"/pics/wide.jpg"};
  g.links.resize(1);
  w.SetPageKind(1, false, 0);
  w.SetGridInfo(g);
  w.BuildPage();
  EXPECT_NE(w.Text().find("<img src=\"file:///pics/wide.jpg\"  height=409 width=819>"),
            std::string::npos) << w.Text();
  EXPECT_EQ(PathToFileUrl("C:\\dir\\x.jpg"), "file:///C|/dir/x.jpg");
}

TEST(AlbumPageWriter, FormatTextTakesOnlyItsArguments) {
  EXPECT_EQ(FormatText("%s-%d-%06x-%%", {"a", 5, 0x203040}), "a-5-203040-%");
  // Placeholders without an argument become empty, which leaves the two spaces after the word.
  EXPECT_EQ(FormatText("%s %s %d", {"only"}), "only  ");
  // An argument of the wrong type is dropped, not reinterpreted.
  EXPECT_EQ(FormatText("%d", {"text"}), "");
  EXPECT_EQ(FormatText("%q", {}), "%q");
}

namespace {

// What the writer itself puts into a page; anything else came from a name
// or a text that broke out of its place.
const std::set<std::string> kOwnTags = {"html", "head",  "title", "meta", "body", "table", "tr",
                                        "td",   "img",   "a",     "font", "b",    "i",     "br",
                                        "map",  "area",  "frameset", "frame", "embed"};
// A bare a counts as an attribute because the navigator's area tags carry one before href.
const std::set<std::string> kOwnAttributes = {
    "src",  "href",   "target", "usemap", "border", "alt",     "width",      "height",
    "align", "valign", "background", "bgcolor", "face", "size", "color",  "name",
    "shape", "coords", "a",      "http-equiv", "content", "rows",    "cols",   "noresize",
    "autostart", "loop"};

// Every tag and attribute of `page` is the writer's own, and every reference
// reads back as `name` (or as /pics/`name`, a source file linked by a file
// URL).
void ExpectNameStaysInItsPlace(const std::string& page, const std::string& name) {
  for (const albumtest::Tag& tag : albumtest::StartTags(page)) {
    EXPECT_TRUE(kOwnTags.count(tag.name)) << "<" << tag.name << "> in\n" << page;
    for (const auto& [attribute, value] : tag.attributes) {
      EXPECT_TRUE(kOwnAttributes.count(attribute)) << attribute << " in\n" << page;
      std::string reference = value;
      // A refresh holds its address inside the content value: from "5; url=x" the reference is x.
      // Attributes that hold no address are passed over.
      if (attribute == "content" && value.find("url=") != std::string::npos)
        reference = value.substr(value.find("url=") + 4);  // the page that follows
      else if (attribute != "src" && attribute != "href" && attribute != "background")
        continue;
      if (reference.empty()) continue;
      if (reference.rfind("file://", 0) == 0) reference.erase(0, 7);
      // This looks at the reference before decoding: a raw colon would let a browser take the part
      // ahead of it as a scheme, as in the javascript name, while an encoded colon is only part of
      // the name.
      EXPECT_EQ(reference.find(':'), std::string::npos) << value;
      const std::string back = albumtest::DecodePercent(reference);
      EXPECT_TRUE(back == name || back == "/pics/" + name) << value << " for " << name;
    }
  }
}

}  // namespace

// A picture, page, texture or sound file may be called anything a file can
// be called, and the header and footer are texts the user typed: a browser
// reading the page must see them as names and texts, never as markup.
TEST(AlbumPageWriter, NamesAndTextsStayInTheirPlace) {
  // The names try, in turn, to close a quoted attribute, to mix in tags, percent signs and URL
  // delimiters, to pass as a scheme, and to end an unquoted attribute.
  const std::string names[] = {
      "x\" onerror=\"alert(document.domain)\" y=\".jpg",
      "it's <b>bold</b> & 50% off #1?.jpg",
      "javascript:alert(1).jpg",
      "x onerror=alert(1).jpg",
  };
  const std::string text = "</title><script>alert(\"x\")</script> & 'so' <b>on</b>";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    CAlbumPageWriter w = Writer();
    w.SetSizeReader([](const std::string&, int& pw, int& ph) {
      pw = 100;
      ph = 80;
      return true;
    });
    AlbumPageInfo p;
    p.navigation = true;
    p.pageCount = 2;
    p.currentPage = 1;
    p.header = true;
    p.headerCaption.texts = {text};
    p.headerCaption.faceName = "Arial\" onmouseover=\"alert(1)";
    p.headerBgOn = true;
    p.headerBg.style = 1;
    p.headerBg.texture = name;
    p.navigatorTarget = "thumbnail";
    for (int style : {0, 1, 2}) {
      p.navigatorStyle = style;
      p.links = style == 2 ? std::vector<std::string>(15, name)
                           : std::vector<std::string>{name, "", "", name, name};
      AlbumGridInfo g;
      g.captions = true;
      g.pictures = {name};
      g.links = {name};
      g.caption.texts = {"1.<br>"};
      g.pageBgOn = true;
      g.pageBg.style = 1;
      g.pageBg.texture = name;
      AlbumFooterInfo f;
      f.footer = true;
      f.caption.texts = {text};
      w.SetPageKind(0, true, 5);
      w.SetPageInfo(p);
      w.SetGridInfo(g);
      w.SetFooterInfo(f);
      w.BuildPage();
      ExpectNameStaysInItsPlace(w.Text(), name);
      // The text contains a closing title tag; written raw, it would end the title early and the
      // text read back would be cut short.
      EXPECT_EQ(albumtest::TitleText(w.Text()), " " + text);
      EXPECT_NE(w.Text().find("1.<br>"), std::string::npos);  // captions are markup

      // An image page fitted to the screen shows the source file itself.
      g.fit = true;
      g.sourcePaths = true;
      g.pictures = {"/pics/" + name};
      g.fileUrlLinks = true;
      g.links = {"/pics/" + name};
      w.SetPageKind(1, false, 0);
      w.SetGridInfo(g);
      w.BuildPage();
      ExpectNameStaysInItsPlace(w.Text(), name);
    }

    w.BuildFramesPage(false, 25, "thumbnail", "image", name, name, "");
    ExpectNameStaysInItsPlace(w.Text(), name);
    w.BuildSoundPage(name, 150, 40);
    ExpectNameStaysInItsPlace(w.Text(), name);
    // The sound page's name goes into a script's string.
    w.BuildFramesPage(false, 25, "thumbnail", "image", name, name, name);
    const std::string& t = w.Text();
    const size_t open = t.find("window.open(\"");
    ASSERT_NE(open, std::string::npos) << t;
    const size_t from = open + 13;
    // The literal runs to the next quote; a raw quote in the name would cut it short, and the last
    // comparison would fail.
    const std::string literal = t.substr(from, t.find('"', from) - from);
    // A backslash would start a script escape and a less-than sign could begin a closing script
    // tag, so these must arrive percent-encoded.
    EXPECT_EQ(literal.find_first_of("\\<>'"), std::string::npos) << literal;
    EXPECT_EQ(albumtest::DecodePercent(literal), name);
  }
}
