/*
 * Pure decisions about WinHTTP revocation checks.
 */
#include "cli/internal/net/revocation.h"

#include <winhttp.h>

namespace net {

bool asksRevocation(bool buildAllows, bool ownJudgement, bool unreachableBefore) {
  return buildAllows && !ownJudgement && !unreachableBefore;
}

bool revocationUnreachable(DWORD error, DWORD secureFailure) {
  // The flags are compared for equality, so a revocation failure reported together with other
  // flags is not excused.
  return error == ERROR_WINHTTP_SECURE_CERT_REV_FAILED ||
         (error == ERROR_WINHTTP_SECURE_FAILURE &&
          secureFailure == WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED);
}

}  // namespace net
