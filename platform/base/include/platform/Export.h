#pragma once
// The mark of a symbol a shared library exports: a function, a variable or
// a class that other modules reach. It is the one way the tree marks an
// export; Inview builds with hidden symbols and shows only what carries it.
// A function that a program looks up by name after loading the library
// (dlsym) also takes C linkage, so that its name is the plain one:
// `extern "C" VMB_EXPORT int Name(...)` or the mark inside an extern "C"
// block. Plain C may include this header too.

#define VMB_EXPORT __attribute__((visibility("default")))
