#pragma once

#include <string>

#include <nlohmann/json.hpp>

// How the project commands show the service's replies. Each function takes the reply as it
// came (any shape) and returns the exact text to print.
namespace cmd::project {

// The recipient of a share: text holding '@' goes as typed, a bare word becomes "@word".
std::string shareRecipient(const std::string& typed);

// "✓ text" with the check mark styled, and a line break.
std::string checkLine(const std::string& text);

std::string formatCreatedProject(const nlohmann::json& reply);
std::string formatProjectList(const nlohmann::json& reply, int width);
std::string formatUpdatedProject(const nlohmann::json& reply);
std::string formatShared(const nlohmann::json& reply, const std::string& recipient);
std::string formatJoined(const nlohmann::json& reply);
std::string formatMembers(const nlohmann::json& reply, int width);
std::string formatInvitations(const nlohmann::json& reply, int width);

}  // namespace cmd::project
