#include <openssl/evp.h>

#include "cli/internal/platform/sha256.h"

namespace platform {

struct Sha256::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::update(const char* data, size_t size) {
  state_->ok = state_->ok && EVP_DigestUpdate(state_->ctx, data, size) == 1;
}

std::optional<std::string> Sha256::finishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  if (!state_->ok || EVP_DigestFinal_ex(state_->ctx, digest, &size) != 1) {
    state_->ok = false;
    return std::nullopt;
  }
  state_->ok = false;
  return toHex(digest, size);
}

}  // namespace platform
