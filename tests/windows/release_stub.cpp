// Stands in for a newer release of task.exe in the self-update test: a Windows program that
// reports the version it was built with, whatever it is asked.
#include <cstdio>

int main() {
  std::printf("task %s\n", TASK_STUB_VERSION);
  return 0;
}
