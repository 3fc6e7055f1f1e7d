#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "devserver/server.h"
#include "tests/e2e/support/build.h"
#include "tests/e2e/support/process.h"

// Base of every end-to-end test: a fresh home directory and a fresh devserver per test, and
// ways to run the real `task` binary against them.
namespace e2e {

using Env = std::map<std::string, std::string>;

// The `task` executable under test: the one built beside these tests, or the one named by
// TASK_E2E_BINARY (so a sanitized build of the client, or the Windows build run under wine,
// can be driven by this suite). TASK_E2E_HOST names the host in the URLs the devserver hands
// out (default 127.0.0.1).
inline std::string taskBinary() {
  const char* chosen = std::getenv("TASK_E2E_BINARY");
  return chosen && *chosen ? chosen : kBuiltTaskBinary;
}

// Whether a run's peak memory is the client's own: a sanitized build holds freed memory back
// for its checks (scripts/test-sanitized sets TASK_E2E_SANITIZED).
inline bool peakMemoryIsTheClients() {
  const char* sanitized = std::getenv("TASK_E2E_SANITIZED");
  return sanitized == nullptr || *sanitized == '\0';
}

class Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `task` with `args` (no shell) in workDir(). The environment holds only HOME, TZ (UTC),
  // PATH, TMPDIR, LANG (C.UTF-8) and the sanitizers' option variables, then `extraEnv` on top.
  // Standard input is `stdinText`, then closed. A run longer than 30 s is killed and fails.
  RunResult run(std::vector<std::string> args, std::string stdinText = "", Env extraEnv = {});
  // The same on an 80x24 pseudo-terminal with TERM=xterm-256color; `out` holds everything
  // the program wrote (both streams), `err` is empty.
  RunResult runInTerminal(std::vector<std::string> args, std::string stdinText = "",
                          Env extraEnv = {});
  // How run() starts `task`, for tests that talk to the running process themselves.
  ProcessSpec taskSpec(std::vector<std::string> args, Env extraEnv = {}) const;
  // Later runs start this executable instead of the built one (tests that replace it).
  void useProgram(std::string path) { program_ = std::move(path); }

  // Seeds the account in the service and stores its credentials in the configuration file
  // as the client writes it. Returns the API key.
  std::string signIn(const std::string& email = "ana@example.com",
                     const std::string& handle = "ana");
  // The configuration file's text; "" when there is none.
  std::string readConfig() const;
  // The configuration file parsed; null when there is none or it is not JSON.
  nlohmann::json readConfigJson() const;
  void writeConfig(const std::string& text) const;
  std::string configPath() const;

  devserver::Server& server() { return *server_; }
  // Stops the service and starts a new one (empty database) with the given certificate pair
  // from the test certificates: "server" (trusted by the build) or "untrusted".
  void restartServer(const std::string& certificate);

  const std::string& home() const { return home_; }
  const std::string& tmpDir() const { return tmp_; }
  // The current directory of every run.
  const std::string& workDir() const { return work_; }

 private:
  ProcessSpec processSpec(std::vector<std::string> args, std::string stdinText, Env env) const;
  Env baseEnv() const;
  static RunResult checked(const ProcessOutcome& outcome, const std::vector<std::string>& args);

  std::string program_ = taskBinary();
  std::string root_;
  std::string home_;
  std::string tmp_;
  std::string work_;
  std::unique_ptr<devserver::Server> server_;
};

}  // namespace e2e
