#include "tests/e2e/support/attachments.h"

#include <fstream>
#include <sstream>

#include "tests/e2e/support/https.h"

namespace e2e {

nlohmann::json actionData(const std::string& action, const nlohmann::json& data,
                          const std::string& apiKey) {
  auto reply = postAction(action, data.dump(), apiKey);
  auto envelope = nlohmann::json::parse(reply.body, nullptr, false);
  if (!envelope.is_object() || envelope.value("success", false) != true) {
    return nullptr;
  }
  return envelope["data"];
}

std::string addTask(const std::string& apiKey, const std::string& title) {
  auto task = actionData("task.add", {{"title", title}}, apiKey);
  return task.is_object() ? task.value("id", "") : "";
}

std::string storeFile(const std::string& apiKey, const std::string& taskId,
                      const std::string& filename, const std::string& content) {
  auto ticket = actionData("file.upload",
                           {{"task_id", taskId},
                            {"filename", filename},
                            {"size", content.size()},
                            {"content_type", "application/octet-stream"}},
                           apiKey);
  if (!ticket.is_object()) {
    return "";
  }
  HttpsRequest put;
  put.method = "PUT";
  put.url = ticket.value("upload_url", "");
  put.headers = {"Content-Type: " + ticket.value("content_type", "")};
  put.body = content;
  if (httpsRequest(put).status != 200) {
    return "";
  }
  auto confirmed = actionData("file.confirm",
                              {{"task_id", taskId},
                               {"file_id", ticket["file_id"]},
                               {"filename", filename},
                               {"size", content.size()},
                               {"content_type", ticket["content_type"]},
                               {"s3_key", ticket["s3_key"]}},
                              apiKey);
  return confirmed.is_null() ? "" : ticket.value("file_id", "");
}

std::string storedContent(const std::string& apiKey, const std::string& taskId,
                          const std::string& fileId) {
  auto link = actionData("file.url", {{"task_id", taskId}, {"file_id", fileId}}, apiKey);
  if (!link.is_object()) {
    return "";
  }
  HttpsRequest get;
  get.method = "GET";
  get.url = link.value("url", "");
  return httpsRequest(get).body;
}

}  // namespace e2e
