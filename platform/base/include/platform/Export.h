#pragma once
// The mark of a function a shared library exports by its plain name, for
// the programs that look it up by name after loading the library.

#define VMB_EXPORT extern "C" __attribute__((visibility("default")))
