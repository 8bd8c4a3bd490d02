#pragma once
// The command line that a later instance hands to the running one: built
// from the later instance's arguments as one text, sent as a WM_COPYDATA
// block (data word 0, the text and its terminating zero), and read back by
// the receiver strictly within the block's length.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/WinMessages.h"

namespace vmbapp {

// The longest command line that is handed over, in bytes without the
// terminating zero. A longer one is refused, never cut.
constexpr size_t kMaxHandOverText = 32767;

// The text of a later instance's arguments: switches as they were given,
// every other argument in double quotes so that the receiver's splitter
// keeps a path with blanks (or one that begins with '/') whole. Empty
// when an argument cannot be carried (it holds a double quote or a zero
// byte) or the text would exceed kMaxHandOverText.
std::optional<std::string> MakeHandOverText(const std::vector<std::string>& args);

// The bytes of the WM_COPYDATA block for `text`: the text and one zero.
std::vector<uint8_t> MakeHandOverBlock(std::string_view text);

// The text of a received block: read within cbData only, up to the first
// zero byte. Nothing for a block without data, a block whose length
// exceeds the limit, or a null data pointer with a length. Letter case and
// every byte of the text are kept.
std::optional<std::string> ReadHandOverBlock(const COPYDATASTRUCT* block);

}  // namespace vmbapp
