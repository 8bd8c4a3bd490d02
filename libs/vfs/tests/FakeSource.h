/*
 * Holds a whole virtual source in one map from full virtual path to content, so a test can seed
 * it, run the code under test and then look at the map. Folders are not stored as such: a path is
 * a folder while some key lies below it, and a new empty folder is kept by a ".folder" marker that
 * listings hide. The fail flags make chosen calls return FALSE before the map changes.
 */
#pragma once
// A source held in memory, standing in for the camera, search, catalog and
// album sources: files under one root ("Album/IMG_0001 (#1).JPG"), copied
// to and from disk files.

#include <cstdio>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include "testing/TestEnvironment.h"
#include "vfs/VfsPath.h"
#include "vfs/VfsSource.h"

class CFakeSource : public CVfsSource {
 public:
  CFakeSource(int type, std::string root) : m_root(std::move(root)) {
    m_type = type;
    AddRoot(CVfsRootInfo(m_root.c_str(), type));
  }

  std::map<std::string, std::string> files;  // virtual path -> content
  int copies = 0;                             // CopyFile calls that succeeded
  bool failCopyIn = false;                    // refuse copies into the source
  bool failCreate = false;                    // refuse new folders (copies in still work)
  bool failDelete = false;                    // refuse deleting files

  DWORD GetFileAttributes(const std::string& path) override {
    if (path == m_root) return FILE_ATTRIBUTE_DIRECTORY;
    if (files.count(path)) return FILE_ATTRIBUTE_NORMAL;
    // One file "Album/a/b.jpg" is enough to make "Album/a" a folder. The added slash keeps
    // "Album/ab.jpg" from doing the same.
    for (const auto& [name, content] : files)
      if (name.rfind(path + "/", 0) == 0) return FILE_ATTRIBUTE_DIRECTORY;
    return INVALID_FILE_ATTRIBUTES;
  }
  BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) override {
    // One side has to be a disk path in either branch, so a copy from one virtual path to another
    // returns FALSE here.
    if (files.count(from) && IsNativeVfsPath(to)) {
      if (failIfExists && FileExists(to)) return FALSE;
      vmbtest::WriteFile(to, files[from]);
      ++copies;
      return TRUE;
    }
    if (IsOwn(to) && IsNativeVfsPath(from) && FileExists(from)) {
      if (failCopyIn || (failIfExists && files.count(to))) return FALSE;
      files[to] = vmbtest::ReadFile(from);
      ++copies;
      return TRUE;
    }
    return FALSE;
  }
  BOOL DeleteFile(const std::string& path, BOOL, int) override {
    return !failDelete && files.erase(path) ? TRUE : FALSE;
  }
  BOOL CreateDirectory(const std::string& path, LPVOID) override {
    if (failCopyIn || failCreate || !IsOwn(path) || GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) return FALSE;
    // Without this marker the new folder would have no key below it and GetFileAttributes would
    // not find it.
    files[path + "/.folder"] = "";
    return TRUE;
  }
  BOOL RemoveDirectory(const std::string& path, int) override {
    if (GetFileAttributes(path) != FILE_ATTRIBUTE_DIRECTORY || path == m_root) return FALSE;
    // The whole map is checked before anything is erased, so a folder that still has contents is
    // left as it was.
    for (auto it = files.begin(); it != files.end();) {
      if (it->first.rfind(path + "/", 0) == 0 && it->first != path + "/.folder") return FALSE;
      ++it;
    }
    files.erase(path + "/.folder");
    return TRUE;
  }
  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) override {
    std::string folder = VfsParentFolder(pattern);
    std::string name;
    SplitVfsPath(pattern, nullptr, nullptr, nullptr, &name);
    if (GetFileAttributes(folder) != FILE_ATTRIBUTE_DIRECTORY) return INVALID_HANDLE_VALUE;
    auto list = std::make_unique<std::vector<WIN32_FIND_DATAA>>();  // owned by the handle until FindClose
    std::map<std::string, bool> seen;
    for (const auto& [path, content] : files) {
      // Files deeper down shrink to their first part: "Album/sub/x" and "Album/sub/y" both become
      // "sub", and seen lets that through once. Entries come out in the order of the map's keys.
      if (path.rfind(folder + "/", 0) != 0) continue;
      std::string rest = path.substr(folder.size() + 1);
      const size_t slash = rest.find('/');
      const bool isFolder = slash != std::string::npos;
      if (isFolder) rest.erase(slash);
      if (rest == ".folder" || seen.count(rest) || !MatchWildcard(name, rest)) continue;
      seen[rest] = true;
      WIN32_FIND_DATAA d{};
      d.dwFileAttributes = isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
      d.nFileSizeLow = isFolder ? 0 : static_cast<DWORD>(content.size());
      std::snprintf(d.cFileName, sizeof(d.cFileName), "%s", rest.c_str());
      list->push_back(d);
    }
    if (list->empty()) return INVALID_HANDLE_VALUE;
    *data = list->front();
    // The first entry has already gone to the caller, so the list behind the handle starts with
    // the second.
    list->erase(list->begin());
    return list.release();
  }
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) override {
    auto* list = static_cast<std::vector<WIN32_FIND_DATAA>*>(find);
    if (list->empty()) return FALSE;
    *data = list->front();
    list->erase(list->begin());
    return TRUE;
  }
  BOOL FindClose(HANDLE find) override {
    // Takes back the ownership that FindFirstFile released, so the list is freed on return and the
    // handle must not be used again.
    std::unique_ptr<std::vector<WIN32_FIND_DATAA>> list(static_cast<std::vector<WIN32_FIND_DATAA>*>(find));
    return TRUE;
  }

 private:
  bool IsOwn(const std::string& path) const { return path.rfind(m_root + "/", 0) == 0; }
  std::string m_root;
};
