// PDF documents through poppler; each page is rendered to pixels and written
// as a JPEG file with TurboJPEG.
#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "Documents.h"

namespace vmbpdf {

namespace {

// poppler reports every oddity of a damaged file on stderr; the caller
// learns of failures from the results instead.
void QuietPoppler() {
  // The error function is one setting for the whole process, so it is installed once, before the
  // first document is loaded.
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

struct TjHandle {
  tjhandle h = tjInitCompress();
  ~TjHandle() {
    if (h) tjDestroy(h);
  }
};

// A short write goes on from `done`; an error or a write of nothing ends the loop. A failed call
// can leave a partial file, which SaveJpegPages removes.
bool WriteWholeFile(const std::string& path, const unsigned char* data, unsigned long size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  unsigned long done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  // The close here runs only when all bytes were written, and its failure fails the save; the next
  // line closes in the other case, so the descriptor is closed exactly once.
  const bool ok = done == size && ::close(fd) == 0;
  if (done != size) ::close(fd);
  return ok;
}

// Pixels of 32-bit native words (blue, green, red, alpha in memory) to a JPEG file.
bool SaveJpeg(const poppler::image& img, const std::string& path) {
  // A failed rendering arrives here as an invalid image. The format must be the 32-bit one because
  // the compressor is told to read four bytes a pixel.
  if (!img.is_valid() || img.format() != poppler::image::format_argb32) return false;
  TjHandle tj;
  if (!tj.h) return false;
  // Starting from null lets TurboJPEG allocate the buffer, which is why it has to go back through
  // tjFree.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj.h, reinterpret_cast<const unsigned char*>(img.const_data()), img.width(),
                             img.bytes_per_row(), img.height(), TJPF_BGRX, &jpeg, &size, TJSAMP_420,
                             kJpegQuality, 0);
  const bool ok = rc == 0 && WriteWholeFile(path, jpeg, size);
  tjFree(jpeg);
  return ok;
}

class PdfDocument final : public IVmbPDF {
 public:
  explicit PdfDocument(std::unique_ptr<poppler::document> doc) : doc_(std::move(doc)) {}

  // The object must come from the heap, as OpenPdfDocument makes it, and must not be touched after
  // this call.
  void Release() override { delete this; }
  int GetPageCount() override { return doc_->pages(); }
  int GetDocumentType() override { return VMBPDF_TYPE_PDF; }

  int SaveJpegPages(const char* pattern) override {
    const std::optional<PagePattern> files = pattern ? PagePattern::Parse(pattern) : std::nullopt;
    if (!files) return 0;
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const int count = doc_->pages();
    for (int i = 0; i < count; ++i) {
      if (!SavePage(renderer, i, files->PageFile(i + 1))) {
        // Includes the page that just failed, whose file may be half written: a failure at index 2
        // removes pages 1 to 3.
        files->RemovePages(i + 1);
        return 0;
      }
    }
    return count > 0 ? 1 : 0;
  }

 private:
  bool SavePage(const poppler::page_renderer& renderer, int index, const std::string& file) {
    const std::unique_ptr<poppler::page> page(doc_->create_page(index));
    if (!page) return false;
    const poppler::rectf box = page->page_rect();
    const double side = std::max(box.width(), box.height());  // in points, 72 an inch
    // Written as a negation so that a NaN is refused along with zero, before the division below.
    if (!(side > 0)) return false;
    // A side of 200 points would allow 1474 dpi, so 96 stands; one of 14400 points gets 4096 * 72
    // / 14400 = 20.48 dpi and comes out 4096 pixels long.
    const double dpi = std::min<double>(kPageDpi, kMaxPageSide * 72.0 / side);
    return SaveJpeg(renderer.render_page(page.get(), dpi, dpi), file);
  }

  std::unique_ptr<poppler::document> doc_;
};

}  // namespace

IVmbPDF* OpenPdfDocument(const std::string& path) {
  QuietPoppler();
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  // Refusing a document without pages here keeps doc_ non-null and its page count positive for the
  // object's whole life.
  if (!doc || doc->is_locked() || doc->pages() <= 0) return nullptr;
  return std::make_unique<PdfDocument>(std::move(doc)).release();
}

}  // namespace vmbpdf
