/*
 * Puts a PC disc's files into the folder tree of a disc image. AddPCDiscFiles takes the list from
 * the source, splits each disc path at its slashes, has SubFolder find or make each folder and
 * adds the file to the last one. The first failing call ends the work and its result is returned;
 * entries already added are not taken back.
 */
#include "pcdisc/PCDiscExtraFiles.h"

#include <map>
#include <string>

#include "platform/TextCodec.h"

namespace pcdisc {

namespace {

using kdvdrec::IKdvdFileFolder;

// The folder named `name` in `parent`, made when it is not there yet.
HRESULT SubFolder(IKdvdFileFolder* parent, const std::string& name, IKdvdFileFolder** folder) {
  const std::u16string wide = platform::Utf8ToUtf16(name);
  int count = 0;
  HRESULT hr = parent->GetCount(&count);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < count; ++i) {
    kdvdrec::ImageItemInfo info;
    if (FAILED(hr = parent->GetItem(i, &info))) return hr;
    // An existing folder is reused only when its name matches exactly, case included.
    if (info.isFolder && info.wideName != nullptr && wide == info.wideName) return parent->GetSubFolder(i, folder);
  }
  int index = 0;
  kdvdrec::ImageItemInfo info;
  return parent->AddFolder(name.c_str(), wide.c_str(), &index, &info, folder);
}

}  // namespace

HRESULT AddPCDiscFiles(const CPCDiscSource& source, bool autorun, IKdvdFileFolder* root) {
  if (root == nullptr) return E_POINTER;
  std::map<std::string, IKdvdFileFolder*> folders{{"", root}};
  for (const DiscFile& file : source.Files(autorun)) {
    const size_t slash = file.discPath.rfind('/');
    const std::string folderPath = slash == std::string::npos ? std::string() : file.discPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? file.discPath : file.discPath.substr(slash + 1);
    // Make each folder of the path once, parents first.
    IKdvdFileFolder* folder = root;
    // For "Kavlo/lib/a.so" the folder path is "Kavlo/lib": the first pass has start 0 and end 5
    // and handles "Kavlo", the second has start 6 and end 9 and handles "lib" under the key
    // "Kavlo/lib". Keys are whole paths, so folders of the same name under different parents stay
    // apart.
    for (size_t start = 0; start < folderPath.size();) {
      const size_t end = std::min(folderPath.find('/', start), folderPath.size());
      const std::string upTo = folderPath.substr(0, end);
      auto found = folders.find(upTo);
      if (found == folders.end()) {
        IKdvdFileFolder* made = nullptr;
        const HRESULT hr = SubFolder(folder, folderPath.substr(start, end - start), &made);
        if (FAILED(hr)) return hr;
        found = folders.emplace(upTo, made).first;
      }
      folder = found->second;
      start = end + 1;
    }
    const std::u16string wide = platform::Utf8ToUtf16(name);
    int index = 0;
    kdvdrec::ImageItemInfo info;
    const HRESULT hr = folder->AddFileA(file.source.c_str(), name.c_str(), wide.c_str(), &index, &info);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace pcdisc
