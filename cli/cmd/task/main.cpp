#include "cli/internal/cmd/cmd.h"

int main(int argc, char** argv) {
  cmd::Execute(argc, argv);
}
