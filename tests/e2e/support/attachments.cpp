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
