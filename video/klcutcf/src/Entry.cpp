/*
 * Offers the module's C entry points around one static state and one static result. klInitCutCF
 * stores the path and text and has to come before klCutCF, which opens a document, hands it to the
 * installed dialog runner and copies the marks into the result once the user confirms. The clip
 * array belongs to the module: it lasts until klDeInitCutCF, klInitCutCF or the next confirmed
 * klCutCF frees it, so callers must copy what they want to keep.
 */
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "k32Comm/ErrorRecord.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/klCutCF.h"
#include "platform/MessageBoxCodes.h"

namespace {

constexpr int kModule = 2;
constexpr int kSource = 21101;

struct ModuleState {
  std::string path;
  std::string text;
  bool initialised = false;
  klcutcf::TrimDialogRunner runner = nullptr;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

CUTRESULT& Result() {
  static CUTRESULT result = [] {
    CUTRESULT r{};
    r.size = static_cast<int32_t>(sizeof(CUTRESULT));
    return r;
  }();
  return result;
}

}  // namespace

namespace klcutcf {

TrimDialogRunner SetTrimDialogRunner(TrimDialogRunner runner) {
  TrimDialogRunner old = State().runner;
  State().runner = runner;
  return old;
}

}  // namespace klcutcf

extern "C" {

int klInitCutCF(const char* path, const char* text) {
  // Starting again also releases the clip array of the previous session.
  klDeInitCutCF();
  ModuleState& s = State();
  s.path = path ? path : "";
  s.text = text ? text : "";
  s.initialised = true;
  return 1;
}

void klDeInitCutCF() {
  CUTRESULT& r = Result();
  std::free(r.clips);
  r.clips = nullptr;
  r.count = 0;
  std::memset(r.reserved, 0, sizeof r.reserved);
  ModuleState& s = State();
  s.path.clear();
  s.text.clear();
  s.initialised = false;
}

int klCutCF(void* parent, int start, int end, int timeBase, CUTRESULT** result) {
  ModuleState& s = State();
  // This return and the next leave *result untouched, so callers must test the return value first.
  if (!s.initialised) return 0;
  auto document = std::make_unique<klcutcf::CCutDocument>();
  if (!document->Open(s.path, start, end, timeBase, s.text)) return 0;
  int answer = 0;
  if (s.runner) {
    answer = s.runner(parent, *document);
  } else {
    // No dialog module: nothing can be chosen.
    c32SetDLLErrInfo(nullptr, klcutcf::kErrNotOpenable, kModule, kSource, 1, 0);
  }
  if (answer != IDOK) {
    if (result) *result = nullptr;
    return 0;
  }
  CUTRESULT& r = Result();
  // An earlier result that was not freed goes now.
  std::free(r.clips);
  r.clips = nullptr;
  const auto& marks = document->Marks().Marks();
  r.count = static_cast<int32_t>(marks.size() / 2);
  // Confirming without marks is still a success: the caller gets 1 and a result with count 0 and
  // no array.
  if (r.count < 1) {
    if (result) *result = &r;
    return 1;
  }
  r.clips = static_cast<CUTCLIP*>(std::calloc(static_cast<size_t>(r.count), sizeof(CUTCLIP)));
  if (!r.clips) {
    // Nothing to read: the count must not promise clips that are not there.
    r.count = 0;
    c32SetDLLErrInfo(nullptr, klcutcf::kErrMemory, kModule, kSource, 2, 0);
    if (result) *result = nullptr;
    return 0;
  }
  // Marks 10, 20, 30, 40 give two clips; k = 1 reads entries 2 and 3, so 30 to 40.
  for (int k = 0; k < r.count; ++k) {
    r.clips[k].size = static_cast<int32_t>(sizeof(CUTCLIP));
    r.clips[k].markIn = marks[2 * k];
    r.clips[k].markOut = marks[2 * k + 1];
  }
  if (result) *result = &r;
  return 1;
}

}  // extern "C"
