#pragma once
// The downloader's settings wizard: seven pages over one copy of the
// settings.

#include <memory>

#include "download/DownloadSettings.h"
#include "platform/uiframe/PropertySheet.h"

namespace download {

HINSTANCE Resources();
std::string Text(UINT id);

class CMyPropertySheet : public CPropertySheet {
 public:
  CMyPropertySheet(wxWindow* parent, const DownloadSettings& settings);
  ~CMyPropertySheet() override;

  DownloadSettings& Values() { return m_values; }
  // The size rule's two limits; the stored size fills the one of the rule.
  int m_sizeMin = 100;
  int m_sizeMax = 100;
  // The settings as they should be saved after Finish.
  DownloadSettings Result() const;

 protected:
  // Lays the five buttons out, makes Finish the default and centres.
  void OnSheetCreated() override;

 private:
  void PlaceButtons();
  void ShowHelp();

  static constexpr int kHelpButton = 9;
  static constexpr unsigned long kFirstHelpTopic = 104;
  int m_rightMargin = 0;

  DownloadSettings m_values;
  DownloadSettings m_original;
  std::unique_ptr<CPropertyPage> m_pages[7];
};

}  // namespace download
