/*
 * Lets a test drive a file operation without windows. The test fills the answer queues first, runs
 * the operation, then reads back the recorded questions, messages and counters. Answers are taken
 * from the front, so they must be queued in the order in which the operation asks.
 */
#pragma once
// A scripted stand-in for the program's windows: answers the engine's
// questions from lists and records what it was shown.

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "files/FileOpHost.h"
#include "platform/MessageBoxCodes.h"

struct ScriptedHost : IFileOpHost {
  std::deque<int> replaceAnswers;     // kAnswer values, kAnswerCancel when none is left
  std::deque<std::string> newNames;   // given with kAnswerRename
  std::deque<int> messageAnswers;     // IDYES... for questions, IDOK when none is left
  std::vector<UINT> messages;
  std::vector<std::string> messageArguments;
  std::vector<std::pair<std::string, std::string>> replaceQuestions;
  std::vector<DWORD> systemErrors;
  int sameFileErrors = 0;
  int progressBegun = 0;
  int progressEnded = 0;
  int64_t stepped = 0;
  int cancelAfterSteps = -1;
  int steps = 0;

  int AskReplace(const std::string& source, const std::string& target, std::string& name) override {
    replaceQuestions.emplace_back(source, target);
    if (replaceAnswers.empty()) return kAnswerCancel;
    const int answer = replaceAnswers.front();
    replaceAnswers.pop_front();
    // When no new name is left, the rename answer still goes out and the caller's name stays as it
    // was.
    if (answer == kAnswerRename && !newNames.empty()) {
      name = newNames.front();
      newNames.pop_front();
    }
    return answer;
  }
  int ShowMessage(UINT textId, UINT style, const std::string& argument) override {
    messages.push_back(textId);
    messageArguments.push_back(argument);
    // The low four bits of the style select the buttons. A box with OK alone uses up no scripted
    // answer, whatever icon bits it carries.
    if ((style & 0xF) == MB_OK || messageAnswers.empty()) return IDOK;
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
  }
  void ShowSystemError(DWORD code) override { systemErrors.push_back(code); }
  void ShowSameFileError(const std::string&, const std::string&) override { ++sameFileErrors; }
  bool BeginProgress(UINT, int, int64_t, const std::string&) override {
    ++progressBegun;
    return true;
  }
  void ShowProgressItems(const std::string&, const std::string&) override {}
  void StepProgress(int64_t bytes) override {
    stepped += bytes;
    ++steps;
  }
  // The default of -1 turns cancelling off; 0 cancels at the first check, and 2 once StepProgress
  // has been called twice.
  bool IsCancelled() override { return cancelAfterSteps >= 0 && steps >= cancelAfterSteps; }
  void EndProgress() override { ++progressEnded; }
  std::string LoadText(UINT id) override {
    // Any id outside this table gives an empty text.
    static const std::map<UINT, std::string> texts = {{25013, "Copy of "}, {25014, "Copy (%d) of "}};
    const auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
};
