/*
 * Gives the preference pages their common ground: the installed service hooks, one state shared
 * between pages, the refusal of a bad field, and small parsing and text helpers. A page's
 * validation parses a field with the helpers and, when that fails, returns the answer of Refuse,
 * so a nonzero answer is the id of the control to correct.
 */
#include "prefs/PreferencePage.h"

#include <filesystem>
#include <mutex>

#include "PageSupport.h"
#include "appcore/AppResources.h"
#include "appcommon/AppText.h"
#include "prefs/PageServices.h"

namespace prefs {

namespace {
std::mutex g_servicesMutex;
PageServices g_services;
}  // namespace

void SetPageServices(PageServices services) {
  std::lock_guard<std::mutex> lock(g_servicesMutex);
  g_services = std::move(services);
}

const PageServices& GetPageServices() { return g_services; }

// Built on the first call and kept until the program ends, so what one page writes here another
// can read later.
SharedPageState& SharedPages() {
  static SharedPageState state;
  return state;
}

// Hands `id` back so that a validation can show the message, move the focus and return its answer
// in one statement.
int CPreferencePageModel::Refuse(int id, UINT textId, UINT style, const std::string& text) {
  m_controls.Message(textId, style, text);
  m_controls.Focus(id);
  return id;
}

namespace detail {

bool ParseWholeNumber(const std::string& text, long long& value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digits = i;
  long long v = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i] - '0');
    // Tested after each digit, so v is at most 4294967295 before the next multiplication and a
    // long long can't overflow.
    if (v > 0xFFFFFFFFLL) return false;
    ++i;
  }
  // A lone sign, or a blank right after the sign, leaves no digits and fails; " -12 " gives -12.
  if (i == digits) return false;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i != n) return false;
  value = negative ? -v : v;
  return true;
}

bool ParseNumberIn(const std::string& text, long long minimum, long long maximum, int& value) {
  long long v = 0;
  if (!ParseWholeNumber(text, v) || v < minimum || v > maximum) return false;
  value = static_cast<int>(v);
  return true;
}

std::string Text(UINT id, std::initializer_list<std::string_view> args) {
  const std::string format = appcore::LoadAppString(id);
  // Without arguments the formatter is skipped, so a percent sign in the text stays as it is.
  return args.size() ? appcommon::FormatText(format, args) : format;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void CopyText(char* buffer, size_t size, const std::string& text) {
  if (!size) return;
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  text.copy(buffer, n);
  buffer[n] = '\0';
}

}  // namespace detail

}  // namespace prefs
