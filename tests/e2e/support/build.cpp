/*
 * Gives each setting declared in build.h its value from an E2E_ macro defined by the build, so
 * only this file depends on how the suite was configured.
 */
#include "tests/e2e/support/build.h"

namespace e2e {

const char* const kBuiltTaskBinary = E2E_TASK_BINARY;
const int kPort = E2E_PORT;
const char* const kCertDir = E2E_CERT_DIR;
const char* const kApiURL = E2E_API_URL;
const char* const kManifestURL = E2E_MANIFEST_URL;
const char* const kVersion = E2E_VERSION;
const char* const kSourceDir = E2E_SOURCE_DIR;
const char* const kSignedTaskBinary = E2E_SIGNED_TASK_BINARY;
const char* const kNextTaskBinary = E2E_NEXT_TASK_BINARY;
const char* const kNextVersion = E2E_NEXT_VERSION;
const char* const kReleaseKeyFile = E2E_RELEASE_KEY_FILE;

}  // namespace e2e
