// The progress line of attachment transfers: drawn on a terminal, never into a pipe.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "tests/e2e/support/attachments.h"
#include "tests/e2e/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// 4 << 20 is 4,194,304 bytes, which the client shows as "4.0 MB".
constexpr int64_t kSize = 4 << 20;
// Storage slowed so that the 4 MiB take about a second: long enough for several drawings.
constexpr int64_t kStorageRate = 4 << 20;

// Signs in, makes one task to attach to and only then slows storage, so every transfer in these
// tests is throttled.
class TransferProgressTest : public e2e::Test {
 protected:
  void SetUp() override {
    e2e::Test::SetUp();
    key_ = signIn();
    task_ = e2e::addTask(key_, "Large files");
    ASSERT_FALSE(task_.empty());
    server().setStorageRate(kStorageRate);
  }

  // Returns the id of the last file listed for the task, or an empty string when the reply is not
  // an object or lists no files.
  std::string lastFileId() {
    json list = e2e::actionData("file.list", {{"task_id", task_}}, key_);
    return list.is_object() && !list["files"].empty() ? list["files"].back().value("file_id", "")
                                                      : "";
  }

  // Runs on the terminal and checks the progress line between `before` and the command's
  // closing line, which contains `closing`; `total` is the size in MB as drawn.
  void expectProgressLine(std::vector<std::string> args, const std::string& before,
                          const std::string& closing, const std::string& total) {
    // The run is timed to bound the number of drawings. For instance, 1.3 s allows at most 13 + 2
    // = 15.
    Clock::time_point start = Clock::now();
    auto r = runInTerminal(args);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.out;
    // Splits the output after the `before` text into the successive redrawn progress lines and the
    // text that follows them. `shaped` is false when the output does not have that form.
    e2e::TerminalTransfer split = e2e::splitTerminalTransfer(r.out, before);
    ASSERT_TRUE(split.shaped) << r.out;
    ASSERT_GE(split.drawings.size(), 2u) << r.out;
    // At most about ten drawings a second, and the last one complete.
    EXPECT_LE(split.drawings.size(), static_cast<size_t>(seconds * 10) + 2) << r.out;
    for (const std::string& drawing : split.drawings) {
      EXPECT_TRUE(e2e::isTransferDrawing(drawing, total)) << drawing;
    }
    // The last drawing must show the full size, for example " 4.0/4.0 MB (100%)".
    EXPECT_NE(split.drawings.back().find(fmt::format(" {0}/{0} MB (100%)", total)),
              std::string::npos)
        << split.drawings.back();
    EXPECT_NE(split.after.find(closing), std::string::npos) << split.after;
    // No carriage return follows the progress line, so the closing text is not overdrawn, and it
    // ends with a newline.
    EXPECT_EQ(split.after.find('\r'), std::string::npos) << split.after;
    EXPECT_TRUE(split.after.ends_with("\n")) << split.after;
  }

  std::string key_;
  std::string task_;
};

// The same upload and download run through a pipe must print only the plain start and closing
// lines, with nothing on stderr.
TEST_F(TransferProgressTest, ATerminalSeesTheLineAndAPipeExactlyTheLinesOfOld) {
  const std::string path = (fs::path(home()) / "big.bin").string();
  e2e::writeFile(path, std::string(kSize, 'x'));

  expectProgressLine({"attach", task_, path}, "Uploading big.bin (4.0 MB)...\n",
                     "Uploaded: big.bin (", "4.0");
  const std::string first = lastFileId();
  ASSERT_FALSE(first.empty());
  expectProgressLine({"attach", task_, "--get", first, "--out", "got.bin"},
                     "Downloading big.bin...\n", "Downloaded: got.bin (4.0 MB)", "4.0");
  // The download wrote every byte of the upload.
  EXPECT_EQ(fs::file_size(fs::path(workDir()) / "got.bin"), static_cast<uintmax_t>(kSize));

  auto up = run({"attach", task_, path});
  ASSERT_EQ(up.status, 0) << up.err;
  EXPECT_EQ(up.out,
            fmt::format("Uploading big.bin (4.0 MB)...\nUploaded: big.bin ({})\n", lastFileId()));
  EXPECT_EQ(up.err, "");
  auto down = run({"attach", task_, "--get", lastFileId(), "--out", "piped.bin"});
  ASSERT_EQ(down.status, 0) << down.err;
  EXPECT_EQ(down.out, "Downloading big.bin...\nDownloaded: piped.bin (4.0 MB)\n");
  EXPECT_EQ(down.err, "");
}

// The stub writes 2097152 bytes (2 MiB, shown as "2.0 MB") to whichever argument ends in ".png"
// and sets its own PATH so that `head` is found.
TEST_F(TransferProgressTest, AScreenshotsUploadDrawsTheLineOnATerminal) {
  const std::string bin = (fs::path(home()) / "bin").string();
  fs::create_directory(bin);
  const std::string scrot = (fs::path(bin) / "scrot").string();
  e2e::writeFile(scrot,
                 "#!/bin/sh\n"
                 "PATH=/usr/bin:/bin\n"
                 "for a in \"$@\"; do case \"$a\" in *.png) target=\"$a\";; esac; done\n"
                 "head -c 2097152 /dev/zero > \"$target\"\n");
  ::chmod(scrot.c_str(), 0755);
  // PATH holds only the stub's directory, so the screenshot command finds this stub.
  auto r = runInTerminal({"screenshot", task_}, "", {{"PATH", bin}});
  ASSERT_EQ(r.status, 0) << r.out;
  json list = e2e::actionData("file.list", {{"task_id", task_}}, key_);
  ASSERT_EQ(list["files"].size(), 1u);
  const std::string name = list["files"][0]["filename"];
  e2e::TerminalTransfer split = e2e::splitTerminalTransfer(
      r.out, fmt::format("Taking screenshot...\nUploading {} (2.0 MB)...\n", name));
  ASSERT_TRUE(split.shaped) << r.out;
  for (const std::string& drawing : split.drawings) {
    EXPECT_TRUE(e2e::isTransferDrawing(drawing, "2.0")) << drawing;
  }
  // The closing line names the stored filename and the id the server gave the file.
  EXPECT_NE(split.after.find(fmt::format("Uploaded: {} ({})", name,
                                         list["files"][0]["file_id"].get<std::string>())),
            std::string::npos)
      << split.after;
}

}  // namespace
