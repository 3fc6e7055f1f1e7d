#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// A SHA-256 digest computed piece by piece, by the system's cryptography library.
namespace platform {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const char* data, size_t size);
  // The digest as 64 lower-case hexadecimal digits; nullopt when the library failed at any
  // step. Ends the computation.
  std::optional<std::string> finishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Bytes as lower-case hexadecimal digits.
std::string toHex(const unsigned char* bytes, size_t size);

}  // namespace platform
