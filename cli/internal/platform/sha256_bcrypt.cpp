/*
 * Computes SHA-256 through Windows CNG. State opens the provider and a hash object when it is
 * constructed and records in ok whether both succeeded. update feeds data only while ok holds, and
 * finishHex produces the digest once; after that ok stays false, and any further finishHex returns
 * nullopt.
 */
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "cli/internal/platform/sha256.h"

namespace platform {

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCRYPT_SUCCESS(
                BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
            BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  ~State() {
    if (hash != nullptr) {
      BCryptDestroyHash(hash);
    }
    if (algorithm != nullptr) {
      BCryptCloseAlgorithmProvider(algorithm, 0);
    }
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::update(const char* data, size_t size) {
  // BCrypt takes at most 4 GiB at once.
  while (state_->ok && size > 0) {
    // Data is fed in pieces of at most 1 GiB, so each length fits a ULONG.
    ULONG chunk = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data));
    state_->ok = BCRYPT_SUCCESS(BCryptHashData(state_->hash, bytes, chunk, 0));
    data += chunk;
    size -= chunk;
  }
}

std::optional<std::string> Sha256::finishHex() {
  unsigned char digest[32];
  bool ok = state_->ok && BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest, sizeof digest, 0));
  state_->ok = false;
  if (!ok) {
    return std::nullopt;
  }
  return toHex(digest, sizeof digest);
}

}  // namespace platform
