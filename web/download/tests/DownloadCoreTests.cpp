// The downloader's display-free pieces: Base64, the link extractor, the file
// names, the log lines and the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "download/Base64Coder.h"
#include "download/DownloadFiles.h"
#include "download/DownloadSettings.h"
#include "download/DownloadUrl.h"
#include "download/LinkExtractor.h"
#include "platform/Passwords.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"

namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // The test vectors of RFC 4648, section 10.
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
      {"ab", "YWI="}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(CBase64Coder::EncodeText(plain), encoded) << plain;
    EXPECT_EQ(CBase64Coder::DecodeText(encoded), plain) << encoded;
  }
}

TEST(Base64, DecodingSkipsWhiteSpaceAndForeignCharactersAndKeepsBinaryBytes) {
  EXPECT_EQ(CBase64Coder::DecodeText("YW Jj"), "abc");
  EXPECT_EQ(CBase64Coder::DecodeText("Zm9v\r\nYmFy\t"), "foobar");
  EXPECT_EQ(CBase64Coder::DecodeText("Zm9v*YmFy"), "foobar");
  EXPECT_EQ(CBase64Coder::DecodeText("Zm9vYg"), "foob");  // incomplete final group
  const std::string binary("\x00\xff\x10\x80", 4);
  EXPECT_EQ(CBase64Coder::DecodeText(CBase64Coder::EncodeText(binary)), binary);
  // Results are zero-terminated and a coder is reusable.
  CBase64Coder coder;
  coder.Encode(std::string(5000, 'x').c_str());
  coder.Encode("ab");
  EXPECT_STREQ(coder.GetEncoded(), "YWI=");
}

TEST(LinkExtractor, ReadsTheLinkOfEachLinkTagAndFilesPagesApartFromFiles) {
  CLinkExtractor x;
  x.SetPage("http", "s.example", "/dir/index.htm");
  const std::string page =
      "<html><BODY background=\"bg.png\"><a href=\"page.html\">p</a>"
      "<A HREF=\"../img/a.gif\"><img src=\"Pic.JPG\" alt=\"x\"></A>"
      "<a href='single.html'>no</a><a href=unquoted.html>no</a>"
      "<area href=\"/map/\"><link rel=\"x\" href=\"style.css\"><object codebase=\"x.cab\">"
      "<base href=\"http://other/\"><p title=\"href=&quot;\">"
      "<script>document.write('<a href=\"script.html\">')</script>"
      "<!-- <a href=\"comment.html\"> -->"
      "<a href=\"page.html#top\"><a href=\"page.html?x=1\"><a href=\"/\"><a href=\"/a.php\">"
      "<a href=\"javascript:go()\"><a href=\"ftp://f.example/x.jpg\"><a href=\"mailto:a@b\">"
      "<a href=\"https://t.example:8443/x.jpg\"><a href=\"//cdn.example/c.png\"><body>";
  x.Parse(page.data(), page.size());
  const std::vector<std::string> files = {
      "http://s.example/dir/bg.png",      "http://s.example/img/a.gif",    "http://s.example/dir/Pic.JPG",
      "http://s.example/dir/style.css",   "http://s.example/dir/x.cab",    "http://s.example/a.php",
      "https://t.example:8443/x.jpg",     "http://cdn.example/c.png"};
  const std::vector<std::string> pages = {"http://s.example/dir/page.html", "http://s.example/map/",
                                          "http://s.example/dir/page.html",
                                          "http://s.example/dir/page.html", "http://s.example/"};
  EXPECT_EQ(x.FileLinks(), files);
  EXPECT_EQ(x.PageLinks(), pages);
}

TEST(LinkExtractor, DotSegmentsResolveAgainstThePageFolderIntoOneAddress) {
  CLinkExtractor x;
  x.SetPage("http", "s.example", "/a/b/index.htm?from=/x/y/");
  const std::pair<const char*, const char*> cases[] = {
      {"../pics/p.jpg", "http://s.example/a/pics/p.jpg"},
      {"../../a/pics/p.jpg", "http://s.example/a/pics/p.jpg"},
      {"./../pics/./p.jpg", "http://s.example/a/pics/p.jpg"},
      {"/a/b/../pics/p.jpg", "http://s.example/a/pics/p.jpg"},
      {"http://s.example:80/a/./pics/p.jpg", "http://s.example/a/pics/p.jpg"},
      {"../../../../p.jpg", "http://s.example/p.jpg"},
      {"sub/..", "http://s.example/a/b/"},
      {".", "http://s.example/a/b/"},
      // A link to another server stays there.
      {"http://o.example/d/../p.jpg", "http://o.example/p.jpg"},
      {"//o.example/d/../e/p.jpg", "http://o.example/e/p.jpg"},
  };
  for (const auto& [link, address] : cases) EXPECT_EQ(x.ResolveLink(link), address) << link;
}

