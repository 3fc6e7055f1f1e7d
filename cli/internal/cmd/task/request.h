#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/internal/dates/dates.h"
#include "cli/internal/outcome/outcome.h"

// The data objects the task commands send, built from what the user typed. A local refusal
// (printed as the error line, status 1) means nothing is sent.
namespace cmd::task {

struct AddFlags {
  std::string title = {};
  std::string project = {};
  std::string priority = "medium";
  std::string description = {};
  std::string due = {};
  std::string every = {};
  std::vector<std::string> tags = {};
};
outcome::Result<nlohmann::json> addTaskRequest(const AddFlags& flags, dates::Date today);

// A string flag of `task edit`: whether it was on the command line, and its value.
struct EditFlag {
  bool given = false;
  std::string value;
};
struct EditFlags {
  EditFlag title = {};
  EditFlag project = {};
  EditFlag priority = {};
  EditFlag description = {};
  EditFlag due = {};
  EditFlag every = {};
  bool tagsGiven = false;
  std::vector<std::string> tags = {};
};
// The data holds only `id` when the flags change nothing.
outcome::Result<nlohmann::json> editTaskRequest(const std::string& id, const EditFlags& flags,
                                                dates::Date today);

struct ListFlags {
  bool all = false;
  std::string project = {};
  bool mine = false;
  std::string tag = {};
};
// `email` is the stored account address ("" when signed out).
outcome::Result<nlohmann::json> listTaskRequest(const ListFlags& flags, const std::string& email);

}  // namespace cmd::task
