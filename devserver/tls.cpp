/*
 * Wraps OpenSSL for the server side: TlsContext holds the certificate and key for all connections,
 * and each TlsStream runs one session over a socket it does not close. A stream sets failed_ on
 * its first error and from then on every read, write and wait reports failure or returns at once
 * without touching OpenSSL again. OpenSSL's error queue is cleared after each failure so that no
 * stale error shows up in a later call on the same thread.
 */
#include "devserver/tls.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace devserver {

namespace {

std::string lastError() {
  char text[256] = "unknown TLS error";
  // Only the first queued error is reported; the rest are discarded.
  if (unsigned long code = ERR_get_error()) {
    ERR_error_string_n(code, text, sizeof text);
  }
  ERR_clear_error();
  return text;
}

}  // namespace

TlsContext::TlsContext(const std::string& certFile, const std::string& keyFile) {
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_) {
    throw std::runtime_error(fmt::format("TLS setup failed: {}", lastError()));
  }
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(ctx_, certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx_) != 1) {
    std::string reason = lastError();
    // Freed here because the destructor does not run when the constructor throws.
    SSL_CTX_free(ctx_);
    throw std::runtime_error(
        fmt::format("cannot load certificate {} and key {}: {}", certFile, keyFile, reason));
  }
}

TlsContext::~TlsContext() {
  SSL_CTX_free(ctx_);
}

TlsStream::TlsStream(const TlsContext& ctx, int fd) : ssl_(SSL_new(ctx.get())) {
  // Failure is remembered rather than thrown, so handshake, read and write simply fail later.
  if (!ssl_ || SSL_set_fd(ssl_, fd) != 1) {
    failed_ = true;
  }
}

TlsStream::~TlsStream() {
  SSL_free(ssl_);
  ERR_clear_error();
}

bool TlsStream::handshake() {
  if (failed_ || SSL_accept(ssl_) != 1) {
    failed_ = true;
    ERR_clear_error();
    return false;
  }
  return true;
}

long TlsStream::read(char* buf, size_t size) {
  if (failed_) {
    return -1;
  }
  // Clamped because SSL_read takes an int length.
  int n = SSL_read(ssl_, buf, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  if (n > 0) {
    return n;
  }
  int error = SSL_get_error(ssl_, n);
  ERR_clear_error();
  // Only a clean close notification from the peer counts as end of stream; every other error ends
  // the session.
  if (error == SSL_ERROR_ZERO_RETURN) {
    return 0;
  }
  failed_ = true;
  return -1;
}

void TlsStream::hold(bool on) {
  int value = on ? 1 : 0;
  // TCP_CORK is Linux-specific; a failing setsockopt is ignored.
  setsockopt(SSL_get_fd(ssl_), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

bool TlsStream::waitReadable(std::chrono::milliseconds timeout) {
  // Bytes already decrypted inside OpenSSL never show on the socket, so poll alone could wait on
  // data that is already there; a failed stream reports readable so the next read returns -1 at
  // once.
  if (failed_ || SSL_pending(ssl_) > 0) {
    return true;
  }
  pollfd pfd{SSL_get_fd(ssl_), POLLIN, 0};
  // A poll error (-1) also counts as readable, leaving the caller's read to find the failure.
  return ::poll(&pfd, 1, static_cast<int>(timeout.count())) != 0;
}

bool TlsStream::writeAll(const char* data, size_t size) {
  while (size > 0 && !failed_) {
    // Loops because SSL_write may accept less than asked, and clamps each call to INT_MAX.
    int n = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    if (n <= 0) {
      failed_ = true;
      ERR_clear_error();
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return !failed_;
}

void TlsStream::shutdown() {
  if (!failed_) {
    // Sends our close notification once without waiting for the peer's.
    SSL_shutdown(ssl_);
    ERR_clear_error();
  }
}

}  // namespace devserver
