// Runs a program in this console and, once a trigger file exists, types into the console's
// input what a user pasting text into the board's add prompt gives: "a", then TEXT the way
// conhost delivers characters the keyboard layout cannot type (each UTF-16 unit on the
// release of Alt, surrogate halves one by one), then Enter. Exits with the program's status.
// Usage: paste_keys TRIGGER TEXT "PROGRAM [ARGUMENTS]"
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

INPUT_RECORD keyRecord(bool down, WORD virtualKey, wchar_t character, DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtualKey, 0));
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// A key pressed and released the ordinary way.
void typeKey(std::vector<INPUT_RECORD>& records, WORD virtualKey, wchar_t character) {
  records.push_back(keyRecord(true, virtualKey, character, 0));
  records.push_back(keyRecord(false, virtualKey, character, 0));
}

void paste(std::vector<INPUT_RECORD>& records, const std::wstring& text) {
  for (wchar_t unit : text) {
    records.push_back(keyRecord(true, VK_MENU, 0, LEFT_ALT_PRESSED));
    records.push_back(keyRecord(false, VK_MENU, unit, 0));
  }
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) {
    std::fprintf(stderr, "usage: paste_keys TRIGGER TEXT \"PROGRAM [ARGUMENTS]\"\n");
    return 2;
  }
  std::wstring command = argv[3];
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "paste_keys: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  while (!exists(argv[1]) && WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
  }
  if (exists(argv[1])) {
    std::vector<INPUT_RECORD> records;
    typeKey(records, 'A', L'a');
    paste(records, argv[2]);
    typeKey(records, VK_RETURN, L'\r');
    DWORD written = 0;
    WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), records.data(),
                       static_cast<DWORD>(records.size()), &written);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
