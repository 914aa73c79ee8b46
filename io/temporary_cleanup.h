#pragma once

// Temporary files that a fatal signal must not leave behind: while a name is
// registered, a signal whose action was the default (ending the process)
// first removes the file, then ends the process as it would have. A signal
// that the program handles itself, or ignores, is left to the program: it
// goes on and removes its temporary files the ordinary way. SIGKILL cannot be
// caught; what it leaves is a file with the temporary name.

#include <string>

namespace ivcurve {

// Temporary files registered at once; a further one is written unregistered.
constexpr int MaxRegisteredTemporaries = 16;

// A registration for the life of the object; it installs the handler for
// each signal whose action is the default then.
class RegisteredTemporary {
 public:
  explicit RegisteredTemporary(const std::string& path);
  ~RegisteredTemporary();
  RegisteredTemporary(const RegisteredTemporary&) = delete;
  RegisteredTemporary& operator=(const RegisteredTemporary&) = delete;

 private:
  int slot_ = -1;  // -1 when every slot was taken
};

}  // namespace ivcurve
