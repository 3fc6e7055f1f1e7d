/*
 * Turns the release manifest's JSON into a versionInfo and fetches it over a net::Transport, then
 * answers two questions from it: whether a cached check is stale, and which download a platform
 * should take. requestManifest runs one deadline across two requests, the manifest and, when a
 * release key is built in, its signature. Only a body whose signature holds reaches
 * decodeManifest. The decoders share one rule: an absent or null member reads as empty, and a
 * member of the wrong kind stops decoding with a path-like message in why. fetchManifest and the
 * one-argument decodeManifest drop that message.
 */
#include "cli/internal/cmd/release/manifest.h"

#include <nlohmann/json.hpp>

#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/release/manifestsignature.h"
#include "cli/internal/jsonenc/decode.h"
#include "cli/internal/net/http.h"

namespace cmd::release {

namespace {

using nlohmann::json;

// Seconds in one day, the age past which manifestCheckDue calls the cached answer stale.
constexpr int64_t kSecondsPerDay = 86400;

// Reads an optional text member: absent or null reads as empty; any other kind is refused.
bool readText(const json& object, const char* key, const std::string& where, std::string& out,
              std::string* why) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return true;
  }
  if (!it->is_string()) {
    *why = where + key + ": expected a string, found " + it->type_name();
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// A null entry leaves the binaryInfo empty but still present in the map, because the caller
// already created it through operator[]. Error texts carry the full path, such as
// "binaries.<key>.url: expected a string, found number".
bool readBinary(const json& value, const std::string& where, binaryInfo& out, std::string* why) {
  if (value.is_null()) {
    return true;
  }
  if (!value.is_object()) {
    *why = where + ": expected an object, found " + value.type_name();
    return false;
  }
  return readText(value, "sha256", where + ".", out.sha256, why) &&
         readText(value, "url", where + ".", out.url, why);
}

bool readBinaries(const json& object, versionInfo& out, std::string* why) {
  auto it = object.find("binaries");
  if (it == object.end() || it->is_null()) {
    return true;
  }
  if (!it->is_object()) {
    *why = std::string("binaries: expected an object, found ") + it->type_name();
    return false;
  }
  // Each key becomes a map entry before its value is read, so a failure partway leaves earlier
  // entries filled; decodeManifest then discards the whole info.
  for (const auto& [key, value] : it->items()) {
    if (!readBinary(value, "binaries." + key, out.binaries[key], why)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<versionInfo> decodeManifest(const std::string& body, std::string* why) {
  std::optional<json> parsed = jsonenc::decode(body, why);
  if (!parsed) {
    return std::nullopt;
  }
  const json& doc = *parsed;
  if (!doc.is_object()) {
    *why = std::string("expected a JSON object, found ") + doc.type_name();
    return std::nullopt;
  }
  versionInfo info;
  // Members are read in this order and the first bad one stops the rest, so why names only the
  // first problem. Members not read here are ignored.
  if (!readText(doc, "version", "", info.version, why) || !readBinaries(doc, info, why) ||
      !readText(doc, "sha256", "", info.sha256, why) || !readText(doc, "url", "", info.url, why)) {
    return std::nullopt;
  }
  return info;
}

// Same decoding; the reason goes to a local string and is dropped.
std::optional<versionInfo> decodeManifest(const std::string& body) {
  std::string why;
  return decodeManifest(body, &why);
}

namespace {

net::Response getURL(const net::Transport& transport, std::string url,
                     std::chrono::milliseconds timeout) {
  net::Request req;
  req.method = "GET";
  req.url = std::move(url);
  req.timeout = timeout;
  return transport.send(req);
}

// With a release key built in, the signature beside the manifest must be that key's, fetched
// within what is left of the time limit; without one every manifest passes.
bool signatureHolds(const net::Transport& transport, const std::string& manifest,
                    std::chrono::steady_clock::time_point deadline) {
  const std::string_view key = buildinfo::releaseKey();
  if (key.empty()) {
    return true;
  }
  // Time left is measured here, after the manifest request used part of the budget. For example, a
  // 10 s limit whose manifest took 7.5 s leaves 2500 ms for the signature.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // A spent limit counts as an unverifiable signature, not as a pass.
  if (left.count() <= 0) {
    return false;
  }
  // The signature's address derives from the built-in manifest URL, and its body is taken as the
  // raw signature bytes.
  net::Response sig = getURL(transport, signatureURL(buildinfo::manifestURL()), left);
  // A failed signature fetch and a signature that does not verify both give false.
  return sig.failure == net::Failure::None && manifestSignedBy(key, manifest, sig.body);
}

}  // namespace

ManifestReply requestManifest(const net::Transport& transport, std::chrono::milliseconds timeout) {
  // The deadline is fixed before the first request so that the signature fetch shares the same
  // budget.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  net::Response resp = getURL(transport, std::string(buildinfo::manifestURL()), timeout);
  ManifestReply reply;
  if (resp.failure == net::Failure::ReadBody) {
    // The reply came but its body broke off: a body that does not decode.
    reply.decodeFailed = true;
    reply.error = resp.errorText;
  } else if (resp.failure != net::Failure::None) {
    reply.error = resp.errorText;
  } else if (resp.cut) {
    reply.decodeFailed = true;
    reply.error = "the reply is larger than any manifest";
  } else if (!signatureHolds(transport, resp.body, deadline)) {
    // Unsigned, or not by our key: as good as a body that is no manifest.
    reply.decodeFailed = true;
    reply.error = "the manifest's signature is missing or wrong";
  } else {
    // The status is not looked at: whatever body decodes as a manifest is one.
    reply.manifest = decodeManifest(resp.body, &reply.error);
    // decodeFailed mirrors whether a manifest came out; error then holds the decoder's reason.
    reply.decodeFailed = !reply.manifest;
  }
  return reply;
}

std::optional<versionInfo> fetchManifest(const net::Transport& transport,
                                         std::chrono::milliseconds timeout) {
  // Which failure it was is dropped; callers that need it use requestManifest.
  return requestManifest(transport, timeout).manifest;
}

bool manifestCheckDue(int64_t lastCheck, int64_t now) {
  // Strictly more than a day. With lastCheck 1000, a now of 87400 is exactly 86400 later and not
  // due, while 87401 is due. A lastCheck of 0 makes any now past one day due. A now earlier than
  // lastCheck gives a negative difference and is never due.
  return now - lastCheck > kSecondsPerDay;
}

std::optional<binaryInfo> chooseRelease(const versionInfo& manifest, std::string_view platform) {
  // A platform entry wins even when its url is empty; the top-level url is only the fallback for
  // platforms without an entry.
  if (auto it = manifest.binaries.find(std::string(platform)); it != manifest.binaries.end()) {
    return it->second;
  }
  if (!manifest.url.empty()) {
    // The fallback takes the top-level sha256 as it stands, even when empty, and the checksum step
    // compares against it.
    return binaryInfo{manifest.sha256, manifest.url};
  }
  return std::nullopt;
}

}  // namespace cmd::release
