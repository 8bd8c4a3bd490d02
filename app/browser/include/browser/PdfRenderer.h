#pragma once
// The renderer of document pages: PDF, PostScript and EPS files are shown as
// pictures of their first page, rendered by the document page library into
// JPEG files in the instance's temporary folder. Each document's first-page
// file is remembered by its path for the rest of the run.
//
// The renderer exists only when the OEM data file switches one of the kinds
// on ([Format] "PDF", "PS", "EPS"). Rendering may run on the thumbnail
// loader while the windows look documents up: every call is thread-safe,
// and Unload waits for renders in progress.

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CPdfRenderer {
 public:
  // The library's module name and its entry.
  static constexpr char kLibraryName[] = "VMBPDF.dll";
  static constexpr char kEntryName[] = "gfnIVmbPDF";
  // The OEM section and keys that switch the kinds on.
  static constexpr char kOemSection[] = "Format";
  static constexpr char kOemPdf[] = "PDF";
  static constexpr char kOemPs[] = "PS";
  static constexpr char kOemEps[] = "EPS";
  // Output buffers of RenderToJpeg and FindRendered hold this many bytes.
  static constexpr size_t kPathBufferSize = MAX_PATH;

  CPdfRenderer();
  ~CPdfRenderer();
  CPdfRenderer(const CPdfRenderer&) = delete;
  CPdfRenderer& operator=(const CPdfRenderer&) = delete;

  // Reads the switches from the program's OEM data file and loads the
  // library. 0 when no kind is switched on, or when the library loads
  // without its entry; otherwise 1 (also when the library is missing: the
  // renderer then renders nothing).
  int Load();
  // The same with a given OEM data file and library (a module name or path).
  int Load(const std::string& oemFile, const std::string& library);
  // Frees the library and forgets every rendered document.
  void Unload();

  // Renders the document's pages; 1 with the first page's JPEG file in
  // `jpegPath` (kPathBufferSize bytes), else 0. The document is remembered
  // under its path exactly as given (a second render replaces the entry).
  int RenderToJpeg(const char* document, char* jpegPath);
  // 1 and the remembered first-page file when the document was rendered in
  // this run, else 0.
  int FindRendered(const char* document, char* jpegPath);
  // 1 when the document was rendered in this run.
  int IsRendered(const char* document);

 private:
  std::shared_mutex m_libraryLock;  // shared by renders, taken whole by Load and Unload
  HMODULE m_hLibrary = nullptr;
  void (*m_pfnEntry)() = nullptr;  // the library's entry, as GetProcAddress gives it
  int m_bPdf = 0;
  int m_bPs = 0;
  int m_bEps = 0;

  std::mutex m_mapLock;
  std::map<std::string, std::string> m_rendered;
  // The temporary files whose names the page files extend; kept while the
  // renderer remembers pages, so that no later render reuses a name.
  std::vector<std::string> m_reserved;
};
