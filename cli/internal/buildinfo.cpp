#include "cli/internal/buildinfo.h"

namespace buildinfo {

std::string_view APIURL() { return TASK_API_URL; }
std::string_view ManifestURL() { return TASK_MANIFEST_URL; }
std::string_view CABundle() { return TASK_CA_BUNDLE; }
std::string_view Version() { return TASK_VERSION; }

}  // namespace buildinfo
