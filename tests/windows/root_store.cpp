// Adds the certificates of a PEM file to the machine's store of trusted roots (in wine: the
// prefix's, kept in its registry; nothing of the host changes), or removes them again.
// Usage: root_store add|remove PEM
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr char kBegin[] = "-----BEGIN CERTIFICATE-----";
constexpr char kEnd[] = "-----END CERTIFICATE-----";

// Wine 8 goes on trusting a root deleted through the store while the prefix's registry still
// holds its key (named by the certificate's SHA-1 digest): the key goes too.
bool removeRegistryCopy(PCCERT_CONTEXT cert) {
  BYTE hash[20];
  DWORD size = sizeof hash;
  if (!CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &size)) {
    return false;
  }
  std::string key = "Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
  for (DWORD i = 0; i < size; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", hash[i]);
    key += digits;
  }
  const LONG rc = RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string action = argc == 3 ? argv[1] : "";
  if (action != "add" && action != "remove") {
    std::fprintf(stderr, "usage: root_store add|remove PEM\n");
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string pem = text.str();
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (store == nullptr) {
    std::fprintf(stderr, "root_store: cannot open the store (error %lu)\n", GetLastError());
    return 1;
  }
  int done = 0;
  for (size_t at = pem.find(kBegin); at != std::string::npos; at = pem.find(kBegin, at + 1)) {
    const size_t end = pem.find(kEnd, at);
    if (end == std::string::npos) {
      break;
    }
    const std::string one = pem.substr(at, end + sizeof kEnd - 1 - at);
    BYTE der[16384];
    DWORD size = sizeof der;
    if (!CryptStringToBinaryA(one.data(), static_cast<DWORD>(one.size()), CRYPT_STRING_BASE64HEADER,
                              der, &size, nullptr, nullptr)) {
      continue;
    }
    PCCERT_CONTEXT added = nullptr;
    if (!CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der, size,
                                          CERT_STORE_ADD_USE_EXISTING, &added)) {
      continue;
    }
    // Removing deletes the copy in the store, found by adding what is already there.
    if (action == "remove" ? removeRegistryCopy(added) && CertDeleteCertificateFromStore(added)
                           : CertFreeCertificateContext(added)) {
      ++done;
    }
  }
  CertCloseStore(store, 0);
  if (done == 0) {
    std::fprintf(stderr, "root_store: no certificate in %s\n", argv[2]);
    return 1;
  }
  return 0;
}
