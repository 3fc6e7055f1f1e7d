/*
 * Chooses the proxy for an https connection from a proxy list and a bypass list, and writes and
 * reads the CONNECT exchange that opens a tunnel through it. Both lists are split by entries.
 * proxyFor first tests the host against every bypass pattern with matches, then picks one proxy
 * entry and turns it into a host and port with parseServer. The functions keep no state.
 */
#include "cli/internal/net/proxy.h"

#include <vector>

#include <fmt/format.h>

#include "cli/internal/net/httpparts.h"

namespace net {
namespace {

// Splits on any of semicolon, blank, tab, CR or LF and drops the empty pieces that runs of
// separators leave, so "a; b" gives "a" and "b". The views point into `list`.
std::vector<std::string_view> entries(std::string_view list) {
  std::vector<std::string_view> items;
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = list.find_first_of("; \t\r\n", at);
    const std::string_view item = list.substr(at, end == std::string_view::npos ? end : end - at);
    if (!item.empty()) {
      items.push_back(item);
    }
    if (end == std::string_view::npos) {
      break;
    }
    at = end + 1;
  }
  return items;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Without regard to case; "*" matches any run of characters.
bool matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) {
    return name.empty();
  }
  if (pattern.front() == '*') {
    // skip runs up to name.size() so the star may also match an empty rest: "ab*" against "ab"
    // reaches matches("*", ""), which succeeds at skip 0.
    for (size_t skip = 0; skip <= name.size(); ++skip) {
      if (matches(pattern.substr(1), name.substr(skip))) {
        return true;
      }
    }
    return false;
  }
  return !name.empty() && lower(pattern.front()) == lower(name.front()) &&
         matches(pattern.substr(1), name.substr(1));
}

// A bypass entry's host part: without a scheme and without a port.
std::string_view hostPattern(std::string_view entry) {
  if (size_t scheme = entry.find("://"); scheme != std::string_view::npos) {
    entry.remove_prefix(scheme + 3);
  }
  if (size_t colon = entry.rfind(':'); colon != std::string_view::npos) {
    entry = entry.substr(0, colon);
  }
  return entry;
}

bool bypassed(std::string_view host, std::string_view bypass) {
  for (std::string_view entry : entries(bypass)) {
    // "<local>" is recognised only as a whole entry, never as part of a pattern.
    if (entry == "<local>" ? host.find('.') == std::string_view::npos
                           : matches(hostPattern(entry), host)) {
      return true;
    }
  }
  return false;
}

std::optional<ProxyAddress> parseServer(std::string_view server) {
  if (size_t scheme = server.find("://"); scheme != std::string_view::npos) {
    server.remove_prefix(scheme + 3);
  }
  while (!server.empty() && server.back() == '/') {
    server.remove_suffix(1);
  }
  ProxyAddress address;
  const size_t colon = server.rfind(':');
  // A colon followed by a ']' lies inside a bracketed IPv6 address, so "[::1]" keeps its brackets
  // and the default port 80.
  if (colon != std::string_view::npos && server.find(']', colon) == std::string_view::npos) {
    unsigned port = 0;
    for (char c : server.substr(colon + 1)) {
      // The bound is checked after each digit, so 70000 fails before the loop ends. An empty port
      // after the colon leaves 0, which is refused below.
      if (c < '0' || c > '9' || (port = port * 10 + static_cast<unsigned>(c - '0')) > 65535) {
        return std::nullopt;
      }
    }
    if (port == 0) {
      return std::nullopt;
    }
    address.port = static_cast<unsigned short>(port);
    server = server.substr(0, colon);
  }
  if (server.empty()) {
    return std::nullopt;
  }
  address.host = std::string(server);
  return address;
}

}  // namespace

std::optional<ProxyAddress> proxyFor(std::string_view host, std::string_view proxies,
                                     std::string_view bypass) {
  if (bypassed(host, bypass)) {
    return std::nullopt;
  }
  std::optional<std::string_view> chosen;
  for (std::string_view entry : entries(proxies)) {
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      // value_or keeps the first entry without a scheme, and later ones never replace it. An https
      // entry replaces it and ends the search.
      chosen = chosen.value_or(entry);
    } else if (matches("https", entry.substr(0, equals))) {
      chosen = entry.substr(equals + 1);
      break;
    }
  }
  return chosen ? parseServer(*chosen) : std::nullopt;
}

std::string tunnelRequest(std::string_view host, unsigned short port) {
  return fmt::format("CONNECT {0}:{1} HTTP/1.1\r\nHost: {0}:{1}\r\n\r\n", host, port);
}

TunnelAnswer tunnelAnswer(std::string_view head) {
  // "HTTP/1.1 200 Connection established"
  const int status = parseStatusLine(head.substr(0, head.find('\n')));
  if (isSuccess(status)) {
    return TunnelAnswer::Opened;
  }
  return status == 407 ? TunnelAnswer::LoginWanted : TunnelAnswer::Refused;
}

}  // namespace net
