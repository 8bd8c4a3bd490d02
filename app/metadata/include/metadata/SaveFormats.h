#pragma once
// The output formats offered when pictures are written to another format:
// first "keep each file's format" (data -1), then every format of the
// file-format library whose writer stores one of the ordinary data types
// and that is offered for saving, as "<short name> (<description>)".

#include <string>
#include <vector>

namespace metadata {

constexpr int kKeepFormat = -1;

struct SaveFormatChoice {
  std::string text;
  int format = kKeepFormat;
  bool hasOptions = false;  // the format has a save-option dialog
};
std::vector<SaveFormatChoice> ListSaveFormats(const std::string& keepText);

}  // namespace metadata
