#pragma once

// Every action the client sends to the service, in one place.
namespace api::actions {

inline constexpr const char* TaskList = "task.list";
inline constexpr const char* TaskGet = "task.get";
inline constexpr const char* TaskAdd = "task.add";
inline constexpr const char* TaskEdit = "task.edit";
inline constexpr const char* TaskDone = "task.done";
inline constexpr const char* TaskDelete = "task.delete";

inline constexpr const char* ProjectAdd = "project.add";
inline constexpr const char* ProjectList = "project.list";
inline constexpr const char* ProjectEdit = "project.edit";
inline constexpr const char* ProjectDelete = "project.delete";
inline constexpr const char* ProjectShare = "project.share";
inline constexpr const char* ProjectJoin = "project.join";
inline constexpr const char* ProjectDecline = "project.decline";
inline constexpr const char* ProjectLeave = "project.leave";
inline constexpr const char* ProjectMembers = "project.members";
inline constexpr const char* ProjectRemove = "project.remove";
inline constexpr const char* ProjectInvites = "project.invites";

inline constexpr const char* FileUpload = "file.upload";
inline constexpr const char* FileConfirm = "file.confirm";
inline constexpr const char* FileList = "file.list";
inline constexpr const char* FileURL = "file.url";
inline constexpr const char* FileDelete = "file.delete";

inline constexpr const char* UserLogin = "user.login";
inline constexpr const char* UserVerify = "user.verify";
inline constexpr const char* UserMe = "user.me";
inline constexpr const char* UserSetHandle = "user.set_handle";
inline constexpr const char* UserChangeEmail = "user.change_email";
inline constexpr const char* UserConfirmChangeEmail = "user.confirm_change_email";

}  // namespace api::actions
