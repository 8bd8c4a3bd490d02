/*
 * Asks for zip passwords and shows file system messages, with the dialog and the texts taken from
 * a resource library. A typed password goes from the edit control through DoDataExchange into the
 * dialog object, then to the zip source, whose answer decides whether the question is repeated.
 */
#include "res/Vmb_Res.h"
#include "vfsui/ZipPasswordDialog.h"

#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "vfs/VfsZipSource.h"

namespace {

constexpr int IDC_ZIP_ENTRY = res::Vmb_Res::ZipPasswordDialog::ZipEntry;
constexpr int IDC_ZIP_PASSWORD = res::Vmb_Res::ZipPasswordDialog::ZipPassword;

std::string Text(HINSTANCE lib, UINT id) {
  return platform::LoadResourceString(lib ? lib : AfxGetResourceHandle(), id);
}

}  // namespace

CZipPasswordDialog::CZipPasswordDialog(wxWindow* parent, HINSTANCE lib) : CDialog(IDD, parent, lib) {}

void CZipPasswordDialog::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_ZIP_ENTRY, m_entry);
  DDX_Text(pDX, IDC_ZIP_PASSWORD, m_password);
}

int AskZipPassword(CVfsZipSource& source, wxWindow* parent, HINSTANCE lib) {
  // Asked again while the password typed does not fit the source's buffer.
  for (;;) {
    // A new dialog each round starts with an empty password field instead of the refused text.
    CZipPasswordDialog dlg(parent, lib);
    dlg.m_entry = source.GetPasswordEntry();
    const bool ok = dlg.DoModal() == IDOK;
    const int answer = AnswerZipPasswordQuestion(source, dlg.m_password, ok);
    // Overwrites the typed characters before the dialog object goes away, but after the answer
    // call has read them. The length stays the same, so the string needs no new buffer.
    dlg.m_password.assign(dlg.m_password.size(), '\0');
    if (answer != VFS_ANSWER_PASSWORD_TOO_LONG) return answer;
  }
}

void ShowZipError(CVfsZipSource& source, HWND owner, HINSTANCE lib) {
  const std::string text = Text(lib, ZipErrorTextId(source.GetLastError()));
  MessageBox(owner, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

CVfsManager::MessageBoxProc MakeVfsMessageBoxProc(HWND owner, HINSTANCE lib) {
  // Captures by value, because the procedure is called after this function has returned.
  return [owner, lib](UINT textId, UINT style, const std::string& argument) {
    std::string text = Text(lib, textId);
    // The argument is put in as text, never read as a format.
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + argument.size())) {
      // The search goes on behind the inserted text, so a "%s" within the argument stays: "a%s"
      // put in at 3 resumes at 6.
      text.replace(at, 2, argument);
    }
    return MessageBox(owner, text.c_str(), nullptr, style);
  };
}
