#pragma once
// A question asked for many files in a row (dialog 282): a text, Yes and No
// (and Cancel) buttons, an icon and a check box with which the user stops
// further questions of that kind. While the questions are off the
// remembered answer is given without showing anything. The callers keep one
// box per kind of question and its ask state between runs of a command.

#include <initializer_list>
#include <string>
#include <string_view>

#include "files/PathUtils.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

class wxWindow;

constexpr UINT kQuestionDialog = res::Vmb_Res::dialog::QuestionDialog;
constexpr int kQuestionYesNoCancel = 3;
constexpr int kQuestionYesNo = 4;

class CQuestionBox {
 public:
  virtual ~CQuestionBox() = default;

  // Stores the button set (3 or 4), the default answer (IDYES, IDNO or
  // IDCANCEL), the icon (32512 to 32516) and the owner; answer 0, ask 1.
  void Init(int buttonSet, int defaultAnswer, UINT icon, wxWindow* owner);
  // Text `textId` of the program's resource library with `args` put in its
  // %s and %d in order. 0 when the text is missing; else the user's answer
  // when ask is on, the remembered answer when it is off.
  int Ask(UINT textId, std::initializer_list<std::string_view> args = {});

  int m_nButtons = kQuestionYesNo;
  int m_nDefault = IDYES;
  UINT m_nIcon = 32514;
  wxWindow* m_pOwner = nullptr;
  std::string m_strText;
  int m_nAnswer = 0;  // read and written by callers
  int m_nAsk = 1;     // read and written by callers

 protected:
  // Runs the modal dialog with m_strText; answers the button.
  virtual int ShowDialog();
};

// The box as a question of DeleteWithQuestions; none for a null box.
files::DeleteQuestion AsDeleteQuestion(CQuestionBox* box);
