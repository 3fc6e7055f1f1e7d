/*
 * Implements the end-to-end fixture. Each test gets a temporary root holding home, tmp, work and
 * the service's data, with a devserver started on it; TearDown stops the server before removing
 * the root. Runs are built by taskSpec or processSpec (argv starting with "task", a small fixed
 * environment, the work directory) and go to runPiped or runOnTerminal. checked turns spawn errors
 * and timeouts into test failures. signIn seeds an account and writes the client's configuration
 * under home.
 */
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/build.h"
#include "tests/support/files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "cli/internal/config/config.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

constexpr unsigned short kTerminalColumns = 80;
constexpr unsigned short kTerminalRows = 24;

std::string makeTempRoot() {
  // mkdtemp fills in the XXXXXX of this writable buffer in place, so the buffer becomes the path
  // of the new directory.
  std::string pattern = (fs::temp_directory_path() / "task-e2e-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  return pattern;
}

std::string makeDir(const std::string& root, const std::string& name) {
  std::string dir = (fs::path(root) / name).string();
  // An existing directory is left as it is; other errors throw std::filesystem::filesystem_error.
  fs::create_directory(dir);
  return dir;
}

devserver::Options serverOptions(const std::string& root, const std::string& certificate) {
  devserver::Options options;
  options.port = kPort;
  options.certFile = fmt::format("{}/{}.pem", kCertDir, certificate);
  options.keyFile = fmt::format("{}/{}.key", kCertDir, certificate);
  options.dataDir = makeDir(root, "service");
  // Only the path is chosen here; this code does not create the file.
  options.codesFile = (fs::path(root) / "codes.txt").string();
  // A client that cannot check an IP address against a certificate (wine's) is sent to URLs
  // naming the server by host name.
  if (const char* host = std::getenv("TASK_E2E_HOST"); host && *host) {
    options.host = host;
  }
  return options;
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) {
    // For {"a","b"} this gives "a b", used in failure messages.
    text += text.empty() ? arg : " " + arg;
  }
  return text;
}

}  // namespace

void Test::SetUp() {
  root_ = makeTempRoot();
  home_ = makeDir(root_, "home");
  tmp_ = makeDir(root_, "tmp");
  work_ = makeDir(root_, "work");
  server_ = std::make_unique<devserver::Server>(serverOptions(root_, "server"));
  server_->start();
}

void Test::TearDown() {
  // The server goes first, as its data directory lies under the root that is removed next.
  server_.reset();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void Test::restartServer(const std::string& certificate) {
  // The old server is released before the new one starts, as both are given kPort.
  server_.reset();
  server_ = std::make_unique<devserver::Server>(serverOptions(root_, certificate));
  server_->start();
}

Env Test::baseEnv() const {
  Env env{{"HOME", home_},
          {"TZ", "UTC"},
          {"PATH", "/usr/local/bin:/usr/bin:/bin"},
          {"TMPDIR", tmp_},
          {"LANG", "C.UTF-8"}};
  // Sanitizer settings pass through from the test process, so a sanitized client keeps them.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      env[name] = value;
    }
  }
  return env;
}

ProcessSpec Test::processSpec(std::vector<std::string> args, std::string stdinText, Env env) const {
  ProcessSpec spec;
  spec.program = program_;
  // argv[0] is "task" whatever path program_ holds.
  spec.argv.push_back("task");
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  for (const auto& [name, value] : env) {
    spec.env.push_back(name + "=" + value);
  }
  spec.cwd = work_;
  spec.stdinText = std::move(stdinText);
  return spec;
}

RunResult Test::checked(const ProcessOutcome& outcome, const std::vector<std::string>& args) {
  if (!outcome.spawnError.empty()) {
    // ADD_FAILURE does not stop the test: the result is still returned and checked further.
    ADD_FAILURE() << "cannot start task: " << outcome.spawnError;
  }
  if (outcome.timedOut) {
    ADD_FAILURE() << "task " << joined(args) << " did not finish within its time limit and "
                  << "was killed\nstdout:\n"
                  << outcome.result.out << "\nstderr:\n"
                  << outcome.result.err;
  }
  return outcome.result;
}

ProcessSpec Test::taskSpec(std::vector<std::string> args, Env extraEnv) const {
  Env env = baseEnv();
  // Entries of extraEnv replace base entries of the same name.
  for (auto& [name, value] : extraEnv) {
    env[name] = value;
  }
  return processSpec(std::move(args), "", std::move(env));
}

RunResult Test::run(std::vector<std::string> args, std::string stdinText, Env extraEnv) {
  ProcessSpec spec = taskSpec(args, std::move(extraEnv));
  // taskSpec leaves stdin empty; the caller's text replaces it here.
  spec.stdinText = std::move(stdinText);
  return checked(runPiped(spec), args);
}

RunResult Test::runInTerminal(std::vector<std::string> args, std::string stdinText, Env extraEnv) {
  Env env = baseEnv();
  // TERM is set before extraEnv is applied, so a test can override it.
  env["TERM"] = "xterm-256color";
  for (auto& [name, value] : extraEnv) {
    env[name] = value;
  }
  return checked(runOnTerminal(processSpec(args, std::move(stdinText), std::move(env)),
                               kTerminalColumns, kTerminalRows),
                 args);
}

std::string Test::signIn(const std::string& email, const std::string& handle) {
  std::string key = server_->seedAccount(email, handle);
  config::Config record;
  record.Email = email;
  record.APIKey = key;
  record.Handle = handle;
  // The record goes through config::encode, so the file has the client's own format.
  writeConfig(config::encode(record));
  return key;
}

std::string Test::configPath() const {
  return (fs::path(home_) / ".config" / "varnow" / "config.json").string();
}

std::string Test::readConfig() const {
  return testfiles::readFile(configPath());
}

nlohmann::json Test::readConfigJson() const {
  auto parsed = nlohmann::json::parse(readConfig(), nullptr, false);
  // An empty or non-JSON file gives a null value instead of an exception.
  return parsed.is_discarded() ? nlohmann::json() : parsed;
}

void Test::writeConfig(const std::string& text) const {
  fs::path file = configPath();
  // The directory is then limited to its owner (0700) and the file, after writing, to 0600.
  fs::create_directories(file.parent_path());
  ::chmod(file.parent_path().c_str(), 0700);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  ::chmod(file.c_str(), 0600);
}

}  // namespace e2e
