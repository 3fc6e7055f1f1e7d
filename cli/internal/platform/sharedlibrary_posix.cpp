#include <dlfcn.h>

#include "cli/internal/platform/sharedlibrary.h"

namespace platform {

SharedLibrary::SharedLibrary(const char* soname) : name_(soname) {
  // Never closed: what it hands out is kept until the process ends.
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "cannot load " + name_;
  }
}

void* SharedLibrary::symbol(const char* name) {
  void* found = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
  if (found == nullptr && error_.empty()) {
    error_ = name_ + " has no " + name;
  }
  return found;
}

}  // namespace platform
