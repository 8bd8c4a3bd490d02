#pragma once
// CRelayoutControl keeps the child controls of one window (a dialog, a
// property page, a property sheet) with a layout style each and, on request,
// moves and sizes all of them at once so that they follow the window's new
// client size. It draws nothing itself apart from invalidating parts of its
// owner. Objects are made only by CreateRelayoutControl and end only by
// DestroyRelayoutControl. User-interface thread only.

#include <map>
#include <memory>
#include <vector>

#include <wx/weakref.h>
#include <wx/window.h>

#include "Flexpane/RelayoutLayout.h"
#include "platform/WinTypes.h"

// A rectangle with the usual helpers, the shape the layout operations take.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT(google-explicit-constructor)
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  wxRect ToWx() const { return wxRect(left, top, Width(), Height()); }
  static CRect FromWx(const wxRect& r) { return CRect(r.x, r.y, r.x + r.width, r.y + r.height); }
};

class CRelayoutControl {
 public:
  enum LAYOUT_STYLE {
    LS_FixWHAlignLT = 0,
    LS_FixWHAlignLB = 1,
    LS_FixWHAlignRT = 2,
    LS_FixWHAlignRB = 3,
    LS_FixHAlignT = 4,
    LS_FixHAlignB = 5,
    LS_FixWAlignL = 6,
    LS_FixWAlignR = 7,
    LS_FullResizable = 8,
    LS_SizableWAlignL = 9,
    LS_SizableWAlignR = 10,
    LS_SizableHAlignT = 11,
    LS_SizableHAlignB = 12,
    LS_SizableWHAlignLT = 13,
    LS_SizableWHAlignRT = 14,
    LS_SizableWHAlignLB = 15,
    LS_SizableWHAlignRB = 16,
    LS_FixHBetween = 17,
    LS_FixWBetween = 18,
    LS_FixWHBetween = 19,
  };

  // One registered control.
  struct RELAYOUT_DATA {
    LAYOUT_STYLE style = LS_FixWHAlignLT;
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    wxWeakRef<wxWindow> wnd;  // null once the control is destroyed
    RECT* rect = nullptr;     // caller's rectangle kept up to date, or null
  };

  // Makes an object for `owner` into `out` and answers 1. With `mapFlag`
  // non-zero the object is also entered in the process-wide map (replacing
  // one entered for that window before). On an exception `out` is null and
  // the exception goes on.
  static int CreateRelayoutControl(wxWindow* owner, CRelayoutControl*& out, int mapFlag);
  // The object entered for `owner`: 1 and `out` set, or 0 (out untouched).
  static int get_RelayoutControl(wxWindow* owner, CRelayoutControl*& out);
  // Destroys this object (and its map entry); the argument is not used.
  int DestroyRelayoutControl(wxWindow* unused);

  CRelayoutControl(const CRelayoutControl&) = delete;
  CRelayoutControl& operator=(const CRelayoutControl&) = delete;

  // Registration (duplicates allowed). Null margins: measured from where the
  // control lies now against the owner's initial client area.
  void RegisterCtrl(wxWindow* wnd, LAYOUT_STYLE style, const CRect* margins = nullptr);
  void RegisterCtrl(UINT id, LAYOUT_STYLE style, const CRect* margins = nullptr);
  // An area of the owner's client rectangle that is no control (a picture
  // the owner draws). The caller's rectangle is laid out at once and on
  // every later relayout; it must outlive the registration.
  void RegisterCtrl(RECT* rect, LAYOUT_STYLE style, const CRect* margins = nullptr);
  // Registers every direct child of `parent`.
  void RegisterAllCtrl(wxWindow* parent, LAYOUT_STYLE style);

  // The first record of the control: 1 when found, else 0.
  int ModifyRegisteredCtrl(wxWindow* wnd, LAYOUT_STYLE style);
  int ModifyRegisteredCtrl(UINT id, LAYOUT_STYLE style);
  int ModifyRegisteredCtrl(RECT* rect, LAYOUT_STYLE style);
  void UnRegisterCtrl(wxWindow* wnd);
  void UnRegisterCtrl(UINT id);
  void UnRegisterAllCtrl();

  int get_RegCtrlOffsetRect(wxWindow* wnd, CRect& out);
  int get_RegCtrlOffsetRect(UINT id, CRect& out);
  int is_AnyCtrlRegistered() const { return m_records.empty() ? 0 : 1; }
  void EnableRelayout(int enable) { m_relayout = enable; }
  int IsRelayoutEnabled() const { return m_relayout; }

  // Lays every record out for the owner's current client size.
  void RelayoutAllCtrl();

  // The layout operations, one per style; each places the control, and
  // stores its new rectangle in `result` when given. Meant for
  // RelayoutAllCtrl, inside whose batch they run.
  void LayoutCtrl(LAYOUT_STYLE style, wxWindow& wnd, CRect margins, const CRect& client,
                  CRect* result);
#define FLEXPANE_LAYOUT_OP(name)                                                    \
  void name(wxWindow& wnd, CRect margins, const CRect& client, CRect* result) { \
    LayoutCtrl(LS_##name, wnd, margins, client, result);                       \
  }
  FLEXPANE_LAYOUT_OP(FixWHAlignLT)
  FLEXPANE_LAYOUT_OP(FixWHAlignLB)
  FLEXPANE_LAYOUT_OP(FixWHAlignRT)
  FLEXPANE_LAYOUT_OP(FixWHAlignRB)
  FLEXPANE_LAYOUT_OP(FixHAlignT)
  FLEXPANE_LAYOUT_OP(FixHAlignB)
  FLEXPANE_LAYOUT_OP(FixWAlignL)
  FLEXPANE_LAYOUT_OP(FixWAlignR)
  FLEXPANE_LAYOUT_OP(FullResizable)
  FLEXPANE_LAYOUT_OP(SizableWAlignL)
  FLEXPANE_LAYOUT_OP(SizableWAlignR)
  FLEXPANE_LAYOUT_OP(SizableHAlignT)
  FLEXPANE_LAYOUT_OP(SizableHAlignB)
  FLEXPANE_LAYOUT_OP(SizableWHAlignLT)
  FLEXPANE_LAYOUT_OP(SizableWHAlignRT)
  FLEXPANE_LAYOUT_OP(SizableWHAlignLB)
  FLEXPANE_LAYOUT_OP(SizableWHAlignRB)
  FLEXPANE_LAYOUT_OP(FixHBetween)
  FLEXPANE_LAYOUT_OP(FixWBetween)
  FLEXPANE_LAYOUT_OP(FixWHBetween)
#undef FLEXPANE_LAYOUT_OP

  // The records, in registration order (for inspection).
  const std::vector<RELAYOUT_DATA>& Records() const { return m_records; }
  wxWindow* Owner() const { return m_owner; }

 protected:
  explicit CRelayoutControl(wxWindow* owner);
  ~CRelayoutControl();

 private:
  int FindRegisterdCtrl(RELAYOUT_DATA& data) const;
  RELAYOUT_DATA* FirstOf(wxWindow* wnd);
  void AddRecord(wxWindow* wnd, LAYOUT_STYLE style, const CRect* margins);

  std::vector<RELAYOUT_DATA> m_records;
  wxWindow* m_owner;
  CRect m_initialClient;  // owner's client area when the object was made (0, 0, W0, H0)
  std::vector<wxWeakRef<wxWindow>> m_placeholders;
  int m_relayout = 1;

  static std::map<wxWindow*, CRelayoutControl*>& UserMap();
};
