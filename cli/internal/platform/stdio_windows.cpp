#include "cli/internal/platform/stdio.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <utility>

#include "cli/internal/platform/consoletext.h"
#include "cli/internal/platform/win32.h"

namespace platform {

namespace {

// The console is shared with the program that started this one (a shell): what is changed
// here for the output is put back at exit. Its code pages are never changed: text goes to
// and comes from a console as UTF-16.
struct OutputConsole {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD modeAtStart = 0;
  bool isConsole = false;
};
OutputConsole gOutputs[2];  // standard output, standard error

// A stream's output to a console, written a line at a time; a UTF-8 sequence cut between two
// writes waits for its end.
class ConsoleOutput : public std::streambuf {
 public:
  explicit ConsoleOutput(HANDLE console) : console_(console) { setp(buf_, buf_ + sizeof buf_); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* data, std::streamsize size) override {
    std::streamsize put = std::streambuf::xsputn(data, size);
    if (std::memchr(data, '\n', static_cast<size_t>(put)) != nullptr && sync() != 0) {
      return 0;
    }
    return put;
  }

  int sync() override {
    const std::string_view pending(pbase(), static_cast<size_t>(pptr() - pbase()));
    const size_t complete = completeUtf8Length(pending);
    const bool written = win32::writeConsole(console_, pending.substr(0, complete));
    const size_t waiting = pending.size() - complete;
    std::memmove(buf_, pending.data() + complete, waiting);
    setp(buf_, buf_ + sizeof buf_);
    pbump(static_cast<int>(waiting));
    return written ? 0 : -1;
  }

 private:
  HANDLE console_;
  char buf_[4096];
};

// Lines typed at a console, read as UTF-16 whatever its input code page is.
class ConsoleInput : public std::streambuf {
 public:
  explicit ConsoleInput(HANDLE console) : console_(console) {}

 protected:
  int_type underflow() override {
    while (gptr() == egptr()) {
      wchar_t wide[1024];
      DWORD count = 0;
      std::wstring text = std::exchange(highSurrogate_, std::wstring());
      if (!ReadConsoleW(console_, wide, 1024, &count, nullptr) || count == 0) {
        return traits_type::eof();
      }
      text.append(wide, count);
      if (IS_HIGH_SURROGATE(text.back())) {
        highSurrogate_ = text.back();
        text.pop_back();
      }
      std::optional<std::string> typed = typedText(win32::narrow(text));
      if (!typed) {
        return traits_type::eof();
      }
      line_ = std::move(*typed);
      setg(line_.data(), line_.data(), line_.data() + line_.size());
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  HANDLE console_;
  std::wstring highSurrogate_;
  std::string line_;
};

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

void win32::restoreStandardConsoles() noexcept {
  // In reverse: when both streams are the same console, the mode read first is the one left.
  for (int i = 1; i >= 0; --i) {
    if (gOutputs[i].isConsole) {
      SetConsoleMode(gOutputs[i].handle, gOutputs[i].modeAtStart);
    }
  }
}

void prepareStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) {
    _setmode(_fileno(stream), _O_BINARY);
  }
  // Never destroyed: the streams are flushed at exit, after static objects could be gone.
  if (HANDLE input = win32::handleOf(_fileno(stdin)); isConsole(input)) {
    std::cin.rdbuf(new ConsoleInput(input));
  }
  std::ostream* streams[2] = {&std::cout, &std::cerr};
  const int fds[2] = {_fileno(stdout), _fileno(stderr)};
  bool anyConsole = false;
  for (int i = 0; i < 2; ++i) {
    gOutputs[i].handle = win32::handleOf(fds[i]);
    gOutputs[i].isConsole = GetConsoleMode(gOutputs[i].handle, &gOutputs[i].modeAtStart) != 0;
    if (gOutputs[i].isConsole) {
      streams[i]->rdbuf(new ConsoleOutput(gOutputs[i].handle));
      anyConsole = true;
    }
  }
  if (!anyConsole) {
    return;
  }
  std::atexit([] {
    // What is still buffered is written in the modes it was written for.
    std::cout.flush();
    std::cerr.flush();
    win32::restoreStandardConsoles();
  });
  // Colour sequences are interpreted rather than shown; a console that cannot is left as it is.
  for (const OutputConsole& output : gOutputs) {
    if (output.isConsole) {
      SetConsoleMode(output.handle, output.modeAtStart | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
  }
}

bool isOpen(int fd) {
  if (_get_osfhandle(fd) == -1) {
    errno = EBADF;
    return false;
  }
  return true;
}

}  // namespace platform
