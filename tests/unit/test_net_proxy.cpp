#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/internal/net/proxy.h"

namespace {

using net::ProxyAddress;

// The settings as Windows keeps them: the same proxy serves the certificate check of test
// builds and the requests themselves.
TEST(Proxy, TheEntryForHttpsOrTheSchemelessOneUnlessBypassed) {
  struct Case {
    const char* host;
    const char* proxies;
    const char* bypass;
    std::optional<ProxyAddress> proxy;
  };
  const Case cases[] = {
      {"api.example.com", "", "", std::nullopt},
      {"api.example.com", "proxy:8080", "", ProxyAddress{"proxy", 8080}},
      {"api.example.com", "http://proxy.corp:3128/", "", ProxyAddress{"proxy.corp", 3128}},
      {"api.example.com", "proxy", "", ProxyAddress{"proxy", 80}},
      {"api.example.com", "http=web:80;https=secure:443", "", ProxyAddress{"secure", 443}},
      {"api.example.com", "HTTPS=secure:8443 fallback:1", "", ProxyAddress{"secure", 8443}},
      {"api.example.com", "fallback:1;https=secure:2", "", ProxyAddress{"secure", 2}},
      {"api.example.com", "http=web:80;ftp=f:21", "", std::nullopt},
      {"api.example.com", "socks=s:1080", "", std::nullopt},
      {"api.example.com", "proxy:8080", "*.example.com", std::nullopt},
      {"API.Example.COM", "proxy:8080", "*.example.com;other", std::nullopt},
      {"api.example.org", "proxy:8080", "*.example.com", ProxyAddress{"proxy", 8080}},
      {"localhost", "proxy:8080", "<local>", std::nullopt},
      {"intranet.corp", "proxy:8080", "<local>", ProxyAddress{"proxy", 8080}},
      {"10.1.2.3", "proxy:8080", "10.*", std::nullopt},
      {"api.example.com", "proxy:8080", "https://api.example.com:443", std::nullopt},
      {"api.example.com", "proxy:0", "", std::nullopt},
      {"api.example.com", "proxy:99999", "", std::nullopt},
      {"api.example.com", "proxy:80a", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::proxyFor(c.host, c.proxies, c.bypass), c.proxy)
        << c.host << " / " << c.proxies << " / " << c.bypass;
  }
}

// A tunnel is opened only by a success. A proxy that asks for a login is told apart: the
// certificate check of test builds then ends the exchange with the proxy's answer, as the
// request itself would end, rather than as a failed connection.
TEST(Proxy, ATunnelIsAskedForAndOpenedOnlyByASuccess) {
  using net::TunnelAnswer;
  EXPECT_EQ(net::tunnelRequest("api.example.com", 443),
            "CONNECT api.example.com:443 HTTP/1.1\r\nHost: api.example.com:443\r\n\r\n");
  const std::pair<const char*, TunnelAnswer> cases[] = {
      {"HTTP/1.1 200 Connection established\r\n\r\n", TunnelAnswer::Opened},
      {"HTTP/1.0 200\r\n\r\n", TunnelAnswer::Opened},
      {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n\r\n",
       TunnelAnswer::LoginWanted},
      {"HTTP/1.0 407\r\n\r\n", TunnelAnswer::LoginWanted},
      {"HTTP/1.1 403 Forbidden\r\n\r\n", TunnelAnswer::Refused},
      {"HTTP/1.1 401 Unauthorized\r\n\r\n", TunnelAnswer::Refused},
      {"HTTP/1.1 502 Bad Gateway\r\n\r\n", TunnelAnswer::Refused},
      {"SSH-2.0-OpenSSH\r\n", TunnelAnswer::Refused},
      {"HTTP/1.1 2", TunnelAnswer::Refused},
      {"X-Status: HTTP/1.1 407\r\n\r\n", TunnelAnswer::Refused},
  };
  for (const auto& [head, answer] : cases) {
    EXPECT_EQ(net::tunnelAnswer(head), answer) << head;
  }
}

}  // namespace
