#pragma once
// The monitor's options: which registered programs are offered when a card
// arrives and which are set aside, and whether the monitor starts at login.
// One options window at a time for the user: a second one waits for the
// first to close.

#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"

class CIconListBox;
class wxImageList;
namespace monitor {
class CHandlerRegistry;
}

// The lock that keeps one options window open at a time.
extern const char kOptionsMutexName[];
// The options window's class name, by which the monitor finds it.
extern const char kOptionsWindowClass[];

class CHandlerOptionsDlg : public CDialog {
 public:
  explicit CHandlerOptionsDlg(wxWindow* parent = nullptr);
  ~CHandlerOptionsDlg() override;

  // 1 when the user ended with OK (the name lists then hold the lists as he
  // left them), 2 otherwise. `registry` (may be null) takes the start-up choice.
  int Run(std::vector<std::string>& available, std::vector<std::string>& current,
          const std::vector<std::string>& availableIcons, const std::vector<std::string>& currentIcons,
          monitor::CHandlerRegistry* registry);

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void Fill(CIconListBox* list, wxImageList* images, const std::vector<std::string>& names,
            const std::vector<std::string>& icons);
  void Move(CIconListBox* from, CIconListBox* to, int fromButton, int toButton);
  void ReleaseLock();

  HANDLE m_lock = nullptr;
  CIconListBox* m_available = nullptr;
  CIconListBox* m_current = nullptr;
  wxImageList* m_availableImages = nullptr;
  wxImageList* m_currentImages = nullptr;
  std::vector<std::string> m_availableNames, m_currentNames, m_availableIcons, m_currentIcons;
  monitor::CHandlerRegistry* m_registry = nullptr;
};

// The first icon a handler's icon file holds, 32 x 32; not IsOk() when the
// file holds none.
wxBitmap LoadHandlerIcon(const std::string& file);
// An empty list of 32 x 32 icons.
wxImageList* MakeHandlerImageList();
// True when the login start entry can be written or removed.
bool CanChangeRunAtStartup();
