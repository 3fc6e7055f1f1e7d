#pragma once

#include <optional>
#include <string>
#include <utility>

// What an operation whose failure is an ordinary outcome gives back. Both types must be looked
// at: a caller that leaves a failure aside on purpose says so where it does.
namespace outcome {

// The message saying why the operation failed; empty on success.
struct [[nodiscard]] Error : std::optional<std::string> {
  using std::optional<std::string>::optional;
  Error(std::optional<std::string> message) : std::optional<std::string>(std::move(message)) {}

  friend bool operator==(const Error& a, const Error& b) {
    return static_cast<const std::optional<std::string>&>(a) ==
           static_cast<const std::optional<std::string>&>(b);
  }
};

// The operation's value, or the message saying why there is none.
template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error error;

  bool ok() const { return !error; }
};

}  // namespace outcome
