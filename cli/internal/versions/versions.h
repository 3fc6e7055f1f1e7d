#pragma once

#include <string>

// Release version numbers: this build's, and the order of two.
namespace versions {

// The running client's version.
std::string Version();

// -1 when a is older than b, 1 when newer, 0 when equal (dot-separated numbers).
int compareVersions(const std::string& a, const std::string& b);

}  // namespace versions
