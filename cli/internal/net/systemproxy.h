#pragma once

#include <windows.h>

#include <winhttp.h>

#include <optional>
#include <string>

#include "cli/internal/net/proxy.h"

// The proxy a request of a session opened with WinHTTP's automatic proxy settings goes
// through. Windows only.
namespace net {

// The user's settings first (automatic detection or a configuration script, then a fixed
// proxy), then the machine's WinHTTP setting; nullopt to connect directly.
std::optional<ProxyAddress> systemProxyFor(HINTERNET session, const std::wstring& url,
                                           const std::wstring& host);

}  // namespace net
