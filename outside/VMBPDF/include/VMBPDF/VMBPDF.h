#pragma once
// The document page library: opens a PDF, PostScript or EPS document and
// saves its pages as JPEG files. Loaded at run time by name ("VMBPDF.dll")
// and reached through its one export, gfnIVmbPDF.

// Kinds of document the library opens.
constexpr int VMBPDF_TYPE_PDF = 1;
constexpr int VMBPDF_TYPE_POSTSCRIPT = 2;
constexpr int VMBPDF_TYPE_EPS = 3;

// One open document. The operations are in this order on purpose: callers
// rely on the first releasing the object and the fourth saving the pages.
class IVmbPDF {
 public:
  // Closes the document and frees the object.
  virtual void Release() = 0;
  // Number of pages; 0 where the kind does not tell before its pages are
  // saved (PostScript, EPS).
  virtual int GetPageCount() = 0;
  // VMBPDF_TYPE_PDF, VMBPDF_TYPE_POSTSCRIPT or VMBPDF_TYPE_EPS.
  virtual int GetDocumentType() = 0;
  // Saves every page as a JPEG file named by `pattern`, which holds "%d"
  // exactly once for the page number (counted from 1); any other '%' is
  // taken literally. Non-zero when every page was saved; on failure the
  // pages written by this call are removed again and 0 is returned.
  virtual int SaveJpegPages(const char* pattern) = 0;

 protected:
  ~IVmbPDF() = default;
};

extern "C" {

// Opens the document at `path` (a PDF by its "%PDF-" mark, PostScript by
// "%!", EPS by its "EPSF" header or the binary EPS header). nullptr for a
// missing, unknown, damaged or password-protected document.
IVmbPDF* gfnIVmbPDF(const char* path);

}  // extern "C"

using PFNIVMBPDF = IVmbPDF* (*)(const char* path);
