// The six operations over the file list. Each works on a file's new name as
// the earlier rules left it, proposes a result and lets CheckNewName decide.
// Names are handled by characters (code points), never cut inside one.

#include <algorithm>
#include <string>

#include <glib.h>

#include "platform/MessageBoxCodes.h"
#include "renamer/RenameSession.h"

namespace renamer {

namespace {

// Turns UTF-8 into code points so that the operations can count and cut whole characters. It never
// fails: a byte that starts no complete sequence becomes U+FFFD and decoding goes on at the very
// next byte.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length, and 0 marks a byte that cannot lead. For E2 82 AC, E2 >> 4
    // is 14, so the length is 3; the bits 2, 02 and 2C then join to U+20AC.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(len);
  }
  return out;
}

// The reverse of Decode, choosing the shortest form by the size of the code point: U+00E9 becomes
// C3 A9.
std::string Encode(const std::u32string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Letter case by Unicode's tables, the same under every locale.
char32_t Upper(char32_t c) { return char32_t(g_unichar_toupper(gunichar(c))); }
char32_t Lower(char32_t c) { return char32_t(g_unichar_tolower(gunichar(c))); }
bool IsLower(char32_t c) { return g_unichar_islower(gunichar(c)) != 0; }
// Only the ASCII digits count, so Renumber and Repad treat digits of other scripts as ordinary
// characters.
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Maps character by character, so the length never changes; a letter whose capital would need two
// characters is not expanded.
std::u32string AllUpper(std::u32string s) {
  for (char32_t& c : s) c = Upper(c);
  return s;
}
std::u32string AllLower(std::u32string s) {
  for (char32_t& c : s) c = Lower(c);
  return s;
}

}  // namespace

// Runs one operation over the files; the working fields hold the values
// from before the rule.
class OperationRunner {
 public:
  OperationRunner(CRenameSession& session, const CRenameRule& rule) : m_s(session), m_rule(rule) {}

  // False means that the user stopped the rule, and files already handled keep the names proposed
  // so far. A kind not listed changes nothing and counts as success.
  bool Run() {
    switch (m_rule.kind) {
      case kNameNumber: return NameNumber();
      case kRenumber: return Renumber();
      case kCase: return Case();
      case kAddReplace: return AddReplace();
      case kCrop: return Crop();
      case kRepad: return Repad();
      default: return true;
    }
  }

 private:
  // Proposes `name` (with `ext`); false when the user stopped the rule.
  bool Propose(RENAMEFILE& f, const std::string& name, const std::string& ext) {
    // CheckNewName's answer decides: 0 takes the name, 2 stops the whole rule, and any other
    // answer leaves this file's name as it was and goes on with the next file.
    const int answer = m_s.CheckNewName(f, name + ext);
    if (answer == 2) return false;
    if (answer == 0) {
      f.newName = name;
      f.newExt = ext;
    }
    return true;
  }

  bool NameNumber() {
    int64_t n = m_rule.nnStart;
    for (RENAMEFILE& f : m_s.m_files) {
      if (!Propose(f, m_rule.nnText + PaddedNumber(n, m_rule.nnDigits) + m_rule.nnTextAfter, f.newExt)) return false;
      // The number advances even when a file's name was not taken, so it depends on the place in
      // the list: start 5 and step 10 give 5, 15, 25.
      n += m_rule.nnStep;
    }
    return true;
  }

  // Replaces the rnGroup-th run of digits, counted from 1 at the left, by the running number. In
  // "IMG_2020_15" group 2 is "15".
  bool Renumber() {
    int64_t n = m_rule.rnStart;
    for (RENAMEFILE& f : m_s.m_files) {
      std::u32string w = Decode(f.newName);
      const std::u32string number = Decode(PaddedNumber(n, m_rule.rnDigits));
      int32_t run = 0;
      bool replaced = false;
      for (size_t i = 0; i < w.size(); ++i) {
        // Only a digit without a digit before it starts a run, so "2020" is counted once and not
        // four times.
        if (!IsDigit(w[i]) || (i > 0 && IsDigit(w[i - 1]))) continue;
        if (++run != m_rule.rnGroup) continue;
        size_t end = i;
        while (end < w.size() && IsDigit(w[end])) ++end;
        w.replace(i, end - i, number);
        replaced = true;
        break;
      }
      // A name with fewer runs than rnGroup gets the number at its end, so each proposed name
      // carries one.
      if (!replaced) w += number;
      if (!Propose(f, Encode(w), f.newExt)) return false;
      n += m_rule.rnStep;
    }
    return true;
  }

