/*
 * Carries one HTTP request from its parsed head to its reply over a TLS stream. Body bytes come
 * first from `buffered` and then from the stream, while bodyLeft_ counts down from Content-Length.
 * The first reply attempt logs the request in Controls, applies any test delay and then writes the
 * head; replied_ refuses every later attempt. Scripted replies reuse the same path to produce
 * truncated, oversized, silent or doubled answers.
 */
#include "devserver/exchange.h"

#include <algorithm>
#include <cstring>

namespace devserver {

Exchange::Exchange(TlsStream& stream, HttpRequest request, std::string buffered, Controls& controls,
                   uint64_t connection, bool mayKeepOpen)
    : stream_(stream),
      request_(std::move(request)),
      buffered_(std::move(buffered)),
      controls_(controls),
      bodyLeft_(request_.contentLength),
      mayKeepOpen_(mayKeepOpen && request_.keepAlive) {
  record_.connection = connection;
  record_.method = request_.method;
  record_.path = request_.path;
  record_.query = request_.query;
  record_.headers = request_.headers;
}

std::optional<std::string> Exchange::readBody(size_t limit) {
  // Compares against the declared length, so an oversized body is refused before any byte is read.
  // With a limit of 1024, a Content-Length of 1025 returns nullopt at once.
  if (request_.contentLength > static_cast<int64_t>(limit)) {
    return std::nullopt;
  }
  std::string body;
  body.reserve(static_cast<size_t>(request_.contentLength));
  char buf[16384];
  while (true) {
    long n = readBodySome(buf, sizeof buf);
    if (n < 0) {
      return std::nullopt;
    }
    if (n == 0) {
      break;
    }
    body.append(buf, static_cast<size_t>(n));
  }
  // Only a body read whole is logged; a streamed body leaves record_.body empty.
  record_.body = body;
  return body;
}

long Exchange::readBodySome(char* buf, size_t size) {
  if (bodyLeft_ <= 0 || size == 0) {
    return 0;
  }
  // Never reads past this request's body, so the bytes of a following request stay on the stream.
  size = std::min<size_t>(size, static_cast<size_t>(bodyLeft_));
  long n;
  if (!buffered_.empty()) {
    n = static_cast<long>(std::min(size, buffered_.size()));
    std::memcpy(buf, buffered_.data(), static_cast<size_t>(n));
    buffered_.erase(0, static_cast<size_t>(n));
  } else {
    // Sent just before the first read from the socket. A body that arrived with the head, or a
    // reply sent before any body is read, never triggers it.
    sendContinue();
    n = stream_.read(buf, size);
    if (n <= 0) {
      return -1;  // the client went away before sending the whole body
    }
  }
  bodyLeft_ -= n;
  return n;
}

void Exchange::sendContinue() {
  if (request_.expectContinue && !continueSent_) {
    continueSent_ = true;
    stream_.writeAll("HTTP/1.1 100 Continue\r\n\r\n");
  }
}

void Exchange::setAction(std::string action, nlohmann::json data) {
  record_.action = std::move(action);
  record_.data = std::move(data);
}

void Exchange::reply(int status, std::string_view contentType, std::string_view body,
                     const Headers& extra) {
  sendHead(status, contentType, static_cast<int64_t>(body.size()), extra, body);
}

bool Exchange::beginReply(int status, std::string_view contentType, int64_t length,
                          const Headers& extra) {
  return sendHead(status, contentType, length, extra, {});
}

bool Exchange::sendHead(int status, std::string_view contentType, int64_t length,
                        const Headers& extra, std::string_view body) {
  if (replied_) {
    return false;
  }
  replied_ = true;
  // Logged before anything is sent, so a client that has its reply finds its request logged.
  controls_.record(record_);
  // The longer of the path delay and the action delay wins: 200 ms on the path and 500 ms on the
  // action waits 500 ms.
  auto delay = std::max(
      controls_.delayFor(request_.path),
      record_.action.empty() ? std::chrono::milliseconds(0) : controls_.delayFor(record_.action));
  // When the server stops during the delay, nothing is written and the caller gets false.
  if (delay.count() > 0 && !controls_.pause(delay)) {
    return false;
  }
  // Unread body bytes would be taken for the next request, so the connection is kept only when the
  // body is used up.
  keptOpen_ = mayKeepOpen_ && bodyLeft_ == 0;
  // Head and body in one write: a small body sent on its own would wait for the client to
  // acknowledge the head.
  return stream_.writeAll(responseHead(status, contentType, length, keptOpen_, extra) +
                          std::string(body));
}

void Exchange::replyScripted(const ScriptedReply& scripted) {
  // The unasked bytes reach the client together with the reply, before it can send anything
  // else: they are waiting on the connection whenever its next request is about to go.
  const bool unasked = scripted.status != 0 && !scripted.unasked.empty();
  stream_.hold(unasked);
  if (scripted.status != 0 && scripted.filler > 0) {
    replyWithFiller(scripted);
  } else if (scripted.status != 0) {
    const auto whole = static_cast<int64_t>(scripted.body.size());
    // A declared length beyond the body leaves the client waiting for bytes that never come, so
    // the connection cannot serve another request. For example, declaredLength 100 with a 10-byte
    // body announces 100 bytes and sends 10.
    mayKeepOpen_ = mayKeepOpen_ && scripted.declaredLength <= whole;
    sendHead(scripted.status, scripted.contentType, std::max(scripted.declaredLength, whole), {},
             scripted.body);
  } else if (!replied_) {
    replied_ = true;
    controls_.record(record_);
  }
  // The hold is lifted only after the unasked bytes have been written behind the reply.
  if (unasked) {
    stream_.writeAll(scripted.unasked);
    stream_.hold(false);
  }
}

void Exchange::replyWithFiller(const ScriptedReply& scripted) {
  // One 64 KiB block of blanks is reused for every write, so memory stays fixed however large
  // `filler` is.
  const std::string filler(64 * 1024, ' ');
  if (!beginReply(scripted.status, scripted.contentType,
                  static_cast<int64_t>(scripted.body.size()) + scripted.filler) ||
      !writeBody(scripted.body.data(), scripted.body.size())) {
    return;
  }
  // Stops at the first failed write, which is how a client that stopped reading ends the reply.
  // For example, filler 150000 is written as 65536, 65536 and then 18928 bytes.
  for (int64_t left = scripted.filler; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, filler.size()));
    if (!writeBody(filler.data(), n)) {
      return;
    }
    left -= static_cast<int64_t>(n);
  }
}

bool Exchange::writeBody(const char* data, size_t size) {
  return stream_.writeAll(data, size);
}

}  // namespace devserver
