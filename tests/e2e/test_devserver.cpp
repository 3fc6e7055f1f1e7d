// The local service itself, spoken to directly over HTTPS.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <openssl/ssl.h>

#include "tests/e2e/support/build.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/https.h"

namespace {

using e2e::postAction;
using nlohmann::json;

// Adds nothing to e2e::Test; each test below reaches the running service through server() for
// setup and inspection and through postAction or raw sockets for requests.
class DevserverTest : public e2e::Test {};

// Opens a plain TCP connection to the service on the loopback address at e2e::kPort; returns -1
// after closing the socket if connect fails, otherwise the caller owns and must close the
// descriptor.
int connectToServer() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(e2e::kPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends raw bytes over TLS and returns everything the server answers before closing, or
// hangs up at once without waiting for an answer.
std::string sendOverTls(const std::string& bytes, bool awaitAnswer = true) {
  int fd = connectToServer();
  // ssl is declared after ctx, so it is destroyed first, and the SSL object never outlives the
  // context it was made from.
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()),
                                                        SSL_CTX_free);
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
  SSL_set_fd(ssl.get(), fd);
  std::string answer;
  // The answer is read only when the handshake and write both succeed and awaitAnswer is set;
  // reading then stops once SSL_read returns zero or less, so the call returns only after the
  // server ends the connection.
  if (SSL_connect(ssl.get()) == 1 &&
      SSL_write(ssl.get(), bytes.data(), static_cast<int>(bytes.size())) > 0 && awaitAnswer) {
    char buf[4096];
    int n;
    while ((n = SSL_read(ssl.get(), buf, sizeof buf)) > 0) {
      answer.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

// Sends raw bytes without TLS and waits until the server hangs up.
void sendPlain(const std::string& bytes) {
  int fd = connectToServer();
  // ASSERT_* inside a void helper returns from the helper on failure, so the write is skipped when
  // no connection was made.
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  char buf[4096];
  // The bytes read are discarded; the loop only waits for the server to hang up.
  while (::read(fd, buf, sizeof buf) > 0) {
  }
  ::close(fd);
}

// Takes the "data" member of a JSON reply body; json::parse throws if the body is not JSON.
json dataOf(const e2e::HttpsReply& reply) {
  return json::parse(reply.body)["data"];
}

TEST_F(DevserverTest, RefusesAuthenticatedActionsWithoutAValidKey) {
  server().seedAccount("ana@example.com", "ana", "good-key");
  // An empty key and a wrong key must produce the same 401 body.
  for (std::string key : {"", "wrong-key"}) {
    auto reply = postAction("user.me", "{}", key);
    EXPECT_EQ(reply.status, 401) << key;
    EXPECT_EQ(reply.body, R"({"error":"Invalid API key","success":false})") << key;
  }
  auto reply = postAction("user.me", "{}", "good-key");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"data":{"email":"ana@example.com","handle":"ana"},"success":true})");
}

TEST_F(DevserverTest, SignsInWithTheMailedCodeOnce) {
  // The email is sent in mixed case, yet the code is looked up and written to the codes file under
  // the lower-case address.
  ASSERT_EQ(postAction("user.login", R"({"email":"Ana@Example.com"})").status, 200);
  auto code = server().latestCode("ana@example.com");
  ASSERT_TRUE(code.has_value());
  std::ifstream codes(server().options().codesFile);
  std::string line;
  std::getline(codes, line);
  EXPECT_EQ(line, "ana@example.com " + *code);

  auto wrong = postAction("user.verify", R"({"email":"ana@example.com","code":"x"})");
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(json::parse(wrong.body)["error"], "Invalid or expired code");

  // Verification also accepts a differently cased address, and the new account's key is 32
  // lower-case hex characters.
  std::string verifyData = R"({"email":"ANA@example.com","code":")" + *code + R"("})";
  auto verified = postAction("user.verify", verifyData);
  ASSERT_EQ(verified.status, 200) << verified.body;
  json account = dataOf(verified);
  EXPECT_EQ(account["email"], "ana@example.com");
  EXPECT_EQ(account["handle"], "");
  std::string key = account["api_key"];
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
  // Sending the same correct code a second time fails.
  EXPECT_EQ(postAction("user.verify", verifyData).status, 400) << "a code works once";

  auto me = postAction("user.me", "{}", key);
  EXPECT_EQ(dataOf(me), json({{"email", "ana@example.com"}, {"handle", ""}}));
}

TEST_F(DevserverTest, CodesExpireAndAreRateLimited) {
  ASSERT_EQ(postAction("user.login", R"({"email":"ana@example.com"})").status, 200);
  std::string code = *server().latestCode("ana@example.com");
  // Moving the server clock ten minutes ahead makes the earlier code stale, so verifying it gets
  // 400.
  server().advanceClock(std::chrono::minutes(10));
  auto late = postAction("user.verify", R"({"email":"ana@example.com","code":")" + code + "\"}");
  EXPECT_EQ(late.status, 400);

