#pragma once
// What a drag over the order pane carries: the pane's own slides as the
// private "Movethum" format (a drop-file list with its 20-byte header, the
// paths of the dragged slides in slide order), or files, of which
// pictures, videos, sounds and slideshow packages are usable (MIDI files
// and camera RAW files are not; a shortcut counts as its target).

#include <string>
#include <vector>

namespace slideshow {

class COrderPaneHost;

constexpr char kMoveSlidesFormat[] = "Movethum";

// Drop kinds.
constexpr int kDropNothing = 0;
constexpr int kDropSlides = 2;
constexpr int kDropFiles = 4;

class CDropPayload {
 public:
  // A drag of the pane's slides.
  int ReadSlides() {
    Clear();
    m_kind = kDropSlides;
    m_read = true;
    return m_kind;
  }
  // A drag of files: keeps the usable ones.
  int ReadFiles(COrderPaneHost& host, const std::vector<std::string>& files);
  void Clear() {
    m_kind = kDropNothing;
    m_paths.clear();
    m_read = false;
  }
  // While Ctrl is held a drop copies: kind 1.
  int GetDropKind(bool ctrlDown) const { return ctrlDown ? 1 : m_kind; }
  int Kind() const { return m_kind; }
  bool IsRead() const { return m_read; }
  const std::vector<std::string>& Paths() const { return m_paths; }

 private:
  int m_kind = kDropNothing;
  std::vector<std::string> m_paths;
  bool m_read = false;
};

}  // namespace slideshow
