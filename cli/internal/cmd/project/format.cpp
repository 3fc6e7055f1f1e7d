/*
 * Turns the service's replies for the project commands into printed text: one-line confirmations
 * and tables fitted to the given terminal width. Replies are read through api::AsMap, AsSlice and
 * str, and role cells and dates go through shared helpers so the tables style them alike.
 */
#include "cli/internal/cmd/project/format.h"

#include <vector>

#include <fmt/format.h>

#include "cli/internal/api/client.h"
#include "cli/internal/ui/styles.h"

namespace cmd::project {

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The date part of a service timestamp: its first 10 bytes.
std::string datePart(const nlohmann::json& record, const std::string& key) {
  // "2024-05-01T10:00:00Z" gives "2024-05-01"; shorter text comes back whole.
  return api::str(record, key).substr(0, 10);
}

// A list held in a field of a reply object; anything else reads as an empty list.
std::vector<nlohmann::json> listField(const nlohmann::json& object, const std::string& key) {
  // A missing key gives an empty list; a present one goes through AsSlice.
  auto it = object.find(key);
  return it == object.end() ? std::vector<nlohmann::json>{} : api::AsSlice(*it);
}

// Owner is always shown in the info style; other roles take the caller's style, dim in the project
// list and plain in the member table.
std::string roleCell(const std::string& role, const ui::Style& otherRole) {
  return role == "owner" ? ui::InfoStyle.render(role) : otherRole.render(role);
}

}  // namespace

std::string shareRecipient(const std::string& typed) {
  return typed.find('@') == std::string::npos ? "@" + typed : typed;
}

std::string checkLine(const std::string& text) {
  return ui::SuccessStyle.render("\xE2\x9C\x93") + " " + text + "\n";
}

std::string formatCreatedProject(const nlohmann::json& reply) {
  auto project = api::AsMap(reply);
  std::string alias = api::str(project, "alias");
  // Shows the alias when set, else the id.
  return fmt::format("{} {} ({})\n", ui::SuccessStyle.render("Created project:"),
                     api::str(project, "name"),
                     ui::InfoStyle.render(alias.empty() ? api::str(project, "id") : alias));
}

std::string formatProjectList(const nlohmann::json& reply, int width) {
  auto projects = api::AsSlice(reply);
  if (projects.empty()) {
    return ui::DimStyle.render("No projects found.") + "\n";
  }
  Rows rows;
  for (const auto& p : projects) {
    std::string alias = api::str(p, "alias");
    // A project without an alias shows "-" in that column.
    rows.push_back({ui::InfoStyle.render(api::str(p, "id")), api::str(p, "name"),
                    ui::DimStyle.render(alias.empty() ? "-" : alias),
                    roleCell(api::str(p, "role"), ui::DimStyle)});
  }
  return ui::RenderTable({"ID", "Name", "Alias", "Role"}, rows, {}, width);
}

std::string formatUpdatedProject(const nlohmann::json& reply) {
  auto project = api::AsMap(reply);
  return fmt::format("{} {} ({})\n", ui::SuccessStyle.render("Updated project:"),
                     api::str(project, "name"), api::str(project, "id"));
}

std::string formatShared(const nlohmann::json& reply, const std::string& recipient) {
  auto shared = api::AsMap(reply);
  std::string email = api::str(shared, "email");
  // Prefers the email the service reports, falling back to what was typed, such as a handle.
  return checkLine(fmt::format("Invitation sent to {} for project {}",
                               ui::InfoStyle.render(email.empty() ? recipient : email),
                               ui::BoldStyle.render(api::str(shared, "project_name"))));
}

std::string formatJoined(const nlohmann::json& reply) {
  return checkLine("Joined project " +
                   ui::BoldStyle.render(api::str(api::AsMap(reply), "project_name")));
}

// Members first, then pending invites; an empty section is left out, and with both empty the
// result is an empty string.
std::string formatMembers(const nlohmann::json& reply, int width) {
  const auto listing = api::AsMap(reply);
  std::string out;
  Rows members;
  for (const auto& m : listField(listing, "members")) {
    members.push_back({api::str(m, "email"), roleCell(api::str(m, "role"), ui::Style()),
                       ui::DimStyle.render(datePart(m, "joined_at"))});
  }
  if (!members.empty()) {
    out += ui::BoldStyle.render("Members") + "\n" +
           ui::RenderTable({"Email", "Role", "Joined"}, members, {}, width);
  }
  Rows invites;
  for (const auto& i : listField(listing, "invites")) {
    invites.push_back({api::str(i, "email"), api::str(i, "invited_by"),
                       ui::DimStyle.render(datePart(i, "created_at"))});
  }
  if (!invites.empty()) {
    // The leading line break keeps the invite table apart from the member table.
    out += "\n" + ui::BoldStyle.render("Pending Invites") + "\n" +
           ui::RenderTable({"Email", "Invited By", "Date"}, invites, {}, width);
  }
  return out;
}

std::string formatInvitations(const nlohmann::json& reply, int width) {
  auto invitations = api::AsSlice(reply);
  if (invitations.empty()) {
    return ui::DimStyle.render("No pending invitations.") + "\n";
  }
  Rows rows;
  for (const auto& i : invitations) {
    rows.push_back({ui::BoldStyle.render(api::str(i, "project_name")),
                    ui::InfoStyle.render(api::str(i, "project_id")), api::str(i, "invited_by"),
                    ui::DimStyle.render(datePart(i, "created_at"))});
  }
  // Ends with a hint naming the join and decline commands.
  return ui::BoldStyle.render("Pending Invitations") + "\n" +
         ui::RenderTable({"Project", "ID", "Invited By", "Date"}, rows, {}, width) + "\n" +
         ui::DimStyle.render(
             "Accept: task project join <id>  |  Decline: task project decline <id>") +
         "\n";
}

}  // namespace cmd::project
