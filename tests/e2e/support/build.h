#pragma once

// What this build of the suite was configured with. They are defined in one file only, so that
// the other files of the suite compile the same in every checkout (and a compiler cache
// serves them).
namespace e2e {

extern const char* const kBuiltTaskBinary;  // the `task` built beside the suite
extern const int kPort;                     // the loopback port the client was built for
extern const char* const kCertDir;          // the test certificates (scripts/certs.sh)
extern const char* const kApiURL;
extern const char* const kManifestURL;
extern const char* const kVersion;
extern const char* const kSourceDir;
// The release round trip's builds: this version requiring manifests signed by the test
// release key (kReleaseKeyFile, private), and the next version.
extern const char* const kSignedTaskBinary;
extern const char* const kNextTaskBinary;
extern const char* const kNextVersion;
extern const char* const kReleaseKeyFile;

}  // namespace e2e
