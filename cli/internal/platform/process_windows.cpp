/*
 * Windows process start-up. findProgram looks for argv[0] on PATH with each program extension of
 * PATHEXT. runProgram gives the child NUL as its input and sets its output streams as the spec
 * asks. An attribute list limits inheritance to exactly those three handles. argv is quoted into
 * one command line for CreateProcessW. Captured output is read until the pipe has no writer, then
 * the exit code is awaited. Handles closes every handle it kept when runProgram returns.
 */
#include "cli/internal/platform/process.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "cli/internal/platform/commandline.h"
#include "cli/internal/platform/environment.h"
#include "cli/internal/platform/win32.h"

namespace platform {
namespace {

using win32::narrow;
using win32::widen;

// True for anything existing that is not a directory.
bool isFile(const std::string& path) {
  DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string envOr(const char* name, const char* fallback) {
  std::optional<std::string> value = environmentVariable(name);
  // An empty variable counts as unset.
  return value && !value->empty() ? *value : fallback;
}

// `base` as it is when it names a program's extension, then with each of PATHEXT's that
// names a program (batch files never: see runsDirectly).
std::optional<std::string> withExtension(const std::string& base) {
  // The last of '.', '\\' or '/' decides: "tool.exe" keeps ".exe" (if runsDirectly accepts it),
  // while "C:\\dir.d\\tool" has no extension.
  const size_t dot = base.find_last_of(".\\/");
  if (dot != std::string::npos && base[dot] == '.' && runsDirectly(base.substr(dot)) &&
      isFile(base)) {
    return base;
  }
  // With PATHEXT unset or empty, "git" tries "git" followed by each extension programExtensions
  // returns for ".COM;.EXE".
  for (const std::string& ext : programExtensions(envOr("PATHEXT", ".COM;.EXE"))) {
    if (isFile(base + ext)) {
      return base + ext;
    }
  }
  return std::nullopt;
}

// Closes the handles it holds when it goes out of scope.
struct Handles {
  std::vector<HANDLE> owned;
  ~Handles() {
    for (HANDLE h : owned) {
      CloseHandle(h);
    }
  }
  // Null and INVALID_HANDLE_VALUE pass through without being owned; returning h lets a call wrap a
  // handle inline.
  HANDLE keep(HANDLE h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
      owned.push_back(h);
    }
    return h;
  }
};

HANDLE openNul(DWORD access) {
  // Inheritable, so the child may receive it as a standard stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                     nullptr);
}

HANDLE inheritableCopy(HANDLE h) {
  HANDLE copy = nullptr;
  if (h == nullptr || h == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    // With no standard handle to copy, or a failed copy, the child writes to NUL instead.
    return openNul(GENERIC_WRITE);
  }
  return copy;
}

HANDLE childStream(Output output, DWORD standard, HANDLE capture, Handles& handles) {
  switch (output) {
    case Output::Inherit:
      return handles.keep(inheritableCopy(GetStdHandle(standard)));
    case Output::Discard:
      return handles.keep(openNul(GENERIC_WRITE));
    case Output::Capture:
      // The write end is owned by runProgram, which closes it right after CreateProcessW.
      return capture;
  }
  // Reached only for a value outside the enum.
  return INVALID_HANDLE_VALUE;
}

// The handles a child inherits: only those named, whatever else this process holds that is
// inheritable (another thread's pipes, say). Without the list, a child would keep those open
// for as long as it runs.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    // Duplicates are removed before the list is built, so each handle appears once.
    std::sort(handles_.begin(), handles_.end());
    handles_.erase(std::unique(handles_.begin(), handles_.end()), handles_.end());
    SIZE_T size = 0;
    // This first call only reports the size the list needs; the storage is sized to it.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      return;
    }
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    // list_ stays null on any failure, and runProgram then starts nothing.
    list_ = list;
  }
  ~InheritedHandles() {
    if (list_ != nullptr) {
      DeleteProcThreadAttributeList(list_);
    }
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  // Kept as a member because the attribute list was given a pointer into it.
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

std::string readAll(HANDLE pipe) {
  std::string out;
  char buf[4096];
  DWORD n = 0;
  // Ends when ReadFile fails or returns zero bytes, which happens once every writer of the pipe is
  // closed.
  while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) {
    out.append(buf, n);
  }
  return out;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
  if (name.empty()) {
    return std::nullopt;
  }
  // A slash, backslash or colon (as in "C:tool") makes it a path, tried without a PATH search.
  if (name.find_first_of("/\\:") != std::string::npos) {
    return withExtension(name);
  }
  for (const std::string& dir : splitList(envOr("PATH", ""))) {
    // Avoids doubling the separator: "C:\\bin\\" and "C:\\bin" both give "C:\\bin\\git".
    const bool separated = dir.back() == '\\' || dir.back() == '/';
    if (auto found = withExtension(separated ? dir + name : dir + "\\" + name)) {
      return found;
    }
  }
  return std::nullopt;
}

outcome::Result<std::string> runProgram(const ProgramSpec& spec) {
  outcome::Result<std::string> result;
  const std::string name = spec.argv.empty() ? "" : spec.argv.front();
  auto program = findProgram(name);
  if (!program) {
    result.error = fmt::format("exec: \"{}\": executable file not found in %PATH%", name);
    return result;
  }
  Handles handles;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (spec.out == Output::Capture) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
      result.error = fmt::format("pipe: {}", win32::errorText(GetLastError()));
      return result;
    }
    handles.keep(readEnd);
    // Only the write end may reach the child; if it also held the read end, the pipe would stay
    // open.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.keep(openNul(GENERIC_READ));
  startup.StartupInfo.hStdOutput = childStream(spec.out, STD_OUTPUT_HANDLE, writeEnd, handles);
  startup.StartupInfo.hStdError = childStream(spec.err, STD_ERROR_HANDLE, nullptr, handles);
  InheritedHandles inherited({startup.StartupInfo.hStdInput, startup.StartupInfo.hStdOutput,
                              startup.StartupInfo.hStdError});
  startup.lpAttributeList = inherited.list();
  std::wstring commandLine = widen(quoteCommandLine(spec.argv));
  PROCESS_INFORMATION process{};
  // Without a handle list, CreateProcessW is not called and started is false.
  BOOL started = startup.lpAttributeList != nullptr &&
                 CreateProcessW(widen(*program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                nullptr, &startup.StartupInfo, &process);
  // Read before CloseHandle, which could overwrite the last error.
  const DWORD startError = GetLastError();
  if (writeEnd != nullptr) {
    // Once the child exits, no writer remains, so readAll sees the pipe end.
    CloseHandle(writeEnd);
  }
  if (!started) {
    result.error = fmt::format("fork/exec {}: {}", *program, win32::errorText(startError));
    return result;
  }
  CloseHandle(process.hThread);
  if (spec.out == Output::Capture) {
    // Read before waiting, so a child filling the pipe is not left blocked while this process
    // waits.
    result.value = readAll(readEnd);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  // Only a non-zero code is an error, e.g. "exit status 3"; there is no signal case on Windows.
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (code != 0) {
    result.error = fmt::format("exit status {}", code);
  }
  return result;
}

}  // namespace platform
