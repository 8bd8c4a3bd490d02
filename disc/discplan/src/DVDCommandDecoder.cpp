/*
 * Turns one 8-byte DVD navigation command into a line of readable text. Decode splits the first
 * two bytes into form, operation, comparison and code, and the form then decides which of the
 * later bytes are registers, values or targets. Names come from the tables through Name, while
 * jumps and system settings get their operands from JumpText and SetSystemDetail. Nothing is kept
 * between calls, and a null command or a combination without a text yields an empty string.
 */
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "discplan/DiscTools.h"

namespace discplan {

namespace {

// Shown for a code beyond the end of its name table.
constexpr const char* kBeyond = "xx";

// The size comes from the table's type, so a 4-bit index past a short table is caught: kSpecial
// has 4 entries, and code 9 gives "xx".
template <size_t N>
const char* Name(const std::array<const char*, N>& table, unsigned index) {
  return index < N ? table[index] : kBeyond;
}

constexpr std::array<const char*, 8> kCompare{"xx", "BC", "==", "!=", ">=", ">", "<=", "<"};
constexpr std::array<const char*, 4> kSpecial{"xx", "Goto", "Break", "SetTmpPML"};
constexpr std::array<const char*, 8> kLink{"xx", "LinkSIns", "xx", "xx", "LinkPGCN", "LinkPTTN", "LinkPGN", "LinkCN"};
constexpr std::array<const char*, 9> kJump{"xx",  "Exit",   "JumpTT", "JumpVTS_TT", "xxx",
                                           "JumpVTS_PTT", "JumpSS", "xx",     "CallSS"};
constexpr std::array<const char*, 8> kSetSystem{"xx", "SetSTN", "SetNVTMR", "SetGPRMMD",
                                                "SetAMXMD", "xx", "SetHL_BTNN", "xx"};
constexpr std::array<const char*, 12> kSet{"xx",  "Mov", "Swp", "Add", "Sub", "Mul",
                                           "Div", "Mod", "Rnd", "And", "Or",  "Xor"};

// Uses the low four bits only, so 0x83 gives "Root Menu".
const char* MenuName(unsigned value) {
  switch (value & 0x0F) {
    case 3: return "Root Menu";
    case 4: return "Sub-picture Menu";
    case 5: return "Audio Menu";
    case 6: return "Angle Menu";
    case 7: return "Ptt Menu";
    default: return "";
  }
}

// Cuts the text at 519 characters, which leaves room for the terminating zero.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char text[520];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string JumpText(unsigned code, const BYTE* b) {
  const char* name = Name(kJump, code);
  switch (code) {
    case 2: return Format("%s (TTN=%d)", name, b[5] & 0x7F);
    case 3: return Format("%s (VTS_TTN=%d)", name, b[5] & 0x7F);
    case 5: return Format("%s (VTS_TTN=%d, PTTN=%d)", name, b[5] & 0x7F, b[3]);
    case 6:
    case 8: {
      std::string target;
      // The top two bits choose the kind of target. With code 6, b[4] = 2 and b[5] = 0x83, they
      // are 2 and the low bits are 3, giving "JumpSS (VTSM_2-Root Menu)".
      switch (b[5] >> 6) {
        case 0: target = "First Play PGC"; break;
        case 1: target = "VMGM PGC_1"; break;
        case 2:
          target = code == 6 ? Format("VTSM_%d-%s", b[4], MenuName(b[5])) : Format("VTSM_1-%s", MenuName(b[5]));
          break;
        default: target = Format("VMGM PGC_%d", b[3]); break;
      }
      return Format("%s (%s)", name, target.c_str());
    }
    default: return Format("%s (%d)", name, b[7]);
  }
}

std::string SetSystemDetail(unsigned op, const BYTE* b) {
  std::string detail;
  if (op == 1) {
    // The top bit of each byte says whether its setting is present, so one command can list up to
    // three: b[3] = 0x82 adds "(ASTN=2)".
    if (b[3] & 0x80) detail += Format("(ASTN=%d)", b[3] & 0x0F);
    if (b[4] & 0x80) detail += Format("(SP_DISP=%d, SPSTN=%d)", (b[4] >> 6) & 1, b[4] & 0x3F);
    if (b[5] & 0x80) detail += Format("(AGLN=%d)", b[5] & 0x0F);
  } else if (op == 6) {
    detail = Format("(BTN=%d)", b[4] >> 2);
  }
  return detail;
}

}  // namespace

