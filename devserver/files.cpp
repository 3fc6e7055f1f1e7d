/*
 * Registers five file actions and two storage routes over a `files` table and a storage directory
 * under the data directory. An upload runs in three steps. file.upload inserts a pending row and
 * grants a PUT. The PUT streams the bytes into a part file, renames it into place and marks the
 * row stored. file.confirm then marks it attached. After that, file.url grants a GET that streams
 * the bytes back. Every action first resolves the task through findVisibleTask for the caller, and
 * both storage routes move bytes at the pace Controls sets.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "devserver/random.h"
#include "devserver/registry.h"
#include "devserver/storagegrant.h"
#include "devserver/tasks.h"

// File attachments of tasks. The bytes never pass through the action endpoint: file.upload
// hands out a signed storage URL for one PUT, file.url one for a GET, and the storage routes
// below stream them between the connection and the data directory.
namespace devserver {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A PUT grant expires 900 s after ctx.now() at issue, and a GET grant 300 s after.
constexpr int64_t kUploadURLSeconds = 15 * 60;
constexpr int64_t kDownloadURLSeconds = 5 * 60;
// The largest piece read or written at a time, and also the cap on a paced piece.
constexpr size_t kChunk = 64 * 1024;
constexpr const char* kDefaultType = "application/octet-stream";

// A file goes from `pending` (ticket handed out) to `stored` (its bytes arrived) to
// `attached` (confirmed: listed and downloadable).
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS files (
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  task_id INTEGER NOT NULL,
  uploader_id INTEGER NOT NULL,
  filename TEXT NOT NULL,
  size INTEGER NOT NULL,
  content_type TEXT NOT NULL,
  storage_key TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL DEFAULT 'pending',
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS files_task ON files(task_id);
)sql";

struct StoredFile {
  std::string publicId;
  int64_t taskId = 0;
  std::string filename;
  int64_t size = 0;
  std::string contentType;
  std::string storageKey;
  std::string state;
};

// Shared by every SELECT here, so fileFromRow finds each column it reads by name.
constexpr const char* kFileColumns =
    "public_id, task_id, filename, size, content_type, storage_key, state";

StoredFile fileFromRow(const Row& row) {
  return StoredFile{row.text("public_id"), row.integer("task_id"),   row.text("filename"),
                    row.integer("size"),   row.text("content_type"), row.text("storage_key"),
                    row.text("state")};
}

// Matching task_id as well stops a file ID from reaching a file attached to another task.
std::optional<StoredFile> findFileOfTask(Database& db, int64_t taskId, const std::string& fileId) {
  auto row = db.queryOne(
      fmt::format("SELECT {} FROM files WHERE public_id = ? AND task_id = ?", kFileColumns),
      {fileId, taskId});
  return row ? std::optional(fileFromRow(*row)) : std::nullopt;
}

std::optional<StoredFile> findFileByKey(Database& db, const std::string& key) {
  auto row =
      db.queryOne(fmt::format("SELECT {} FROM files WHERE storage_key = ?", kFileColumns), {key});
  return row ? std::optional(fileFromRow(*row)) : std::nullopt;
}

json fileRecord(const StoredFile& file) {
  return {{"file_id", file.publicId},
          {"filename", file.filename},
          {"size", file.size},
          {"content_type", file.contentType}};
}

// Where the bytes of files live; refuses when the server has no data directory.
fs::path storageDir(const Options& options) {
  // Checked on each call, so a server without a data directory fails file actions with 500 rather
  // than writing under a relative `storage` path.
  if (options.dataDir.empty()) {
    throw ActionError(500, "File storage is not configured");
  }
  return fs::path(options.dataDir) / "storage";
}

// The object's bytes on disk, named by the file's own random ID.
fs::path objectPath(const Options& options, const StoredFile& file) {
  // The name on disk comes from publicId, never from the client's filename.
  return storageDir(options) / file.publicId;
}

std::string requiredText(const json& data, const char* key) {
  std::string value = textField(data, key);
  // An empty value is refused the same way as an absent one.
  if (value.empty()) {
    throw ActionError(400, fmt::format("{} is required", key));
  }
  return value;
}

TaskRef visibleTask(Context& ctx, const json& data) {
  std::string taskId = requiredText(data, "task_id");
  auto task = findVisibleTask(ctx.db, ctx.caller().id, taskId);
  if (!task) {
    throw ActionError(404, "Task not found");
  }
  return *task;
}

StoredFile fileOfTask(Context& ctx, const TaskRef& task, const json& data) {
  auto file = findFileOfTask(ctx.db, task.id, requiredText(data, "file_id"));
  if (!file) {
    throw ActionError(404, "File not found");
  }
  return *file;
}

int64_t declaredSize(const json& data) {
  auto size = data.find("size");
  // Refuses absent, negative, fractional and non-numeric sizes. 0 passes, so an empty file can be
  // uploaded.
  if (size == data.end() || !size->is_number_integer() || size->get<int64_t>() < 0) {
    throw ActionError(400, "size must be a whole number of bytes");
  }
  return size->get<int64_t>();
}

json prepareUpload(Context& ctx, const json& data) {
  TaskRef task = visibleTask(ctx, data);
  std::string filename = requiredText(data, "filename");
  int64_t size = declaredSize(data);
  std::string contentType = textField(data, "content_type");
  if (contentType.empty()) {
    contentType = kDefaultType;
  }
  // The random ID is both the object's name on disk and the tail of its storage key.
  std::string fileId = randomHex(8);
  std::string key = "attachments/" + fileId;
  ctx.db.insert(
      "INSERT INTO files (public_id, task_id, uploader_id, filename, size, content_type, "
      "storage_key, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {fileId, task.id, ctx.caller().id, filename, size, contentType, key, ctx.now()});
  // The grant names this one key and the PUT method only.
  StorageGrant grant{"PUT", key, ctx.now() + kUploadURLSeconds};
  return {{"upload_url", grantURL(ctx.options, ctx.db, grant)},
          {"file_id", fileId},
          {"s3_key", key},
          {"content_type", contentType}};
}

json confirmUpload(Context& ctx, const json& data) {
  TaskRef task = visibleTask(ctx, data);
  StoredFile file = fileOfTask(ctx, task, data);
  // The client must echo the key it was given, so one file's upload cannot confirm another.
  if (textField(data, "s3_key") != file.storageKey) {
    throw ActionError(400, "s3_key does not belong to this file");
  }
  // A stored or already attached file passes, so confirming twice returns the same record.
  if (file.state == "pending") {
    throw ActionError(400, "The file has not been uploaded");
  }
  ctx.db.execute("UPDATE files SET state = 'attached' WHERE public_id = ?", {file.publicId});
  return fileRecord(file);
}

json listFiles(Context& ctx, const json& data) {
  TaskRef task = visibleTask(ctx, data);
  json files = json::array();
  // Only attached files are listed, in row-id order.
  for (const Row& row : ctx.db.query(
           fmt::format("SELECT {} FROM files WHERE task_id = ? AND state = 'attached' ORDER BY id",
                       kFileColumns),
           {task.id})) {
    files.push_back(fileRecord(fileFromRow(row)));
  }
  return {{"files", files}};
}

json downloadURL(Context& ctx, const json& data) {
  TaskRef task = visibleTask(ctx, data);
  StoredFile file = fileOfTask(ctx, task, data);
  // A pending or merely stored file answers as if it did not exist.
  if (file.state != "attached") {
    throw ActionError(404, "File not found");
  }
  StorageGrant grant{"GET", file.storageKey, ctx.now() + kDownloadURLSeconds};
  return {{"url", grantURL(ctx.options, ctx.db, grant)}, {"filename", file.filename}};
}

json deleteFile(Context& ctx, const json& data) {
  TaskRef task = visibleTask(ctx, data);
  StoredFile file = fileOfTask(ctx, task, data);
  // The row is deleted first. Removing the object afterwards ignores failure, such as bytes that
  // never arrived.
  ctx.db.execute("DELETE FROM files WHERE public_id = ?", {file.publicId});
  std::error_code ignored;
  fs::remove(objectPath(ctx.options, file), ignored);
  return {{"file_id", file.publicId}};
}

// --- Storage routes: errors in the shape storage services answer with ---

void replyStorageError(Exchange& ex, int status, const char* code, const char* message) {
  ex.reply(status, "application/xml",
           fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Error><Code>{}</Code><Message>{}</Message></Error>",
                       code, message));
}

// The stored file the request's grant names; replies and returns nullopt when there is none.
std::optional<StoredFile> grantedFile(Context& ctx, Exchange& ex, const std::string& method) {
  // Everything after the storage prefix is the key; these routes are registered only for paths
  // under that prefix.
  const std::string key = ex.request().path.substr(std::string_view(kStoragePrefix).size());
  // The grant is checked before any lookup, so a request without a valid signature learns nothing
  // about which keys exist.
  switch (checkGrant(ctx.db, method, key, ex.request().query, ctx.now())) {
    case GrantCheck::Invalid:
      replyStorageError(ex, 403, "SignatureDoesNotMatch", "The request signature is not valid");
      return std::nullopt;
    case GrantCheck::Expired:
      replyStorageError(ex, 403, "AccessDenied", "Request has expired");
      return std::nullopt;
    case GrantCheck::Valid:
      break;
  }
  auto file = findFileByKey(ctx.db, key);
  if (!file) {
    // The 404 is sent here; the empty optional tells the caller to stop.
    replyStorageError(ex, 404, "NoSuchKey", "The specified key does not exist");
  }
  return file;
}

// A file being written beside its final place; removed unless it was put in place.
class PartFile {
 public:
  explicit PartFile(fs::path final)
      : final_(std::move(final)), part_(final_.string() + ".part-" + randomHex(4)) {
    fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  ~PartFile() {
    // Still open means putInPlace never ran, so the partial bytes are deleted.
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(part_.c_str());
    }
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool write(const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      // Interrupted writes are retried, and short writes continue from where they stopped.
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool putInPlace() {
    // close can report a deferred write error, so its result is checked before renaming. rename
    // replaces any earlier object at the final path in one step.
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed || ::rename(part_.c_str(), final_.c_str()) != 0) {
      ::unlink(part_.c_str());
      return false;
    }
    return true;
  }

 private:
  fs::path final_;
  std::string part_;
  int fd_ = -1;
};

// Holds a body to the storage rate the tests set: each piece is at most a tenth of a
// second's worth, and waits until the bytes before it have taken their time.
class Pace {
 public:
  explicit Pace(Controls& controls)
      : controls_(controls), rate_(controls.storageRate()), start_(Clock::now()) {}

  size_t piece() const {
    // A tenth of the rate, clamped between 1 byte and 64 KiB. 50000 bytes/s gives 5000-byte
    // pieces, 2000000 bytes/s gives 65536, and 5 bytes/s gives 1.
    return rate_ > 0 ? static_cast<size_t>(std::clamp<int64_t>(rate_ / 10, 1, kChunk)) : kChunk;
  }
  // False when the server is stopping.
  bool moved(int64_t bytes) {
    if (rate_ <= 0) {
      return true;
    }
    total_ += bytes;
    // The time by which all bytes so far are due. At 50000 bytes/s, 100000 bytes are due 2 s after
    // the start; the wait is whatever part of that has not yet passed.
    auto due = start_ + std::chrono::microseconds(total_ * 1000000 / rate_);
    // Rounded up so the pace never runs ahead of the rate.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    return wait.count() <= 0 || controls_.pause(wait);
  }

 private:
  using Clock = std::chrono::steady_clock;
  Controls& controls_;
  int64_t rate_;
  Clock::time_point start_;
  int64_t total_ = 0;
};

// Streams the body into the part file; the number of bytes received, -1 when the connection
// or the disk failed.
int64_t receiveBody(Context& ctx, Exchange& ex, PartFile& part) {
  int64_t received = 0;
  Pace pace(ctx.controls);
  // The buffer is one paced piece, so each read is at most a tenth of a second's worth.
  std::vector<char> buf(pace.piece());
  for (;;) {
    long n = ex.readBodySome(buf.data(), buf.size());
    if (n == 0) {
      return received;
    }
    // A broken connection, a disk error and a stop during pacing all end the upload the same way.
    if (n < 0 || !part.write(buf.data(), static_cast<size_t>(n)) || !pace.moved(n)) {
      return -1;
    }
    received += n;
  }
}

void putObject(Context& ctx, Exchange& ex) {
  auto file = grantedFile(ctx, ex, "PUT");
  if (!file) {
    return;
  }
  const HttpRequest& req = ex.request();
  // A stored but unconfirmed file may be uploaded again, replacing its bytes; once attached, its
  // bytes are fixed.
  if (file->state == "attached") {
    replyStorageError(ex, 403, "AccessDenied", "This upload has already been completed");
    return;
  }
  // A request without a Content-Length header is refused before the size is compared.
  if (!req.headers.count("content-length")) {
    replyStorageError(ex, 411, "MissingContentLength", "Content-Length is required");
    return;
  }
  // The length must equal the size declared at file.upload, byte for byte.
  if (req.contentLength != file->size) {
    replyStorageError(ex, 400, "IncompleteBody",
                      "Content-Length does not match the size declared for the upload");
    return;
  }
  // The type must equal the one declared at file.upload, including the default chosen when none
  // was given.
  if (req.header("content-type") != file->contentType) {
    replyStorageError(ex, 403, "SignatureDoesNotMatch",
                      "Content-Type does not match the type declared for the upload");
    return;
  }
  fs::path target = objectPath(ctx.options, *file);
  std::error_code ec;
  // Errors are ignored here. If the directory is still missing, opening the part file fails and
  // the request gets a 500.
  fs::create_directories(target.parent_path(), ec);
  PartFile part(target);
  if (!part.ok()) {
    replyStorageError(ex, 500, "InternalError", "The object could not be stored");
    return;
  }
  int64_t received = receiveBody(ctx, ex, part);
  // When fewer bytes arrive than declared, nothing reaches the final path, since the part file
  // deletes itself when it goes out of scope.
  if (received != file->size || !part.putInPlace()) {
    replyStorageError(ex, 400, "IncompleteBody", "The body was not received in full");
    return;
  }
  // Only a pending row moves to stored. A repeated PUT of a stored file replaces its bytes but
  // leaves its row as it is.
  ctx.db.execute("UPDATE files SET state = 'stored' WHERE public_id = ? AND state = 'pending'",
                 {file->publicId});
  ex.reply(200, "application/xml", "");
}

void getObject(Context& ctx, Exchange& ex) {
  auto file = grantedFile(ctx, ex, "GET");
  if (!file) {
    return;
  }
  // Files that are not attached are never opened, so they get the same 404 as missing ones.
  int fd = file->state == "attached"
               ? ::open(objectPath(ctx.options, *file).c_str(), O_RDONLY | O_CLOEXEC)
               : -1;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) {
      ::close(fd);
    }
    replyStorageError(ex, 404, "NoSuchKey", "The specified key does not exist");
    return;
  }
  Pace pace(ctx.controls);
  std::vector<char> buf(pace.piece());
  // Content-Length is the size on disk when the file was opened, not the size recorded in the row.
  bool sending = ex.beginReply(200, file->contentType, st.st_size);
  for (int64_t left = st.st_size; sending && left > 0;) {
    ssize_t n = ::read(fd, buf.data(), static_cast<size_t>(std::min<int64_t>(left, buf.size())));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A failed read, a client that stopped reading or a stop during pacing ends the loop, leaving
    // the reply short of its declared length.
    sending = n > 0 && ex.writeBody(buf.data(), static_cast<size_t>(n)) && pace.moved(n);
    left -= n;
  }
  ::close(fd);
}

// Pairs the schema with the five action names and their handlers, and with both storage handlers
// as prefix routes on kStoragePrefix.
const Registration kFiles{{
    .schema = kSchema,
    .actions =
        {
            {"file.upload", prepareUpload},
            {"file.confirm", confirmUpload},
            {"file.list", listFiles},
            {"file.url", downloadURL},
            {"file.delete", deleteFile},
        },
    .routes =
        {
            {.method = "PUT", .path = kStoragePrefix, .prefix = true, .handler = putObject},
            {.method = "GET", .path = kStoragePrefix, .prefix = true, .handler = getObject},
        },
}};

}  // namespace

}  // namespace devserver
