// The service client reading any reply: the first two bytes choose the HTTP status, the rest
// is the body. Every call ends in data or in a non-empty message, and the readers of replies
// take whatever the data is.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/internal/api/client.h"

namespace {

class CannedTransport : public net::Transport {
 public:
  explicit CannedTransport(net::Response reply) : reply_(std::move(reply)) {}
  net::Response send(const net::Request&) const override { return reply_; }

 private:
  net::Response reply_;
};

void readLikeTheCommands(const api::json& value) {
  api::json record = api::AsMap(value);
  (void)api::str(record, "title");
  for (const api::json& element : api::AsSlice(value)) {
    (void)api::str(element, "id");
    (void)api::AsSlice(api::AsMap(element)["tags"]);
  }
  (void)api::encodeCompact(value);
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
    if (result.ok()) {
      readLikeTheCommands(result.value);
    }
  }
  return 0;
}
