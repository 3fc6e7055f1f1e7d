/*
 * Sends one HTTPS request with libcurl, trusting the CA file ca.pem in kCertDir, and gathers
 * transport code, status, body and content type into an HttpsReply. postAction builds the
 * service's action envelope by joining strings, so dataJson is inserted as it stands and must
 * already be JSON.
 */
#include "tests/e2e/support/https.h"

#include <memory>
#include <string>

namespace e2e {

namespace {

// libcurl's write callback: it appends each chunk to the reply body and reports every byte as
// taken.
size_t appendBody(char* data, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

}  // namespace

HttpsReply httpsRequest(const HttpsRequest& request) {
  HttpsReply reply;
  // The handle is cleaned up on return by the unique_ptr's deleter.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  curl_slist* headers = nullptr;
  for (const auto& header : request.headers) {
    headers = curl_slist_append(headers, header.c_str());
  }
  curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
  const std::string caFile = std::string(kCertDir) + "/ca.pem";
  curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // Other methods send the body with an explicit size, so libcurl does not measure it with strlen.
  if (request.method != "GET") {
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  }
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  // Keeps libcurl from using signals to enforce the timeout.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
  // On a transport failure code is not CURLE_OK and status stays 0.
  reply.code = curl_easy_perform(curl.get());
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  const char* type = nullptr;
  if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
    reply.contentType = type;
  }
  curl_slist_free_all(headers);
  return reply;
}

HttpsReply postAction(const std::string& action, const std::string& dataJson,
                      const std::string& apiKey) {
  HttpsRequest request;
  request.body = R"({"action":")" + action + R"(","data":)" + dataJson + "}";
  request.headers.push_back("Content-Type: application/json");
  if (!apiKey.empty()) {
    request.headers.push_back("X-API-Key: " + apiKey);
  }
  return httpsRequest(request);
}

}  // namespace e2e
