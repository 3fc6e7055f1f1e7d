/*
 * Gives Windows the same loop using threads. readInput queues each ReadFile chunk in a shared
 * Mailbox, and watchStop sets stopped when a byte arrives on the stop pipe. readUntilEnd waits on
 * the condition variable and drains chunks to onBytes. The Mailbox is held by shared_ptr because
 * the detached threads can outlive the call.
 */
#include "cli/internal/mcp/reader.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/internal/platform/win32.h"

namespace mcp {

namespace {

// What the reading threads hand to the serving one.
struct Mailbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> chunks;
  bool ended = false;
  DWORD error = 0;
  bool stopped = false;
};

bool isEnd(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_NO_DATA;
}

// Pipes cannot be waited on together with anything else, so each is read by a thread of its
// own. A thread still blocked when serving ends is left to the end of the process.
void readInput(const std::shared_ptr<Mailbox>& mailbox, HANDLE input) {
  std::string buf(64 * 1024, '\0');
  for (;;) {
    DWORD got = 0;
    BOOL ok = ReadFile(input, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr);
    DWORD error = ok ? 0 : GetLastError();
    std::lock_guard lock(mailbox->mutex);
    if (ok && got > 0) {
      mailbox->chunks.emplace_back(buf.data(), got);
    } else {
      mailbox->ended = true;
      // A successful zero-byte read, a broken pipe, EOF and no-data all count as a normal end with
      // error 0. Other codes are kept for the Failed message.
      mailbox->error = ok || isEnd(error) ? 0 : error;
    }
    mailbox->changed.notify_all();
    if (mailbox->ended) {
      return;
    }
  }
}

void watchStop(const std::shared_ptr<Mailbox>& mailbox, HANDLE stop) {
  char byte = 0;
  DWORD got = 0;
  // Only a byte actually read sets stopped; a failed or empty read ends this thread without
  // signalling.
  if (ReadFile(stop, &byte, 1, &got, nullptr) && got == 1) {
    std::lock_guard lock(mailbox->mutex);
    mailbox->stopped = true;
    mailbox->changed.notify_all();
  }
}

}  // namespace

ReadOutcome readUntilEnd(int inFd, int stopFd, int /*outputFd*/,
                         const std::function<bool(std::string_view)>& onBytes) {
  HANDLE input = platform::win32::handleOf(inFd);
  if (input == INVALID_HANDLE_VALUE) {
    return {ReadOutcome::Kind::Failed,
            "reading input: " + platform::win32::errorText(ERROR_INVALID_HANDLE)};
  }
  auto mailbox = std::make_shared<Mailbox>();
  std::thread(readInput, mailbox, input).detach();
  if (stopFd >= 0) {
    std::thread(watchStop, mailbox, platform::win32::handleOf(stopFd)).detach();
  }
  for (;;) {
    std::deque<std::string> chunks;
    {
      std::unique_lock lock(mailbox->mutex);
      mailbox->changed.wait(
          lock, [&] { return mailbox->stopped || mailbox->ended || !mailbox->chunks.empty(); });
      // Checked before the queue, so a stop request wins even when chunks are waiting.
      if (mailbox->stopped) {
        return {ReadOutcome::Kind::Stopped, {}};
      }
      // The swap takes every queued chunk under the lock. The callbacks then run unlocked, so the
      // reading thread can keep queueing.
      chunks.swap(mailbox->chunks);
    }
    for (const std::string& chunk : chunks) {
      if (!onBytes(chunk)) {
        // onBytes returning false ends reading with Declined; any chunks left in the local deque
        // are dropped.
        return {ReadOutcome::Kind::Declined, {}};
      }
    }
    std::lock_guard lock(mailbox->mutex);
    // End is reported only when the queue is empty, so chunks that arrived during the callbacks go
    // round the loop first.
    if (mailbox->ended && mailbox->chunks.empty()) {
      if (mailbox->error != 0) {
        return {ReadOutcome::Kind::Failed,
                "reading input: " + platform::win32::errorText(mailbox->error)};
      }
      return {ReadOutcome::Kind::EndOfInput, {}};
    }
  }
}

}  // namespace mcp
