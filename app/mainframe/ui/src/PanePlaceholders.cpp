/*
 * Provides an empty, zero-sized view and a file view that hands its base class two factories, one
 * for the path bar and one for the description bar.
 */
#include "mainframeui/PanePlaceholders.h"

#include <wx/sizer.h>

#include "mainframeui/PathBar.h"
#include "platform/ui/ToolkitIds.h"

CFakeView::CFakeView(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxBORDER_NONE, "CFakeView") {}

CFileView::CFileView(wxWindow* parent, wxWindowID id)
    : CFileViewHost(parent, id, [](wxWindow* p) { return new CPathBar(p); },
                    [](wxWindow* p) {
                      auto* bar = new wxPanel(p, platform::ui::ToolkitId(static_cast<UINT>(kIdDescriptionBar)), wxDefaultPosition, wxSize(-1, 24));
                      bar->SetName("CDescriptionBar");
                      return static_cast<wxWindow*>(bar);
                    }) {}

// The cast relies on the constructor's first factory, which creates a CPathBar.
CPathBar* CFileView::GetPathBar() const { return static_cast<CPathBar*>(GetPathBarWindow()); }
