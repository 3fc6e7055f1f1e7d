/*
 * Reads projects and memberships from two tables whose schema this file registers, so a server
 * creates them when it opens its database. Each lookup returns at most one row, turned into a
 * Project by one shared row converter, and reports absence as nullopt rather than as an error.
 * Membership comes from the join to project_members, so a project the caller owns but has no
 * member row for is not found by findMemberProject.
 */
#include "devserver/projects.h"

namespace devserver {

namespace {

// The partial unique index keeps aliases unique per owner while letting any number of projects
// have the empty alias.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS projects (
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  owner_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  alias TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS projects_owner_alias ON projects(owner_id, alias)
  WHERE alias <> '';
CREATE TABLE IF NOT EXISTS project_members (
  project_id INTEGER NOT NULL,
  account_id INTEGER NOT NULL,
  role TEXT NOT NULL,
  joined_at INTEGER NOT NULL,
  PRIMARY KEY (project_id, account_id)
);
)sql";

const Registration kProjectStore{{.schema = kSchema}};

Project projectFromRow(const Row& row) {
  return Project{row.integer("id"), row.text("public_id"), row.integer("owner_id"),
                 row.text("name"), row.text("alias")};
}

}  // namespace

std::optional<Project> findMemberProject(Database& db, int64_t accountId,
                                         const std::string& idOrAlias) {
  // Matches by public ID or by alias among the caller's projects. Ties go first to a public ID
  // match, then to a project the caller owns, then to the lowest row id. For example, alias "web"
  // used by the caller's own project and by one they joined resolves to their own.
  auto row = db.queryOne(
      "SELECT p.id, p.public_id, p.owner_id, p.name, p.alias FROM projects p "
      "JOIN project_members m ON m.project_id = p.id AND m.account_id = ? "
      "WHERE p.public_id = ? OR p.alias = ? "
      "ORDER BY (p.public_id = ?) DESC, (p.owner_id = ?) DESC, p.id LIMIT 1",
      {accountId, idOrAlias, idOrAlias, idOrAlias, accountId});
  if (!row) {
    return std::nullopt;
  }
  return projectFromRow(*row);
}

std::optional<std::string> projectRole(Database& db, int64_t projectId, int64_t accountId) {
  auto row = db.queryOne("SELECT role FROM project_members WHERE project_id = ? AND account_id = ?",
                         {projectId, accountId});
  if (!row) {
    return std::nullopt;
  }
  return row->text("role");
}

std::optional<Project> findProjectById(Database& db, int64_t projectId) {
  auto row = db.queryOne("SELECT id, public_id, owner_id, name, alias FROM projects WHERE id = ?",
                         {projectId});
  if (!row) {
    return std::nullopt;
  }
  return projectFromRow(*row);
}

}  // namespace devserver
