#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devserver/database.h"

// Tasks and who may reach them. Other families (files) ask here whether a task is the
// caller's to see.
namespace devserver {

struct TaskRef {
  int64_t id = 0;                    // row id
  std::string publicId;              // the ID the service hands out
  std::optional<int64_t> projectId;  // row id of its project; nullopt for a personal task
};

// The task of that public ID when the caller may see it: they created it, it is assigned to
// them, or it belongs to a project they are a member of. nullopt otherwise.
std::optional<TaskRef> findVisibleTask(Database& db, int64_t accountId,
                                       const std::string& publicId);

}  // namespace devserver
