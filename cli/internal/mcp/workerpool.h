#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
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
  // Finishes every job (as `finish` does), unless the pool was abandoned.
  ~WorkerPool();

  // Jobs must not throw.
  void submit(std::function<void()> job);
  // Forgets the jobs that have not started yet.
  void dropQueued();
  // Runs the remaining jobs to their end and stops the threads; no job may be submitted
  // afterwards.
  void finish();
  // Forgets the jobs that have not started and returns at once: the running ones go on, on
  // threads nobody waits for, which end with them. Such a job must own what it uses.
  void abandon();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool finishing = false;
  };
  static void work(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> threads_;
};

}  // namespace mcp
