#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devserver/database.h"
#include "devserver/registry.h"

// Projects and who may see them. The project actions live in their own family; tasks and
// files ask here whether the caller may reach a project.
namespace devserver {

struct Project {
  int64_t id = 0;        // row id
  std::string publicId;  // the ID the service hands out
  int64_t ownerId = 0;
  std::string name;
  std::string alias;  // "" when none
};

// The project the caller names by ID or alias among the projects they belong to (their own
// aliases first); nullopt when there is none.
std::optional<Project> findMemberProject(Database& db, int64_t accountId,
                                         const std::string& idOrAlias);
// The caller's role in the project ("owner", "member"), or nullopt when not a member.
std::optional<std::string> projectRole(Database& db, int64_t projectId, int64_t accountId);
std::optional<Project> findProjectById(Database& db, int64_t projectId);

}  // namespace devserver
