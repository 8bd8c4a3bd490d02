#pragma once
// The library's own numbered texts (ids below 20000): the texts of its error
// codes and a few values of the user's locale. Texts are UTF-8.

#include <string>

#include "platform/WinTypes.h"

// The user's decimal separator (one character).
constexpr int C32_STR_DECIMAL_SEPARATOR = 12007;

extern "C" {

// Copies the text of `id` into `buffer` (cut to `size` - 1 bytes and ended
// by a zero). Answers the number of bytes copied, 0 when the library has no
// text of that id or the buffer is null or empty (the buffer then holds an
// empty text when it has room for one).
int c32GetString(int id, char* buffer, int size);
}

namespace k32comm {

// The text of `id`, empty when there is none.
std::string LoadOwnString(int id);

}  // namespace k32comm
