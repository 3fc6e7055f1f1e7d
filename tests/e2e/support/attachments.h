#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/files.h"

// Helpers for tests of attachments: tasks to attach to, and what the service stored.
namespace e2e {

// Creates a task through the service and returns its ID.
std::string addTask(const std::string& apiKey, const std::string& title);
// The service's reply data for an action; null when it failed.
nlohmann::json actionData(const std::string& action, const nlohmann::json& data,
                          const std::string& apiKey);
// Attaches `content` under `filename` straight through the service and its storage, as any
// client could, whatever the name; the new file's ID ("" on failure).
std::string storeFile(const std::string& apiKey, const std::string& taskId,
                      const std::string& filename, const std::string& content);
// The bytes of an attachment, fetched from the URL the service hands out.
std::string storedContent(const std::string& apiKey, const std::string& taskId,
                          const std::string& fileId);
// What a transfer printed on a terminal: `before`, then the progress line drawn one or more
// times (each drawing starts with "\r"), a line end, and the rest.
struct TerminalTransfer {
  bool shaped = false;                // the output has that shape
  std::vector<std::string> drawings;  // each without its "\r"
  std::string after;                  // what follows the progress line's line end
};
TerminalTransfer splitTerminalTransfer(const std::string& out, const std::string& before);
// Whether one drawing is a transfer's progress line for `total` ("4.0"): the bar, the MB so
// far of the total, the percentage, the rate and the time left.
bool isTransferDrawing(const std::string& drawing, const std::string& total);

using testfiles::readFile;
using testfiles::writeFile;

}  // namespace e2e
