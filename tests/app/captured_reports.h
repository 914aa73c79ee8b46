#pragma once

// Replaces the message-box reporter for its lifetime and keeps every box that
// would have been shown, so that tests read them without a blocking dialog.

#include <vector>

#include "app/shell.h"

namespace ivcurve {

class CapturedReports {
 public:
  CapturedReports()
      : outer_(InstallMessageBoxReporter(
            [this](const MessageBoxContent& content) { boxes_.push_back(content); })) {}
  ~CapturedReports() { InstallMessageBoxReporter(std::move(outer_)); }
  CapturedReports(const CapturedReports&) = delete;
  CapturedReports& operator=(const CapturedReports&) = delete;

  const std::vector<MessageBoxContent>& Boxes() const { return boxes_; }
  void Forget() { boxes_.clear(); }

 private:
  std::vector<MessageBoxContent> boxes_;
  MessageBoxReporter outer_;
};

}  // namespace ivcurve
