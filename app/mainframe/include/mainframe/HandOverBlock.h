#pragma once
// The block a later instance of the program sends the running one's main
// window as WM_COPYDATA (data word 0): the command-line text and its
// terminating zero. The frame reads it back strictly within the block's
// length; the sender builds the text (vmbapp/CommandLineHandOver.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/WinMessages.h"

namespace handover {

// The longest command line that is handed over, in bytes without the
// terminating zero. A longer one is refused, never cut.
constexpr size_t kMaxHandOverText = 32767;

// The bytes of the WM_COPYDATA block for `text`: the text and one zero.
std::vector<uint8_t> MakeHandOverBlock(std::string_view text);

// The text of a received block: read within cbData only, up to the first
// zero byte. Nothing for a block without data, a block whose length
// exceeds the limit, or a null data pointer with a length. Letter case and
// every byte of the text are kept.
std::optional<std::string> ReadHandOverBlock(const COPYDATASTRUCT* block);

}  // namespace handover
