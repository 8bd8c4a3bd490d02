/*
 * Keeps the last recorded error in one process-wide record behind a mutex. Setting and resetting
 * replace the whole record and reading copies it under a single lock, so one read never mixes the
 * code of one error with the text of another.
 */
#include "k32Comm/ErrorRecord.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct ErrorRecord {
  int code = 0;
  int module = 0;
  int source = 0;
  int place = 0;
  int line = 0;
  std::string text;
};

std::mutex g_mutex;
ErrorRecord g_record;

}  // namespace

extern "C" {

void c32SetDLLErrInfo(const char* text, int code, int module, int source, int place, int line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The values are matched by position, so their order must follow the fields of the struct.
  g_record = ErrorRecord{code, module, source, place, line, text ? std::string(text) : std::string()};
}

int c32GetDLLErrorInfo(char* text, int textSize, int* module, int* source, int* place, int* line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (text && textSize > 0) {
    const size_t n = std::min(g_record.text.size(), static_cast<size_t>(textSize) - 1);
    std::memcpy(text, g_record.text.data(), n);
    text[n] = '\0';
  }
  if (module) *module = g_record.module;
  if (source) *source = g_record.source;
  if (place) *place = g_record.place;
  if (line) *line = g_record.line;
  return g_record.code;
}

void c32ResetDLLErrInfo() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_record = ErrorRecord{};
}
}
