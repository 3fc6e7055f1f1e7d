#pragma once

#include <chrono>
#include <cstddef>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

// TLS on top of an accepted TCP socket.
namespace devserver {

// The server's certificate and key, loaded once and shared by every connection.
class TlsContext {
 public:
  // Throws std::runtime_error when the files cannot be loaded or do not match.
  TlsContext(const std::string& certFile, const std::string& keyFile);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  SSL_CTX* get() const { return ctx_; }

 private:
  SSL_CTX* ctx_ = nullptr;
};

// One connection's TLS session; used by one thread. Does not own the socket.
class TlsStream {
 public:
  TlsStream(const TlsContext& ctx, int fd);
  ~TlsStream();
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  // False when the peer does not complete a handshake (plain HTTP, garbage, timeout).
  bool handshake();
  // Bytes read (> 0), 0 at the end of the stream, -1 on failure.
  long read(char* buf, size_t size);
  bool writeAll(const char* data, size_t size);
  bool writeAll(const std::string& data) { return writeAll(data.data(), data.size()); }
  // Waits until there is something to read (or the peer has gone); false when `timeout`
  // passed first.
  bool waitReadable(std::chrono::milliseconds timeout);
  bool ok() const { return !failed_; }
  // While held, what is written waits to leave in one piece with what follows (TCP_CORK).
  void hold(bool on);
  // Sends the TLS close notification.
  void shutdown();

 private:
  SSL* ssl_ = nullptr;
  bool failed_ = false;
};

}  // namespace devserver
