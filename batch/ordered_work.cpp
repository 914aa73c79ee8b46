/*
 * Passes tasks through one queue to a set of threads: Hand queues a pointer, Work runs it and sets
 * Done, and WaitUntilDone sleeps until then. One mutex guards the queue, the stop flag and Done.
 */
#include "batch/ordered_work.h"

#include <string>
#include <system_error>

#include "core/errors.h"

namespace ivcurve {

Workers::Workers(int jobs) {
  try {
    for (int job = 0; job < jobs; ++job) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error& failure) {
    // A constructor that throws skips the destructor, and destroying a joinable thread would
    // terminate the program.
    Stop();
    throw ThreadStartError("cannot start thread " + std::to_string(threads_.size() + 1) + " of " + std::to_string(jobs) +
                    " (" + failure.code().message() +
                    "); fewer threads (--jobs), or a higher limit of processes (ulimit -u) or of memory (ulimit -v), lets it run");
  }
}

Workers::~Workers() { Stop(); }

void Workers::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  waiting_.notify_all();
  // Joined with the mutex released, since each thread must take it to see the flag.
  for (std::thread& thread : threads_) thread.join();
}

void Workers::Hand(Task& task) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    unclaimed_.push_back(&task);
  }
  waiting_.notify_one();
}

void Workers::WaitUntilDone(const Task& task) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&task] { return task.Done; });
}

void Workers::Work() {
  for (;;) {
    Task* task = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      waiting_.wait(lock, [this] { return stopping_ || !unclaimed_.empty(); });
      // Stopping comes after the last task was taken back, or once the run
      // has ended early: nothing left is wanted.
      if (stopping_) return;
      task = unclaimed_.front();
      unclaimed_.pop_front();
    }
    task->Run();
    {
      // The lock also makes what Run wrote visible to the waiter, which may free the task once
      // this is released.
      const std::lock_guard<std::mutex> lock(mutex_);
      task->Done = true;
    }
    done_.notify_all();
  }
}

}  // namespace ivcurve