  bool Case() {
    for (RENAMEFILE& f : m_s.m_files) {
      std::u32string w = Decode(f.newName);
      std::u32string e = Decode(f.newExt);
      switch (m_rule.nameCase) {
        // Raises the first character and each lower-case letter after a space, leaving the rest
        // alone: "my trip-two" becomes "My Trip-two". Case 4 raises the first character only.
        case 1:
          for (size_t i = 0; i < w.size(); ++i)
            if (i == 0 || (w[i - 1] == U' ' && IsLower(w[i]))) w[i] = Upper(w[i]);
          break;
        case 2: w = AllUpper(w); break;
        case 3: w = AllLower(w); break;
        case 4:
          if (!w.empty()) w[0] = Upper(w[0]);
          break;
        default: break;
      }
      if (m_rule.extCase == 1) e = AllUpper(e);
      if (m_rule.extCase == 2) e = AllLower(e);
      if (!Propose(f, Encode(w), Encode(e))) return false;
    }
    return true;
  }

  // Gives the text to add or to look for. An empty result means the file does not yield the data
  // asked for; no error is shown.
  std::string SourceText(const RENAMEFILE& f) {
    // Uses the name on disk, since newName may already have been changed by earlier rules while
    // the file has not moved.
    const std::string path = f.folder + "/" + f.diskName;
    if (m_rule.source == 0) return m_rule.arText;
    IRenameMetadata& meta = m_s.m_metadata;
    if (m_rule.source == 1) {
      std::time_t when{};
      if (meta.HasExif(path) && meta.ShotDate(path, when)) return FormatShotDate(when, m_rule.dateFormat);
      return {};
    }
    if (m_rule.source != 2) return {};
    // Field 7 stands for the pixel size. A file without Exif data also goes on to the pixel size,
    // whichever field was chosen.
    if (m_rule.exifField != 7 && meta.HasExif(path)) {
      if (m_rule.exifField == 4) {
        std::string on;
        if (!meta.ExifField(path, 4, on)) return {};
        return m_s.m_host.Text(on == "1" ? text::kFlashOn : text::kFlashOff);
      }
      std::string value;
      return meta.ExifField(path, m_rule.exifField, value) ? value : std::string();
    }
    int32_t w = 0, h = 0;
    if (!meta.PixelSize(path, w, h)) return {};
    // A picture of 4000 by 3000 pixels gives "4000x3000".
    return std::to_string(w) + "x" + std::to_string(h);
  }

  bool AddReplace() {
    for (RENAMEFILE& f : m_s.m_files) {
      const std::u32string x = Decode(SourceText(f));
      std::u32string w = Decode(f.newName);
      switch (m_rule.placement) {
        case 0: w = x + w; break;
        case 1: w += x; break;
        case 2: {
          // The position counts characters from the start. A negative one is taken as 0 and one
          // past the end as the end, because insert throws beyond the length: position 10 in "Img"
          // appends.
          const size_t at = m_rule.position < 0 ? 0 : size_t(m_rule.position);
          w.insert(std::min(at, w.size()), x);
          break;
        }
        case 3: {
          // A text that a file does not yield replaces nothing.
          if (x.empty()) break;
          // Letter case must match, and only the first occurrence is replaced: "-" by "_" turns
          // "a-b-c" into "a_b-c".
          const size_t at = w.find(x);
          if (at != std::u32string::npos) w.replace(at, x.size(), Decode(m_rule.replacement));
          break;
        }
        default: break;
      }
      if (!Propose(f, Encode(w), f.newExt)) return false;
    }
    return true;
  }

