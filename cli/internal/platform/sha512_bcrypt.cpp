/*
 * Hashes a whole text with SHA-512 through Windows CNG in one pass, opening and closing the
 * provider and the hash object within the call.
 */
#include <windows.h>

#include <bcrypt.h>

#include "cli/internal/platform/sha512.h"

namespace platform {

std::optional<Sha512Digest> sha512(std::string_view data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  Sha512Digest out{};
  // What is signed is a small manifest: one call takes it whole.
  bool ok =
      data.size() < (1u << 30) &&
      BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA512_ALGORITHM, nullptr, 0)) &&
      BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
      BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                                    static_cast<ULONG>(data.size()), 0)) &&
      BCRYPT_SUCCESS(BCryptFinishHash(hash, out.data(), static_cast<ULONG>(out.size()), 0));
  // The chain above stops at the first failure, so either handle may still be null here; each is
  // released only if it was opened.
  if (hash != nullptr) {
    BCryptDestroyHash(hash);
  }
  if (algorithm != nullptr) {
    BCryptCloseAlgorithmProvider(algorithm, 0);
  }
  if (!ok) {
    return std::nullopt;
  }
  return out;
}

}  // namespace platform
