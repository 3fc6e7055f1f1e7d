#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <string>
#include <thread>

#include "cli/internal/platform/readloop.h"
#include "cli/internal/platform/tty.h"

namespace {

using platform::ReadOutcome;

// An anonymous pipe as C runtime descriptors, as standard input is for a server.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(_pipe(fds_, 4096, _O_BINARY | _O_NOINHERIT), 0); }
  ~Pipe() {
    closeWrite();
    _close(fds_[0]);
  }
  int readFd() const { return fds_[0]; }
  void write(const std::string& bytes) {
    EXPECT_EQ(_write(fds_[1], bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
  }
  void closeWrite() {
    if (fds_[1] >= 0) {
      _close(fds_[1]);
      fds_[1] = -1;
    }
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(WindowsReadLoop, HandsOverEveryByteUntilTheEndOfInput) {
  Pipe in;
  std::thread writer([&] {
    in.write("first ");
    in.write("second");
    in.closeWrite();
  });
  std::string got;
  ReadOutcome outcome = platform::readUntilEnd(in.readFd(), nullptr, -1, [&](std::string_view b) {
    got += b;
    return true;
  });
  writer.join();
  EXPECT_EQ(outcome.kind, ReadOutcome::Kind::EndOfInput) << outcome.error;
  EXPECT_EQ(got, "first second");
}

TEST(WindowsReadLoop, ANotifiedStopEndsReadingWhileTheInputStaysOpen) {
  Pipe in;
  platform::Wakeup stop;
  in.write("go");
  ReadOutcome outcome = platform::readUntilEnd(in.readFd(), &stop, -1, [&](std::string_view b) {
    EXPECT_EQ(b, "go");
    stop.notify();
    return true;
  });
  EXPECT_EQ(outcome.kind, ReadOutcome::Kind::Stopped);
}

TEST(WindowsReadLoop, TheReceiverCanDeclineMoreBytes) {
  Pipe in;
  in.write("enough");
  // Ended here, so no read is left blocked on the pipe when the test closes it: closing a
  // handle under a pending read may wait for that read.
  in.closeWrite();
  ReadOutcome outcome =
      platform::readUntilEnd(in.readFd(), nullptr, -1, [](std::string_view) { return false; });
  EXPECT_EQ(outcome.kind, ReadOutcome::Kind::Declined);
}

}  // namespace
