// The build settings' file compiled again with other settings (given to the target that
// includes this file), for builds of the client that differ from `task` in those alone.
#include "cli/internal/buildinfo.cpp"
