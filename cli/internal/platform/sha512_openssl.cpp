/*
 * Hashes a whole text with SHA-512 by a one-shot libcrypto call; its two functions are bound on
 * first use and kept until the process ends.
 */
#include <openssl/evp.h>

#include "cli/internal/platform/sha512.h"
#include "cli/internal/platform/sharedlibrary.h"

namespace platform {

namespace {

struct Digest {
  decltype(&::EVP_sha512) sha512 = nullptr;
  decltype(&::EVP_Digest) digest = nullptr;
  bool loaded = false;
};

const Digest& loaded() {
  static const Digest& digest = *new Digest([] {
    Digest out;
    SharedLibrary crypto(TASK_SONAME("libcrypto.so.", OPENSSL_SHLIB_VERSION));
    crypto.bind(out.sha512, "EVP_sha512");
    crypto.bind(out.digest, "EVP_Digest");
    out.loaded = crypto.error().empty();
    return out;
  }());
  return digest;
}

}  // namespace

std::optional<Sha512Digest> sha512(std::string_view data) {
  const Digest& evp = loaded();
  Sha512Digest out{};
  unsigned size = 0;
  if (!evp.loaded ||
      evp.digest(data.data(), data.size(), out.data(), &size, evp.sha512(), nullptr) != 1 ||
      size != out.size()) {
    return std::nullopt;
  }
  return out;
}

}  // namespace platform
