#pragma once
// The progress window of the tree-wide thumbnail commands, as the model
// drives it: apart from the model, so that the window that shows it needs
// no more of the browser than this.

#include <cstdint>
#include <string>

// Folder shown in it, range, steps, and the user's cancel.
class IBrowserProgress {
 public:
  virtual ~IBrowserProgress() = default;
  virtual void SetRange(int32_t total) = 0;
  virtual void SetText(const std::string& folder) = 0;
  virtual void Step(int32_t steps) = 0;
  // Lets the window handle its messages; true when the user cancelled.
  virtual bool Cancelled() = 0;
};