std::string DVDCommandDecoder::Decode(const BYTE* b) {
  if (b == nullptr) return {};
  const unsigned form = b[0] >> 4;
  // This is the lowest bit of the form, set for 7 and clear for 6, and it tells a literal operand
  // from a register. With b[1] = 0, b[3] = 2 and b[5] = 5, a first byte of 0x71 reads "Mov GPRM_2,
  // 5" and 0x61 reads "Mov GPRM_2, GPRM_5".
  const bool direct = (b[0] & 0x10) != 0;
  const unsigned op = b[0] & 0x0F;
  const unsigned cmp = (b[1] >> 4) & 0x07;
  const unsigned code = b[1] & 0x0F;
  const char* compare = Name(kCompare, cmp);

  switch (form) {
    case 0:
      if (cmp == 0 && code == 0) return "Nop";
      if (cmp == 0) return Format("%s (%02d)", Name(kSpecial, code), b[7]);
      if (code != 0) {
        return Format("if (GPRM_%d %s %d) { %s (%02d) }", b[3], compare, b[5], Name(kSpecial, code), b[7]);
      }
      return {};
    case 2:
      if (code == 0) return {};
      if (cmp == 0) return Format("%s(%d)", Name(kLink, code), b[7]);
      return Format("if (GPRM_%d %s %d) { %s(%d) }", b[3], compare, b[5], Name(kLink, code), b[7]);
    case 3:
      if (code == 0) return {};
      if (cmp == 0) return JumpText(code, b);
      // The comparison sits in bytes 6 and 7 here, because the jump's operands can take bytes 3 to
      // 5.
      return Format("if (GPRM_%d %s %d) { %s }", b[6], compare, b[7], JumpText(code, b).c_str());
    case 4:
    case 5: {
      const std::string detail = SetSystemDetail(op, b);
      const char* name = Name(kSetSystem, op);
      if (cmp == 0 && code == 0) return name + detail;
      if (code == 0) return Format("if (GPRM_%d %s %d) { %s%s }", b[6], compare, b[7], name, detail.c_str());
      if (cmp == 0) return Format("%s%s %s(%d)", name, detail.c_str(), Name(kLink, code), b[7]);
      return {};
    }
    case 6:
    case 7: {
      const char* name = Name(kSet, op);
      if (cmp == 0 && code == 0) {
        return direct ? Format("%s GPRM_%d, %d", name, b[3], b[5]) : Format("%s GPRM_%d, GPRM_%d", name, b[3], b[5]);
      }
      if (code == 0) {
        // The comparison's register is in byte 2 here, since bytes 3 and 5 hold the operands of
        // the set.
        return direct ? Format("if (GPRM_%d %s %d) { %s GPRM_%d, %d }", b[2], compare, b[7], name, b[3], b[5])
                      : Format("if (GPRM_%d %s %d) { %s GPRM_%d, GPRM_%d }", b[2], compare, b[7], name, b[3], b[5]);
      }
      if (cmp == 0) {
        return direct ? Format("%s GPRM_%d, %d - %s(%d) ", name, b[3], b[5], Name(kLink, code), b[7])
                      : Format("%s GPRM_%d, GPRM_%d - %s(%d) ", name, b[3], b[5], Name(kLink, code), b[7]);
      }
      return {};
    }
    case 8:
    case 9: return cmp != 0 ? "_SCL" : "";
    case 10:
    case 11: return cmp != 0 ? "_CASL" : "";
    case 12:
    case 13: return cmp != 0 ? "_CSAL" : "";
    default: return {};
  }
}

}  // namespace discplan
