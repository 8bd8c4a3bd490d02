#include "k32Comm/MessageBox.h"

#include <mutex>

#include "k32Comm/ErrorRecord.h"
#include "k32Comm/Strings.h"

#include "DialogEntryPoints.h"
#include "DialogModule.h"

namespace {

std::mutex g_titleMutex;
std::string g_title;

void AddParagraph(std::string& out, const std::string& part) {
  if (part.empty()) return;
  if (!out.empty()) out += "\n\n";
  out += part;
}

// The text of one of our error codes; codes without a text of their own are
// still named, so that the user can report them.
std::string ErrorText(int code) {
  std::string text = k32comm::LoadOwnString(code);
  if (text.empty()) text = "Error " + std::to_string(code) + ".";
  return text;
}

}  // namespace

namespace k32comm {

std::string ComposeMessageText(const SHOWMBPARAM& param, int pendingCode,
                               const std::string& pendingText) {
  std::string out;
  if (param.text) AddParagraph(out, param.text);
  if (param.showPendingError && c32IsReportableError(pendingCode)) {
    AddParagraph(out, ErrorText(pendingCode));
    AddParagraph(out, pendingText);
  }
  if (param.extraText) AddParagraph(out, param.extraText);
  return out;
}

}  // namespace k32comm

extern "C" {

int c32ShowMb(const SHOWMBPARAM* param) {
  if (!param) return 0;
  char pendingText[1024];
  const int code = c32GetDLLErrorInfo(pendingText, sizeof pendingText, nullptr, nullptr, nullptr, nullptr);
  const std::string text = k32comm::ComposeMessageText(*param, code, pendingText);
  if (text.empty()) return 0;
  std::string caption;
  if (param->caption && *param->caption) {
    caption = param->caption;
  } else {
    std::lock_guard<std::mutex> lock(g_titleMutex);
    caption = g_title;
  }
  // The box itself lives in the dialog part, loaded only now.
  const auto show = k32comm::DialogModule::Find<K32COMMUI_MESSAGEBOX>(kK32CommUiMessageBox);
  if (!show) return 0;
  return show(param->hwndOwner, text.c_str(), caption.empty() ? nullptr : caption.c_str(), param->style);
}

void c32SetMbTitle(const char* title) {
  std::lock_guard<std::mutex> lock(g_titleMutex);
  g_title = title ? title : "";
}
}
