#pragma once

#include <string>

// A shared library opened when it is first needed rather than at start: loading a library
// and the chain of libraries it needs costs every run, even of commands that never use it.
namespace platform {

// The soname of a library whose version is a macro of its headers, e.g.
// TASK_SONAME("libssl.so.", OPENSSL_SHLIB_VERSION) for "libssl.so.3".
#define TASK_SONAME_TEXT(x) #x
#define TASK_SONAME(prefix, version) prefix TASK_SONAME_TEXT(version)

class SharedLibrary {
 public:
  // Opens the library; when it cannot be, error() says why and every symbol is missing.
  explicit SharedLibrary(const char* soname);

  // Points `fn` at the library's function `name`; a missing one is recorded in error().
  template <typename F>
  void bind(F& fn, const char* name) {
    fn = reinterpret_cast<F>(symbol(name));
  }

  // Empty while everything asked for was found.
  const std::string& error() const { return error_; }

 private:
  void* symbol(const char* name);

  std::string name_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
