/*
 * Finds the proxy that WinHTTP's settings give for a URL and hands the chosen proxy and bypass
 * strings to proxyFor. userSettings reads the user's Internet Options and asks WinHTTP to resolve
 * automatic detection or a script when either is on. When it yields nothing, systemProxyFor falls
 * back to the machine's WinHTTP default.
 */
#include "cli/internal/net/systemproxy.h"

#include "cli/internal/platform/win32.h"

namespace net {
namespace {

using platform::win32::narrow;

// Takes a string WinHTTP allocated.
std::wstring taken(LPWSTR text) {
  std::wstring value = text != nullptr ? text : L"";
  if (text != nullptr) {
    // WinHTTP hands these strings over for the caller to release with GlobalFree.
    GlobalFree(text);
  }
  return value;
}

// A list of proxies and the names reached without; no proxies: a direct connection.
struct Settings {
  std::wstring proxies;
  std::wstring bypass;
};

Settings named(WINHTTP_PROXY_INFO& info) {
  const bool isNamed = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  Settings settings{taken(info.lpszProxy), taken(info.lpszProxyBypass)};
  // Both strings are taken, and so freed, before this test. Any access type other than a named
  // proxy means a direct connection.
  if (!isNamed) {
    settings.proxies.clear();
  }
  return settings;
}

// The user's settings; nullopt when they leave the choice to the machine's.

std::optional<Settings> userSettings(HINTERNET session, const std::wstring& url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&user)) {
    return std::nullopt;
  }
  // All three strings are taken here, so each is freed whichever branch returns.
  const std::wstring script = taken(user.lpszAutoConfigUrl);
  Settings fixed{taken(user.lpszProxy), taken(user.lpszProxyBypass)};
  if (user.fAutoDetect || !script.empty()) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    options.dwFlags = (user.fAutoDetect ? WINHTTP_AUTOPROXY_AUTO_DETECT : 0) |
                      (script.empty() ? 0 : WINHTTP_AUTOPROXY_CONFIG_URL);
    options.dwAutoDetectFlags =
        user.fAutoDetect ? WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A : 0;
    options.lpszAutoConfigUrl = script.empty() ? nullptr : script.c_str();
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    if (WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
      // A successful lookup is final even when it names no proxy. In that case the connection is
      // direct and the machine's setting is not consulted.
      return named(info);
    }
  }
  if (fixed.proxies.empty()) {
    return std::nullopt;
  }
  return fixed;
}

}  // namespace

std::optional<ProxyAddress> systemProxyFor(HINTERNET session, const std::wstring& url,
                                           const std::wstring& host) {
  std::optional<Settings> settings = userSettings(session, url);
  if (!settings) {
    WINHTTP_PROXY_INFO machine{};
    if (!WinHttpGetDefaultProxyConfiguration(&machine)) {
      return std::nullopt;
    }
    settings = named(machine);
  }
  return proxyFor(narrow(host), narrow(settings->proxies), narrow(settings->bypass));
}

}  // namespace net