  // Five logins for one address pass and the sixth gets 429; the earlier login for ana does not
  // count toward bo's limit.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(postAction("user.login", R"({"email":"bo@example.com"})").status, 200);
  }
  EXPECT_EQ(postAction("user.login", R"({"email":"bo@example.com"})").status, 429);
  // Only the error body is checked for an empty email, not its status.
  EXPECT_EQ(postAction("user.login", R"({"email":""})").body,
            R"({"error":"Email is required","success":false})");
}

TEST_F(DevserverTest, SetsValidUniqueHandles) {
  server().seedAccount("bo@example.com", "bo");
  std::string key = server().seedAccount("ana@example.com", "");
  struct Case {
    std::string handle;
    int status;
    std::string error;
  };
  // The first case gives ana the handle "ana_x-1"; the later cases fail for other reasons: "bo"
  // belongs to another account (409), "a" is one character, "Ana" has an upper-case letter and 31
  // 'a's exceed 30.
  for (const Case& c : std::vector<Case>{
           {"ana_x-1", 200, ""},
           {"bo", 409, "Handle @bo is already taken"},
           {"a", 400,
            "Invalid handle: use 2-30 characters: lower-case letters, digits, '_' or '-'"},
           {"Ana", 400,
            "Invalid handle: use 2-30 characters: lower-case letters, digits, '_' or '-'"},
           {std::string(31, 'a'), 400,
            "Invalid handle: use 2-30 characters: lower-case letters, digits, '_' or '-'"},
       }) {
    auto reply = postAction("user.set_handle", json({{"handle", c.handle}}).dump(), key);
    EXPECT_EQ(reply.status, c.status) << c.handle;
    if (c.status == 200) {
      EXPECT_EQ(dataOf(reply), json({{"handle", c.handle}}));
    } else {
      EXPECT_EQ(json::parse(reply.body)["error"], c.error) << c.handle;
    }
  }
}

TEST_F(DevserverTest, ScriptedReplyIsUsedOnceAndRequestsAreRecorded) {
  std::string key = server().seedAccount("ana@example.com", "ana");
  // The scripted 502 answers only the next user.me call; the call after it gets the normal 200.
  server().scriptReply("user.me", 502, "<html>bad gateway</html>", "text/html");
  auto scripted = postAction("user.me", R"({"x":[1,"<&>"]})", key);
  EXPECT_EQ(scripted.status, 502);
  EXPECT_EQ(scripted.body, "<html>bad gateway</html>");
  EXPECT_EQ(scripted.contentType, "text/html");
  EXPECT_EQ(postAction("user.me", "{}", key).status, 200);

  // Both calls are recorded, the scripted one included; header names are looked up in lower case,
  // data holds the parsed payload and body the raw envelope the client sent.
  auto calls = server().actionCalls("user.me");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "POST");
  EXPECT_EQ(calls[0].path, "/");
  EXPECT_EQ(calls[0].headers.at("x-api-key"), key);
  EXPECT_EQ(calls[0].headers.at("content-type"), "application/json");
  EXPECT_EQ(calls[0].data, json::parse(R"({"x":[1,"<&>"]})"));
  EXPECT_EQ(calls[0].body, R"({"action":"user.me","data":{"x":[1,"<&>"]}})");
}

TEST_F(DevserverTest, DelayedReplyOutlastsAClientTimeLimit) {
  // The server waits 5 s before answering while the client gives up after 300 ms, so curl reports
  // a timeout rather than a status.
  server().setDelay("user.login", std::chrono::seconds(5));
  e2e::HttpsRequest request;
  request.body = R"({"action":"user.login","data":{"email":"ana@example.com"}})";
  request.timeout = std::chrono::milliseconds(300);
  EXPECT_EQ(e2e::httpsRequest(request).code, CURLE_OPERATION_TIMEDOUT);
}

