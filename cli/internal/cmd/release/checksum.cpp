#include "cli/internal/cmd/release/checksum.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "cli/internal/platform/oserror.h"

namespace cmd {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::string toHex(const unsigned char* bytes, unsigned size) {
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    hex += fmt::format("{:02x}", bytes[i]);
  }
  return hex;
}

}  // namespace

FileDigest fileSHA256(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return {"", platform::osError("open", path, errno)};
  }
  std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  char buf[65536];
  size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof buf, file.get())) > 0) {
    ok = EVP_DigestUpdate(ctx.get(), buf, n) == 1;
  }
  if (std::ferror(file.get())) {
    return {"", platform::osError("read", path, errno)};
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
    return {"", "cannot compute a SHA-256 digest"};
  }
  return {toHex(digest, size), std::nullopt};
}

}  // namespace cmd
