#pragma once
// Where an effect dialog keeps its window size between runs: the user's
// registry key "Software\Kavlo Systems\<product>\<version>\FeUI_s\Resize\<dialog>",
// values "Resize" (width and height, 8 bytes) and "Max" (1 when maximised).

#include <string>

#include "platform/Registry.h"

class ResizeKey {
 public:
  ResizeKey();
  ~ResizeKey();
  ResizeKey(const ResizeKey&) = delete;
  ResizeKey& operator=(const ResizeKey&) = delete;

  void SetResizeKeyName(const char* dialogKey);
  // Opens (creating) the key; null when it cannot be had.
  HKEY OpenResizeKey();
  // Both values read / written, else false.
  bool LoadDialogSize(int& width, int& height, bool& maximized);
  bool SaveDialogSize(int width, int height, bool maximized);
  const std::string& FullPath() const { return m_fullPath; }

 private:
  std::string m_resizePath;
  std::string m_fullPath;
  HKEY m_key = nullptr;
};
