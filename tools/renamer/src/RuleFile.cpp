// The rule file: a little-endian stream of 32-bit numbers and strings (a
// 32-bit length and that many bytes), the number of rules first, then each
// rule's kind, its block's marker and the block's fields.

#include <algorithm>
#include <cstring>
#include <span>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/TextCodec.h"
#include "renamer/RenameSession.h"

namespace renamer {

namespace {

// Markers of the six blocks, by kind.
constexpr int32_t kMarkers[6] = {20, 16, 8, 28, 16, 8};
// No rule list or text of a rule needs more; a file asking for more is
// damaged.
constexpr uint32_t kMaxText = 4096;
// The limit goes to ReadWholeFile, so a huge file is turned down before it is parsed.
constexpr uint64_t kMaxFileBytes = 1 << 20;

// Collects the stream in memory, so that SaveRuleFile can hand the complete file over in one
// piece.
class Writer {
 public:
  void Int(int32_t v) {
    // Shifting an unsigned value byte by byte gives the same order on every machine: 20 becomes
    // the bytes 20, 0, 0, 0.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(char((u >> (8 * i)) & 0xFF));
  }
  void Text(const std::string& s) {
    // The length counts bytes, not characters, and no terminator follows the text.
    Int(int32_t(s.size()));
    out += s;
  }
  std::string out;
};

}  // namespace

// The order of fields here must match LoadRuleFile exactly. Descriptions are not written, since
// AddRule makes them again on loading.
bool CRenameSession::SaveRuleFile(const std::string& path) const {
  Writer w;
  w.Int(int32_t(m_rules.size()));
  for (const CRenameRule& r : m_rules) {
    w.Int(r.kind);
    // An unknown kind is written as its number alone, and the reader expects no block after it.
    if (r.kind < 0 || r.kind > 5) continue;
    w.Int(kMarkers[r.kind]);
    switch (r.kind) {
      case kNameNumber:
        w.Int(r.nnStart);
        w.Int(r.nnDigits);
        w.Text(r.nnText);
        w.Int(r.nnStep);
        w.Text(r.nnTextAfter);
        break;
      case kRenumber:
        w.Int(r.rnStart);
        w.Int(r.rnGroup);
        w.Int(r.rnDigits);
        w.Int(r.rnStep);
        break;
      case kCase: w.Int(r.nameCase); break;
      case kAddReplace:
        w.Int(r.exifField);
        w.Int(r.dateFormat);
        w.Int(r.position);
        w.Int(r.source);
        w.Int(r.placement);
        w.Text(r.replacement);
        w.Text(r.arText);
        break;
      case kCrop:
        w.Int(r.cropCount);
        w.Int(r.cropDirection);
        w.Int(r.cropFromStart);
        w.Int(r.cropFromEnd);
        break;
      case kRepad:
        w.Int(r.whichNumber);
        w.Int(r.width);
        break;
      default: break;
    }
  }
  std::error_code ec;
  return platform::WriteFileAtomic(path, std::string_view(w.out), ec);
}

bool CRenameSession::LoadRuleFile(const std::string& path) {
  std::string bytes;
  std::error_code ec;
  // Reading comes before clearing, so a file that cannot be read leaves the rules alone. Past this
  // point the old rules are gone, and a failure leaves those read so far.
  if (!platform::ReadWholeFile(path, bytes, ec, kMaxFileBytes)) return false;
  m_rules.clear();
  for (RENAMEFILE& f : m_files) {
    f.newName = f.currentName;
    f.newExt = f.currentExt;
  }
  platform::ByteReader in(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  auto text = [&in](std::string& out) {
    const uint32_t n = in.U32();
    // The length is checked against the limit and the bytes left before any are taken.
    if (!in.Ok() || n > kMaxText || !in.Has(n)) return false;
    const auto b = in.Bytes(n);
    out = platform::ToUtf8Lenient(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    return true;
  };
  const uint32_t count = in.U32();
  // Every entry takes at least its kind's four bytes.
  if (!in.Ok() || count > in.Remaining() / 4) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CRenameRule r;
    const int32_t kind = in.I32();
    if (!in.Ok()) return false;
    if (kind >= 0 && kind <= 5) {
      // The marker must fit the kind, 28 after kind 3 for instance; a mismatch shows that the
      // stream is out of step.
      if (in.I32() != kMarkers[kind] || !in.Ok()) return false;
      int32_t v[5] = {};
      std::string s1, s2;
      auto ints = [&](int n) {
        for (int k = 0; k < n; ++k) {
          v[k] = in.I32();
          // A -1 is refused as a value here. A step may well be -1, to count down by one, so steps
          // are read outside this helper.
          if (!in.Ok() || v[k] == -1) return false;
        }
        return true;
      };
      switch (kind) {
        case kNameNumber: {
          if (!ints(2) || !text(s1)) return false;
          const int32_t step = in.I32();
          if (!in.Ok() || !text(s2)) return false;
          r.SetNameNumber(v[0], std::clamp(v[1], 1, 16), s1, step, s2);
          break;
        }
        case kRenumber: {
          if (!ints(3)) return false;
          const int32_t step = in.I32();
          if (!in.Ok()) return false;
          r.SetRenumber(v[0], v[1], std::clamp(v[2], 1, 16), step);
          break;
        }
        case kCase:
          if (!ints(1)) return false;
          // The file keeps no extension case: the extension stays as it is.
          r.SetCase(v[0], 0);
          break;
        case kAddReplace:
          if (!ints(5) || !text(s1) || !text(s2)) return false;
          // The file order differs from the parameters: v holds the EXIF field, date format,
          // position, source and placement, s1 the replacement and s2 the text.
          r.SetAddReplace(v[3], s2, v[1], v[0], v[4], std::clamp(v[2], 1, 256), s1);
          break;
        case kCrop:
          if (!ints(4)) return false;
          // In the file the direction comes second, so v[1] goes last here.
          r.SetCrop(v[0], v[2], v[3], v[1]);
          break;
        case kRepad:
          if (!ints(2)) return false;
          r.SetRepad(v[0], std::clamp(v[1], 1, 16));
          break;
        default: break;
      }
    } else {
      r.kind = kind;
    }
    // A rule that cannot be applied to the listed files is left out, and reading goes on with the
    // next.
    AddRule(r);
  }
  return true;
}

}  // namespace renamer
