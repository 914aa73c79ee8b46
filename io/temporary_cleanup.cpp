#include "io/temporary_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace ivcurve {

namespace {

// The signals whose default action ends the process and that can be caught.
constexpr std::array<int, 11> EndingSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                               SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM};

enum SlotState : int { Free, Claimed, Ready };

// Fixed storage, as a signal handler may neither allocate nor lock.
struct Slot {
  std::atomic<int> State{Free};
  char Path[PATH_MAX];
};

std::array<Slot, MaxRegisteredTemporaries> slots;

extern "C" void RemoveTemporariesAndEnd(int signalNumber) {
  for (Slot& slot : slots) {
    if (slot.State.load() == Ready) unlink(slot.Path);
  }
  // The default action again, taken as soon as this handler returns, as the
  // signal is blocked until then.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Only where the default action stands: a program's own handler (Python's
// SIGINT, a window's) or an ignored signal stays as the program set it.
// Looked at for each registration, as a program may change its handlers.
void InstallHandlers() {
  for (const int signalNumber : EndingSignals) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction removing {};
    removing.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&removing.sa_mask);
    removing.sa_flags = SA_RESTART;
    sigaction(signalNumber, &removing, nullptr);
  }
}

}  // namespace

RegisteredTemporary::RegisteredTemporary(const std::string& path) {
  InstallHandlers();
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < MaxRegisteredTemporaries; ++i) {
    int expected = Free;
    if (!slots[i].State.compare_exchange_strong(expected, Claimed)) continue;
    std::memcpy(slots[i].Path, path.c_str(), path.size() + 1);
    slots[i].State.store(Ready);
    slot_ = i;
    return;
  }
}

RegisteredTemporary::~RegisteredTemporary() {
  if (slot_ >= 0) slots[slot_].State.store(Free);
}

}  // namespace ivcurve
