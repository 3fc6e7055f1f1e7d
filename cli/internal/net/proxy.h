#pragma once

#include <optional>
#include <string>
#include <string_view>

// Which proxy a connection goes through, from the settings Windows keeps (WinHTTP's and the
// user's Internet Options), and the tunnel it opens to the server. Pure, so it is tested
// anywhere.
namespace net {

struct ProxyAddress {
  std::string host;
  unsigned short port = 80;
  bool operator==(const ProxyAddress&) const = default;
};

// The proxy for an https connection to `host`, or nullopt to connect directly. `proxies` is
// a list of "[scheme=][http://]server[:port]" separated by semicolons or blanks: the entry
// for https, else the first without a scheme. `bypass` lists host names (with "*" matching
// any run of characters, and "<local>" any name without a dot) reached directly.
std::optional<ProxyAddress> proxyFor(std::string_view host, std::string_view proxies,
                                     std::string_view bypass);

// The request that asks a proxy for a tunnel to host:port.
std::string tunnelRequest(std::string_view host, unsigned short port);
// How a proxy answers the request for a tunnel, from its reply head (up to its blank line).
enum class TunnelAnswer {
  Opened,       // a 2xx status
  LoginWanted,  // 407: the proxy asks for a login
  Refused,      // any other answer
};
TunnelAnswer tunnelAnswer(std::string_view head);

}  // namespace net