TEST(WebAddress, PathsAndPortsComeInOneForm) {
  const std::pair<const char*, const char*> paths[] = {
      {"/", "/"},           {"/a/b/../c", "/a/c"},  {"/a/./b/.", "/a/b/"}, {"/..", "/"},
      {"/a//b/../c", "/a//c"}, {"/a/..", "/"},     {"/a/b/..?q=../x", "/a/?q=../x"}, {"/.../x", "/.../x"},
  };
  for (const auto& [in, out] : paths) EXPECT_EQ(download::RemoveDotSegments(in), out) << in;
  const auto http = download::ParseWebAddress("http://h:80/a/../b.jpg");
  ASSERT_TRUE(http);
  EXPECT_EQ(http->Text(), "http://h/b.jpg");
  EXPECT_EQ(download::ParseWebAddress("https://h:443/x")->Text(), "https://h/x");
  EXPECT_EQ(download::ParseWebAddress("https://h:80/x")->Text(), "https://h:80/x");
  // Whatever parses reads back as itself (found by the fuzzer).
  for (const char* odd : {"http://h:80h:80/a", "http://:h:8http:/b", "http://h::/", "http://h:/x", "http://[::1]:80/"}) {
    const auto once = download::ParseWebAddress(odd);
    if (!once) continue;
    const auto twice = download::ParseWebAddress(once->Text());
    ASSERT_TRUE(twice) << odd;
    EXPECT_EQ(twice->Text(), once->Text()) << odd;
  }
}

TEST(LinkExtractor, AttributesAndPageKindsFollowTheirRules) {
  struct Case {
    const char* attributes;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {" href=\"a.html\"", "HREF", "a.html"},
      {" HREF = \" A b.html \" ", "HREF", "A b.html"},
      {" title=\"href\" href=\"b.html\"", "HREF", "b.html"},
      {" xhref=\"c.html\"", "HREF", "c.html"},  // the first occurrence, even inside a longer name
      {" href='d.html'", "HREF", ""},
      {" href=e.html", "HREF", ""},
      {" href=\"unterminated", "HREF", ""},
      {" src=\"x.gif\"", "HREF", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CLinkExtractor::GetAttribute(c.attributes, c.name), c.value) << c.attributes;

  for (const char* page : {"http://s/", "http://s/dir/", "http://s/a.HTM", "http://s/b.shtml", "http://s/cgi/x.pl",
                           "http://s/noext", "https://s/a.asp"})
    EXPECT_TRUE(CLinkExtractor::IsPageLink(page)) << page;
  for (const char* file : {"http://s/a.jpg", "http://s/a.php", "http://s/d.html/x.gif", "nonsense"})
    EXPECT_FALSE(CLinkExtractor::IsPageLink(file)) << file;
}

TEST(LinkExtractor, SurvivesTruncatedAndHostilePages) {
  CLinkExtractor x;
  x.SetPage("http", "s", "/");
  for (const std::string& page : {std::string("<"), std::string("<a href=\"x.jpg\""), std::string("<script><a href=\"y.jpg\">"),
                                 std::string("< < <<<>>>"), std::string(1, '\0') + "<img src=\"\x01\x7f.jpg\">"}) {
    x.SetPage("http", "s", "/");
    x.Parse(page.data(), page.size());
    EXPECT_TRUE(x.FileLinks().empty()) << page;
  }
}

TEST(WebAddress, ParsesHttpAndHttpsAndRefusesTheRest) {
  const auto a = download::ParseWebAddress("HTTPS://Host.example:8443/p/q.jpg");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scheme, "https");
  EXPECT_EQ(a->server, "Host.example:8443");
  EXPECT_EQ(a->path, "/p/q.jpg");
  EXPECT_EQ(a->Origin(), "https://host.example:8443");
  EXPECT_EQ(download::ParseWebAddress("http://h:80/")->Origin(), download::ParseWebAddress("http://H/x")->Origin());
  EXPECT_EQ(download::ParseWebAddress("http://h")->path, "/");
  for (const char* bad : {"ftp://h/x", "http:///x", "http://user:pw@h/x", "h/x", "http://h:8x/", "http://h/a\nb"})
    EXPECT_FALSE(download::ParseWebAddress(bad)) << bad;
}

