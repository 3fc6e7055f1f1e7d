/*
 * Opens libcurl, libcrypto and libssl at run time, binds each CurlLib pointer by symbol name, and
 * initialises OpenSSL and libcurl only when no library reported an error. loadCurl runs this once
 * and keeps the outcome, success or failure, for every later call.
 */
#include "cli/internal/net/curllib.h"

#include <string>

#include "cli/internal/platform/sharedlibrary.h"

namespace net {
namespace {

// An empty error means every pointer in lib is bound and initialised.
struct Loaded {
  CurlLib lib{};
  std::string error;
};

Loaded load() {
  Loaded out;
  CurlLib& l = out.lib;
  platform::SharedLibrary curl("libcurl.so.4");
  curl.bind(l.global_init, "curl_global_init");
  curl.bind(l.easy_init, "curl_easy_init");
  curl.bind(l.easy_cleanup, "curl_easy_cleanup");
  curl.bind(l.easy_reset, "curl_easy_reset");
  curl.bind(l.easy_setopt, "curl_easy_setopt");
  curl.bind(l.easy_perform, "curl_easy_perform");
  curl.bind(l.easy_getinfo, "curl_easy_getinfo");
  curl.bind(l.easy_strerror, "curl_easy_strerror");
  curl.bind(l.slist_append, "curl_slist_append");
  curl.bind(l.slist_free_all, "curl_slist_free_all");
  curl.bind(l.share_init, "curl_share_init");
  curl.bind(l.share_setopt, "curl_share_setopt");
  // libcurl has already brought these in; opening them again only finds them.
  platform::SharedLibrary crypto(TASK_SONAME("libcrypto.so.", OPENSSL_SHLIB_VERSION));
  crypto.bind(l.OPENSSL_init_crypto, "OPENSSL_init_crypto");
  crypto.bind(l.ERR_clear_error, "ERR_clear_error");
  crypto.bind(l.X509_get_default_cert_dir, "X509_get_default_cert_dir");
  crypto.bind(l.X509_get_default_cert_file, "X509_get_default_cert_file");
  crypto.bind(l.X509_STORE_new, "X509_STORE_new");
  crypto.bind(l.X509_STORE_add_lookup, "X509_STORE_add_lookup");
  crypto.bind(l.X509_LOOKUP_hash_dir, "X509_LOOKUP_hash_dir");
  crypto.bind(l.X509_LOOKUP_ctrl, "X509_LOOKUP_ctrl");
  crypto.bind(l.X509_STORE_load_file, "X509_STORE_load_file");
  platform::SharedLibrary ssl(TASK_SONAME("libssl.so.", OPENSSL_SHLIB_VERSION));
  ssl.bind(l.SSL_CTX_set1_cert_store, "SSL_CTX_set1_cert_store");
  // Only the first library's error is kept, in the order curl, crypto, ssl.
  for (const auto* library : {&curl, &crypto, &ssl}) {
    if (out.error.empty() && !library->error().empty()) {
      out.error = "cannot load the HTTPS library: " + library->error();
    }
  }
  if (!out.error.empty()) {
    return out;
  }
  // OpenSSL's global state is not torn down at exit: an exchange on a background thread may
  // still be running while the process ends.
  l.OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  // A failing global init is reported like a failed load, so loadCurl returns nullptr from then
  // on.
  if (l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    out.error = "cannot initialise the HTTPS library";
  }
  return out;
}

}  // namespace

const CurlLib* loadCurl(std::string* error) {
  // Never destroyed, like the libraries themselves.
  static const Loaded& loaded = *new Loaded(load());
  // On success *error is left untouched.
  if (!loaded.error.empty()) {
    *error = loaded.error;
    return nullptr;
  }
  return &loaded.lib;
}

}  // namespace net