  bool Crop() {
    for (RENAMEFILE& f : m_s.m_files) {
      const std::u32string w = Decode(f.newName);
      const int64_t len = int64_t(w.size());
      const int64_t count = m_rule.cropCount;
      // True when the cut would leave nothing: it starts at the very edge and is at least as long
      // as the name. Such a file keeps its name if the user answers OK; any other answer stops the
      // rule.
      const bool whole = count >= len && ((m_rule.cropDirection == 0 && m_rule.cropFromStart == 0) ||
                                          (m_rule.cropDirection == 1 && m_rule.cropFromEnd == 0));
      if (whole) {
        const int answer = m_s.m_host.Problem(
            FormatText(m_s.m_host.Text(text::kCutWholeName), {std::to_string(count), f.newName}),
            m_s.m_host.Text(text::kCutWholeNameWhy));
        if (answer != IDOK) return false;
        continue;
      }
      std::u32string out;
      if (m_rule.cropDirection == 0) {
        // Keeps cropFromStart characters, drops `count` and keeps the rest. For "IMG_1234" with 1
        // and 3, keep is 1 and tail is 8 - 3 - 1 = 4, giving "I1234". The limits hold both parts
        // within the name when the cut runs past its end.
        const int64_t keep = std::clamp<int64_t>(m_rule.cropFromStart, 0, len);
        const int64_t tail = std::max<int64_t>(0, len - count - m_rule.cropFromStart);
        out = w.substr(0, size_t(keep)) + w.substr(size_t(len - std::min(tail, len)));
      } else if (m_rule.cropDirection == 1) {
        // The same measured from the end: "IMG_1234" with cropFromEnd 2 and count 3 has head 8 - 2
        // - 3 = 3 and tail 2, giving "IMG34".
        const int64_t head = std::max<int64_t>(0, len - m_rule.cropFromEnd - count);
        const int64_t tail = std::clamp<int64_t>(m_rule.cropFromEnd, 0, len);
        out = w.substr(0, size_t(std::min(head, len))) + w.substr(size_t(len - tail));
      } else {
        out = w;
      }
      if (!Propose(f, Encode(out), f.newExt)) return false;
    }
    return true;
  }

  // Rewrites one number of the name to the wanted width: the first one when whichNumber is 0,
  // otherwise the last.
  bool Repad() {
    for (RENAMEFILE& f : m_s.m_files) {
      std::u32string w = Decode(f.newName);
      size_t begin = 0, end = 0;
      bool found = false;
      if (m_rule.whichNumber != 0) {
        // Testing before the decrement lets the unsigned index run down to 0 without wrapping, and
        // an empty name skips the loop.
        for (size_t i = w.size(); i-- > 0;)
          if (IsDigit(w[i])) {
            end = i + 1;
            begin = i;
            while (begin > 0 && IsDigit(w[begin - 1])) --begin;
            found = true;
            break;
          }
      } else {
        for (size_t i = 0; i < w.size(); ++i)
          if (IsDigit(w[i])) {
            begin = i;
            end = i;
            while (end < w.size() && IsDigit(w[end])) ++end;
            found = true;
            break;
          }
      }
      // A name without digits is left alone and not even proposed.
      if (!found) continue;
      std::u32string digits = w.substr(begin, end - begin);
      // Leading zeros go first, then zeros are added up to the width. With width 2, "007" becomes
      // "07" and "0123" becomes "123": digits that count are never cut. For "000" the search finds
      // nothing and returns npos, which min turns into the full length, so all are erased and "00"
      // is put back.
      digits.erase(0, std::min(digits.find_first_not_of(U'0'), digits.size()));
      // Widths outside 0 to 16 are brought to the nearer limit, which also keeps a negative one
      // from becoming a huge size_t.
      const size_t want = size_t(std::clamp(m_rule.width, 0, 16));
      if (digits.size() < want) digits.insert(0, want - digits.size(), U'0');
      w.replace(begin, end - begin, digits);
      if (!Propose(f, Encode(w), f.newExt)) return false;
    }
    return true;
  }

  // Both are references, which is enough because RunOperation makes a runner for a single call and
  // drops it before the session or the rule can go away.
  CRenameSession& m_s;
  const CRenameRule& m_rule;
};

bool CRenameSession::RunOperation(const CRenameRule& rule) { return OperationRunner(*this, rule).Run(); }

}  // namespace renamer
