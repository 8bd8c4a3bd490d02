#pragma once
// Path helpers of the common library. Buffers are the 260-byte path buffers
// of the flat interfaces; results never overrun them.

#include "platform/WinTypes.h"

extern "C" {

// Splits `path` at its last separator: `name` receives what follows it,
// `folder` everything up to and including it (empty when the path has no
// separator). Either output may be null; outputs are MAX_PATH bytes and are
// cut to 259 bytes when the part is longer.
void kfdSplitPathname(const char* path, char* name, char* folder);

// Appends a separator to a non-empty folder in a MAX_PATH buffer that lacks
// one. An empty folder stays empty: it never becomes the root.
void kfdAddSlash(char* folder);

// Removes one trailing separator, except from the root "/" itself.
void kfdDelSlash(char* folder);

// Removes the blanks (spaces and tabs) at both ends of the text, in place.
void kfdRemoveBlanks(char* text);
}