// A login typed in the address goes apart from it: the address left is
// one the parser takes, and the server is what follows the last "@".
TEST(WebAddress, ALoginInTheAddressIsTakenApartFromIt) {
  const struct {
    const char* typed;
    const char* address;
    bool hasLogin;
    const char* user;
    const char* password;
  } cases[] = {
      {"http://bob:secret@host/pics/", "http://host/pics/", true, "bob", "secret"},
      {"https://bob@host:8443/a?b=c@d", "https://host:8443/a?b=c@d", true, "bob", ""},
      {"http://bob:p%40ss:w@rd@host", "http://host", true, "bob", "p@ss:w@rd"},
      {"http://b%20b:%3Ax@host/", "http://host/", true, "b b", ":x"},
      {"http://host/a@b/", "http://host/a@b/", false, "", ""},
      {"http://host/pics/", "http://host/pics/", false, "", ""},
  };
  for (const auto& c : cases) {
    const download::AddressLogin l = download::TakeLogin(c.typed);
    EXPECT_EQ(l.address, c.address) << c.typed;
    EXPECT_EQ(l.hasLogin, c.hasLogin) << c.typed;
    EXPECT_EQ(l.user, c.user) << c.typed;
    EXPECT_EQ(l.password, c.password) << c.typed;
    EXPECT_TRUE(download::ParseWebAddress(l.address)) << c.typed;
  }
}

TEST(DownloadFiles, NamesAreSafeAndNumberedAfterTheFirstDot) {
  using download::NumberedFileName;
  using download::SafeFileName;
  EXPECT_EQ(SafeFileName("/dir/a.jpg"), "a.jpg");
  EXPECT_EQ(SafeFileName("/dir/a%2Fb.jpg"), "a%2Fb.jpg");
  EXPECT_EQ(SafeFileName("/dir/..\\..\\x.jpg"), "....x.jpg");
  EXPECT_EQ(SafeFileName("/dir/a\x01\x1f" "b.jpg"), "ab.jpg");
  for (const char* refused : {"/dir/", "/dir/.", "/dir/..", "/", "/\\"})
    EXPECT_FALSE(SafeFileName(refused)) << refused;
  EXPECT_EQ(NumberedFileName("base.ext", 0), "base.ext");
  EXPECT_EQ(NumberedFileName("base.ext", 1), "base(1).ext");
  EXPECT_EQ(NumberedFileName("base.ext", 2), "base(2).ext");
  EXPECT_EQ(NumberedFileName("a.b.jpg", 1), "a(1).b.jpg");
  EXPECT_EQ(NumberedFileName("noext", 3), "noext(3)");
}

TEST(DownloadFiles, LogLinesPadTheCounterAndTheAddress) {
  EXPECT_EQ(download::FormatLogLine(0, "s/a.jpg", "Level 1  ", "Saved"),
            "  0  s/a.jpg" + std::string(53, ' ') + "Level 1  Saved");
  // An address as long as the column or longer keeps two spaces before the
  // next column.
  for (size_t length : {58u, 59u, 60u, 70u}) {
    const std::string address(length, 'x');
    const std::string line = download::FormatLogLine(1234, address, "Level 1  ", "x");
    EXPECT_EQ(line, "1234  " + address + std::string(std::max<size_t>(60 - std::min<size_t>(length, 60), 2), ' ') +
                        "Level 1  x")
        << length;
  }
}

class DownloadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", vmbtest::MakeScratchDir("runtime").c_str(), 1);
    platform::secrets::ResetPasswordStoreForTests();
    CSettingsStore store;
    store.SetProductKey(kKey);
    store.WriteString(download::kSettingsSection, nullptr, nullptr);
  }
  static constexpr char kKey[] = "Test Product\\1.0";
};

