#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "devserver/controls.h"
#include "devserver/httpmessage.h"
#include "devserver/tls.h"

// One request and its reply on a connection. The body can be taken whole or streamed, and
// the reply can be sent whole or streamed, so large files never have to fit in memory.
namespace devserver {

class Exchange {
 public:
  // `buffered` holds body bytes that arrived together with the head.
  Exchange(TlsStream& stream, HttpRequest request, std::string buffered, Controls& controls);

  const HttpRequest& request() const { return request_; }

  // The whole body; nullopt when it is longer than `limit` (nothing is read then) or the
  // connection fails.
  std::optional<std::string> readBody(size_t limit);
  // Streams the body: bytes read (> 0), 0 at its end, -1 when the connection fails.
  long readBodySome(char* buf, size_t size);

  // Names the action call this exchange carries, for the request log and for delays.
  void setAction(std::string action, nlohmann::json data);

  void reply(int status, std::string_view contentType, std::string_view body,
             const Headers& extra = {});
  // Starts a reply whose body of `length` bytes follows through writeBody.
  bool beginReply(int status, std::string_view contentType, int64_t length,
                  const Headers& extra = {});
  bool writeBody(const char* data, size_t size);
  bool replied() const { return replied_; }

 private:
  void sendContinue();

  TlsStream& stream_;
  HttpRequest request_;
  std::string buffered_;
  Controls& controls_;
  RecordedRequest record_;
  int64_t bodyLeft_;
  bool continueSent_ = false;
  bool replied_ = false;
};

}  // namespace devserver
