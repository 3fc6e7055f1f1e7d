/*
 * Drives the service's actions over HTTPS to make tasks and move attachment bytes, and takes apart
 * what a transfer printed on a terminal. actionData wraps postAction and unwraps the reply
 * envelope; addTask, storeFile and storedContent build on it. storeFile runs three steps in order
 * (upload ticket, PUT to storage, confirm), and any failed step ends it with "".
 * splitTerminalTransfer cuts captured output into the progress line's drawings, and
 * isTransferDrawing checks one drawing against the expected shape.
 */
#include "tests/e2e/support/attachments.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/support/https.h"

namespace e2e {

nlohmann::json actionData(const std::string& action, const nlohmann::json& data,
                          const std::string& apiKey) {
  auto reply = postAction(action, data.dump(), apiKey);
  // Parsing without exceptions turns a body that is not JSON into a discarded value, which is not
  // an object, so the call returns null.
  auto envelope = nlohmann::json::parse(reply.body, nullptr, false);
  // A missing "success" field counts as failure, as does any value other than true.
  if (!envelope.is_object() || envelope.value("success", false) != true) {
    return nullptr;
  }
  return envelope["data"];
}

std::string addTask(const std::string& apiKey, const std::string& title) {
  auto task = actionData("task.add", {{"title", title}}, apiKey);
  // A reply without "id" gives "", the same as a failed action.
  return task.is_object() ? task.value("id", "") : "";
}

std::string storeFile(const std::string& apiKey, const std::string& taskId,
                      const std::string& filename, const std::string& content) {
  // The ticket's upload_url, content_type, file_id and s3_key feed the PUT and the confirm below.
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
  // Only 200 counts; a transport failure leaves status 0 and also ends here.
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
  // The ID returned is the ticket's; the confirm's reply data only has to be non-null.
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
  // The body is returned whatever the status, so an error page comes back as content.
  return httpsRequest(get).body;
}

TerminalTransfer splitTerminalTransfer(const std::string& out, const std::string& before) {
  TerminalTransfer split;
  // The output must be `before` followed at once by "\r"; otherwise the result keeps shaped false.
  if (!out.starts_with(before) || out.compare(before.size(), 1, "\r") != 0) {
    return split;
  }
  const size_t end = out.find('\n', before.size());
  if (end == std::string::npos) {
    return split;
  }
  // For before "x" and out "x\rA\rB\nrest", line is "A\rB", drawings become {"A","B"} and after is
  // "rest".
  std::string line = out.substr(before.size() + 1, end - before.size() - 1);
  for (size_t from = 0;;) {
    size_t next = line.find('\r', from);
    // On the last piece next is npos, so the length is huge and substr takes the rest of the line.
    split.drawings.push_back(line.substr(from, next - from));
    if (next == std::string::npos) {
      break;
    }
    from = next + 1;
  }
  split.after = out.substr(end + 1);
  split.shaped = true;
  return split;
}

bool isTransferDrawing(const std::string& drawing, const std::string& total) {
  // Built once, as a static, on the first call.
  static const std::regex shape(
      R"(  (?:█|░){30} (\d+\.\d)/(\d+\.\d) MB \(\d+%\) +\d+\.\d MB/s +(?:--:--|\d+:\d\d(?::\d\d)?) left)");
  std::smatch m;
  // regex_match needs the whole drawing to fit, and group 2 is the total, compared as text.
  return std::regex_match(drawing, m, shape) && m[2] == total;
}

}  // namespace e2e
