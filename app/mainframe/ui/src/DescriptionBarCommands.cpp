/*
 * Keeps the description bar in step with the focused item and brings saved descriptions into the
 * session's list. Folder and selection changes both lead to ShowFocused, while saves from the bar
 * and those reported through the frame's services both end in OnSaved. The bar exists only once
 * OnFrameCreated has placed it, so ShowFocused does nothing before then.
 */
#include "mainframeui/DescriptionBarCommands.h"

#include <wx/sizer.h>

#include "browser/BrowserItem.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/CommandHost.h"
#include "mainframe/MetadataCommandLogic.h"
#include "mainframeui/PanePlaceholders.h"
#include "mainframeui/PictureCommandSupport.h"
#include "metadataui/DescriptionBar.h"
#include "vmbDesc/CvmbDescList.h"

void CDescriptionBarCommands::OnFrameCreated() {
  if (m_bar) return;
  m_list.PlaceDescriptionBar([this](wxWindow* place) { return m_bar = new CDescriptionBar(place); });
  // m_bar is set inside the factory above; if that did not run, there is nothing to connect.
  if (!m_bar) return;
  m_bar->m_onSaved = [this](const std::string& path, const std::string& text) { OnSaved(path, text); };
  m_bar->m_onDialog = [this] { Frame().RunCommand(metacmd::kCmdDescriptions); };
  ShowFocused();
}

CDescriptionBarCommands::CDescriptionBarCommands(CCommandHost& frame, CListOperations& list)
    : CFrameCommands(frame), m_list(list) {
  frame.Services().descriptionSaved = [this](const std::string& path, const std::string& text) { OnSaved(path, text); };
}

void CDescriptionBarCommands::OnFolderShown(const std::string&) { ShowFocused(); }

void CDescriptionBarCommands::OnSelectionChanged() { ShowFocused(); }

void CDescriptionBarCommands::ShowFocused() {
  if (!m_bar) return;
  const CBrowseSession::ItemFacts item = Session().FocusedItem();
  // With no focused item, the parent entry or a folder, the bar is given an empty path and locked.
  // A file in a read-only session is shown but cannot be edited.
  const bool file = item.index >= 0 && item.name != ".." && item.kind != browsecmd::kKindFolder;
  m_bar->ShowFile(file ? item.path : std::string());
  m_bar->SetEditable(file && !Session().IsReadOnly());
}

void CDescriptionBarCommands::OnSaved(const std::string& path, const std::string& text) {
  if (CvmbDescList* descriptions = Session().Descriptions()) {
    CvmbDescList& list = *descriptions;
    const int i = list.fnFindItem(path.c_str(), 0);
    if (i < 0) {
      list.fnAdd(path.c_str(), text, nullptr, DESCRANK_NONE);
    } else if (CvmbDescItem* entry = list.fnGetAt(i, 0)) {
      entry->fnSetItemText(text.c_str());
      entry->fnSetIfUpdated(0);  // read again from the file next time
    }
  }
  Session().ItemsChanged();
}
