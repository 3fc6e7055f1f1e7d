/*
 * Entry point: prepares the standard streams, then hands every argument to cmd::Execute.
 */
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/platform/stdio.h"

int main(int argc, char** argv) {
  platform::prepareStandardStreams();
  cmd::Execute(argc, argv);
}
