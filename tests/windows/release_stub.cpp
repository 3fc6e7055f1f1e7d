// Stands in for a newer release of task.exe in the self-update test: a Windows program that
// reports the version it was built with, whatever it is asked.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

int main() {
  // Line feeds as they are, like task.exe's own output.
  _setmode(_fileno(stdout), _O_BINARY);
  std::printf("task %s\n", TASK_STUB_VERSION);
  return 0;
}
