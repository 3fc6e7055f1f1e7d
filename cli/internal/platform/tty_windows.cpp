#include "cli/internal/platform/tty.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "cli/internal/platform/consolekeys.h"
#include "cli/internal/platform/screenmodes.h"
#include "cli/internal/platform/terminal.h"
#include "cli/internal/platform/wakeup_windows.h"
#include "cli/internal/platform/win32.h"

namespace platform {

namespace {

// The console's window size is looked at this often: not every console reports changes.
constexpr std::chrono::milliseconds kSizePoll{250};

// What putting the console back needs; only plain data, read by the crash handlers too.
HANDLE gInput = INVALID_HANDLE_VALUE;
HANDLE gOutput = INVALID_HANDLE_VALUE;
DWORD gSavedInputMode = 0;
DWORD gSavedOutputMode = 0;
std::atomic<bool> gSessionActive{false};
LPTOP_LEVEL_EXCEPTION_FILTER gPreviousFilter = nullptr;
void (*gPreviousAbort)(int) = SIG_DFL;

void restoreConsole() noexcept {
  DWORD written = 0;
  WriteFile(gOutput, kLeaveScreen, sizeof kLeaveScreen - 1, &written, nullptr);
  SetConsoleMode(gInput, gSavedInputMode);
  SetConsoleMode(gOutput, gSavedOutputMode);
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
  win32::endConsoleSession();
  return gPreviousFilter != nullptr ? gPreviousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int sig) {
  win32::endConsoleSession();
  std::signal(sig, gPreviousAbort);
  std::raise(sig);
}

void endSession() noexcept {
  win32::endConsoleSession();
  SetUnhandledExceptionFilter(gPreviousFilter);
  std::signal(SIGABRT, gPreviousAbort);
}

HANDLE gWakeEvent = nullptr;
std::atomic<bool> gResized{false};
std::atomic<int> gTermination{0};
std::optional<std::pair<int, int>> gLastSize;

// Ctrl+C arrives as a key while the session runs; Ctrl+Break ends it. Closing the console,
// logging off and shutting down go on to the handler that lets the process's work finish and
// puts the console back (platform/forcedend.h): the system ends the process once it returns,
// so the session is not woken to end itself meanwhile.
BOOL WINAPI onControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return FALSE;
  }
  gTermination = SIGINT;
  SetEvent(gWakeEvent);
  return TRUE;
}

// The console whose size is watched: the full-screen program draws on standard output.
constexpr int kOutputFd = 1;

}  // namespace

void win32::endConsoleSession() noexcept {
  if (gSessionActive.exchange(false)) {
    restoreConsole();
  }
}

TerminalSession::TerminalSession(int inputFd, int outputFd) {
  ConsoleFacts facts{.terminals = isTerminal(inputFd) && isTerminal(outputFd)};
  facts.msysPipe =
      !facts.terminals && (isMsysTerminalPipe(inputFd) || isMsysTerminalPipe(outputFd));
  if (facts.terminals && gSessionActive) {
    throw std::runtime_error("the terminal is already in use");
  }
  HANDLE input = win32::handleOf(inputFd);
  HANDLE output = win32::handleOf(outputFd);
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  GetConsoleMode(input, &inputMode);
  GetConsoleMode(output, &outputMode);
  // The board is drawn with terminal sequences; the legacy console cannot interpret them.
  facts.sequences =
      facts.terminals &&
      SetConsoleMode(output, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                 DISABLE_NEWLINE_AUTO_RETURN);
  if (std::optional<std::string> refusal = fullScreenRefusal(facts)) {
    throw std::runtime_error(*refusal);
  }
  // Keys as events, Ctrl+C among them; no line editing, no echo, no mouse selection.
  if (!SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS)) {
    const DWORD err = GetLastError();
    SetConsoleMode(output, outputMode);
    throw std::system_error(static_cast<int>(err), std::system_category(), "setting raw mode");
  }
  gInput = input;
  gOutput = output;
  gSavedInputMode = inputMode;
  gSavedOutputMode = outputMode;
  gPreviousFilter = SetUnhandledExceptionFilter(onCrash);
  gPreviousAbort = std::signal(SIGABRT, onAbort);
  gSessionActive = true;
  try {
    writeAll(outputFd, kEnterScreen);
  } catch (...) {
    endSession();
    throw;
  }
}

TerminalSession::~TerminalSession() {
  endSession();
}

Wakeup::Wakeup() : handles_(std::make_unique<Handles>()) {
  handles_->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (handles_->event == nullptr) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "creating an event");
  }
}

Wakeup::~Wakeup() {
  CloseHandle(handles_->event);
}

void Wakeup::notify() const noexcept {
  SetEvent(handles_->event);
}

void Wakeup::drain() const noexcept {
  ResetEvent(handles_->event);
}

SignalWatch::SignalWatch(const Wakeup& wake) {
  gWakeEvent = wake.handles().event;
  gResized = false;
  gTermination = 0;
  gLastSize = terminalSize(kOutputFd);
  SetConsoleCtrlHandler(onControl, TRUE);
}

SignalWatch::~SignalWatch() {
  SetConsoleCtrlHandler(onControl, FALSE);
}

bool SignalWatch::takeResize() {
  auto size = terminalSize(kOutputFd);
  bool changed = size != gLastSize;
  gLastSize = size;
  return gResized.exchange(false) || changed;
}

int SignalWatch::takeTermination() {
  return gTermination.exchange(0);
}

Readiness waitReadable(int inputFd, const Wakeup& wake,
                       std::optional<std::chrono::milliseconds> timeout) {
  HANDLE handles[2] = {win32::handleOf(inputFd), wake.handles().event};
  auto wait = std::min(timeout.value_or(kSizePoll), kSizePoll);
  DWORD rc = WaitForMultipleObjects(2, handles, FALSE,
                                    static_cast<DWORD>(std::max<long long>(0, wait.count())));
  if (rc != WAIT_OBJECT_0 && rc != WAIT_OBJECT_0 + 1) {
    return {};
  }
  return {WaitForSingleObject(handles[0], 0) == WAIT_OBJECT_0,
          WaitForSingleObject(handles[1], 0) == WAIT_OBJECT_0};
}

std::optional<std::string> readSome(int fd) {
  static char16_t pendingHigh = 0;
  HANDLE input = win32::handleOf(fd);
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(input, &waiting)) {
    return std::nullopt;
  }
  if (waiting == 0) {
    return std::string();
  }
  std::vector<INPUT_RECORD> records(std::min<DWORD>(waiting, 256));
  DWORD count = 0;
  if (!ReadConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &count)) {
    return std::nullopt;
  }
  std::vector<ConsoleKey> keys;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      gResized = true;
    }
    if (record.EventType != KEY_EVENT) {
      continue;
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const DWORD state = key.dwControlKeyState;
    keys.push_back({.virtualKey = key.wVirtualKeyCode,
                    .character = static_cast<char16_t>(key.uChar.UnicodeChar),
                    .ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
                    .alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
                    .shift = (state & SHIFT_PRESSED) != 0,
                    .repeat = key.wRepeatCount,
                    .released = !key.bKeyDown});
  }
  return consoleKeyBytes(keys, &pendingHigh);
}

// To a console as UTF-16, so its code page (the shell's too) is never changed.
void writeAll(int fd, std::string_view bytes) {
  HANDLE output = win32::handleOf(fd);
  if (isTerminal(fd)) {
    if (!win32::writeConsole(output, bytes)) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "writing to the terminal");
    }
    return;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, bytes.data(),
                   static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20)), &written,
                   nullptr)) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "writing to the terminal");
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace platform
