// Decodes the input as a run of 8-byte navigation commands, through the
// parser class as a client calls it; every text must fit the caller's 71
// characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DiscTools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* parser = new discplan::KLXDVDCmdParser;
  parser->AddRef();
  char text[discplan::DVDCommandDecoder::kMaxText + 1];
  for (size_t at = 0; at + 8 <= size; at += 8) {
    if (parser->CommandToText(data + at, text) != S_OK) std::abort();
    if (std::strlen(text) > discplan::DVDCommandDecoder::kMaxText) std::abort();
  }
  parser->Release();
  return 0;
}
