#pragma once
// The sheet in which one rename rule is made or changed: one page per
// operation, the page showing at OK deciding the rule's kind. Each page
// keeps its accepted values, shows a live example and checks its numbers
// when it is left or OK is pressed.

#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/uiframe/PropertySheet.h"
#include "renamer/RenameRule.h"

namespace renamer {

// Texts of the library's resources by number (the rule pages' own and the
// shared ones).
std::string RenamerText(UINT id);
HINSTANCE RenamerResources();
// Opens the renaming help beside the main program at `topic` (the template
// number of the dialog or page asking).
void ShowRenamerHelp(UINT topic);

// A decimal number as the pages read it: a floating-point text truncated
// toward zero, nothing after it, within [minValue, maxValue].
bool ReadPageNumber(const std::string& text, long long minValue, long long maxValue, long long& value);
// A step: an optional "-" and a number from 1 to 100000.
bool ReadStep(const std::string& text, long long& value);

class CRulePage : public CPropertyPage {
 public:
  using CPropertyPage::CPropertyPage;
  // Values of a rule of this page's kind.
  virtual void Fill(const CRenameRule& rule) = 0;
  // The rule of this page.
  virtual void Build(CRenameRule& rule) = 0;

 protected:
  void EnableSheetOk(bool enable);
  // Warns with `text`, shows `value` in the edit again and focuses it.
  void Refuse(int id, const std::string& text, const std::string& value);

  // A number edit of a page: its control, what it takes (a range; a start
  // number of 0 or more; a step of -100000..100000 other than 0) and the
  // member that holds it.
  enum class FieldKind { kRange, kStart, kStep };
  struct NumberField {
    int id;
    FieldKind kind;
    long long minValue, maxValue;
    long long* member;
  };
  // Reads the fields into their members in order; the first that does not
  // read is refused (the ones before it are kept) and answers FALSE.
  BOOL TakeFields(std::initializer_list<NumberField> fields);
};

class COperName : public CRulePage {
 public:
  COperName();
  std::string text = "Img";
  long long start = 1, step = 1, digits = 3;
  std::string textAfter;
  void Fill(const CRenameRule& rule) override;
  void Build(CRenameRule& rule) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

 private:
  void Show();
  void Preview();
};

class COperNum : public CRulePage {
 public:
  COperNum();
  long long group = 1, start = 1, digits = 3, step = 1;
  void Fill(const CRenameRule& rule) override;
  void Build(CRenameRule& rule) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

 private:
  void Show();
  void Preview();
};

class COperCase : public CRulePage {
 public:
  COperCase();
  int nameCase = 1, extCase = 0;
  void Fill(const CRenameRule& rule) override;
  void Build(CRenameRule& rule) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

 private:
  void Preview();
};

class COperAddRepl : public CRulePage {
 public:
  COperAddRepl();
  std::string text, replacement;
  int source = 0, placement = 0;
  long long position = 1;
  int exifField = 0, dateFormat = 0;
  void Fill(const CRenameRule& rule) override;
  void Build(CRenameRule& rule) override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

 private:
  void Preview();
  std::time_t m_opened = 0;
  bool m_metadata = true;
};

class COperCrop : public CRulePage {
 public:
  COperCrop();
  int direction = 0;
  long long count = 1, fromStart = 0, fromEnd = 0;
  void Fill(const CRenameRule& rule) override;
  void Build(CRenameRule& rule) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

 private:
  void Show();
  void Preview();
};

class COperRepad : public CRulePage {
 public:
  COperRepad();
  int which = 1;
  long long width = 2;
  void Fill(const CRenameRule& rule) override;
  void Build(CRenameRule& rule) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

 private:
  void Preview();
};

// The rule sheet. For an existing rule the page of its kind opens with its
// values; on IDOK `rule` holds the rule of the page that was showing.
class COpertion : public CPropertySheet {
 public:
  explicit COpertion(wxWindow* parent, const CRenameRule* editing = nullptr);
  INT_PTR DoModal() override;

  COperName m_name;
  COperNum m_num;
  COperCase m_case;
  COperAddRepl m_addRepl;
  COperCrop m_crop;
  COperRepad m_repad;
  CRenameRule m_rule;
};

}  // namespace renamer
