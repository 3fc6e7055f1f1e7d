/*
 * Each accessor returns a TASK_ macro fixed when the client is built, so none of these values can
 * change while it runs.
 */
#include "cli/internal/buildinfo.h"

namespace buildinfo {

std::string_view apiURL() {
  return TASK_API_URL;
}
std::string_view manifestURL() {
  return TASK_MANIFEST_URL;
}
std::string_view caBundle() {
  return TASK_CA_BUNDLE;
}
std::string_view Version() {
  return TASK_VERSION;
}
std::string_view releaseKey() {
  return TASK_RELEASE_KEY;
}
bool checksRevocation() {
  return TASK_CHECK_REVOCATION;
}

}  // namespace buildinfo
