// Fetches a URL into a file with task.exe's own download code, under limits given in
// milliseconds, and prints what came of it: the number of bytes, or the failure's message.
// Usage: download_file URL TARGET CONNECT_MS STALL_MS
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "cli/internal/cmd/attach/transfer.h"
#include "cli/internal/net/http.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: download_file URL TARGET CONNECT_MS STALL_MS\n");
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);
  const cmd::attach::DownloadLimits limits{std::chrono::milliseconds(std::stoll(argv[3])),
                                           std::chrono::milliseconds(std::stoll(argv[4]))};
  outcome::Result<int64_t> result =
      cmd::attach::downloadFile(*net::defaultTransport(), argv[1], argv[2], 0666, limits);
  if (result.error) {
    std::printf("%s\n", result.error->c_str());
    return 1;
  }
  std::printf("%lld bytes\n", static_cast<long long>(result.value));
  return 0;
}
