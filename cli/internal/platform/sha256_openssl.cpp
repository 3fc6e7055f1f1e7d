/*
 * Computes SHA-256 through libcrypto's EVP functions, which are looked up in the shared library on
 * first use rather than linked. Each Sha256 gets a State holding a context created from the shared
 * function table. If the library or any symbol is missing, ok starts false, update does nothing,
 * and finishHex returns nullopt.
 */
#include <openssl/evp.h>

#include "cli/internal/platform/sha256.h"
#include "cli/internal/platform/sharedlibrary.h"

namespace platform {

namespace {

// The digest functions of libcrypto, loaded the first time a digest is computed.
struct Digests {
  decltype(&::EVP_MD_CTX_new) ctxNew = nullptr;
  decltype(&::EVP_MD_CTX_free) ctxFree = nullptr;
  decltype(&::EVP_sha256) sha256 = nullptr;
  decltype(&::EVP_DigestInit_ex) init = nullptr;
  decltype(&::EVP_DigestUpdate) update = nullptr;
  decltype(&::EVP_DigestFinal_ex) final = nullptr;
  bool loaded = false;
};

Digests loadDigests() {
  Digests out;
  SharedLibrary crypto(TASK_SONAME("libcrypto.so.", OPENSSL_SHLIB_VERSION));
  crypto.bind(out.ctxNew, "EVP_MD_CTX_new");
  crypto.bind(out.ctxFree, "EVP_MD_CTX_free");
  crypto.bind(out.sha256, "EVP_sha256");
  crypto.bind(out.init, "EVP_DigestInit_ex");
  crypto.bind(out.update, "EVP_DigestUpdate");
  crypto.bind(out.final, "EVP_DigestFinal_ex");
  out.loaded = crypto.error().empty();
  return out;
}

const Digests& digests() {
  // Built once, on the first call, and never freed, so the table stays valid for objects destroyed
  // during static teardown.
  static const Digests& loaded = *new Digests(loadDigests());
  return loaded;
}

}  // namespace

struct Sha256::State {
  const Digests& evp = digests();
  // Members are initialised in declaration order: evp must come before ctx, and ctx before ok.
  EVP_MD_CTX* ctx = evp.loaded ? evp.ctxNew() : nullptr;
  bool ok = ctx != nullptr && evp.init(ctx, evp.sha256(), nullptr) == 1;
  ~State() {
    if (ctx != nullptr) {
      evp.ctxFree(ctx);
    }
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::update(const char* data, size_t size) {
  state_->ok = state_->ok && state_->evp.update(state_->ctx, data, size) == 1;
}

std::optional<std::string> Sha256::finishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  if (!state_->ok || state_->evp.final(state_->ctx, digest, &size) != 1) {
    state_->ok = false;
    return std::nullopt;
  }
  state_->ok = false;
  return toHex(digest, size);
}

}  // namespace platform