TEST_F(DownloadSettingsTest, DefaultsRoundTripAndPasswordsStayOutOfTheSettings) {
  download::DownloadSettings s;
  s.Load(kKey);
  EXPECT_EQ(s.depth, 2);
  EXPECT_TRUE(s.images && s.audio && s.video && s.jpeg && s.gif && s.otherPictures);
  EXPECT_EQ(s.sizeRule, 0);
  EXPECT_EQ(s.sizeKB, 100);
  EXPECT_EQ(s.fileCheck, 0);
  EXPECT_EQ(s.location, 0);
  EXPECT_TRUE(s.webPassword.empty() && s.proxyAddress.empty() && s.recent.empty());
  EXPECT_FALSE(s.folder.empty());

  s.address = "http://a.example/";
  s.depth = 3;
  s.audio = false;
  s.webUser = "ann";
  s.webPassword = "s3cret";
  s.proxyUser = "px";
  s.proxyPassword = "";
  s.recent = {"http://a.example/", "http://b.example/"};
  s.Save(kKey);

  CSettingsStore store;
  store.SetProductKey(kKey);
  const std::string stored = store.GetString(download::kSettingsSection, "WebPassword", "");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(CBase64Coder::DecodeText(stored).find("s3cret"), std::string::npos);
  EXPECT_EQ(download::DecodeStoredPassword(stored), "");

  download::DownloadSettings back;
  back.Load(kKey);
  EXPECT_EQ(back.address, "http://a.example/");
  EXPECT_EQ(back.depth, 3);
  EXPECT_FALSE(back.audio);
  EXPECT_EQ(back.webPassword, "s3cret");  // from the keyring (memory here)
  EXPECT_EQ(back.proxyPassword, "");
  EXPECT_EQ(back.recent, s.recent);
}

TEST_F(DownloadSettingsTest, AStoredFormFromAnOlderVersionStillReads) {
  EXPECT_EQ(download::DecodeStoredPassword(download::EncodeStoredPassword("pw")), "pw");
  // The first five characters are dropped whatever they are.
  EXPECT_EQ(download::DecodeStoredPassword(CBase64Coder::EncodeText("12345abc")), "abc");
  EXPECT_EQ(download::DecodeStoredPassword(""), "");
  CSettingsStore store;
  store.SetProductKey(kKey);
  store.WriteString(download::kSettingsSection, "ProxyPassword", CBase64Coder::EncodeText("XXXXXold").c_str());
  download::DownloadSettings s;
  s.Load(kKey);
  EXPECT_EQ(s.proxyPassword, "old");
}

TEST(DownloadSettings, RecentAddressesKeepFiveMostRecentFirstWithoutCaseDuplicates) {
  download::DownloadSettings s;
  for (const char* a : {"http://1/", "http://2/", "http://3/", "http://4/", "http://5/"}) s.AddRecent(a);
  EXPECT_EQ(s.recent, (std::vector<std::string>{"http://5/", "http://4/", "http://3/", "http://2/", "http://1/"}));
  s.AddRecent("http://6/");
  EXPECT_EQ(s.recent.back(), "http://2/");
  s.AddRecent("HTTP://3/");
  EXPECT_EQ(s.recent, (std::vector<std::string>{"HTTP://3/", "http://6/", "http://5/", "http://4/", "http://2/"}));
}

// Where downloads may be kept: an absolute folder not on an optical disc;
// a network mount is taken.
TEST(DownloadSettings, FolderPlaceRefusesOpticalDiscsAndRelativeFolders) {
  auto mount = [](const char* point, const char* type, const char* source) {
    platform::MountEntry e;
    e.mountPoint = point;
    e.fsType = type;
    e.source = source;
    e.major = 0;
    return e;
  };
  const std::vector<platform::MountEntry> mounts = {mount("/", "ext4", "/dev/vda"),
                                                    mount("/media/disc", "iso9660", "/dev/sr0"),
                                                    mount("/mnt/share", "cifs", "//server/share"),
                                                    mount("/media/dvd", "udf", "/dev/sr1")};
  const std::filesystem::path noSys = vmbtest::MakeScratchDir("no-sysfs");
  struct Case {
    const char* folder;
    bool allowed;
  } cases[] = {{"/home/u/Downloads", true}, {"/mnt/share/photos", true}, {"/media/disc/x", false},
               {"/media/dvd", false},        {"relative/folder", false},  {"", false}};
  for (const Case& c : cases)
    EXPECT_EQ(download::DownloadFolderPlaceAllowed(c.folder, mounts, noSys.string()), c.allowed) << c.folder;
}

}  // namespace
