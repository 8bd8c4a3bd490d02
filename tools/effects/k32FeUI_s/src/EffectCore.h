#pragma once
// Inside the effect settings library: the table's life, the conversion of
// older option blocks and the multi-object apply, open to the library's
// own tests.

#include <cstdint>
#include <vector>

#include <cstring>

#include "k32FeUI_s/EffectDialogHost.h"
#include "k32FeUI_s/k32FeUI.h"

namespace k32feui {

// Field i (32-bit) of an option block, whatever its alignment.
inline int32_t BlockField(const void* block, int i) {
  int32_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(block) + 4 * i, 4);
  return v;
}

// Builds the table (at load) and frees it (at unload). Build answers false
// when memory runs out (error 1001 recorded); a second build replaces the
// table.
bool BuildEffectTable();
void FreeEffectTable();
// The table, or null.
DSFEITEM* EffectTable();

// The block of effect `index` converted from an older release's layout;
// empty when the block is current (or the effect never converts). `failed`
// is set when memory ran out (error 1001 recorded).
std::vector<unsigned char> ConvertOldOptions(int index, const void* options, bool& failed);

// Applies the effect to `count` objects, splitting the progress record's
// range evenly among them; on a failure frees the results made so far.
int ApplyEffectToObjects(int index, int imageType, void* options, DSAIK32PCB* progress,
                         EFFECTMULTIOBJ* list, int count, int actionParam);

// The dialogs' runner (null when none is installed) and the options-only
// flag that k32FeDoAction sets around a dialog.
DialogRunner CurrentDialogRunner();
void SetOptionsOnly(bool on);
}  // namespace k32feui
