#pragma once
// Codes and source numbers that this library writes into the module error
// record (k32Comm/ErrorRecord.h).

namespace bufwrap {

constexpr int kErrMemory = 1001;
constexpr int kErrConversion = 3000;
constexpr int kErrUnsupportedDepth = 3200;
constexpr int kErrUnrecognisedFile = 4019;
constexpr int kErrCancelled = 5200;
constexpr int kErrTooSmall = 5404;

constexpr int kSourceBuffer = 14552;  // the buffer classes
constexpr int kSourceReader = 14569;  // their file reader

}  // namespace bufwrap
