#pragma once

#include <string_view>

// The key under which the release manifest lists the executable for this build: "<os>-<arch>",
// fixed when the program is compiled ("windows-amd64" for Windows on x86-64). Header-only so
// the devserver publishes releases under the same key the client looks for.
namespace platform {

#if defined(_WIN32)
#define TASK_RELEASE_OS "windows"
#elif defined(__APPLE__)
#define TASK_RELEASE_OS "darwin"
#elif defined(__linux__)
#define TASK_RELEASE_OS "linux"
#elif defined(__FreeBSD__)
#define TASK_RELEASE_OS "freebsd"
#else
#define TASK_RELEASE_OS "unknown"
#endif

#if defined(__x86_64__) || defined(_M_X64)
#define TASK_RELEASE_ARCH "amd64"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define TASK_RELEASE_ARCH "arm64"
#elif defined(__i386__) || defined(_M_IX86)
#define TASK_RELEASE_ARCH "386"
#elif defined(__arm__) || defined(_M_ARM)
#define TASK_RELEASE_ARCH "arm"
#else
#define TASK_RELEASE_ARCH "unknown"
#endif

inline constexpr std::string_view kReleasePlatform = TASK_RELEASE_OS "-" TASK_RELEASE_ARCH;

#undef TASK_RELEASE_OS
#undef TASK_RELEASE_ARCH

}  // namespace platform
