#pragma once
// The 8-byte DVD-Video navigation commands the DVD compiler builds, in the
// standard's bit layout. Registers r and s are GPRM numbers 0-15; lines are
// 1-based positions in the command list that holds the Goto.

#include <cstdint>
#include <vector>

#include "kdvdrec/media/AuthoringRecords.h"

namespace discplan::dvdnav {

using Command = kdvdrec::KdvdCommand;
using CommandList = std::vector<Command>;

// The most commands one program chain's command table holds.
constexpr size_t kMaxPgcCommands = 128;

Command Nop();
Command SetImmediate(int r, unsigned value);                 // GPRMr = value
Command SetRegister(int r, int s);                           // GPRMr = GPRMs
Command IfEqualSet(int r, unsigned value, int s, unsigned w);    // if (GPRMr == value) GPRMs = w
Command IfGreaterSet(int r, unsigned value, int s, unsigned w);  // if (GPRMr > value) GPRMs = w
Command IfNotEqualGoto(int r, unsigned value, unsigned line);
Command IfEqualGoto(int r, unsigned value, unsigned line);
Command IfGreaterGoto(int r, unsigned value, unsigned line);
Command Goto(unsigned line);
Command IfEqualLinkPgcn(int r, unsigned value, unsigned pgc);
Command IfGreaterLinkPgcn(int r, unsigned value, unsigned pgc);
Command SetGprm0LinkPgcn(unsigned pgc);                      // GPRM0 = pgc; LinkPGCN pgc
Command LinkPgn(unsigned program);
Command LinkPttn(unsigned part);
Command LinkTailPgc();
Command LinkTopCell();
Command Exit();
Command JumpTT(unsigned title);
Command JumpVtsTT(unsigned title);
Command JumpVtsPtt(unsigned title, unsigned part);
Command JumpSSVtsm(unsigned titleSet);                       // root menu of the title set
Command JumpSSVmgmPgcn(unsigned pgc);
Command CallSSVmgmPgcn(unsigned pgc);
// Stream numbers from registers: audio from GPRM14, sub-picture from GPRM15.
Command SetStreams(bool audio, bool subpicture);
Command SetHighlightButton(unsigned button);

// Every checking chain's first command: if (GPRM0 > pgc) LinkPGCN pgc+1.
inline Command ChainHead(unsigned pgc) { return IfGreaterLinkPgcn(0, pgc, pgc + 1); }

}  // namespace discplan::dvdnav
