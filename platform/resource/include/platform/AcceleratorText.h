#pragma once
// Accelerator tables of a resource library, read from a text file with one
// entry per line: table number, key and command number.
//
//   # table key command
//   128 Ctrl+O 57601
//   128 Ctrl+Shift+F5 10260
//   128 Del 10610
//
// Keys: a letter or digit, F1..F24, Back, Tab, Enter, Esc, Space, PgUp,
// PgDn, End, Home, Left, Up, Right, Down, Ins, Del, Num0..Num9, Multiply,
// Add, Subtract, Decimal, Divide, Plus, Minus, Comma, Period, or 0xNN (a
// virtual-key code); modifiers Ctrl+, Shift+, Alt+ in any order.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

// One accelerator entry, with the Windows flag bits and virtual-key codes.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

namespace platform::res {

// Parses "Ctrl+Shift+F5" into flags (FVIRTKEY plus modifiers) and a
// virtual-key code; false for an unknown key.
bool ParseKeySpec(std::string_view spec, BYTE& fVirt, WORD& key);

class AcceleratorTables {
 public:
  // Replaces the tables with those of `text`; on error they are empty and
  // `error` names the line.
  bool Parse(std::string_view text, std::string* error);
  // The entries of table `id` in file order, or null.
  const std::vector<ACCEL>* Find(UINT id) const;

 private:
  std::map<UINT, std::vector<ACCEL>> tables_;
};

}  // namespace platform::res
