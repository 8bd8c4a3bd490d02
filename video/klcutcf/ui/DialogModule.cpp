// The trim module's start-up: the trim dialog becomes what klCutCF runs.
#include "CutDialog.h"
#include "klcutcf/klCutCF.h"

namespace {

struct DialogModule {
  DialogModule() { klcutcf::SetTrimDialogRunner(&klcutcf::ui::RunCutDialog); }
};

const DialogModule module;

}  // namespace
