/*
 * Assembles small documents as strings and reads picture sizes back from JPEG files, so that tests
 * can compare page sizes with rendered output. MakePdf numbers its objects and notes their byte
 * offsets as it goes, since the cross-reference table at the end depends on both. JpegSize steps
 * from segment to segment and decodes no pixels.
 */
#include "PdfTestDocuments.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vmbpdftest {

std::string MakePdf(const std::vector<std::pair<int, int>>& pageSizes) {
  std::vector<std::string> objects;
  const int count = static_cast<int>(pageSizes.size());
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Object 1 is the catalog and 2 the page tree; page i then takes 3 + 2i and its content 4 + 2i,
  // so two pages use 3 to 6. The push order below must match.
  for (int i = 0; i < count; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  for (int i = 0; i < count; ++i) {
    const auto [w, h] = pageSizes[i];
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " +
                      std::to_string(h) + "] /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    // The rectangle leaves 10 points free on each side, so page sides should exceed 20.
    const std::string content = (i % 2 ? "0 0 1 rg " : "1 0 0 rg ") + std::string("10 10 ") +
                                std::to_string(w - 20) + " " + std::to_string(h - 20) + " re f";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's number.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[24];
    // A cross-reference entry is exactly 20 bytes, which is why a space precedes the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string MakePostScript() {
  return "%!PS-Adobe-3.0\n"
         "<< /PageSize [144 72] >> setpagedevice 1 0 0 setrgbcolor 0 0 144 72 rectfill showpage\n"
         "<< /PageSize [72 144] >> setpagedevice 0 0 1 setrgbcolor 0 0 72 144 rectfill showpage\n";
}

std::string MakeEps() {
  return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 150 75\n"
         "0 0.5 0 setrgbcolor 0 0 150 75 rectfill\nshowpage\n";
}

std::pair<int, int> JpegSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return {0, 0};
  size_t i = 2;
  while (i + 9 < b.size()) {
    if (byte(i) != 0xFF) return {0, 0};
    const int marker = byte(i + 1);
    const size_t length = (byte(i + 2) << 8) | byte(i + 3);
    // C0 to CF are frame headers except C4, C8 and CC.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // The header stores height before width, so the pair is read in reverse.
      return {(byte(i + 7) << 8) | byte(i + 8), (byte(i + 5) << 8) | byte(i + 6)};
    }
    // The length counts its own two bytes but not the two of the marker.
    i += 2 + length;
  }
  return {0, 0};
}

}  // namespace vmbpdftest
