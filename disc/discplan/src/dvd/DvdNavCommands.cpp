/*
 * Packs DVD-Video navigation commands into 8 bytes, each builder filling one fixed layout through
 * Make, with 16-bit numbers high byte first. Numbers too wide for their field are cut to it and
 * not refused, so callers keep registers, lines and chain numbers in range.
 */
#include "dvd/DvdNavCommands.h"

namespace discplan::dvdnav {
namespace {

// Bytes left out are zero, so short commands name only the bytes they use.
Command Make(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2 = 0, std::uint8_t b3 = 0, std::uint8_t b4 = 0,
             std::uint8_t b5 = 0, std::uint8_t b6 = 0, std::uint8_t b7 = 0) {
  return Command{{b0, b1, b2, b3, b4, b5, b6, b7}};
}

std::uint8_t Hi(unsigned v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Lo(unsigned v) { return static_cast<std::uint8_t>(v); }
// Four bits hold registers 0-15; 16 would come out as 0.
std::uint8_t Reg(int r) { return static_cast<std::uint8_t>(r & 0x0F); }
// 16-bit numbers whose top bit the standard reserves.
std::uint8_t Hi15(unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0x7F); }

}  // namespace

Command Nop() { return Make(0, 0); }
Command SetImmediate(int r, unsigned value) { return Make(0x71, 0, 0, Reg(r), Hi(value), Lo(value)); }
Command SetRegister(int r, int s) { return Make(0x61, 0, 0, Reg(r), 0, Reg(s)); }
// The register set and its new value come before the value compared with: IfEqualSet(1, 5, 2, 300)
// gives 71 A0 01 02 01 2C 00 05.
Command IfEqualSet(int r, unsigned value, int s, unsigned w) {
  return Make(0x71, 0xA0, Reg(r), Reg(s), Hi(w), Lo(w), Hi(value), Lo(value));
}
Command IfGreaterSet(int r, unsigned value, int s, unsigned w) {
  return Make(0x71, 0xD0, Reg(r), Reg(s), Hi(w), Lo(w), Hi(value), Lo(value));
}
// In the conditional commands the second byte's high half is the test (A equal, B not equal, D
// greater) and its low half the action (0 none, 1 goto, 4 link to a chain).
Command IfNotEqualGoto(int r, unsigned value, unsigned line) {
  return Make(0, 0xB1, 0, Reg(r), Hi(value), Lo(value), 0, Lo(line));
}
Command IfEqualGoto(int r, unsigned value, unsigned line) {
  return Make(0, 0xA1, 0, Reg(r), Hi(value), Lo(value), 0, Lo(line));
}
Command IfGreaterGoto(int r, unsigned value, unsigned line) {
  return Make(0, 0xD1, 0, Reg(r), Hi(value), Lo(value), 0, Lo(line));
}
Command Goto(unsigned line) { return Make(0, 0x01, 0, 0, 0, 0, 0, Lo(line)); }
Command IfEqualLinkPgcn(int r, unsigned value, unsigned pgc) {
  return Make(0x20, 0xA4, 0, Reg(r), Hi(value), Lo(value), Hi15(pgc), Lo(pgc));
}
Command IfGreaterLinkPgcn(int r, unsigned value, unsigned pgc) {
  return Make(0x20, 0xD4, 0, Reg(r), Hi(value), Lo(value), Hi15(pgc), Lo(pgc));
}
// The chain number goes in twice, as the value of GPRM0 and as the link target. The target's
// ChainHead then finds GPRM0 equal to its own number, not greater, and playback stays there.
Command SetGprm0LinkPgcn(unsigned pgc) { return Make(0x71, 0x04, 0, 0, Hi(pgc), Lo(pgc), Hi15(pgc), Lo(pgc)); }
Command LinkPgn(unsigned program) { return Make(0x20, 0x06, 0, 0, 0, 0, 0, Lo(program)); }
// Part numbers have ten bits: 300 is stored as 01 2C.
Command LinkPttn(unsigned part) { return Make(0x20, 0x05, 0, 0, 0, 0, static_cast<std::uint8_t>((part >> 8) & 0x03), Lo(part)); }
Command LinkTailPgc() { return Make(0x20, 0x01, 0, 0, 0, 0, 0, 0x0D); }
Command LinkTopCell() { return Make(0x20, 0x01, 0, 0, 0, 0, 0, 0x01); }
Command Exit() { return Make(0x30, 0x01); }
Command JumpTT(unsigned title) { return Make(0x30, 0x02, 0, 0, 0, Lo(title)); }
Command JumpVtsTT(unsigned title) { return Make(0x30, 0x03, 0, 0, 0, Lo(title)); }
Command JumpVtsPtt(unsigned title, unsigned part) { return Make(0x30, 0x05, Hi15(part), Lo(part), 0, Lo(title)); }
Command JumpSSVtsm(unsigned titleSet) { return Make(0x30, 0x06, 0, 0x01, Lo(titleSet), 0x83); }
Command JumpSSVmgmPgcn(unsigned pgc) { return Make(0x30, 0x06, Hi15(pgc), Lo(pgc), 0, 0xC0); }
// The 0x01 is the cell at which a later resume picks the title up again.
Command CallSSVmgmPgcn(unsigned pgc) { return Make(0x30, 0x08, Hi15(pgc), Lo(pgc), 0x01, 0xC0); }
// The top bit marks a stream as set and the low bits name the register: 0x8E is 0x80 plus 14. A
// zero byte leaves that stream as it is.
Command SetStreams(bool audio, bool subpicture) {
  return Make(0x41, 0, 0, audio ? 0x8E : 0, subpicture ? 0x8F : 0);
}
// The button number sits in the top six bits, hence the factor 4: button 3 becomes 0x0C.
Command SetHighlightButton(unsigned button) { return Make(0x56, 0, 0, 0, static_cast<std::uint8_t>(button * 4)); }

}  // namespace discplan::dvdnav
