#pragma once

// Closing the console window, logging off and shutting down (on Windows) end the process as
// soon as its handlers have returned, whatever its threads were doing.
namespace platform {

// From now on such an end first runs `finish` (work that must not be cut off, within the few
// seconds the system allows), then puts the console back as the process found it. Called once
// at start-up. Nothing to do on POSIX systems, where these ends are signals and the process
// ends in order.
void atForcedEnd(void (*finish)());

}  // namespace platform
