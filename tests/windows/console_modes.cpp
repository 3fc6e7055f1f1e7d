// Runs a command line in this console and appends the console's input and output modes and
// its output code page to a file, once before and once after: a program that changes them
// must put them back. Exits with the program's status.
// Usage: console_modes FILE "PROGRAM [ARGUMENTS]"
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void appendModes(const char* file) {
  DWORD input = 0;
  DWORD output = 0;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &input);
  GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &output);
  if (std::FILE* f = std::fopen(file, "ab")) {
    std::fprintf(f, "input %#lx, output %#lx, code page %u\n", input, output, GetConsoleOutputCP());
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: console_modes FILE \"PROGRAM [ARGUMENTS]\"\n");
    return 2;
  }
  appendModes(argv[1]);
  std::string command = argv[2];
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "console_modes: cannot start %s (error %lu)\n", argv[2], GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  appendModes(argv[1]);
  return static_cast<int>(status);
}
