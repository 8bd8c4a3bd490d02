/*
 * Holds several loaded files and saves them in turn; a file that fails does not stop the ones
 * after it.
 */
#include "VmbExif/VmbExif.h"

CVmbExifMgr::CVmbExifMgr() = default;
CVmbExifMgr::~CVmbExifMgr() = default;

BOOL CVmbExifMgr::fnAdd(const char* path) {
  auto obj = std::make_unique<CVmbExifObj>();
  if (!obj->fnLoadFile(path, 0)) return FALSE;
  m_objs.push_back(std::move(obj));
  return TRUE;
}

BOOL CVmbExifMgr::fnSaveAll() {
  BOOL all = TRUE;
  for (auto& o : m_objs)
    if (!o->fnSaveFile()) all = FALSE;
  return all;
}
