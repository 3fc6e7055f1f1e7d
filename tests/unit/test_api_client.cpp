/*
 * Tests the service client against a transport that records every request and answers each with
 * one canned response. Each Exchange builds a fresh transport, configuration and client, so cases
 * cannot see each other's requests. The cases cover how every transport failure, status and
 * malformed body becomes an error message and status for both Call and PublicCall, what a success
 * hands back, the envelope and headers that are posted, and the tolerant readers printable,
 * AsSlice, AsMap and str.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/internal/api/actions.h"
#include "cli/internal/api/client.h"

namespace {

using api::json;

// Records every request and answers each with the same canned response.
class FakeTransport : public net::Transport {
 public:
  explicit FakeTransport(net::Response reply) : reply_(std::move(reply)) {}
  // send is const, so the record of requests is a mutable member; each request is copied before
  // the canned reply is returned.
  net::Response send(const net::Request& req) const override {
    sent.push_back(req);
    return reply_;
  }
  mutable std::vector<net::Request> sent;

 private:
  net::Response reply_;
};

net::Response reply(int status, std::string body, net::Failure failure = net::Failure::None) {
  net::Response r;
  r.status = status;
  r.body = std::move(body);
  r.failure = failure;
  return r;
}

// The beginning of a reply longer than the transport keeps.
net::Response cutReply(int status, std::string body) {
  net::Response r = reply(status, std::move(body));
  // The cut flag marks the body as only the part the transport kept; the cases below expect such a
  // body to be refused even when it parses.
  r.cut = true;
  return r;
}

const char* kURL = "https://api.test/";

// Members are built in declaration order, so cfg exists before the client is given it.
struct Exchange {
  std::shared_ptr<FakeTransport> transport;
  config::Config cfg;
  api::Client client;

  explicit Exchange(net::Response r, std::string key = "secret-key")
      : transport(std::make_shared<FakeTransport>(std::move(r))),
        cfg{},
        client(kURL, transport, cfg) {
    // The key is set after the client is built; this still reaches the request because the client
    // reads the key at each call, as ReadsTheKeyAtEachCall shows.
    cfg.APIKey = std::move(key);
  }
};

// Compares names exactly and returns the first match, or nullptr when the request has no such
// header.
const net::Header* findHeader(const net::Request& req, const std::string& name) {
  for (const net::Header& h : req.headers) {
    if (h.name == name) {
      return &h;
    }
  }
  return nullptr;
}

// Call and PublicCall map the same response differently, so each case holds an expected message
// and status for both.
struct ErrorCase {
  std::string what;
  net::Response response;
  std::string callMessage;
  int callStatus;
  std::string publicMessage;
  int publicStatus;
};

// Pads the page with dashes up to at least the given size; 1000 bytes is well past the 200 bytes
// an error message keeps.
std::string html(size_t bytes) {
  std::string page = "<html><body>Bad Gateway</body></html>";
  while (page.size() < bytes) {
    page += "-";
  }
  return page;
}

TEST(ApiClient, MapsEveryFailureToItsMessage) {
  const std::string page = html(1000);
  // A body longer than 200 bytes is quoted as its first 200 bytes followed by "...".
  const std::string cutPage = "Invalid response from API: " + page.substr(0, 200) + "...";
  // A body of exactly 200 bytes is quoted whole, with no "...".
  const std::string exact200(200, 'x');
  // 199 ASCII bytes followed by a two-byte character put the 200-byte limit between that
  // character's two bytes; the expected message takes exactly substr(0, 200), so the cut counts
  // bytes.
  const std::string splitChar = std::string(199, 'x') + "\xc3\xa9 and more";
  // A million nested lists: valid JSON, refused before it is built.
  const std::string deep =
      R"({"success":true,"data":)" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
  const std::string cutDeep = "Invalid response from API: " + deep.substr(0, 200) + "...";
  // Where the two calls part: a 401 from Call always asks for a login, while PublicCall passes the
  // service's text on; a non-JSON 403 gives Call "Access denied" but PublicCall the quoted body;
  // 429 and 5xx give Call the service's text and PublicCall a fixed sentence; a success that is
  // not literally true gives "Unknown error" or "Request failed".
  const std::vector<ErrorCase> cases = {
      {"no reply", reply(0, "", net::Failure::NoReply),
       "Connection failed. Check your internet and try again.", 0,
       "Connection failed. Check your internet and try again.", 0},
      {"body unreadable", reply(200, "", net::Failure::ReadBody), "Failed to read server response.",
       0, "Failed to read server response.", 0},
      {"not buildable", reply(0, "", net::Failure::Prepare), "Failed to prepare request.", 0,
       "Failed to prepare request.", 0},
      {"401", reply(401, R"({"success":false,"error":"Invalid code"})"),
       "Invalid API key. Run: task login", 401, "Invalid code", 401},
      {"403 json", reply(403, R"({"success":false,"error":"Not a member of this project"})"),
       "Not a member of this project", 403, "Not a member of this project", 403},
      {"403 html", reply(403, "<html>Forbidden</html>"), "Access denied", 403,
       "Invalid response from API: <html>Forbidden</html>", 403},
      {"403 error not text", reply(403, R"({"error":42})"), "Access denied", 403, "Request failed",
       403},
      {"429", reply(429, R"({"success":false,"error":"Slow down"})"), "Slow down", 429,
       "Rate limit exceeded. Try again later.", 429},
      {"500 json", reply(500, R"({"success":false,"error":"Database unavailable"})"),
       "Database unavailable", 500, "Server error. Try again later.", 500},
      {"502 html", reply(502, page), cutPage, 502, "Server error. Try again later.", 502},
      {"200 bytes exactly", reply(200, exact200), "Invalid response from API: " + exact200, 200,
       "Invalid response from API: " + exact200, 200},
      {"cut inside a character", reply(200, splitChar),
       "Invalid response from API: " + splitChar.substr(0, 200) + "...", 200,
       "Invalid response from API: " + splitChar.substr(0, 200) + "...", 200},
      {"list body", reply(200, R"([{"success":true}])"),
       R"(Invalid response from API: [{"success":true}])", 200,
       R"(Invalid response from API: [{"success":true}])", 200},
      {"null body", reply(200, "null"), "Invalid response from API: null", 200,
       "Invalid response from API: null", 200},
      {"nested a million deep", reply(200, deep), cutDeep, 200, cutDeep, 200},
      {"number beyond a double", reply(200, R"({"success":true,"data":1e400})"),
       R"(Invalid response from API: {"success":true,"data":1e400})", 200,
       R"(Invalid response from API: {"success":true,"data":1e400})", 200},
      {"success as text", reply(200, R"({"success":"true","data":{"id":"1"}})"), "Unknown error",
       200, "Request failed", 200},
      {"success as number", reply(200, R"({"success":1})"), "Unknown error", 200, "Request failed",
       200},
      {"empty error", reply(200, R"({"success":false,"error":""})"), "Unknown error", 200,
       "Request failed", 200},
      {"service refusal", reply(400, R"({"success":false,"error":"Task not found"})"),
       "Task not found", 400, "Task not found", 400},
      // What was kept of a reply too long to be one decodes, but is not the reply.
      {"cut success", cutReply(200, R"({"success":true,"data":[]}  )"),
       R"(Invalid response from API: {"success":true,"data":[]}  )", 200,
       R"(Invalid response from API: {"success":true,"data":[]}  )", 200},
      {"cut 403", cutReply(403, R"({"success":false,"error":"Forbidden"})"), "Access denied", 403,
       R"(Invalid response from API: {"success":false,"error":"Forbidden"})", 403},
  };
  // Each call gets its own Exchange, so PublicCall never runs on a transport Call already used.
  for (const ErrorCase& tc : cases) {
    Exchange call(tc.response);
    api::Result got = call.client.Call(api::actions::kTaskGet, {{"id", "1"}});
    ASSERT_FALSE(got.ok()) << tc.what;
    EXPECT_EQ(got.error->Message, tc.callMessage) << tc.what;
    EXPECT_EQ(got.error->StatusCode, tc.callStatus) << tc.what;

    Exchange pub(tc.response);
    got = pub.client.PublicCall(api::actions::kUserVerify, {{"email", "a@b.c"}});
    ASSERT_FALSE(got.ok()) << tc.what;
    EXPECT_EQ(got.error->Message, tc.publicMessage) << tc.what;
    EXPECT_EQ(got.error->StatusCode, tc.publicStatus) << tc.what;
  }
}

// The data member is handed back unchanged, even a mixed list; a success without data yields a
// null value.
TEST(ApiClient, SuccessGivesTheReplysData) {
  Exchange withData(reply(200, R"({"success":true,"data":[{"id":"t1"},3]})"));
  api::Result got = withData.client.Call(api::actions::kTaskList);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value, json::parse(R"([{"id":"t1"},3])"));

  Exchange withoutData(reply(200, R"({"success":true})"));
  got = withoutData.client.PublicCall(api::actions::kUserLogin, {{"email", "a@b.c"}});
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.value.is_null());
}

// Without a key Call fails with status 0 before the transport is reached, while PublicCall still
// sends and adds no X-API-Key header.
TEST(ApiClient, WithoutAKeyCallSendsNothing) {
  Exchange ex(reply(200, R"({"success":true})"), "");
  api::Result got = ex.client.Call(api::actions::kTaskList);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error->Message, "Not logged in. Run: task login");
  EXPECT_EQ(got.error->StatusCode, 0);
  EXPECT_TRUE(ex.transport->sent.empty());

  EXPECT_TRUE(ex.client.PublicCall(api::actions::kUserLogin, {{"email", "a@b.c"}}).ok());
  ASSERT_EQ(ex.transport->sent.size(), 1u);
  EXPECT_EQ(findHeader(ex.transport->sent[0], "X-API-Key"), nullptr);
}

TEST(ApiClient, CallPostsTheEnvelopeWithTheKey) {
  Exchange ex(reply(200, R"({"success":true})"));
  json data = {{"title", "a<b & c>"}, {"z", {{"b", 1}, {"a", "x"}}}, {"a", {true, nullptr}}};
  ASSERT_TRUE(ex.client.Call(api::actions::kTaskAdd, data).ok());
  ASSERT_EQ(ex.transport->sent.size(), 1u);
  const net::Request& req = ex.transport->sent[0];
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.url, kURL);
  EXPECT_EQ(req.timeout, std::chrono::seconds(30));
  EXPECT_EQ(req.body,
            R"({"action":"task.add","data":{"a":[true,null],"title":"a\u003cb \u0026 c\u003e",)"
            R"("z":{"a":"x","b":1}}})");
  ASSERT_NE(findHeader(req, "Content-Type"), nullptr);
  EXPECT_EQ(findHeader(req, "Content-Type")->value, "application/json");
  ASSERT_NE(findHeader(req, "X-API-Key"), nullptr);
  EXPECT_EQ(findHeader(req, "X-API-Key")->value, "secret-key");
}

// Omitted data is posted as an empty object, and a public call still carries Content-Type.
TEST(ApiClient, NoDataIsSentAsAnEmptyObject) {
  Exchange ex(reply(200, R"({"success":true})"));
  ASSERT_TRUE(ex.client.Call(api::actions::kProjectList).ok());
  ASSERT_TRUE(ex.client.PublicCall(api::actions::kUserLogin).ok());
  ASSERT_EQ(ex.transport->sent.size(), 2u);
  EXPECT_EQ(ex.transport->sent[0].body, R"({"action":"project.list","data":{}})");
  EXPECT_EQ(ex.transport->sent[1].body, R"({"action":"user.login","data":{}})");
  ASSERT_NE(findHeader(ex.transport->sent[1], "Content-Type"), nullptr);
  EXPECT_EQ(findHeader(ex.transport->sent[1], "X-API-Key"), nullptr);
}

// The Exchange starts with an empty key; the key stored on cfg afterwards is the one sent.
TEST(ApiClient, ReadsTheKeyAtEachCall) {
  Exchange ex(reply(200, R"({"success":true})"), "");
  ex.cfg.APIKey = "stored-after-login";
  ASSERT_TRUE(ex.client.Call(api::actions::kUserMe).ok());
  ASSERT_EQ(ex.transport->sent.size(), 1u);
  EXPECT_EQ(findHeader(ex.transport->sent[0], "X-API-Key")->value, "stored-after-login");
}

// Each control character in a string becomes its visible Unicode symbol (ESC, LF, CR, BEL here),
// at any depth; "description" values keep their line feeds but not their carriage returns, and
// numbers pass untouched.
TEST(ApiReaders, PrintableMakesEveryTextVisibleAndKeepsDescriptionsMultiLine) {
  json reply = json::parse(R"({"id":"t1","title":"a\u001b[31m\nb","version":3,
    "description":"one\ntwo\r","tags":["x\u0007",1],"next_task":{"description":"c\nd\u001b"}})");
  EXPECT_EQ(api::printable(reply),
            json::parse(R"({"id":"t1","title":"a\u241b[31m\u240ab","version":3,
    "description":"one\ntwo\u240d","tags":["x\u2407",1],"next_task":{"description":"c\nd\u241b"}})"));
  // The C1 character U+009B becomes U+FFFD, and null stays null.
  EXPECT_EQ(api::printable(json("\u009b")), json("\ufffd"));
  EXPECT_EQ(api::printable(json(nullptr)), json(nullptr));
}

// AsSlice keeps only the objects of a list and gives nothing for an object; AsMap gives an object
// back as it is and an empty object for anything else; str gives a field's text only when it is a
// string, otherwise "".
TEST(ApiReaders, TolerateUnexpectedShapes) {
  json list = json::parse(R"([{"id":"a"}, 7, {"id":"b"}, "x", null])");
  std::vector<json> objects = api::AsSlice(list);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0], json::parse(R"({"id":"a"})"));
  EXPECT_EQ(objects[1], json::parse(R"({"id":"b"})"));
  EXPECT_TRUE(api::AsSlice(json::parse(R"({"id":"a"})")).empty());

  EXPECT_EQ(api::AsMap(list), json::object());
  EXPECT_EQ(api::AsMap(json()), json::object());
  EXPECT_EQ(api::AsMap(objects[0]), objects[0]);

  json record = json::parse(R"({"title":"T","size":12,"project":null})");
  EXPECT_EQ(api::str(record, "title"), "T");
  EXPECT_EQ(api::str(record, "size"), "");
  EXPECT_EQ(api::str(record, "project"), "");
  EXPECT_EQ(api::str(record, "missing"), "");
  EXPECT_EQ(api::str(list, "title"), "");
}

}  // namespace
