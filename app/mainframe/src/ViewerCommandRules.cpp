#include "mainframe/ViewerCommandRules.h"

namespace viewerrules {

bool CanEdit(const ShownFile& f) { return f.present && !f.readOnly && f.image && !f.shortcut && !f.multiPage; }

bool CanTurn(const ShownFile& f, bool ready, bool writableFormat) { return ready && writableFormat && CanEdit(f); }

bool CanHandOver(const ShownFile& f) { return f.present; }

}  // namespace viewerrules
