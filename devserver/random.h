#pragma once

#include <cstddef>
#include <string>

// Secrets from the system's cryptographic random source.
namespace devserver {

// `bytes` random bytes as lower-case hex (twice as many characters).
std::string randomHex(size_t bytes);
// `count` random decimal digits, each equally likely.
std::string randomDigits(size_t count);

}  // namespace devserver
