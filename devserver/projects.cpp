/*
 * Implements the project actions registered in kProjects. Each takes the request Context and its
 * JSON data, returns a JSON result, and refuses by throwing an ActionError that carries an HTTP
 * status. Helpers resolve the named project and check the caller's rights: memberProject for
 * members, ownedProject for the owner, and invitedProject for a pending invitation matched by the
 * caller's address. Changes run inside ctx.db.transaction, so lookups, checks and writes happen
 * together. joinProject turns a row of the invitation table into a project_members row.
 */
#include <ctime>

#include <fmt/format.h>

#include "devserver/accounts.h"
#include "devserver/projects.h"
#include "devserver/random.h"
#include "devserver/registry.h"

// Projects, their members and the invitations that lead to membership. Owners manage a
// project; members see it and its tasks. An invitation waits for an address, so a person
// can be invited before they have an account.
namespace devserver {

namespace {

using nlohmann::json;

// One pending invitation per project and address; the primary key forbids duplicates.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS project_invitations (
  project_id INTEGER NOT NULL,
  email TEXT NOT NULL,
  invited_by INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (project_id, email)
);
)sql";

constexpr const char* kOwner = "owner";
constexpr const char* kMember = "member";

// Formats Unix seconds as UTC ISO 8601: 0 gives "1970-01-01T00:00:00Z", and the 32-byte buffer
// holds those 20 characters.
std::string timestamp(int64_t seconds) {
  std::time_t t = seconds;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A missing or empty field is answered with 400 and the given message.
std::string requiredText(const json& data, const char* key, const char* message) {
  std::string value = textField(data, key);
  if (value.empty()) {
    throw ActionError(400, message);
  }
  return value;
}

// The project the caller belongs to, named by ID or alias.
Project memberProject(Context& ctx, const json& data) {
  // The ID or alias must be non-empty. When findMemberProject returns nothing for the caller's
  // account, the answer is 404 naming what was asked for.
  std::string idOrAlias = requiredText(data, "id", "Project is required");
  auto project = findMemberProject(ctx.db, ctx.caller().id, idOrAlias);
  if (!project) {
    throw ActionError(404, fmt::format("Project not found: {}", idOrAlias));
  }
  return *project;
}

// The same, for what only the owner may do (`what` completes "Only the project owner can").
Project ownedProject(Context& ctx, const json& data, const char* what) {
  // Membership is checked first, so a non-member gets 404 and a member who is not the owner gets
  // 403.
  Project project = memberProject(ctx, data);
  if (project.ownerId != ctx.caller().id) {
    throw ActionError(403, fmt::format("Only the project owner can {}", what));
  }
  return project;
}

// An alias need only be unique among one owner's projects, and an empty alias is never checked.
// exceptProject lets a project keep its own alias when edited; addProject passes 0 for a project
// not yet stored.
void refuseTakenAlias(Context& ctx, const std::string& alias, int64_t exceptProject) {
  if (alias.empty()) {
    return;
  }
  auto row = ctx.db.queryOne("SELECT id FROM projects WHERE owner_id = ? AND alias = ? AND id <> ?",
                             {ctx.caller().id, alias, exceptProject});
  if (row) {
    throw ActionError(409, fmt::format("You already have a project with the alias '{}'", alias));
  }
}

json projectRecord(const Project& project, const std::string& role) {
  return {
      {"id", project.publicId}, {"name", project.name}, {"alias", project.alias}, {"role", role}};
}

json addProject(Context& ctx, const json& data) {
  const Account& me = ctx.caller();
  std::string name = requiredText(data, "name", "Project name is required");
  std::string alias = textField(data, "alias");
  // The owner is also stored as a project_members row with the owner role, so queries that join on
  // membership, such as listProjects, include the owner's own projects.
  return ctx.db.transaction([&] {
    refuseTakenAlias(ctx, alias, 0);
    // The public ID comes from randomHex(4); the internal ID is filled in from the insert.
    Project project{0, randomHex(4), me.id, name, alias};
    project.id = ctx.db.insert(
        "INSERT INTO projects (public_id, owner_id, name, alias, created_at) "
        "VALUES (?, ?, ?, ?, ?)",
        {project.publicId, me.id, name, alias, ctx.now()});
    ctx.db.execute(
        "INSERT INTO project_members (project_id, account_id, role, joined_at) "
        "VALUES (?, ?, ?, ?)",
        {project.id, me.id, kOwner, ctx.now()});
    return projectRecord(project, kOwner);
  });
}

json listProjects(Context& ctx, const json&) {
  json list = json::array();
  // Lists every project the caller belongs to, with the caller's role, ordered by internal project
  // ID.
  for (const Row& row : ctx.db.query(
           "SELECT p.public_id, p.name, p.alias, m.role FROM projects p "
           "JOIN project_members m ON m.project_id = p.id WHERE m.account_id = ? ORDER BY p.id",
           {ctx.caller().id})) {
    list.push_back({{"id", row.text("public_id")},
                    {"name", row.text("name")},
                    {"alias", row.text("alias")},
                    {"role", row.text("role")}});
  }
  return list;
}

json editProject(Context& ctx, const json& data) {
  return ctx.db.transaction([&] {
    Project project = ownedProject(ctx, data, "edit this project");
    std::string name = textField(data, "name");
    std::string alias = textField(data, "alias");
    // An empty field means "leave unchanged", so this action cannot clear a name or alias.
    if (name.empty() && alias.empty()) {
      throw ActionError(400, "Nothing to change: give a new name or alias");
    }
    if (!name.empty()) {
      project.name = name;
    }
    if (!alias.empty()) {
      refuseTakenAlias(ctx, alias, project.id);
      project.alias = alias;
    }
    ctx.db.execute("UPDATE projects SET name = ?, alias = ? WHERE id = ?",
                   {project.name, project.alias, project.id});
    return projectRecord(project, kOwner);
  });
}

json deleteProject(Context& ctx, const json& data) {
  ctx.db.transaction([&] {
    Project project = ownedProject(ctx, data, "delete this project");
    // Invitations and memberships are deleted before the project row, in the same transaction, so
    // no rows are left pointing at the deleted project.
    ctx.db.execute("DELETE FROM project_invitations WHERE project_id = ?", {project.id});
    ctx.db.execute("DELETE FROM project_members WHERE project_id = ?", {project.id});
    ctx.db.execute("DELETE FROM projects WHERE id = ?", {project.id});
  });
  return json::object();
}

// The address an invitation goes to: an email as given, or the address of a @handle's owner.
std::string inviteeEmail(Context& ctx, const std::string& recipient) {
  // "@bob" looks up the account with the handle "bob", passed through canonicalEmail, and invites
  // its address. Anything else must contain '@' and is canonicalized as an email.
  if (recipient.starts_with("@")) {
    std::string handle = canonicalEmail(recipient.substr(1));
    auto account = findAccountByHandle(ctx.db, handle);
    if (!account) {
      throw ActionError(404, fmt::format("No user with the handle @{}", handle));
    }
    return account->email;
  }
  if (recipient.find('@') == std::string::npos) {
    throw ActionError(400, fmt::format("Invalid email: {}", recipient));
  }
  return canonicalEmail(recipient);
}

bool isMemberByEmail(Context& ctx, int64_t projectId, const std::string& email) {
  return ctx.db
      .queryOne(
          "SELECT 1 FROM project_members m JOIN accounts a ON a.id = m.account_id "
          "WHERE m.project_id = ? AND a.email = ?",
          {projectId, email})
      .has_value();
}

json shareProject(Context& ctx, const json& data) {
  // The recipient is checked before the transaction, so a missing one is answered with 400 without
  // touching the database.
  std::string recipient = requiredText(data, "email", "An email address or @handle is required");
  return ctx.db.transaction([&] {
    Project project = ownedProject(ctx, data, "share this project");
    std::string email = inviteeEmail(ctx, recipient);
    // Current members and pending invitees are refused with 409 and a readable message before the
    // insert, which the primary key would otherwise reject.
    if (isMemberByEmail(ctx, project.id, email)) {
      throw ActionError(409, fmt::format("{} is already a member of this project", email));
    }
    if (ctx.db.queryOne("SELECT 1 FROM project_invitations WHERE project_id = ? AND email = ?",
                        {project.id, email})) {
      throw ActionError(409, fmt::format("{} has already been invited to this project", email));
    }
    ctx.db.execute(
        "INSERT INTO project_invitations (project_id, email, invited_by, created_at) "
        "VALUES (?, ?, ?, ?)",
        {project.id, email, ctx.caller().id, ctx.now()});
    return json{{"email", email}, {"project_name", project.name}};
  });
}

// The project of the caller's pending invitation, named by the project's ID.
Project invitedProject(Context& ctx, const json& data) {
  std::string id = requiredText(data, "id", "Project ID is required");
  // The invitation is matched by the project's public ID and the caller's stored address, so only
  // the invited address finds it; anyone else gets 404.
  auto row = ctx.db.queryOne(
      "SELECT p.id FROM project_invitations i JOIN projects p ON p.id = i.project_id "
      "WHERE p.public_id = ? AND i.email = ?",
      {id, ctx.caller().email});
  if (!row) {
    throw ActionError(404, fmt::format("No pending invitation for project {}", id));
  }
  // The join has already shown the project exists within this transaction, so the optional is
  // dereferenced directly.
  return *findProjectById(ctx.db, row->integer("id"));
}

void dropInvitation(Context& ctx, const Project& project) {
  ctx.db.execute("DELETE FROM project_invitations WHERE project_id = ? AND email = ?",
                 {project.id, ctx.caller().email});
}

json joinProject(Context& ctx, const json& data) {
  return ctx.db.transaction([&] {
    Project project = invitedProject(ctx, data);
    // The invitation is removed first. INSERT OR IGNORE then keeps a caller who is already a
    // member from failing and leaves their existing role unchanged.
    dropInvitation(ctx, project);
    ctx.db.execute(
        "INSERT OR IGNORE INTO project_members (project_id, account_id, role, joined_at) "
        "VALUES (?, ?, ?, ?)",
        {project.id, ctx.caller().id, kMember, ctx.now()});
    return json{{"id", project.publicId}, {"project_name", project.name}};
  });
}

json declineInvitation(Context& ctx, const json& data) {
  // invitedProject throws 404 before anything is deleted when the caller has no such invitation.
  ctx.db.transaction([&] { dropInvitation(ctx, invitedProject(ctx, data)); });
  return json::object();
}

json leaveProject(Context& ctx, const json& data) {
  ctx.db.transaction([&] {
    Project project = memberProject(ctx, data);
    // The owner is refused here; deleteProject is the way for them to end the project.
    if (project.ownerId == ctx.caller().id) {
      throw ActionError(400, "The owner cannot leave their own project; delete it instead");
    }
    ctx.db.execute("DELETE FROM project_members WHERE project_id = ? AND account_id = ?",
                   {project.id, ctx.caller().id});
  });
  return json::object();
}

json listMembers(Context& ctx, const json& data) {
  return ctx.db.transaction([&] {
    Project project = memberProject(ctx, data);
    json members = json::array();
    for (const Row& row :
         ctx.db.query("SELECT a.email, a.handle, m.role, m.joined_at FROM project_members m "
                      "JOIN accounts a ON a.id = m.account_id WHERE m.project_id = ? "
                      "ORDER BY m.role <> 'owner', m.joined_at, a.id",
                      {project.id})) {
      members.push_back({{"email", row.text("email")},
                         {"handle", row.text("handle")},
                         {"role", row.text("role")},
                         {"joined_at", timestamp(row.integer("joined_at"))}});
    }
    json invites = json::array();
    for (const Row& row : ctx.db.query(
             "SELECT i.email, a.email AS invited_by, i.created_at FROM project_invitations i "
             "JOIN accounts a ON a.id = i.invited_by WHERE i.project_id = ? "
             "ORDER BY i.created_at, i.email",
             {project.id})) {
      invites.push_back({{"email", row.text("email")},
                         {"invited_by", row.text("invited_by")},
                         {"created_at", timestamp(row.integer("created_at"))}});
    }
    return json{{"members", members}, {"invites", invites}};
  });
}

json removeMember(Context& ctx, const json& data) {
  std::string who = requiredText(data, "email", "The member's email is required");
  ctx.db.transaction([&] {
    Project project = ownedProject(ctx, data, "remove members");
    // "@handle" names a member by handle; anything else is looked up as an email exactly as given.
    auto account = who.starts_with("@") ? findAccountByHandle(ctx.db, canonicalEmail(who.substr(1)))
                                        : findAccountByEmail(ctx.db, who);
    // A missing account and an account with no role in this project both get 404, naming the
    // member as given.
    if (!account || !projectRole(ctx.db, project.id, account->id)) {
      throw ActionError(404, fmt::format("{} is not a member of this project", who));
    }
    // The owner cannot be removed, so a project's owner keeps their membership row.
    if (account->id == project.ownerId) {
      throw ActionError(400, "The owner cannot be removed from their own project");
    }
    ctx.db.execute("DELETE FROM project_members WHERE project_id = ? AND account_id = ?",
                   {project.id, account->id});
  });
  return json::object();
}

json listInvitations(Context& ctx, const json&) {
  json list = json::array();
  // Lists the invitations addressed to the caller across all projects, oldest first.
  for (const Row& row :
       ctx.db.query("SELECT p.public_id, p.name, a.email AS invited_by, i.created_at "
                    "FROM project_invitations i JOIN projects p ON p.id = i.project_id "
                    "JOIN accounts a ON a.id = i.invited_by WHERE i.email = ? "
                    "ORDER BY i.created_at, p.id",
                    {ctx.caller().email})) {
    list.push_back({{"project_id", row.text("public_id")},
                    {"project_name", row.text("name")},
                    {"invited_by", row.text("invited_by")},
                    {"created_at", timestamp(row.integer("created_at"))}});
  }
  return list;
}

// Registers the invitation schema and the action names mapped to these handlers.
const Registration kProjects{{
    .schema = kSchema,
    .actions =
        {
            {"project.add", addProject},
            {"project.list", listProjects},
            {"project.edit", editProject},
            {"project.delete", deleteProject},
            {"project.share", shareProject},
            {"project.join", joinProject},
            {"project.decline", declineInvitation},
            {"project.leave", leaveProject},
            {"project.members", listMembers},
            {"project.remove", removeMember},
            {"project.invites", listInvitations},
        },
}};

}  // namespace

}  // namespace devserver
