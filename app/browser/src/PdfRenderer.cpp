/*
 * Renders a document's pages to JPEG files through a library loaded at run time and remembers
 * where each document's first page went. Load reads three flags from a profile file and loads the
 * library when at least one is set; RenderToJpeg calls the library's entry and notes the result,
 * which FindRendered and IsRendered look up by document path. m_libraryLock is held shared while
 * rendering and exclusively while loading or unloading, so the library is not freed under a
 * render. m_mapLock guards the results and is taken after the library lock where both are needed.
 */
#include "browser/PdfRenderer.h"

#include <cstring>

#include "VMBPDF/VMBPDF.h"
#include "appcore/KnownPaths.h"
#include "platform/Files.h"
#include "platform/Modules.h"
#include "platform/Profile.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

namespace {

constexpr char kTempPrefix[] = "pdf";
constexpr char kPagePattern[] = "%d.jpg";
constexpr char kFirstPage[] = "1.jpg";

// Copies a path with its zero into a caller's buffer of kPathBufferSize bytes.
int CopyOut(const std::string& path, char* buffer) {
  if (buffer == nullptr || path.size() + 1 > CPdfRenderer::kPathBufferSize) return 0;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 1;
}

// Releases a document object on every path.
struct DocumentRef {
  IVmbPDF* doc;
  ~DocumentRef() {
    if (doc) doc->Release();
  }
};

}  // namespace

CPdfRenderer::CPdfRenderer() = default;

CPdfRenderer::~CPdfRenderer() { Unload(); }

int CPdfRenderer::Load() {
  std::string oem;
  if (!appcore::GetOemDataFilePath(oem)) oem.clear();
  return Load(oem, kLibraryName);
}

int CPdfRenderer::Load(const std::string& oemFile, const std::string& library) {
  std::unique_lock lock(m_libraryLock);
  const auto flag = [&](const char* key) {
    return oemFile.empty() ? 0 : static_cast<int>(GetPrivateProfileInt(kOemSection, key, 0, oemFile.c_str()));
  };
  m_bPdf = flag(kOemPdf);
  m_bPs = flag(kOemPs);
  m_bEps = flag(kOemEps);
  if (!m_bPdf && !m_bPs && !m_bEps) return 0;
  if (m_hLibrary) FreeLibrary(m_hLibrary);
  m_pfnEntry = nullptr;
  m_hLibrary = LoadLibrary(library.c_str());
  if (m_hLibrary) {
    m_pfnEntry = GetProcAddress(m_hLibrary, kEntryName);
    if (!m_pfnEntry) {
      FreeLibrary(m_hLibrary);
      m_hLibrary = nullptr;
      return 0;
    }
  }
  return 1;
}

void CPdfRenderer::Unload() {
  std::unique_lock lock(m_libraryLock);
  if (m_hLibrary) FreeLibrary(m_hLibrary);
  m_hLibrary = nullptr;
  m_pfnEntry = nullptr;
  std::lock_guard mapLock(m_mapLock);
  m_rendered.clear();
  for (const std::string& name : m_reserved) DeleteFileA(name.c_str());
  m_reserved.clear();
}

int CPdfRenderer::RenderToJpeg(const char* document, char* jpegPath) {
  if (document == nullptr || jpegPath == nullptr) return 0;
  std::shared_lock lock(m_libraryLock);
  if (!m_pfnEntry) return 0;
  const DocumentRef ref{reinterpret_cast<PFNIVMBPDF>(m_pfnEntry)(document)};
  if (!ref.doc) return 0;

  // A unique name in the instance's temporary folder; the pages extend it.
  std::string folder = CVfsManager::Instance().GetTempRoot();
  if (folder.empty()) return 0;
  RemoveTrailingSlash(folder);
  char temp[MAX_PATH] = {};
  // The 0 makes this call create an empty file, which keeps the name reserved until Unload deletes
  // it. A name ending in "pdf1A.tmp" gives the stem "pdf1A" and the first page "pdf1A1.jpg".
  if (GetTempFileNameA(folder.c_str(), kTempPrefix, 0, temp) == 0) return 0;
  const std::string stem = RemoveFileExtension(temp);
  const std::string pattern = stem + kPagePattern;
  const std::string firstPage = stem + kFirstPage;
  // The length is checked before rendering, so the CopyOut below cannot fail for want of room.
  if (firstPage.size() + 1 > kPathBufferSize || !ref.doc->SaveJpegPages(pattern.c_str())) {
    DeleteFileA(temp);
    return 0;
  }
  CopyOut(firstPage, jpegPath);
  std::lock_guard mapLock(m_mapLock);
  m_rendered[document] = firstPage;
  m_reserved.emplace_back(temp);
  return 1;
}

int CPdfRenderer::FindRendered(const char* document, char* jpegPath) {
  if (document == nullptr) return 0;
  std::lock_guard mapLock(m_mapLock);
  const auto it = m_rendered.find(document);
  if (it == m_rendered.end()) return 0;
  // A null jpegPath gives 0 here even when the document was rendered.
  return CopyOut(it->second, jpegPath);
}

int CPdfRenderer::IsRendered(const char* document) {
  if (document == nullptr) return 0;
  std::lock_guard mapLock(m_mapLock);
  return m_rendered.count(document) ? 1 : 0;
}
