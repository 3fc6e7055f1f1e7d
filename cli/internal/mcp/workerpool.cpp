/*
 * The threads share one State through shared_ptr copies, so a worker detached by `abandon` keeps
 * its mutex, queue and flag even after the pool is gone. Each worker waits on the condition
 * variable and takes jobs from the front of the queue.
 */
#include "cli/internal/mcp/workerpool.h"

#include <utility>

namespace mcp {

WorkerPool::WorkerPool(size_t threads) {
  threads_.reserve(threads);
  try {
    for (size_t i = 0; i < threads; ++i) {
      // Each thread captures its own copy of the State, never `this`.
      threads_.emplace_back([state = state_] { work(state); });
    }
  } catch (...) {
    // This joins the threads already started.
    finish();  // no destructor runs after a throwing constructor
    throw;
  }
}

WorkerPool::~WorkerPool() {
  finish();
}

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(job));
  }
  state_->wake.notify_one();
}

void WorkerPool::dropQueued() {
  std::lock_guard lock(state_->mutex);
  state_->queue.clear();
}

void WorkerPool::finish() {
  {
    std::lock_guard lock(state_->mutex);
    state_->finishing = true;
  }
  state_->wake.notify_all();
  for (auto& t : threads_) {
    // Detached or joined threads are not joinable, so the destructor after `finish` or `abandon`
    // does nothing more.
    if (t.joinable()) {
      t.join();
    }
  }
}

void WorkerPool::abandon() {
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.clear();
    state_->finishing = true;
  }
  state_->wake.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) {
      t.detach();
    }
  }
}

void WorkerPool::work(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->finishing || !state->queue.empty(); });
      // A worker leaves only once finishing is set and the queue is empty, so jobs queued before
      // `finish` still run.
      if (state->queue.empty()) {
        return;
      }
      job = std::move(state->queue.front());
      state->queue.pop_front();
    }
    // Run outside the lock, so other workers and `submit` are not held up.
    job();
  }
}

}  // namespace mcp
