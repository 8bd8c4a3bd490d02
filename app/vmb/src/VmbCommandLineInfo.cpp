#include "vmbapp/VmbCommandLineInfo.h"

#include "platform/TextCodec.h"

namespace {

constexpr std::string_view kFromMonitor = "FromMonitor";
constexpr std::string_view kZedmo = "ZEDMO";
constexpr std::string_view kInvokeTwain = "InvokeTwain:";
// The scanner button's start (the acquisition manager reads these).
constexpr std::string_view kStiDevice = "StiDevice:";
constexpr std::string_view kStiEvent = "StiEvent:";

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && platform::EqualsNoCaseAscii(s.substr(0, prefix.size()), prefix);
}

}  // namespace

void CVmbCommandLineInfo::ParseParam(const char* param, BOOL isSwitch, BOOL isLast) {
  const std::string_view p = param ? std::string_view(param) : std::string_view();
  if (platform::EqualsNoCaseAscii(p, kFromMonitor)) {
    m_bFromMonitor = TRUE;
    return;
  }
  if (platform::EqualsNoCaseAscii(p, kZedmo)) {
    m_bZEDMO = TRUE;
    return;
  }
  if (StartsWithNoCase(p, kInvokeTwain)) {
    m_bInvokeTwain = TRUE;
    m_strTwainSource.assign(p.substr(p.find(':') + 1));
    return;
  }
  if (!m_strParams.empty()) m_strParams += ' ';
  m_strParams.append(p);
  // The first parameter that is no switch is the file to open. Names keep
  // every character: a trailing quote or colon is part of a Linux name. The
  // scanner and the event of a button start name no file.
  const bool buttonStart = p.starts_with(kStiDevice) || p.starts_with(kStiEvent);
  if (!isSwitch && !buttonStart && m_strFileName.empty() && !p.empty()) {
    m_strFileName.assign(p);
    m_nShellCommand = FileOpen;
  }
}

bool CVmbCommandLineInfo::IsSwitchArgument(std::string_view arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  return arg[0] == '/' && arg.find('/', 1) == std::string_view::npos;
}

void CVmbCommandLineInfo::ParseArguments(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool sw = IsSwitchArgument(a);
    const std::string param = sw ? a.substr(1) : a;
    ParseParam(param.c_str(), sw ? TRUE : FALSE, i + 1 == args.size() ? TRUE : FALSE);
  }
}
