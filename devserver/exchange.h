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
  // `buffered` holds body bytes that arrived together with the head. `connection` numbers the
  // connection for the request log; `mayKeepOpen` tells whether the server would take another
  // request on it.
  Exchange(TlsStream& stream, HttpRequest request, std::string buffered, Controls& controls,
           uint64_t connection, bool mayKeepOpen);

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
  // A test's scripted reply; one of status 0 hangs up without answering.
  void replyScripted(const ScriptedReply& scripted);
  bool replied() const { return replied_; }
  // Whether the reply left the connection open for the client's next request: only when the
  // request's body was read to its end before the reply began.
  bool keptOpen() const { return keptOpen_; }

 private:
  void sendContinue();
  void replyWithFiller(const ScriptedReply& scripted);
  // Sends the head, and with it the first bytes of the body when they are at hand.
  bool sendHead(int status, std::string_view contentType, int64_t length, const Headers& extra,
                std::string_view body);

  TlsStream& stream_;
  HttpRequest request_;
  std::string buffered_;
  Controls& controls_;
  RecordedRequest record_;
  int64_t bodyLeft_;
  bool mayKeepOpen_;
  bool continueSent_ = false;
  bool replied_ = false;
  bool keptOpen_ = false;
};

}  // namespace devserver
