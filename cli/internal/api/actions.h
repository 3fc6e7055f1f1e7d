/*
 * Names of the service's actions, each being the string a call puts in the envelope's action
 * field, grouped by what they act on: tasks, projects, file attachments and the user's account.
 * Being inline constexpr, each has a single definition shared by every translation unit that
 * includes this header, usable as a plain C string.
 */
#pragma once

// Every action the client sends to the service, in one place.
namespace api::actions {

inline constexpr const char* kTaskList = "task.list";
inline constexpr const char* kTaskGet = "task.get";
inline constexpr const char* kTaskAdd = "task.add";
inline constexpr const char* kTaskEdit = "task.edit";
inline constexpr const char* kTaskDone = "task.done";
inline constexpr const char* kTaskDelete = "task.delete";

inline constexpr const char* kProjectAdd = "project.add";
inline constexpr const char* kProjectList = "project.list";
inline constexpr const char* kProjectEdit = "project.edit";
inline constexpr const char* kProjectDelete = "project.delete";
inline constexpr const char* kProjectShare = "project.share";
inline constexpr const char* kProjectJoin = "project.join";
inline constexpr const char* kProjectDecline = "project.decline";
inline constexpr const char* kProjectLeave = "project.leave";
inline constexpr const char* kProjectMembers = "project.members";
inline constexpr const char* kProjectRemove = "project.remove";
inline constexpr const char* kProjectInvites = "project.invites";

// file.list, file.url and file.delete are what task attach sends for --list, --get and --rm;
// file.url answers with the download link and the file name.
inline constexpr const char* kFileUpload = "file.upload";
inline constexpr const char* kFileConfirm = "file.confirm";
inline constexpr const char* kFileList = "file.list";
inline constexpr const char* kFileURL = "file.url";
inline constexpr const char* kFileDelete = "file.delete";

// user.set_handle is sent by the handle prompt until the service accepts; user.change_email and
// user.confirm_change_email are the two steps of account change-email.
inline constexpr const char* kUserLogin = "user.login";
inline constexpr const char* kUserVerify = "user.verify";
inline constexpr const char* kUserMe = "user.me";
inline constexpr const char* kUserSetHandle = "user.set_handle";
inline constexpr const char* kUserChangeEmail = "user.change_email";
inline constexpr const char* kUserConfirmChangeEmail = "user.confirm_change_email";

}  // namespace api::actions
