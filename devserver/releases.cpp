/*
 * Serves the releases directory over two GET prefix routes and publishes new client executables
 * into it. Both routes check each path segment with isPlainSegment before joining it to the
 * releases directory, and both hand the file to serveFile, which streams it or replies 404.
 * Publishing copies the executable into a version folder while hashing it. It then rewrites the
 * manifest through a temporary file and a rename, so the /task/latest/ route serves either the old
 * or the new version.json.
 */
#include "devserver/releases.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/internal/platform/releasekey.h"
#include "devserver/registry.h"

namespace devserver {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLatestPrefix = "/task/latest/";
constexpr std::string_view kReleasesPrefix = "/task/releases/";
constexpr const char* kNotFoundPage = "<html><body><h1>404 Not Found</h1></body></html>\n";

// A version or file name usable as one path segment: no separators, no "." or "..".
bool isPlainSegment(std::string_view s) {
  // Allows only letters, digits, '.', '-' and '_' and forbids a leading dot, so "1.2.0" passes
  // while "..", ".hidden", "a/b" and "" fail.
  return !s.empty() && s.front() != '.' && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '-' || c == '_';
  });
}

std::string executableName() {
  return fmt::format("task-{}", platform::kReleasePlatform);
}

fs::path manifestFile(const Options& options) {
  return fs::path(releasesDir(options)) / "version.json";
}

void notFound(Exchange& ex) {
  ex.reply(404, "text/html; charset=utf-8", kNotFoundPage);
}

// Streams a file from disk as the reply's body.
void serveFile(Exchange& ex, const fs::path& path, std::string_view contentType) {
  std::error_code ec;
  const bool regular = fs::is_regular_file(path, ec);
  // file_size is asked only for a regular file; an error from either call leads to the 404 below.
  const auto size = regular ? fs::file_size(path, ec) : 0;
  std::ifstream in(path, std::ios::binary);
  if (!regular || ec || !in) {
    notFound(ex);
    return;
  }
  // The size found above is the declared body length. On a false return here, or a failed
  // writeBody below, the function stops without writing more.
  if (!ex.beginReply(200, contentType, static_cast<int64_t>(size))) {
    return;
  }
  char buf[65536];
  // The gcount test keeps the last partial buffer: read fails on it but still reports the bytes it
  // got.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    if (!ex.writeBody(buf, static_cast<size_t>(in.gcount()))) {
      return;
    }
  }
}

void serveLatest(Context& ctx, Exchange& ex) {
  std::string_view name = ex.request().path;
  // The route matched by prefix, so the remainder is the file name; a name containing a slash
  // fails isPlainSegment.
  name.remove_prefix(kLatestPrefix.size());
  if (!isPlainSegment(name)) {
    notFound(ex);
    return;
  }
  serveFile(ex, fs::path(releasesDir(ctx.options)) / name,
            name.ends_with(".json") ? "application/json" : "application/octet-stream");
}

void serveRelease(Context& ctx, Exchange& ex) {
  std::string_view rest = ex.request().path;
  rest.remove_prefix(kReleasesPrefix.size());
  // Splits at the first slash into version and file name; a deeper path leaves a slash in the
  // second part and is refused.
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos || !isPlainSegment(rest.substr(0, slash)) ||
      !isPlainSegment(rest.substr(slash + 1))) {
    notFound(ex);
    return;
  }
  serveFile(ex, fs::path(releasesDir(ctx.options)) / rest.substr(0, slash) / rest.substr(slash + 1),
            "application/octet-stream");
}

struct DigestFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Copies `from` to `to` and returns the SHA-256 of what was copied, in lower-case hex.
std::string copyWithDigest(const std::string& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + from);
  }
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  // The unique_ptr frees the digest context on every exit, including the throws below.
  std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
  if (!out || !ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("cannot write " + to.string());
  }
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    out.write(buf, in.gcount());
    if (EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(in.gcount())) != 1) {
      throw std::runtime_error("cannot compute the SHA-256 of " + from);
    }
  }
  // Closing flushes the copy, so a failed final write shows up in the check of out below.
  out.close();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (in.bad() || !out || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
    throw std::runtime_error("cannot copy " + from + " to " + to.string());
  }
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    hex += fmt::format("{:02x}", digest[i]);
  }
  return hex;
}

// Replaces the manifest in one step, so a reader never sees half of it.
void writeManifest(const Options& options, const PublishedRelease& release) {
  nlohmann::json manifest = {
      {"version", release.version},
      {"binaries",
       {{std::string(platform::kReleasePlatform),
         {{"url", release.url}, {"sha256", release.sha256}}}}},
  };
  const fs::path file = manifestFile(options);
  // The temporary file sits beside the manifest, so the rename replaces it within one directory.
  const fs::path tmp = file.string() + ".tmp";
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  out << manifest.dump(2) << "\n";
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, file);
}

const Registration kReleases{{
    .routes =
        {
            {.method = "GET",
             .path = std::string(kLatestPrefix),
             .prefix = true,
             .handler = serveLatest},
            {.method = "GET",
             .path = std::string(kReleasesPrefix),
             .prefix = true,
             .handler = serveRelease},
        },
}};

}  // namespace

std::string releasesDir(const Options& options) {
  if (!options.releases.empty()) {
    return options.releases;
  }
  return (fs::path(options.dataDir) / "releases").string();
}

PublishedRelease publishRelease(const Options& options, const std::string& version,
                                const std::string& file) {
  if (!isPlainSegment(version)) {
    throw std::runtime_error("invalid release version: " + version);
  }
  // The version was checked as a plain segment first, so the folder is always a direct child of
  // the releases directory.
  const fs::path dir = fs::path(releasesDir(options)) / version;
  fs::create_directories(dir);
  PublishedRelease release;
  release.version = version;
  release.sha256 = copyWithDigest(file, dir / executableName());
  release.url = fmt::format("https://{}:{}{}{}/{}", options.host, options.port, kReleasesPrefix,
                            version, executableName());
  writeManifest(options, release);
  return release;
}

}  // namespace devserver
