// Revocation checks are asked for where WinHTTP judges the chain, and let go only when they
// could not be made: a revoked certificate or any other fault still refuses the server.

#include <windows.h>

#include <winhttp.h>

#include <gtest/gtest.h>

#include "cli/internal/net/revocation.h"

namespace {

TEST(Revocation, AskedWhereTheBuildAllowsAndWinHTTPJudgesUntilACheckCouldNotBeMade) {
  const struct {
    bool buildAllows, ownJudgement, unreachableBefore, asks;
  } cases[] = {
      {true, false, false, true},    // a released build
      {false, false, false, false},  // a build tested under wine
      {true, true, false, false},    // the build's extra CA: the client judges the chain
      {true, false, true, false},    // the same request again after an offline check
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::asksRevocation(c.buildAllows, c.ownJudgement, c.unreachableBefore), c.asks)
        << c.buildAllows << c.ownJudgement << c.unreachableBefore;
  }
}

TEST(Revocation, OnlyAnUnreachableRevocationServerIsLetGo) {
  const struct {
    DWORD error, secureFailure;
    bool unreachable;
  } cases[] = {
      {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, true},
      {ERROR_WINHTTP_SECURE_CERT_REV_FAILED, 0, true},
      {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, false},
      {ERROR_WINHTTP_SECURE_CERT_REVOKED, 0, false},
      {ERROR_WINHTTP_SECURE_FAILURE,
       WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED | WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA,
       false},
      {ERROR_WINHTTP_SECURE_FAILURE,
       WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED | WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID,
       false},
      {ERROR_WINHTTP_SECURE_FAILURE, 0, false},
      {ERROR_WINHTTP_SECURE_INVALID_CA, WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, false},
      {ERROR_WINHTTP_TIMEOUT, 0, false},
      {ERROR_WINHTTP_CANNOT_CONNECT, WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::revocationUnreachable(c.error, c.secureFailure), c.unreachable)
        << c.error << " " << c.secureFailure;
  }
}

}  // namespace
