/*
 * Reads a descriptor until its end on Windows, where a pipe cannot join a wait on other objects. A
 * detached thread runs readInput and posts each chunk, the end and any error to a shared Mailbox,
 * then sets its event. readUntilEnd waits on that event and the optional stop event, empties the
 * mailbox under its lock, and passes the chunks to onBytes in order. The mailbox is held by a
 * shared pointer, so it stays valid for a reader thread that outlives the call.
 */
#include "cli/internal/platform/readloop.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/internal/platform/wakeup_windows.h"
#include "cli/internal/platform/win32.h"

namespace platform {

namespace {

// What the reading thread hands to the serving one; `arrived` is set after each change.
struct Mailbox {
  // An auto-reset event, so several SetEvent calls before one wait collapse into a single wake-up;
  // nothing is lost, because the serving side takes every queued chunk at once.
  Mailbox() : arrived(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Mailbox() { CloseHandle(arrived); }
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  HANDLE arrived;
  std::mutex mutex;
  std::deque<std::string> chunks;
  bool ended = false;
  DWORD error = 0;
};

bool isEnd(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_NO_DATA;
}

ReadOutcome failed(DWORD error) {
  return {ReadOutcome::Kind::Failed, "reading input: " + win32::errorText(error)};
}

// A pipe cannot be waited on together with anything else, so it is read by a thread of its
// own. A thread still blocked when reading ends is left to the end of the process.
void readInput(const std::shared_ptr<Mailbox>& mailbox, HANDLE input) {
  std::string buf(64 * 1024, '\0');
  for (;;) {
    DWORD got = 0;
    BOOL ok = ReadFile(input, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr);
    DWORD error = ok ? 0 : GetLastError();
    bool ended = false;
    {
      std::lock_guard lock(mailbox->mutex);
      if (ok && got > 0) {
        mailbox->chunks.emplace_back(buf.data(), got);
      } else {
        mailbox->ended = ended = true;
        // A clean end of the pipe, or a successful read of zero bytes, is recorded as error 0, so
        // the caller reports EndOfInput rather than Failed.
        mailbox->error = ok || isEnd(error) ? 0 : error;
      }
    }
    SetEvent(mailbox->arrived);
    if (ended) {
      return;
    }
  }
}

bool notified(HANDLE event) {
  return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

}  // namespace

ReadOutcome readUntilEnd(int inFd, const Wakeup* stop, int /*outputFd*/,
                         const std::function<bool(std::string_view)>& onBytes) {
  HANDLE input = win32::handleOf(inFd);
  if (input == INVALID_HANDLE_VALUE) {
    return failed(ERROR_INVALID_HANDLE);
  }
  auto mailbox = std::make_shared<Mailbox>();
  if (mailbox->arrived == nullptr) {
    return failed(GetLastError());
  }
  std::thread(readInput, mailbox, input).detach();
  const HANDLE waits[2] = {mailbox->arrived, stop != nullptr ? stop->handles().event : nullptr};
  const DWORD count = stop != nullptr ? 2 : 1;
  for (;;) {
    if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_FAILED) {
      return failed(GetLastError());
    }
    // Stop is checked before the mailbox, so input already queued is dropped once stop has been
    // signalled.
    if (stop != nullptr && notified(waits[1])) {
      return {ReadOutcome::Kind::Stopped, {}};
    }
    std::deque<std::string> chunks;
    bool ended = false;
    DWORD error = 0;
    {
      std::lock_guard lock(mailbox->mutex);
      chunks.swap(mailbox->chunks);
      ended = mailbox->ended;
      error = mailbox->error;
    }
    for (const std::string& chunk : chunks) {
      if (!onBytes(chunk)) {
        return {ReadOutcome::Kind::Declined, {}};
      }
    }
    if (ended) {
      return error != 0 ? failed(error) : ReadOutcome{ReadOutcome::Kind::EndOfInput, {}};
    }
  }
}

}  // namespace platform
