#pragma once
// Counting what lies under a folder, for progress totals and properties.

#include <cstdint>
#include <functional>
#include <string>

// Answers true when the walk should stop early (a cancelled dialog).
using CountStopProc = std::function<bool()>;

// Walks `pattern` (a folder's "<folder>/*.*" of any source) and its
// sub-folders through the file system manager, adding each file to *files
// and its length (the low 32 bits of its size) to *bytes. A pattern that the
// file system does not know adds nothing.
void CountFilesInFolder(const std::string& pattern, int* files, int64_t* bytes,
                        const CountStopProc& stop = {});

// The same over local folders only, counting sub-folders too and the full
// 64-bit sizes. Symbolic links to folders are counted, never followed.
void CountFolderContents(const std::string& pattern, int* folders, int* files, int64_t* bytes,
                         const CountStopProc& stop = {});
