#pragma once

#include <string>

// The order of release version numbers (this build's is buildinfo::Version).
namespace versions {

// -1 when a is older than b, 1 when newer, 0 when equal (dot-separated numbers).
int compareVersions(const std::string& a, const std::string& b);

}  // namespace versions
