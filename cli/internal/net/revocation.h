#pragma once

#include <windows.h>

// Revocation checks of the server's certificate chain by WinHTTP: asked for where they can be
// made, and let go when the revocation server cannot be reached (an offline machine, a
// network that blocks it), never when a certificate is revoked. Windows only.
namespace net {

// Whether a request asks WinHTTP to check revocation: in builds that allow it (the builds
// tested under wine do not: wine 8 crashes in the check), where WinHTTP judges the chain
// itself (not with the build's extra CA, judged by the client), and not again after a check
// of this exchange could not be made.
bool asksRevocation(bool buildAllows, bool ownJudgement, bool unreachableBefore);

// Whether a send failed only because the revocation of the server's chain could not be
// checked: `error` is the send's error, `secureFailure` the WINHTTP_CALLBACK_STATUS_FLAG_*
// bits its status callback reported (0 when none).
bool revocationUnreachable(DWORD error, DWORD secureFailure);

}  // namespace net
