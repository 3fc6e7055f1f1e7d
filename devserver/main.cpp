/*
 * Turns command-line flags into server Options and fills unset paths from the data directory. It
 * then either publishes one release and exits, or runs the server. Serving blocks SIGINT and
 * SIGTERM before starting the server, waits for one of them, then stops the server. Flag errors
 * exit with status 2; exceptions from publishing or serving exit with status 1.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "devserver/accounts.h"
#include "devserver/releases.h"
#include "devserver/server.h"

// The devserver program: serves the local stand-in for the hosted service until SIGINT or
// SIGTERM.
namespace {

// The usage text, printed after a flag error and for --help.
constexpr const char* kUsage =
    "usage: devserver [--port N] [--data DIR] [--cert FILE] [--key FILE] [--db PATH]\n"
    "                 [--codes FILE] [--releases DIR] [--seed-demo]\n"
    "       devserver [--port N] [--data DIR] --publish VERSION FILE\n"
    "  --port N      port on 127.0.0.1 (default 47613)\n"
    "  --data DIR    data directory (default .devserver)\n"
    "  --cert FILE   server certificate, PEM (default DIR/certs/server.pem)\n"
    "  --key FILE    server key, PEM (default DIR/certs/server.key)\n"
    "  --db PATH     SQLite database or :memory: (default DIR/devserver.db)\n"
    "  --codes FILE  where sign-in codes are appended (default DIR/codes.txt)\n"
    "  --releases DIR\n"
    "                serve the release folder DIR (scripts/release) under /task/latest/\n"
    "                (default: releases in the data directory)\n"
    "  --seed-demo   create the account demo@example.com with the handle demo\n"
    "  --publish VERSION FILE\n"
    "                publish the executable FILE as release VERSION (the newest) and exit\n";

constexpr const char* kDemoEmail = "demo@example.com";
constexpr const char* kDemoHandle = "demo";

// The parsed flags: the server options plus the two modes that do not fit in Options.
struct Flags {
  devserver::Options options;
  bool seedDemo = false;
  std::string publishVersion;  // with publishFile: publish a release instead of serving
  std::string publishFile;
};

[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "devserver: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

// The end-pointer check rejects trailing text such as "80x". Values outside 1..65535 and an empty
// string are also refused.
int parsePort(const std::string& text) {
  char* end = nullptr;
  long port = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || port < 1 || port > 65535) {
    usageError("invalid port: " + text);
  }
  return static_cast<int>(port);
}

Flags parseFlags(int argc, char** argv) {
  Flags flags;
  flags.options.dataDir = ".devserver";
  // Clearing the ":memory:" default lets applyDefaults place the database in the data directory.
  // An explicit --db :memory: still keeps it in memory.
  flags.options.dbPath.clear();
  std::string port = "47613";
  // Each valued flag writes its next argument into the pointed-to string, so when a flag is
  // repeated the last value wins.
  const std::map<std::string_view, std::string*> valued = {
      {"--port", &port},
      {"--cert", &flags.options.certFile},
      {"--key", &flags.options.keyFile},
      {"--db", &flags.options.dbPath},
      {"--data", &flags.options.dataDir},
      {"--codes", &flags.options.codesFile},
      {"--releases", &flags.options.releases},
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (name == "--seed-demo") {
      flags.seedDemo = true;
      continue;
    }
    if (name == "--publish") {
      // --publish consumes the next two arguments, so both argv[i+1] and argv[i+2] must exist.
      if (i + 2 >= argc) {
        usageError("--publish needs a version and a file");
      }
      flags.publishVersion = argv[++i];
      flags.publishFile = argv[++i];
      continue;
    }
    auto flag = valued.find(name);
    if (flag == valued.end()) {
      usageError(fmt::format("unknown flag {}", name));
    }
    // A valued flag given as the last argument has nothing to read, which is an error.
    if (++i >= argc) {
      usageError(fmt::format("{} needs a value", name));
    }
    *flag->second = argv[i];
  }
  // The port is parsed after all flags are read, so the default "47613" also passes through the
  // range check.
  flags.options.port = parsePort(port);
  return flags;
}

// Fills what the flags left open from the data directory.
void applyDefaults(devserver::Options& options) {
  std::filesystem::path dir = options.dataDir;
  // Only empty values are replaced, so paths given on the command line win. The releases option is
  // left as given.
  auto orDefault = [](std::string& value, const std::filesystem::path& path) {
    if (value.empty()) {
      value = path.string();
    }
  };
  orDefault(options.certFile, dir / "certs" / "server.pem");
  orDefault(options.keyFile, dir / "certs" / "server.key");
  orDefault(options.dbPath, dir / "devserver.db");
  orDefault(options.codesFile, dir / "codes.txt");
}

void seedDemo(devserver::Server& server) {
  auto& db = server.db();
  auto account = devserver::ensureAccount(db, kDemoEmail, std::time(nullptr));
  // The handle is set only when the account has none and no account holds "demo" yet, so repeated
  // runs with --seed-demo neither fail nor rename anything.
  if (account.handle.empty() && !devserver::findAccountByHandle(db, kDemoHandle)) {
    devserver::setAccountHandle(db, account.id, kDemoHandle);
  }
  std::fprintf(stderr, "devserver: demo account %s; sign in with: task login -e %s\n", kDemoEmail,
               kDemoEmail);
}

int publish(const Flags& flags) {
  auto release = devserver::publishRelease(flags.options, flags.publishVersion, flags.publishFile);
  std::fprintf(stderr, "devserver: published %s (sha256 %s) at %s\n", release.version.c_str(),
               release.sha256.c_str(), release.url.c_str());
  return 0;
}

int serve(const Flags& flags) {
  // The data directory is created before the server opens files inside it.
  std::filesystem::create_directories(flags.options.dataDir);
  devserver::Server server(flags.options);
  if (flags.seedDemo) {
    seedDemo(server);
  }
  // The signals are taken by sigwait below, never delivered to a server thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // The mask is set before start() because new threads inherit their creator's signal mask. Every
  // server thread therefore blocks these signals, and sigwait on this thread receives them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  server.start();
  std::fprintf(stderr, "devserver: listening on https://127.0.0.1:%d/ (codes in %s)\n",
               flags.options.port, flags.options.codesFile.c_str());
  int received = 0;
  // Returns on the first SIGINT or SIGTERM; the signal number stored in received is not used.
  sigwait(&signals, &received);
  std::fprintf(stderr, "devserver: stopping\n");
  server.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Flags flags = parseFlags(argc, argv);
  applyDefaults(flags.options);
  try {
    // A non-empty publish file selects publishing. Flag parsing ran earlier, outside the try, so
    // its failures exit through usageError.
    return flags.publishFile.empty() ? serve(flags) : publish(flags);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "devserver: %s\n", e.what());
    return 1;
  }
}
