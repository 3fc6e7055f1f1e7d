/*
 * Holds the devserver's test controls behind one mutex: queued scripted replies per key, per-key
 * delays, a storage rate, a record of requests, a clock offset, an idle farewell and a stopping
 * flag. Each accessor locks the mutex for its whole body, and the getters return copies. pause
 * waits on the condition variable that setStopping notifies.
 */
#include "devserver/controls.h"

namespace devserver {

void Controls::scriptReply(const std::string& key, ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  // Replies for a key queue in order, and each take removes the oldest.
  scripted_[key].push_back(std::move(reply));
}

std::optional<ScriptedReply> Controls::takeScriptedReply(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = scripted_.find(key);
  if (it == scripted_.end()) {
    return std::nullopt;
  }
  ScriptedReply reply = std::move(it->second.front());
  it->second.pop_front();
  // Empty queues are erased, so every key left in the map has at least one reply and front is
  // valid.
  if (it->second.empty()) {
    scripted_.erase(it);
  }
  return reply;
}

void Controls::setDelay(const std::string& key, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  // A zero or negative delay removes the key, after which delayFor gives 0.
  if (delay.count() > 0) {
    delays_[key] = delay;
  } else {
    delays_.erase(key);
  }
}

std::chrono::milliseconds Controls::delayFor(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = delays_.find(key);
  return it == delays_.end() ? std::chrono::milliseconds(0) : it->second;
}

void Controls::setStorageRate(int64_t bytesPerSecond) {
  std::lock_guard lock(mutex_);
  storageRate_ = bytesPerSecond;
}

int64_t Controls::storageRate() const {
  std::lock_guard lock(mutex_);
  return storageRate_;
}

void Controls::record(RecordedRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

std::vector<RecordedRequest> Controls::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void Controls::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

int64_t Controls::now() const {
  std::lock_guard lock(mutex_);
  // The offset shifts only this clock, so advanceClock(3600s) makes every later now() an hour
  // ahead.
  auto t = std::chrono::system_clock::now() + clockOffset_;
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

void Controls::advanceClock(std::chrono::seconds by) {
  std::lock_guard lock(mutex_);
  clockOffset_ += by;
}

void Controls::setIdleFarewell(std::string bytes) {
  std::lock_guard lock(mutex_);
  idleFarewell_ = std::move(bytes);
}

std::string Controls::idleFarewell() const {
  std::lock_guard lock(mutex_);
  return idleFarewell_;
}

bool Controls::pause(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  // Gives true when the whole duration passed, and false when stopping was set before or during
  // the wait.
  return !stopped_.wait_for(lock, d, [this] { return stopping_; });
}

void Controls::setStopping(bool stopping) {
  {
    std::lock_guard lock(mutex_);
    stopping_ = stopping;
  }
  // The notify happens after the lock is released, so woken waiters can take it at once.
  stopped_.notify_all();
}

}  // namespace devserver
