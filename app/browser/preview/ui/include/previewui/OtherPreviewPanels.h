#pragma once
// The preview's panels for items that are neither pictures nor media: any
// other file or folder (its icon, type, size and date, and opening it), and
// a slideshow package (paging through its slides and playing it).

#include <vector>

#include <wx/bmpbuttn.h>

#include "previewui/PreviewPanel.h"

class CFilePreviewPanel : public CPreviewPanel {
 public:
  explicit CFilePreviewPanel(CPreviewPane* pane);
  int OnUpdatePanelCommand(CCmdUI*) override { return 0; }
  void SetFile(const char* path) override;
  bool EditorMode() const { return m_editorMode; }
  const std::string& EditorPath() const { return m_editorPath; }

 protected:
  void OnCommand(UINT id) override;

 private:
  void Open();
  bool m_editorMode = false;
  std::string m_editorPath;
};

class CSlideshowPreviewPanel;

// The slideshow bar (template 465): caption 601, slider 11405, previous,
// next, edit and play.
class CSlideshowBar : public wxPanel {
 public:
  static constexpr int kId = 465;
  explicit CSlideshowBar(CSlideshowPreviewPanel* panel);
  void Init(int count);
  void UpdateCaption(int index);
  void EnableControls(bool on);
  wxSlider* Slider() const { return m_slider; }
  wxStaticText* Caption() const { return m_caption; }
  bool IsControlEnabled(int id) const;
  bool HasControl(int id) const;
  void Command(int id);

 private:
  CSlideshowPreviewPanel* m_panel;
  wxStaticText* m_caption = nullptr;
  wxSlider* m_slider = nullptr;
  std::string m_format;
  int m_count = 0;
};

class CSlideshowPreviewPanel : public CPreviewPanel {
 public:
  static constexpr UINT kMsgShowEnded = 0x8064;

  explicit CSlideshowPreviewPanel(CPreviewPane* pane);
  ~CSlideshowPreviewPanel() override;
  bool Create() override;
  int OnUpdatePanelCommand(CCmdUI* ui) override;
  void OnPanelCommand(int id) override;
  void SetFile(const char* path) override;

  void ShowSlide(int index);
  void ResetSlides();
  void Play();
  int Count() const { return static_cast<int>(m_slides.size()); }
  int Current() const { return m_current; }
  const std::vector<PreviewServices::Slide>& Slides() const { return m_slides; }
  const wxBitmap& Picture() const { return m_picture; }
  bool Playing() const { return m_playing; }
  CSlideshowBar* SlideBar() const { return m_bar; }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnCommand(UINT id) override;

 private:
  void EndShow();
  CSlideshowBar* m_bar = nullptr;
  std::vector<PreviewServices::Slide> m_slides;
  wxBitmap m_picture;
  wxSize m_pictureSize;
  int m_current = 0;
  bool m_playing = false;
};
