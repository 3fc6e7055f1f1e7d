#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "tests/e2e/support/build.h"

// A plain HTTPS client for talking to the devserver directly, trusting the test CA.
namespace e2e {

struct HttpsReply {
  CURLcode code = CURLE_OK;  // transport outcome
  long status = 0;
  std::string body;
  std::string contentType;
};

struct HttpsRequest {
  std::string method = "POST";
  std::string url = kApiURL;
  std::string body;
  std::vector<std::string> headers;  // "Name: value"
  std::chrono::milliseconds timeout{10000};
};

HttpsReply httpsRequest(const HttpsRequest& request);

// POSTs an action envelope {"action":..,"data":..} to the service; `apiKey` is sent as
// X-API-Key when not empty.
HttpsReply postAction(const std::string& action, const std::string& dataJson = "{}",
                      const std::string& apiKey = "");

}  // namespace e2e