// Content-Length is taken from body.size(), so the body is always complete and only its content is
// malformed; "[[[[[[[[[" gives Content-Length: 9.
std::string postWithBody(const std::string& body) {
  return "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Returns the text before the first CRLF; when there is none, the whole answer is returned, and an
// empty answer yields "".
std::string statusLine(const std::string& answer) {
  return answer.substr(0, answer.find("\r\n"));
}

TEST_F(DevserverTest, MalformedRequestsGetErrorsAndTheServerCarriesOn) {
  // Each answer is read to the connection's end; a connection left open ends soon.
  server().setIdleTimeout(std::chrono::milliseconds(50));
  struct Case {
    std::string request;
    std::string statusLine;
  };
  for (const Case& c : std::vector<Case>{
           {"garbage\r\n\r\n", "HTTP/1.1 400 Bad Request"},
           {"GET  / HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
           {"GET / HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
           {"POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400 Bad Request"},
           {"POST / HTTP/1.1\r\nno colon\r\n\r\n", "HTTP/1.1 400 Bad Request"},
           {"POST / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n",
            "HTTP/1.1 431 Request Header Fields Too Large"},
           {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
            "HTTP/1.1 411 Length Required"},
           {"POST / HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n{}",
            "HTTP/1.1 413 Content Too Large"},
           {"GET /nowhere HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
           {postWithBody("[[[[[[[[["), "HTTP/1.1 400 Bad Request"},
           {postWithBody("\xff\xfe\"\x01{}[]\""), "HTTP/1.1 400 Bad Request"},
           {postWithBody(R"({"action":"user.me","data":)" + std::string(100000, '[')),
            "HTTP/1.1 400 Bad Request"},
           {postWithBody(R"({"action":7})"), "HTTP/1.1 400 Bad Request"},
           {postWithBody(R"({"action":"no.such"})"), "HTTP/1.1 400 Bad Request"},
       }) {
    // Only the first 60 bytes of the request go into the failure message, which keeps the 20000-
    // and 100000-byte cases readable.
    EXPECT_EQ(statusLine(sendOverTls(c.request)), c.statusLine) << c.request.substr(0, 60);
  }
  // Plain HTTP sent to the TLS port, then a request cut short after 10 of its 50 declared body
  // bytes with the client hanging up at once.
  sendPlain("GET / HTTP/1.1\r\n\r\n");
  sendOverTls("POST / HTTP/1.1\r\nContent-Length: 50\r\n\r\n{\"act", false);

  // A normal action still succeeds after all of the bad input above.
  EXPECT_EQ(postAction("user.login", R"({"email":"ana@example.com"})").status, 200);
}

TEST_F(DevserverTest, KeepsAConnectionOpenForFurtherRequestsUpToItsBound) {
  const std::string get = "GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::string pipelined;
  // 101 requests are pipelined on one connection; the server answers 100 of them, marks the first
  // 99 keep-alive and the 100th close, and leaves the 101st unanswered.
  for (int i = 0; i < 101; ++i) {
    pipelined += get;
  }
  std::string answer = sendOverTls(pipelined);
  // count captures answer by reference, so it also counts in the answers assigned later in this
  // test; searching again from at + 1 lets matches overlap.
  auto count = [&answer](const std::string& text) {
    size_t n = 0;
    for (size_t at = answer.find(text); at != std::string::npos; at = answer.find(text, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count("HTTP/1.1 404 Not Found\r\n"), 100u);
  EXPECT_EQ(count("Connection: keep-alive\r\n"), 99u);
  EXPECT_EQ(count("Connection: close\r\n"), 1u);
  EXPECT_GT(answer.find("Connection: close\r\n"), answer.rfind("Connection: keep-alive\r\n"));
  auto requests = server().requests();
  ASSERT_EQ(requests.size(), 100u);
  // All 100 recorded requests came over the same connection.
  EXPECT_EQ(requests.front().connection, requests.back().connection);

  // A client that says it is done, and one speaking HTTP/1.0, get their answer and the end.
  for (std::string request : {"GET /nowhere HTTP/1.1\r\nConnection: close\r\n\r\n" + get,
                              "GET /nowhere HTTP/1.0\r\n\r\n" + get}) {
    answer = sendOverTls(request);
    EXPECT_EQ(count("HTTP/1.1 404 Not Found\r\n"), 1u) << request;
    EXPECT_EQ(count("Connection: close\r\n"), 1u) << request;
  }
}

}  // namespace
