#pragma once
// The dialog part of the library, loaded once on first use from the folder
// this library lives in and kept for the life of the process.

#include "platform/Modules.h"

namespace k32comm {

class DialogModule {
 public:
  // The export `name` of the dialog part cast to `Proc`, or null when the
  // part or the export is missing (the last error then says which).
  template <class Proc>
  static Proc Find(const char* name) {
    return reinterpret_cast<Proc>(FindProc(name));
  }

 private:
  static FARPROC FindProc(const char* name);
};

}  // namespace k32comm
