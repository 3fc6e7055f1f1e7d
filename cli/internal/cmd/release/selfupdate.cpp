/*
 * Runs a self-update as a fixed sequence where each step runs only if the one before succeeded.
 * The steps are requestManifest, the version comparison, chooseRelease, an https check, a streamed
 * download into a temporary file, a SHA-256 check against the manifest, a staged copy beside the
 * executable, and the replacement under installGate. Each failure becomes an UpdateFailure naming
 * its step and, where one exists, the underlying text; updateCommandMessage and selfUpdateError
 * word it for the update command and for selfUpdate. The observer hears of the manifest and the
 * download's progress, and the update cache is written only after the new executable is in place.
 */
#include "cli/internal/cmd/release/selfupdate.h"

#include <filesystem>

#include <fmt/format.h>

#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/release/checksum.h"
#include "cli/internal/cmd/release/installgate.h"
#include "cli/internal/config/config.h"
#include "cli/internal/net/http.h"
#include "cli/internal/platform/executable.h"
#include "cli/internal/platform/inputfile.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/platform/releasekey.h"
#include "cli/internal/platform/tempfile.h"
#include "cli/internal/versions/versions.h"

namespace cmd::release {

namespace {

// Bounds the manifest and its signature together.
constexpr std::chrono::seconds kManifestLimit{10};
constexpr std::chrono::seconds kSelfUpdateDownloadLimit{120};
constexpr unsigned kExecutableMode = 0755;

// A failed outcome with nothing installed; cause defaults to empty for steps whose message needs
// none.
UpdateOutcome failed(UpdateStep step, std::string cause = "") {
  return {"", UpdateFailure{step, std::move(cause)}};
}

// Streams the release's body into `file`, created in the temporary directory when the body
// starts to arrive.
std::optional<UpdateFailure> downloadRelease(const net::Transport& transport,
                                             const std::string& url,
                                             std::chrono::milliseconds limit,
                                             platform::TempFile& file, UpdateObserver& observer) {
  std::optional<UpdateFailure> failure;
  int64_t stored = 0;
  int64_t declared = -1;
  // Shared by the sink and the final check. It records a failure when the bytes counted so far or
  // the declared length pass kMaxReleaseBytes, and it reports whether any failure is recorded.
  auto tooLarge = [&] {
    if (releaseTooLarge(stored, declared)) {
      failure = UpdateFailure{UpdateStep::ReadBody, releaseTooLargeText()};
    }
    return failure.has_value();
  };
  auto store = [&](const char* data, size_t size) {
    // Bytes are counted before writing, so a chunk that would pass the limit is refused and never
    // written.
    stored += static_cast<int64_t>(size);
    if (tooLarge()) {
      return false;
    }
    // The file is created only on the first chunk, so a request that gets no reply creates no
    // temporary file.
    if (!file.created()) {
      if (auto err = file.create(platform::tempDir(), "task-update-*")) {
        failure = UpdateFailure{UpdateStep::CreateTemp, *err};
        return false;
      }
    }
    if (auto err = file.write(data, size)) {
      failure = UpdateFailure{UpdateStep::WriteTemp, *err};
      return false;
    }
    return true;
  };
  net::Request req;
  req.method = "GET";
  req.url = url;
  req.timeout = limit;
  req.sink = store;
  // declared keeps the length the transport reports (-1 when unknown), so tooLarge can refuse an
  // oversized declared length even when no chunk was stored. Progress past the limit is not passed
  // to the observer.
  req.progress = [&](int64_t received, int64_t total) {
    declared = total;
    if (!releaseTooLarge(received, total)) {
      observer.downloadProgress(received, total);
    }
  };
  net::Response resp = transport.send(req);
  // A sink or size failure is checked before the transport's own failure, since it is what cut the
  // request short.
  if (failure || tooLarge()) {
    return failure;
  }
  // No reply, or a request that could not be prepared: the download never started, so
  // downloadEnded is not called.
  if (resp.failure == net::Failure::NoReply || resp.failure == net::Failure::Prepare) {
    return UpdateFailure{UpdateStep::Download, resp.errorText};
  }
  observer.downloadEnded();
  if (resp.failure != net::Failure::None) {
    return UpdateFailure{UpdateStep::ReadBody, resp.errorText};
  }
  // A reply that is not a success kept its body (an error page, say) apart; it is the body
  // all the same and goes to the file, where the checksum refuses it.
  if (!store(resp.body.data(), resp.body.size())) {
    return failure;
  }
  // By here store has run on the kept body even when that body is empty, and this creates the file
  // if no chunk arrived, so the checksum step always has a file to read.
  if (auto err = file.close()) {
    return UpdateFailure{UpdateStep::WriteTemp, *err};
  }
  return std::nullopt;
}

std::optional<UpdateFailure> verifyChecksum(const std::string& path, const std::string& sha256) {
  outcome::Result<std::string> digest = fileSHA256(path);
  if (digest.error) {
    return UpdateFailure{UpdateStep::ReadBack, *digest.error};
  }
  // An exact string comparison, so the manifest's digest must be written in the same form that
  // fileSHA256 returns.
  if (digest.value != sha256) {
    return UpdateFailure{UpdateStep::Checksum, ""};
  }
  return std::nullopt;
}

// Streams source into target through target's write and returns the first open, read or write
// error.
platform::FsError copyInto(const std::string& source, platform::TempFile& target) {
  platform::InputFile in(source);
  if (in.openError()) {
    return in.openError();
  }
  return in.copyTo([&target](const char* data, size_t size) { return target.write(data, size); });
}

// A copy of the verified download beside the executable, flushed and executable, before the
// executable is touched: the temporary directory is often a file system of its own (a tmpfs
// /tmp) that no rename can leave, and copying after the executable was moved aside would
// leave no `task` for as long as the copy takes.
std::optional<UpdateFailure> stageBeside(const std::string& executable, const std::string& download,
                                         platform::TempFile& staged) {
  // The executable's directory; a bare file name has no parent, and "." is used then.
  const std::string dir = platform::utf8FromPath(platform::pathFromUtf8(executable).parent_path());
  // Usable by everyone who could use the executable it replaces, as a file put there would be.
  platform::FsError err =
      staged.create(dir.empty() ? "." : dir, "task-update-*", platform::TempAccess::Folder);
  // Each step runs only if the one before succeeded, and a failure in create, copy or close is
  // reported as Install.
  if (!err) {
    err = copyInto(download, staged);
  }
  if (!err) {
    err = staged.close();
  }
  if (err) {
    return UpdateFailure{UpdateStep::Install, *err};
  }
  // The mode is set after closing, and a failure here is reported as its own SetMode step.
  if (auto modeErr = staged.setMode(kExecutableMode)) {
    return UpdateFailure{UpdateStep::SetMode, *modeErr};
  }
  return std::nullopt;
}

std::optional<UpdateFailure> install(const platform::TempFile& download) {
  const std::string executable = platform::executablePath();
  platform::TempFile staged;
  if (auto failure = stageBeside(executable, download.path(), staged)) {
    return failure;
  }
  std::optional<platform::ReplaceFailure> replaced;
  // A false from installGate().run is reported as the program ending; replaced is set only if the
  // lambda ran.
  if (!installGate().run(
          [&] { replaced = platform::replaceExecutable(executable, staged.path()); })) {
    return UpdateFailure{UpdateStep::Install, "the program is ending"};
  }
  if (replaced) {
    // The step at which replaceExecutable failed decides between MoveAside and Install.
    const bool aside = replaced->step == platform::ReplaceStep::MoveAside;
    return UpdateFailure{aside ? UpdateStep::MoveAside : UpdateStep::Install, replaced->cause};
  }
  // Reached only once the replacement succeeded; every earlier return leaves staged as it was.
  staged.release();
  return std::nullopt;
}

}  // namespace

UpdateOutcome runUpdate(const Deps& deps, std::chrono::milliseconds downloadLimit,
                        UpdateObserver& observer) {
  // One transport serves the manifest, its signature and the download.
  const net::Transport& transport = *deps.transport();
  ManifestReply reply = requestManifest(transport, kManifestLimit);
  if (!reply.manifest) {
    return failed(reply.decodeFailed ? UpdateStep::DecodeManifest : UpdateStep::FetchManifest,
                  reply.error);
  }
  const versionInfo& manifest = *reply.manifest;
  observer.manifestFetched(manifest);
  // Only a result of 1 goes on. Any other result returns an empty outcome, which means nothing
  // installed and no failure.
  if (versions::compareVersions(manifest.version, std::string(buildinfo::Version())) != 1) {
    return {};
  }
  // kReleasePlatform is the key looked up in the manifest's binaries map.
  auto release = chooseRelease(manifest, platform::kReleasePlatform);
  if (!release) {
    return failed(UpdateStep::NoRelease);
  }
  // Only the chosen release's url is checked here; the manifest comes from the built-in address.
  if (!release->url.starts_with("https://")) {
    return failed(UpdateStep::InsecureURL);
  }
  observer.downloadStarting(manifest.version);
  platform::TempFile file;
  // failure holds the first failing step, and once it is set the later steps are skipped.
  auto failure = downloadRelease(transport, release->url, downloadLimit, file, observer);
  if (!failure) {
    failure = verifyChecksum(file.path(), release->sha256);
  }
  if (!failure) {
    failure = install(file);
  }
  if (failure) {
    return {"", failure};
  }
  // The cache only spares a fetch: unsaved, the next check fetches again.
  (void)config::SetUpdateCache(manifest.version, deps.now(), deps.config());
  return {manifest.version, std::nullopt};
}

bool releaseTooLarge(int64_t received, int64_t declared) {
  // Either count alone is enough, and a declared -1 never trips it. The limit is 512 << 20 =
  // 536870912 bytes.
  return received > kMaxReleaseBytes || declared > kMaxReleaseBytes;
}

std::string releaseTooLargeText() {
  // Shifting 512 << 20 back by 20 gives 512, so the text reads "larger than 512 MiB".
  return fmt::format("the release is larger than {} MiB", kMaxReleaseBytes >> 20);
}

std::string updateCommandMessage(const UpdateFailure& failure) {
  // Each enumerator returns its own message; the final return only covers a step value outside the
  // enum.
  switch (failure.step) {
    case UpdateStep::FetchManifest:
      return failure.cause;
    case UpdateStep::DecodeManifest:
      return "Failed to parse version info: " + failure.cause;
    case UpdateStep::NoRelease:
      return fmt::format("No binary available for {}", platform::kReleasePlatform);
    case UpdateStep::InsecureURL:
      return "Refusing to download from non-HTTPS URL";
    case UpdateStep::Download:
    case UpdateStep::ReadBody:
      return "Download failed: " + failure.cause;
    case UpdateStep::CreateTemp:
      return "Failed to create temp file: " + failure.cause;
    case UpdateStep::WriteTemp:
      return "Write failed: " + failure.cause;
    case UpdateStep::ReadBack:
      return "Failed to verify checksum: " + failure.cause;
    case UpdateStep::Checksum:
      return "Checksum mismatch — download corrupted";
    case UpdateStep::SetMode:
      return "Failed to set permissions: " + failure.cause;
    case UpdateStep::MoveAside:
      return "Failed to rename current binary: " + failure.cause;
    case UpdateStep::Install:
      return "Failed to install new binary: " + failure.cause;
  }
  return failure.cause;
}

std::string selfUpdateError(const UpdateFailure& failure) {
  // Only three steps get wording of their own here; every other step returns its cause unchanged.
  switch (failure.step) {
    case UpdateStep::NoRelease:
      return fmt::format("no binary for {}", platform::kReleasePlatform);
    case UpdateStep::InsecureURL:
      return "non-HTTPS URL";
    case UpdateStep::Checksum:
      return "checksum mismatch";
    default:
      return failure.cause;
  }
}

outcome::Result<std::string> selfUpdate(const Deps& deps) {
  // A base UpdateObserver, whose methods all do nothing.
  UpdateObserver silent;
  UpdateOutcome outcome = runUpdate(deps, kSelfUpdateDownloadLimit, silent);
  if (outcome.failure) {
    return {"", selfUpdateError(*outcome.failure)};
  }
  // An empty installed with no failure means the running version is already current.
  if (outcome.installed.empty()) {
    return {};
  }
  return {fmt::format("Auto-updated: {} → {} — restart task to apply", buildinfo::Version(),
                      outcome.installed),
          std::nullopt};
}

}  // namespace cmd::release
