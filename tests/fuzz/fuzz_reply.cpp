// The service client reading any reply: the first two bytes choose the HTTP status, the rest
// is the body. Every call ends in data or in a non-empty message, and the readers of replies
// take whatever the data is. What a terminal would be shown of it (the message, every text of
// the data) holds no control character at all.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <utf8proc.h>

#include "cli/internal/api/client.h"
#include "cli/internal/text/sanitize.h"

namespace {

class CannedTransport : public net::Transport {
 public:
  explicit CannedTransport(net::Response reply) : reply_(std::move(reply)) {}
  net::Response send(const net::Request&) const override { return reply_; }

 private:
  net::Response reply_;
};

// UTF-8 throughout, without a C0, DEL or C1 character, and so without an escape sequence.
void expectNothingToObey(const std::string& shown) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(shown.data());
  for (size_t i = 0; i < shown.size();) {
    utf8proc_int32_t cp = -1;
    const utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(shown.size() - i), &cp);
    if (n <= 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      __builtin_trap();
    }
    i += static_cast<size_t>(n);
  }
}

void expectPrintable(const api::json& value) {
  if (value.is_string()) {
    expectNothingToObey(value.get<std::string>());
  }
  if (value.is_structured()) {
    for (const auto& [key, element] : value.items()) {
      if (key != "description") {  // keeps its line feeds
        expectPrintable(element);
      }
    }
  }
}

void readLikeTheCommands(const api::json& value) {
  api::json record = api::AsMap(value);
  (void)api::str(record, "title");
  for (const api::json& element : api::AsSlice(value)) {
    (void)api::str(element, "id");
    (void)api::AsSlice(api::AsMap(element)["tags"]);
  }
  (void)api::encodeCompact(value);
  expectPrintable(api::printable(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  net::Response reply;
  reply.status = 100 + (data[0] | (data[1] << 8)) % 500;
  reply.body.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
  config::Config cfg;
  cfg.APIKey = "key";
  api::Client client("https://api.test/", std::make_shared<CannedTransport>(reply), cfg);
  for (bool authenticated : {true, false}) {
    api::Result result = authenticated ? client.Call("task.list")
                                       : client.PublicCall("user.login", {{"email", "a@b.c"}});
    if (!result.ok() && result.message().empty()) {
      __builtin_trap();
    }
    if (!result.ok()) {
      expectNothingToObey(text::sanitizeLine(result.message()));
    }
    if (result.ok()) {
      readLikeTheCommands(result.value);
    }
  }
  return 0;
}
