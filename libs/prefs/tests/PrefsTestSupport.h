/*
 * Stands in for a page's window in tests: a map from control id to plain state replaces the
 * widgets, and the page logic reads and writes that map. A test attaches a page model, calls Open,
 * then acts as the user through Type, Click, Tick and Radio, which change the stored state first
 * and then send the page a command code. Attach must come before Open and the click helpers,
 * because they go through the page pointer. Outcomes are read back from the controls, the recorded
 * messages and the focused id.
 */
#pragma once
// A page's controls as a table, for driving the page logic without a
// display: edits report EN_CHANGE to the page once it has opened, message
// boxes are recorded and answered from a script.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "prefs/PageControls.h"
#include "prefs/PreferencePage.h"

namespace prefs::test {

class FakePage : public IPageControls {
 public:
  struct Control {
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool shown = true;
    int limit = 0;
    std::vector<std::string> items;
    int selection = -1;
    int minimum = 0, maximum = 0, pos = 0;
    int redraws = 0;
  };
  struct Shown {
    UINT id;
    std::string text;
    std::string caption;
  };

  // The page whose Command gets the edits' EN_CHANGE (after Open).
  void Attach(CPreferencePageModel* page) { m_page = page; }
  void Open() {
    m_page->Open();
    // Set only once the page's own Open has returned, so the texts it fills in while opening don't
    // come back to it as edits.
    m_open = true;
  }

  std::string GetText(int id) override {
    Control& c = m_controls[id];
    // A list with a selection answers the chosen item: items "A", "B" with selection 1 give "B",
    // with selection -1 the stored text.
    return c.items.empty() || c.selection < 0 ? c.text : c.items[static_cast<size_t>(c.selection)];
  }
  void SetText(int id, const std::string& text) override {
    Control& c = m_controls[id];
    // A limit of 0 means no limit; with limit 3, "abcd" is stored as "abc".
    c.text = c.limit > 0 && static_cast<int>(text.size()) > c.limit ? text.substr(0, static_cast<size_t>(c.limit)) : text;
    // After opening, a text set by the page itself also lands here, so Command can be entered
    // again from inside Command.
    if (m_open && m_page) m_page->Command(id, kCodeEditChange);
  }
  void LimitText(int id, int chars) override { m_controls[id].limit = chars; }
  bool IsChecked(int id) override { return m_controls[id].checked; }
  void SetCheck(int id, bool checked) override { m_controls[id].checked = checked; }
  void Enable(int id, bool enable) override { m_controls[id].enabled = enable; }
  void Show(int id, bool show) override { m_controls[id].shown = show; }
  void Focus(int id) override { focused = id; }
  void ClearList(int id) override {
    m_controls[id].items.clear();
    m_controls[id].selection = -1;
  }
  void AddListItem(int id, const std::string& text) override { m_controls[id].items.push_back(text); }
  int GetSelection(int id) override { return m_controls[id].selection; }
  void SetSelection(int id, int index) override { m_controls[id].selection = index; }
  void SetRange(int id, int minimum, int maximum) override {
    m_controls[id].minimum = minimum;
    m_controls[id].maximum = maximum;
  }
  int GetPos(int id) override { return m_controls[id].pos; }
  void SetPos(int id, int pos) override {
    Control& c = m_controls[id];
    // Clamps only when a range was set: 70 in 10..50 becomes 50, while under the initial 0..0 the
    // position is kept as given.
    c.pos = c.maximum > c.minimum ? std::max(c.minimum, std::min(c.maximum, pos)) : pos;
  }
  void Redraw(int id) override { ++m_controls[id].redraws; }
  int Message(UINT textId, UINT, const std::string& text, const std::string& caption) override {
    messages.push_back({textId, text, caption});
    // With the script used up, the answer is 1, which is IDOK.
    if (answers.empty()) return 1;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  HWND Handle() override { return nullptr; }

  // As the user does it: type into an edit, click a button or box.
  void Type(int id, const std::string& text) { SetText(id, text); }
  void Click(int id) {
    m_page->Command(id, kCodeClicked);
  }
  void Tick(int id, bool on) {
    SetCheck(id, on);
    m_page->Command(id, kCodeClicked);
  }
  void Radio(int on, std::initializer_list<int> group) {
    // The whole group is settled before the single command goes out, so the page never sees two
    // boxes checked.
    for (int id : group) SetCheck(id, id == on);
    m_page->Command(on, kCodeClicked);
  }
  // An id not used before gets a fresh default control, so reading one never fails.
  Control& operator[](int id) { return m_controls[id]; }
  std::vector<UINT> MessageIds() const {
    std::vector<UINT> ids;
    for (const Shown& s : messages) ids.push_back(s.id);
    return ids;
  }

  std::vector<Shown> messages;
  std::deque<int> answers;
  int focused = 0;

 private:
  std::map<int, Control> m_controls;
  CPreferencePageModel* m_page = nullptr;
  bool m_open = false;
};

}  // namespace prefs::test
