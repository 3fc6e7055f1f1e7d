#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads running jobs in the order they were submitted.
namespace mcp {

class WorkerPool {
 public:
  explicit WorkerPool(size_t threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Finishes every job (as Finish does).
  ~WorkerPool();

  // Jobs must not throw.
  void Submit(std::function<void()> job);
  // Forgets the jobs that have not started yet.
  void DropQueued();
  // Runs the remaining jobs to their end and stops the threads; no job may be submitted
  // afterwards.
  void Finish();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool finishing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace mcp
