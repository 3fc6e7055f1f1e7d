#pragma once

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <string>

// libcurl and the few OpenSSL calls the transport makes, loaded when the first exchange is
// made. Linking them would load their long chain of shared libraries at every start, also
// for the many commands that never reach the network.
namespace net {

struct CurlLib {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_share_init) share_init;
  decltype(&::curl_share_setopt) share_setopt;

  decltype(&::OPENSSL_init_crypto) OPENSSL_init_crypto;
  decltype(&::ERR_clear_error) ERR_clear_error;
  decltype(&::X509_get_default_cert_dir) X509_get_default_cert_dir;
  decltype(&::X509_get_default_cert_file) X509_get_default_cert_file;
  decltype(&::X509_STORE_new) X509_STORE_new;
  decltype(&::X509_STORE_add_lookup) X509_STORE_add_lookup;
  decltype(&::X509_LOOKUP_hash_dir) X509_LOOKUP_hash_dir;
  decltype(&::X509_LOOKUP_ctrl) X509_LOOKUP_ctrl;
  decltype(&::X509_STORE_load_file) X509_STORE_load_file;
  decltype(&::SSL_CTX_set1_cert_store) SSL_CTX_set1_cert_store;
};

// The libraries, loaded and initialised once per process; nullptr when they cannot be
// loaded, with the reason in `*error`. Never unloaded.
const CurlLib* loadCurl(std::string* error);

}  // namespace net
