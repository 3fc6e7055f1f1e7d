/*
 * Decides whether a server's certificate chain is trusted, either by the system alone or through
 * one of the build's extra roots. readPemCertificates turns a PEM file into DER strings.
 * chainsToExtraRoot puts those roots and the server's intermediates into one collection store and
 * builds a server-auth chain over it. It accepts the chain only when chainAcceptable finds the
 * root among the given DER bytes and serverPolicyHolds passes the SSL policy with unknown CA
 * excused. trustedBySystem builds the same kind of chain with the server's own store and applies
 * the policy with nothing excused.
 */
#include "cli/internal/net/servertrust.h"

#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "cli/internal/platform/fs.h"

namespace net {

namespace {

struct StoreCloser {
  void operator()(HCERTSTORE store) const { CertCloseStore(store, 0); }
};
struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

bool isOneOf(PCCERT_CONTEXT certificate, const std::vector<std::string>& roots) {
  for (const std::string& root : roots) {
    // Byte-for-byte comparison of the DER encoding, so only an identical encoding counts as the
    // same root.
    if (root.size() == certificate->cbCertEncoded &&
        std::equal(root.begin(), root.end(), certificate->pbCertEncoded)) {
      return true;
    }
  }
  return false;
}

// The chain's own verdict, with the untrusted root forgiven when it is one of `roots`.
bool chainAcceptable(PCCERT_CHAIN_CONTEXT chain, const std::vector<std::string>& roots) {
  if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) {
    return false;
  }
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  // The last element of the first simple chain is the certificate the chain ended at.
  PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
  constexpr DWORD kForgiven = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                              CERT_TRUST_IS_OFFLINE_REVOCATION;
  // Any error outside the three forgiven bits fails, so an expired or misused chain stays rejected
  // even under a listed root. Revocation that could not be determined is tolerated.
  return isOneOf(root, roots) && (chain->TrustStatus.dwErrorStatus & ~kForgiven) == 0;
}

// The TLS server policy: the chain's trust, dates, usage and the host name; `excused` lists
// the checks left out.
bool serverPolicyHolds(PCCERT_CHAIN_CONTEXT chain, const std::wstring& host, DWORD excused) {
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = excused;
  ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof para;
  para.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  // Both the call and the policy's verdict must succeed: the call reports TRUE whenever it could
  // evaluate the policy and puts the policy's error in dwError.
  return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para, &status) &&
         status.dwError == 0;
}

// Chains are built for a TLS server.
CERT_CHAIN_PARA serverAuthChainPara() {
  // Static so that the address stored in rgpszUsageIdentifier still points at live data after the
  // function returns its copy of para.
  static const char* kServerAuth = szOID_PKIX_KP_SERVER_AUTH;
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = const_cast<char**>(&kServerAuth);
  return para;
}

}  // namespace

std::vector<std::string> readPemCertificates(const std::string& path) {
  std::vector<std::string> certificates;
  std::optional<std::string> text = platform::readFile(path);
  if (!text) {
    return certificates;
  }
  for (size_t at = text->find(kBegin); at != std::string::npos; at = text->find(kBegin, at)) {
    size_t end = text->find(kEnd, at);
    if (end == std::string::npos) {
      break;
    }
    end += kEnd.size();
    const std::string pem = text->substr(at, end - at);
    DWORD size = 0;
    // The first call, with a null buffer, only reports the decoded size, and the second call
    // decodes. A block that fails either call is skipped without a report.
    if (CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                             nullptr, &size, nullptr, nullptr)) {
      std::string der(size, '\0');
      if (CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()),
                               CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                               &size, nullptr, nullptr)) {
        der.resize(size);
        certificates.push_back(std::move(der));
      }
    }
    // The search resumes after this block's END marker. A BEGIN with no later END ends the scan.
    at = end;
  }
  return certificates;
}

bool trustedBySystem(PCCERT_CONTEXT server, const std::wstring& host) {
  CERT_CHAIN_PARA para = serverAuthChainPara();
  PCCERT_CHAIN_CONTEXT built = nullptr;
  if (!CertGetCertificateChain(nullptr, server, nullptr, server->hCertStore, &para, 0, nullptr,
                               &built)) {
    return false;
  }
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(built);
  return serverPolicyHolds(chain.get(), host, 0);
}

bool chainsToExtraRoot(PCCERT_CONTEXT server, const std::wstring& host,
                       const std::vector<std::string>& roots) {
  // The roots join the certificates the server sent, so the chain can reach them.
  std::unique_ptr<void, StoreCloser> extra(
      CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  std::unique_ptr<void, StoreCloser> rootStore(
      CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!extra || !rootStore) {
    return false;
  }
  for (const std::string& root : roots) {
    CertAddEncodedCertificateToStore(
        rootStore.get(), X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(root.data()),
        static_cast<DWORD>(root.size()), CERT_STORE_ADD_ALWAYS, nullptr);
  }
  CertAddStoreToCollection(extra.get(), rootStore.get(), 0, 0);
  if (server->hCertStore != nullptr) {
    CertAddStoreToCollection(extra.get(), server->hCertStore, 0, 0);
  }
  CERT_CHAIN_PARA para = serverAuthChainPara();
  PCCERT_CHAIN_CONTEXT built = nullptr;
  // The collection store is searched for issuers besides the system stores, which is how the extra
  // roots become candidates for the chain's top.
  if (!CertGetCertificateChain(nullptr, server, nullptr, extra.get(), &para, 0, nullptr, &built)) {
    return false;
  }
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(built);
  return chainAcceptable(chain.get(), roots) &&
         serverPolicyHolds(chain.get(), host, SECURITY_FLAG_IGNORE_UNKNOWN_CA);
}

}  // namespace net
