// Partner server operations over HTTPS in virtual time: the spec builder's
// output, exact requests and bodies, log lines, the read's codes, the
// deletion wait, the update's wait and client access list check, and
// creation with its wait and the reuse of a server found by name.

#include <cpprest/json.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientFixture.h"

using namespace std::chrono_literals;
using pemblor::test::ClientTest;
using pemblor::test::json_error;
using pemblor::test::raised_by;
using pemblor::test::RecordedRequest;
using pemblor::test::ref;
using pemblor::test::Reply;
using pemblor::test::sorted;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;
using Pauses = std::vector<std::chrono::milliseconds>;

// Stands in the case tables for "no exception expected"; the tests branch on it and never compare
// it with a raised code.
const PemblorError kOk = PemblorError::NOT_SET;
const std::string kUuid = "ps-1";
const std::string kName = "backup";
// Each error body below is paired with the text the client makes of it: the reason and the
// message, both still in their JSON quotes, joined by ". Message: ". A change to either half of a
// pair needs the same change in the other.
const std::string kNotFoundBody = R"({"message_list":[{"reason":"NOT_FOUND","message":"gone"}]})";
const std::string kNotFoundText = R"("NOT_FOUND". Message: "gone")";
// "NOT_FOUND" only in the message of the error reply.
const std::string kGoneBody =
    R"({"message_list":[{"reason":"ENTITY_GONE","message":"NOT_FOUND: ps-1"}]})";
const std::string kGoneText = R"("ENTITY_GONE". Message: "NOT_FOUND: ps-1")";
const std::string kServerErrorBody =
    R"({"message_list":[{"reason":"INTERNAL_ERROR","message":"boom"}]})";
const std::string kServerErrorText = R"("INTERNAL_ERROR". Message: "boom")";
// The text of an error that has no reply behind it, as when the connection is reset, so it holds
// neither a reason nor a message.
const std::string kTransferFailed = "Failed to perform curl request";
const std::string kCreateFailed = "Failed to create partner server";
// Raised under the same code as kCreateFailed, PARTNER_SERVER_CREATE_FAILED, so the text alone
// tells a failed update of a found server from a failed creation.
const std::string kFoundUpdateFailed = "Partner server found. Failed to update partner server";
const std::string kUpdateFailed = "Failed to update partner server";

// The body of one partner server as the service returns it. `state`
// "nostatus" leaves out "status"; `resources` is the status's resources.
std::string server_body(const std::string& state, const std::string& uuid = kUuid,
                        const std::string& resources = "{}") {
  // The uuid is spliced in without escaping, so it must not contain quotes or backslashes; "a b/c"
  // is fine. The spec is fixed and does not follow the arguments, which is why tests compare specs
  // in request bodies and not in these replies.
  std::string body =
      R"({"api_version":"3.0","metadata":{"kind":"partner_server","uuid":")" + uuid +
      R"("},"spec":{"name":"backup","resources":{"usage_type":"BACKUP","vendor_name":"Vx"}})";
  // Apart from "nostatus" the state goes into the JSON as it stands. `resources` is inserted as
  // raw JSON, not as a string, so a caller must pass a complete object; without a status it is
  // dropped together with the state.
  if (state != "nostatus") {
    body += R"(,"status":{"name":"backup","resources":)" + resources + R"(,"state":")" + state +
            R"("})";
  }
  return body + "}";
}

// A reply for one partner server; "404", "gone" (a 404 with "NOT_FOUND" in
// its message only), "500", "reset" and "notjson" give those failures
// instead.
Reply server(const std::string& state, const std::string& uuid = kUuid,
             const std::string& resources = "{}") {
  // These words are caught before server_body sees them, so `uuid` and `resources` have no effect
  // on a failure reply. A word that is not listed here falls through and becomes the state of a
  // 200 reply, so a misspelt failure word would show up as an odd state.
  if (state == "404") return Reply::json(404, kNotFoundBody);
  if (state == "gone") return Reply::json(404, kGoneBody);
  if (state == "500") return Reply::json(500, kServerErrorBody);
  if (state == "reset") return Reply::reset();
  if (state == "notjson") return Reply::json(200, "not json");
  return Reply::json(200, server_body(state, uuid, resources));
}

// One list entity named `name` with `uuid`.
std::string entity(const std::string& name, const std::string& uuid) {
  // Name and uuid are spliced in unescaped. An empty uuid still writes the member as "", which the
  // lookup tests use for a match that has no usable uuid.
  return R"({"metadata":{"kind":"partner_server","uuid":")" + uuid + R"("},"status":{"name":")" +
         name + R"(","resources":{},"state":"COMPLETE"}})";
}

// A list page; `total` < 0 leaves out "total_matches".
std::string page(const Strings& entities, int total = -1) {
  // The comma test looks at the text gathered so far, so it puts a comma before each entity except
  // the first. Entities are raw JSON, and the string "null" is a valid one.
  std::string list;
  for (const auto& e : entities) list += (list.empty() ? "" : ",") + e;
  std::string metadata = R"({"kind":"partner_server")";
  // A total of 0 would still be written, since just negative values leave the member out. The
  // total is independent of the number of entities, so a test can announce more servers than the
  // page holds.
  if (total >= 0) metadata += R"(,"total_matches":)" + std::to_string(total);
  // The first closing brace ends the metadata, the second the page. page({}, 5) gives
  // {"api_version":"3.0","entities":[],"metadata":{"kind":"partner_server","total_matches":5}}.
  return R"({"api_version":"3.0","entities":[)" + list + "],\"metadata\":" + metadata + "}}";
}

// One stretch of a reply script: the reply that server() makes of `state`, given `times` times.
// The last step goes on answering after its count is spent, and the tables rely on it:
// "still_there" scripts PENDING once and expects 60 reads.
struct Step {
  std::string state;
  unsigned times;
};

// Arguments of one creation with defaults that succeed, so a test sets just what it is about. The
// default name is kName, the name the lookup tests give to matching entities. Unset optionals
// reach the client as absent arguments, which differs from a present empty value.
struct CreateArgs {
  std::string name = kName;
  std::string usage_type = "BACKUP";
  std::string vendor = "Vx";
  std::string description = "the backup server";
  boost::optional<std::string> server_type;
  boost::optional<std::string> ip;
  boost::optional<int> port;
  boost::optional<bool> wait;
  boost::optional<Pairs> ipv4, ipv6, fqdn;
  boost::optional<bool> reuse;
};

// Has no ip and no port because the client's update call takes none; that is also why an update
// body carries a null address when a server type is given.
struct UpdateArgs {
  std::string uuid = kUuid;
  std::string usage_type = "BACKUP";
  std::string vendor = "Vx";
  boost::optional<std::string> server_type;
  boost::optional<std::string> name;
  boost::optional<std::string> description;
  boost::optional<bool> wait;
  boost::optional<Pairs> ipv4, ipv6, fqdn;
};

class PartnerServerTest : public ClientTest {
 protected:
  // Queues the steps in order for one endpoint. `path` must already have gone through api(),
  // unlike the path for requests() below, which adds that prefix itself; mixing the two up would
  // script an endpoint that the client does not call.
  void script(const std::string& method, const std::string& path, const std::vector<Step>& steps,
              const std::string& uuid = kUuid) {
    for (const auto& s : steps) service.reply(method, path, server(s.state, uuid).times(s.times));
  }

  // Passes the arguments on to the client. The references made by ref() point into `a`, which
  // therefore has to outlive the call; a temporary CreateArgs in the call expression does.
  std::string create(const CreateArgs& a) {
    // An optional of a const type cannot be assigned to, since its value cannot change once built,
    // so the value is emplaced into an empty optional. Leaving it empty keeps the argument absent.
    boost::optional<const std::string> ip;
    if (a.ip) ip.emplace(*a.ip);
    boost::optional<const int> port;
    if (a.port) port.emplace(*a.port);
    // The boost::none after `wait` fills a parameter that no test of creation sets, so a changed
    // handling of it would go unnoticed here.
    return client().create_partner_server(a.name, a.usage_type, a.vendor, a.description,
                                          ref(a.server_type), ip, port, a.wait, boost::none,
                                          ref(a.ipv4), ref(a.ipv6), ref(a.fqdn), a.reuse);
  }

  // The counterpart of create() for updates. It returns the client's result, and a failure arrives
  // as an exception, so tests of failures wrap the call in raised_by().
  bool update(const UpdateArgs& a) {
    return client().update_partner_server(a.uuid, a.usage_type, a.vendor, ref(a.server_type),
                                          ref(a.name), ref(a.description), a.wait, boost::none,
                                          ref(a.ipv4), ref(a.ipv6), ref(a.fqdn));
  }

  // Takes the path without the api() prefix and matches it exactly: "/partner_servers" does not
  // return requests to "/partner_servers/list", which the reuse tests need to tell a lookup from a
  // creation.
  std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const {
    return service.requests(method, api(path));
  }
};

// ---- spec builder -----------------------------------------------------------

struct SpecCase {
  // Becomes the test's name suffix in the suites below. Googletest accepts just letters, digits
  // and underscores there and needs each suffix to be unique within its suite.
  const char* name;
  boost::optional<std::string> spec_name, description, server_type, ip;
  boost::optional<int> port;
  boost::optional<Pairs> ipv4, ipv6, fqdn;
  // A non-empty fragment here or in `outside` must end with a comma, because the test puts further
  // members straight after it.
  std::string resources;  // expected "resources" beyond usage_type and vendor_name
  std::string outside;    // expected members of the spec beside "resources"
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be shown as a dump of the struct's bytes instead of its
// name. The other case structs have one for the same reason.
void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.name; }

// Needs no client and no scripted service, since the builder is a plain function; hence the bare
// googletest base and not PartnerServerTest.
class PartnerServerSpecTest : public ::testing::TestWithParam<SpecCase> {};

// Compares the whole serialised spec, so a member too many fails as surely as a missing one.
TEST_P(PartnerServerSpecTest, BuildsExactlyTheGivenMembers) {
  const auto& c = GetParam();
  boost::optional<const std::string> ip;
  if (c.ip) ip.emplace(*c.ip);
  boost::optional<const int> port;
  if (c.port) port.emplace(*c.port);
  // Passed in each case, yet no expected text contains it, so the table also proves that this
  // argument leaves no trace in the spec. It is a named variable because the optional holds a
  // reference to it.
  std::string extra = "ignored";
  auto spec = create_partner_server_spec(
      "BACKUP", "Vx", ref(c.spec_name), ref(c.description), ref(c.server_type), ip, port,
      boost::optional<const std::string&>(extra), ref(c.ipv4), ref(c.ipv6), ref(c.fqdn));
  ASSERT_NE(spec, nullptr);
  // The two fragments are spliced around the fixed part. For "name_and_description" this gives
  // {"description":"d","name":"n","resources":{"usage_type":"BACKUP","vendor_name":"Vx"}}.
  std::string expected = "{" + c.outside + R"("resources":{)" + c.resources +
                         R"("usage_type":"BACKUP","vendor_name":"Vx"}})";
  // The expected text goes through sorted() to match the serialiser's member order, so the
  // fragments need not be written in that order.
  EXPECT_EQ(spec->toJson().serialize(), sorted(expected));
}

// The values follow the member order of SpecCase: name, spec_name, description, server_type, ip,
// port, ipv4, ipv6, fqdn, resources, outside. A plain {} leaves an optional unset, while Pairs{}
// sets it to an empty list, and "one_empty_list" shows the difference: a list that is given but
// empty still writes "backup_server_info". A port alone is enough to write "server_info", with an
// empty server type.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PartnerServerSpecTest,
    ::testing::Values(
        SpecCase{"only_required", {}, {}, {}, {}, {}, {}, {}, {}, "", ""},
        SpecCase{"name_and_description",
                 std::string("n"),
                 std::string("d"),
                 {},
                 {},
                 {},
                 {},
                 {},
                 {},
                 "",
                 R"("description":"d","name":"n",)"},
        SpecCase{"only_port",
                 {},
                 {},
                 {},
                 {},
                 9000,
                 {},
                 {},
                 {},
                 R"("server_info":{"address":{"port":9000},"server_type":""},)",
                 ""},
        // A server type alone writes the required address as null.
        SpecCase{"only_server_type",
                 {},
                 {},
                 std::string("NAS"),
                 {},
                 {},
                 {},
                 {},
                 {},
                 R"("server_info":{"address":null,"server_type":"NAS"},)",
                 ""},
        SpecCase{"address",
                 {},
                 {},
                 std::string("NAS"),
                 std::string("10.1.1.1"),
                 443,
                 {},
                 {},
                 {},
                 R"("server_info":{"address":{"ip":"10.1.1.1","port":443},"server_type":"NAS"},)",
                 ""},
        SpecCase{"one_empty_list",
                 {},
                 {},
                 {},
                 {},
                 {},
                 {},
                 Pairs{},
                 {},
                 R"("backup_server_info":{},)",
                 ""},
        // ipv4, then ipv6, then fqdn entries; an empty access type is left out
        // and an empty address is kept.
        SpecCase{"lists_in_kind_order",
                 {},
                 {},
                 {},
                 {},
                 {},
                 Pairs{{"10.0.0.2", "READ_WRITE"}, {"", ""}},
                 Pairs{{"fd00::1", "READ_ONLY"}},
                 Pairs{{"h.example", ""}},
                 R"("backup_server_info":{"client_acl_list":[)"
                 R"({"access_type":"READ_WRITE","host_address":{"ip":"10.0.0.2"}},)"
                 R"({"host_address":{"ip":""}},)"
                 R"({"access_type":"READ_ONLY","host_address":{"ipv6":"fd00::1"}},)"
                 R"({"host_address":{"fqdn":"h.example"}}]},)",
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- list -------------------------------------------------------------------

struct ListCase {
  // The two bounds go to the client as they are; `body` is the exact request text they must
  // produce, with members in the serialiser's order, so "length" stands before "offset".
  const char* name;
  boost::optional<unsigned int> offset;
  boost::optional<unsigned int> length;
  std::string body;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// Takes its parameter through WithParamInterface because the fixture already derives from a
// googletest base by way of ClientTest.
class PartnerServerListTest : public PartnerServerTest,
                              public ::testing::WithParamInterface<ListCase> {};

// One request per case, checked byte for byte, together with how the reply is loaded and logged.
TEST_P(PartnerServerListTest, SendsOnlyTheGivenBoundsAndReturnsTheReply) {
  service.reply(
      "POST", api("/partner_servers/list"),
      Reply::json(200, R"({"api_version":"3.0","entities":[)" + entity("a", "u1") + ",null]}"));
  auto response = client().get_partner_server(GetParam().offset, GetParam().length);

  // The null in the reply must survive as a null pointer in its place. Code that walks the
  // entities therefore has to check each pointer, as the lookup by name does.
  ASSERT_EQ(response->getEntities().size(), 2u);
  EXPECT_EQ(response->getEntities()[0]->getMetadata()->getUuid(), "u1");
  EXPECT_EQ(response->getEntities()[1], nullptr);
  auto sent = service.requests();
  // An ASSERT, because the lines after it index into the vector; with an EXPECT an empty result
  // would be read out of bounds.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].target, "/api/pemblor/v3/partner_servers/list");
  EXPECT_EQ(sent[0].body, GetParam().body);
  EXPECT_TRUE(logged("INFO", "partner_servers called with url: " + url("/partner_servers/list")));
  // Logged after loading: the "metadata" that the reply lacked shows as null.
  EXPECT_TRUE(logged("INFO", "partner_servers response:\n " +
                                 sorted(R"({"api_version":"3.0","entities":[)" + entity("a", "u1") +
                                        R"(,null],"metadata":null})")));
}

// Presence decides, not the value: an offset of 0 is sent, an unset one is left out, and with both
// unset the body is an empty object. In "beyond_int32", 2147483648 is 0x80000000 and reads as
// -2147483648 when signed, while 4294967295 has all 32 bits set and reads as -1.
INSTANTIATE_TEST_SUITE_P(Bounds, PartnerServerListTest,
                         ::testing::Values(ListCase{"none", boost::none, boost::none, "{}"},
                                           ListCase{"both", 0u, 20u, R"({"length":20,"offset":0})"},
                                           ListCase{"offset_only", 7u, boost::none,
                                                    R"({"offset":7})"},
                                           // Stored bit for bit in the signed 32-bit fields.
                                           ListCase{"beyond_int32", 2147483648u, 4294967295u,
                                                    R"({"length":-1,"offset":-2147483648})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An error reply keeps its own code and text. A 200 reply that does not parse leaves the client as
// the JSON library's exception and not as one of the client's error codes, so callers of the list
// have two kinds of exception to expect.
TEST_F(PartnerServerTest, ListFailuresPassThroughUnchanged) {
  service.reply("POST", api("/partner_servers/list"), Reply::json(500, kServerErrorBody));
  auto e = raised_by([&] { client().get_partner_server(boost::none, boost::none); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_EQ(std::string(e.what()), kServerErrorText);

  // Added after the first call has used up the 500 reply, so the second call gets this one.
  service.reply("POST", api("/partner_servers/list"), Reply::json(200, "not json"));
  EXPECT_THROW(client().get_partner_server(boost::none, boost::none), web::json::json_exception);
}

// ---- single read ------------------------------------------------------------

TEST_F(PartnerServerTest, ReadSendsOneGetWithTheUuidAsOnePathSegment) {
  // The service is scripted under the encoded path. The space becomes %20 and the slash %2F; an
  // unencoded slash would split the uuid into two path segments and miss the endpoint.
  service.reply("GET", api("/partner_servers/a%20b%2Fc"), server("COMPLETE", "a b/c"));
  auto response = client().get_partner_server(std::string("a b/c"));

  // Checked with an ASSERT since the next line goes through the status pointer.
  ASSERT_TRUE(response->statusIsSet());
  EXPECT_EQ(response->getStatus()->getState(), "COMPLETE");
  EXPECT_EQ(response->getMetadata()->getUuid(), "a b/c");
  auto sent = service.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].target, "/api/pemblor/v3/partner_servers/a%20b%2Fc");
  EXPECT_EQ(sent[0].body, "");
  std::string target = url("/partner_servers/a%20b%2Fc");
  // The same encoded address must appear in both request lines. The reply is logged in the
  // serialiser's order, hence sorted() around the expected body.
  expect_in_order({"Get partner_servers called with url: " + target,
                   "Perform Request called with url: " + target,
                   "Get partner_servers response:\n " + sorted(server_body("COMPLETE", "a b/c"))});
}

// A 404 has no special meaning at this level. It is the callers that interpret it: the update
// turns it into a wrong-uuid error and the deletion wait into success.
TEST_F(PartnerServerTest, ReadFailuresOfTheRequestPassThroughUnchanged) {
  service.reply("GET", api("/partner_servers/ps-1"), server("404"));
  auto e = raised_by([&] { client().get_partner_server(kUuid); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_EQ(std::string(e.what()), kNotFoundText);

  // The text is no JSON at all, so the failure arises in parsing, before the check for a status
  // can run.
  service.reply("GET", api("/partner_servers/ps-1"), server("notjson"));
  EXPECT_THROW(client().get_partner_server(kUuid), web::json::json_exception);
}

// A missing status and a null one are the same failure. It is raised by the client itself after a
// successful 200 reply, so it has its own code and not that of an error reply.
TEST_F(PartnerServerTest, ReadWithoutStatusRaises512) {
  for (std::string body : {R"({"api_version":"3.0"})", R"({"api_version":"3.0","status":null})"}) {
    SCOPED_TRACE(body);
    // Clears the reply scripted in the pass before, so that the second body is served to the
    // second read.
    service.clear();
    service.reply("GET", api("/partner_servers/ps-1"), Reply::json(200, body));
    auto e = raised_by([&] { client().get_partner_server(kUuid); });
    EXPECT_EQ(e.get_error_code(), PemblorError::PARTNER_SERVER_STATUS_NOT_FOUND);
    EXPECT_STREQ(e.what(), "GET_STATUS_NOT_FOUND");
  }
  // The log is kept across both passes of the loop, which is why the count is 2 and not 1.
  EXPECT_EQ(count_of("Get partner_servers failed with exception: GET_STATUS_NOT_FOUND"), 2);
  EXPECT_TRUE(logged("ERROR", "Get partner_servers failed with exception: GET_STATUS_NOT_FOUND"));
  // Logged before loading: the required "metadata" that loading adds is not shown.
  EXPECT_TRUE(
      logged("INFO", "Get partner_servers response:\n " + std::string(R"({"api_version":"3.0"})")));
}

// ---- deletion ---------------------------------------------------------------

TEST_F(PartnerServerTest, DeletionWithoutWaitingSendsOneDeleteAndReturnsTrue) {
  // The body is no JSON on purpose: a deletion that does not wait succeeds on the 200 alone, so
  // the client must not parse the reply. This one reply serves both passes of the loop.
  service.reply("DELETE", api("/partner_servers/ps-1"), Reply::json(200, "not json"));
  // An absent flag and an explicit false must behave alike.
  for (boost::optional<bool> wait : {boost::optional<bool>(), boost::optional<bool>(false)}) {
    // Drops the recorded requests but keeps the scripted reply, so each pass can expect exactly
    // one request.
    service.clearRequests();
    EXPECT_TRUE(client().delete_partner_server(kUuid, wait));
    auto sent = service.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "DELETE");
    EXPECT_EQ(sent[0].target, "/api/pemblor/v3/partner_servers/ps-1");
    EXPECT_EQ(sent[0].body, "");
  }
  EXPECT_TRUE(clock.pauses().empty());
  EXPECT_TRUE(
      logged("INFO", "Delete partner_server called wth url: " + url("/partner_servers/ps-1")));
}

// Waiting is asked for, yet the error reply to the DELETE ends the call before the first re-read.
TEST_F(PartnerServerTest, DeletionErrorReplyRaisesCode3BeforeAnyWait) {
  service.reply("DELETE", api("/partner_servers/ps-1"), Reply::json(500, kServerErrorBody));
  auto e = raised_by([&] { client().delete_partner_server(kUuid, true); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_TRUE(requests("GET", "/partner_servers/ps-1").empty());
}

struct DeleteCase {
  const char* name;
  // Replies to the GETs that follow the DELETE; there is no read before it, so the first step
  // answers the first re-read.
  std::vector<Step> rereads;
  // Counts the reads that the client starts, the failing last one included.
  long reads;
  // The pauses taken on the virtual clock, in order, so the table fixes both their number and
  // their length.
  Pauses pauses;
  // Two codes are possible for a failed wait: PARTNER_SERVER_DELETE_FAILED when a re-read fails
  // for another reason than a vanished server, and PARTNER_SERVER_DELETE_TIMED_OUT when the server
  // can still be read after the last pass.
  PemblorError code;         // kOk: the deletion succeeds
  std::string failure_text;  // what the last re-read failed with; "" when none did
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class PartnerServerDeleteWaitTest : public PartnerServerTest,
                                    public ::testing::WithParamInterface<DeleteCase> {};

// The wait has its sense reversed against the other waits: a successful read means that the server
// still exists, and a failed one may be the sign of success.
TEST_P(PartnerServerDeleteWaitTest, ReReadsUntilTheReadFailsOrTheReadsAreSpent) {
  const auto& c = GetParam();
  // Here the reply is valid JSON, so the outcome depends on the re-reads alone.
  service.reply("DELETE", api("/partner_servers/ps-1"), Reply::json(200, "{}"));
  script("GET", api("/partner_servers/ps-1"), c.rereads);

  if (c.code == kOk) {
    EXPECT_TRUE(client().delete_partner_server(kUuid, true));
    EXPECT_TRUE(logged("INFO", "Server successfully deleted"));
  } else {
    auto e = raised_by([&] { client().delete_partner_server(kUuid, true); });
    EXPECT_EQ(e.get_error_code(), c.code);
    // Both failure codes carry this same text, so the code is the one thing by which a caller can
    // tell a timeout from a failed read.
    EXPECT_STREQ(e.what(), "Failed to delete server");
    EXPECT_TRUE(logged("ERROR", "Failed to delete server"));
  }

  // Counted on the client's side: libcurl itself repeats a request once when
  // a reused connection dies under it.
  EXPECT_EQ(count_of("Get partner_servers called with url: " + url("/partner_servers/ps-1")),
            c.reads);
  // Compares the full sequence. In virtual time even the 60 pauses of 500 ms, 30 s in all, cost
  // the test no real waiting.
  EXPECT_EQ(clock.pauses(), c.pauses);
  // A failed read ends the wait, so at most the last one found no server. "gone_after_two_reads"
  // makes 3 reads and gives 3 - 1 = 2; "still_there" has no failure text and gives 60 - 0 = 60.
  long found = c.reads - (c.failure_text.empty() ? 0 : 1);
  // Works because PENDING is the one state with which the table lets a re-read succeed; a case
  // with another state would need its own expected body. The prefix starts with a small "g" here,
  // while the waits of update and creation log "Get server response: ".
  EXPECT_EQ(count_of("get server response: " + sorted(server_body("PENDING"))), found);
  EXPECT_EQ(count_of("Waiting for server to get deleted"), found);
  // The text is logged even where the failure means success, so an ERROR line is normal for a
  // deletion that went well.
  if (!c.failure_text.empty()) {
    EXPECT_TRUE(logged("ERROR", "Delete partner_server failed with exception: " + c.failure_text));
  }
}

// The cases that succeed all have NOT_FOUND somewhere in their failure text: as the reason, inside
// the message, or as part of GET_STATUS_NOT_FOUND. The failures "boom" and the broken transfer do
// not have it. The budget is 60 reads: a server gone on the 60th, after 59 pauses or 29.5 s, is
// still a success.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PartnerServerDeleteWaitTest,
    ::testing::Values(
        // The first re-read follows the DELETE at once.
        DeleteCase{"gone_at_once", {{"404", 1}}, 1, {}, kOk, kNotFoundText},
        DeleteCase{"not_found_in_the_message", {{"gone", 1}}, 1, {}, kOk, kGoneText},
        DeleteCase{"gone_after_two_reads",
                   {{"PENDING", 2}, {"404", 1}},
                   3,
                   Pauses(2, 500ms),
                   kOk,
                   kNotFoundText},
        // A reply without status fails the read with "GET_STATUS_NOT_FOUND".
        DeleteCase{
            "no_status_counts_as_gone", {{"nostatus", 1}}, 1, {}, kOk, "GET_STATUS_NOT_FOUND"},
        DeleteCase{"gone_on_the_last_read",
                   {{"PENDING", 59}, {"404", 1}},
                   60,
                   Pauses(59, 500ms),
                   kOk,
                   kNotFoundText},
        DeleteCase{"other_error_reply",
                   {{"PENDING", 1}, {"500", 1}},
                   2,
                   Pauses(1, 500ms),
                   PemblorError::PARTNER_SERVER_DELETE_FAILED,
                   kServerErrorText},
        // The transfer's own retry pause (limit 0 s) is the only pause.
        DeleteCase{"transfer_failure",
                   {{"reset", 1}},
                   1,
                   Pauses(1, 1000ms),
                   PemblorError::PARTNER_SERVER_DELETE_FAILED,
                   kTransferFailed},
        // Every pass, the 60th included, ends with its pause.
        DeleteCase{"still_there",
                   {{"PENDING", 1}},
                   60,
                   Pauses(60, 500ms),
                   PemblorError::PARTNER_SERVER_DELETE_TIMED_OUT,
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- update -----------------------------------------------------------------

TEST_F(PartnerServerTest, UpdatePutsTheReadMetadataWithANewSpecWithoutAddress) {
  // Differs from what the client would write by itself: version 3.1 instead of 3.0, and metadata
  // with categories, a hash and a spec version. These must come back in the PUT, whereas the old
  // description, name and address must not.
  const std::string current =
      R"({"api_version":"3.1","metadata":{"categories":{"team":"ops"},"kind":"partner_server",)"
      R"("spec_hash":"h1","spec_version":4,"uuid":"ps-1"},)"
      R"("spec":{"description":"old","name":"old","resources":{"server_info":{"address":)"
      R"({"ip":"10.9.9.9","port":1},"server_type":"OLD"},"usage_type":"BACKUP","vendor_name":"Vx"}},)"
      R"("status":{"name":"old","resources":{},"state":"COMPLETE"}})";
  // Not in the serialiser's form: the log must show it as received.
  const std::string put_reply =
      R"({ "status": {"state": "PENDING", "name": "n", "resources": {}}, "api_version": "3.1", )"
      R"("metadata": {"kind": "partner_server", "uuid": "ps-1"} })";
  // Each of the two updates below reads this once; the reply repeats, so one script line is
  // enough.
  service.reply("GET", api("/partner_servers/ps-1"), Reply::json(200, current));
  service.reply("PUT", api("/partner_servers/ps-1"), Reply::json(200, put_reply));

  UpdateArgs args;
  args.server_type = std::string("NAS");
  args.name = std::string("n");
  // As with deletion, no flag and a false flag must lead to the same requests.
  for (boost::optional<bool> wait : {boost::optional<bool>(), boost::optional<bool>(false)}) {
    args.wait = wait;
    EXPECT_TRUE(update(args));
  }

  auto puts = requests("PUT", "/partner_servers/ps-1");
  // Two updates, one PUT each. The first body stands for both, since the arguments differ just in
  // the wait flag.
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].target, "/api/pemblor/v3/partner_servers/ps-1");
  EXPECT_EQ(puts[0].body,
            sorted(R"({"api_version":"3.1","metadata":{"categories":{"team":"ops"},)"
                   R"("kind":"partner_server","spec_hash":"h1","spec_version":4,"uuid":"ps-1"},)"
                   R"("spec":{"name":"n","resources":{"server_info":{"address":null,)"
                   R"("server_type":"NAS"},"usage_type":"BACKUP","vendor_name":"Vx"}}})"));
  // Without waiting nothing is re-read, whatever the reply's state.
  EXPECT_EQ(requests("GET", "/partner_servers/ps-1").size(), 2u);
  EXPECT_TRUE(clock.pauses().empty());
  std::string target = url("/partner_servers/ps-1");
  // "Update partner_server response" occurs twice: first with the server as read, in the
  // serialiser's order, then with the PUT reply exactly as received, spaces included. The expected
  // values line repeats the client's text to the letter, its double comma included.
  expect_in_order({"Update partner_server called with url: " + target,
                   "Update partner_server called with values: server_uuid: ps-1, "
                   "server_usage_type: BACKUP, , server_vendor_name: Vx",
                   "Get partner_servers called with url: " + target,
                   "Update partner_server response:\n " + sorted(current),
                   "set_post_field_and_perform_request called with post field: " + puts[0].body,
                   "Update partner_server response:\n " + put_reply});
}

struct ReadFailureCase {
  // Also names the test, like the first member of the other case structs.
  const char* name;
  // One of the words that server() understands, not necessarily a real server state.
  std::string state;
  // What the caller gets to see; the underlying error goes to the log.
  std::string message;
};

void PrintTo(const ReadFailureCase& c, std::ostream* os) { *os << c.name; }

class PartnerServerUpdateReadTest : public PartnerServerTest,
                                    public ::testing::WithParamInterface<ReadFailureCase> {};

// The update must read the server first to have its metadata, so a failed read stops it before
// anything is changed.
TEST_P(PartnerServerUpdateReadTest, FailedCurrentReadRaises514WithoutPut) {
  const auto& c = GetParam();
  script("GET", api("/partner_servers/ps-1"), {{c.state, 1}});
  UpdateArgs args;
  // Set so that the case also shows that no wait can hide or replace the read failure.
  args.wait = true;
  auto e = raised_by([&] { update(args); });
  EXPECT_EQ(e.get_error_code(), PemblorError::PARTNER_SERVER_READ_FAILED);
  EXPECT_EQ(std::string(e.what()), c.message);
  EXPECT_TRUE(requests("PUT", "/partner_servers/ps-1").empty());
  // The cause is logged before the message that replaces it. The chain ends in kTransferFailed for
  // whatever state is left, at present "reset"; a new case with another state needs a branch of
  // its own.
  expect_in_order({"Update partner_server failed with exception: " +
                       std::string(c.state == "404"        ? kNotFoundText
                                   : c.state == "nostatus" ? "GET_STATUS_NOT_FOUND"
                                   : c.state == "500"      ? kServerErrorText
                                                           : kTransferFailed),
                   c.message});
  EXPECT_TRUE(logged("ERROR", c.message));
}

// All four share one code, and the message splits them. A reply with NOT_FOUND in its error, which
// includes a 200 without status, blames the uuid; other failures give the general text.
INSTANTIATE_TEST_SUITE_P(
    Failures, PartnerServerUpdateReadTest,
    ::testing::Values(
        ReadFailureCase{"not_found_reply", "404", "Specified server_uuid is incorrect"},
        ReadFailureCase{"without_status", "nostatus", "Specified server_uuid is incorrect"},
        ReadFailureCase{"other_error_reply", "500", "Invalid Request"},
        ReadFailureCase{"transfer_failure", "reset", "Invalid Request"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UpdateWaitCase {
  const char* name;
  // The state in the PUT reply. The wait judges it first, so an update that is complete at once
  // needs no re-read.
  std::string put_state;
  std::vector<Step> rereads;
  long reads;  // re-reads after the current read
  // Two lengths occur: 1000 ms before a re-read and 500 ms before a failed update is raised.
  Pauses pauses;
  // kOk when the update is expected to return true.
  PemblorError code;
};

void PrintTo(const UpdateWaitCase& c, std::ostream* os) { *os << c.name; }

class PartnerServerUpdateWaitTest : public PartnerServerTest,
                                    public ::testing::WithParamInterface<UpdateWaitCase> {};

// The wait starts from the reply to the PUT and goes back to the service just while that reply is
// not final.
TEST_P(PartnerServerUpdateWaitTest, WaitsFromThePutReplyForCompleteOrError) {
  const auto& c = GetParam();
  // The read of the current server and the re-reads use the same endpoint and so draw on one
  // script. This first step feeds the read before the PUT; without it that read would use up the
  // first re-read's reply.
  std::vector<Step> gets = {{"COMPLETE", 1}};
  gets.insert(gets.end(), c.rereads.begin(), c.rereads.end());
  script("GET", api("/partner_servers/ps-1"), gets);
  script("PUT", api("/partner_servers/ps-1"), {{c.put_state, 1}});
  UpdateArgs args;
  args.wait = true;

  if (c.code == kOk) {
    EXPECT_TRUE(update(args));
  } else {
    auto e = raised_by([&] { update(args); });
    EXPECT_EQ(e.get_error_code(), c.code);
    // A re-read without status keeps its own code and text, so the common failure text is checked
    // for this code alone.
    if (c.code == PemblorError::PARTNER_SERVER_UPDATE_FAILED) {
      EXPECT_EQ(std::string(e.what()), kUpdateFailed);
      EXPECT_TRUE(logged("ERROR", kUpdateFailed));
    }
  }
  // The 1 is the read before the PUT.
  EXPECT_EQ(count_of("Get partner_servers called with url: " + url("/partner_servers/ps-1")),
            1 + c.reads);
  EXPECT_EQ(clock.pauses(), c.pauses);
  // One such line for each re-read and none for the read before the PUT.
  EXPECT_EQ(count_of("Waiting for state to move to COMPLETE"), c.reads);
}

// Takes its argument by value and returns the changed copy. then(Pauses(60, 1000ms), 500ms) has 61
// entries, 60.5 s in all.
Pauses then(Pauses pauses, std::chrono::milliseconds last) {
  pauses.push_back(last);
  return pauses;
}

// An absent status is treated in two ways. In the PUT reply it just means "not finished yet" and
// the wait goes on; in a re-read it raises PARTNER_SERVER_STATUS_NOT_FOUND at once, without the
// 500 ms pause. Running out of re-reads after 60 s counts as a failed update, with the same code
// and pause as the state ERROR.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PartnerServerUpdateWaitTest,
    ::testing::Values(UpdateWaitCase{"complete_at_once", "COMPLETE", {}, 0, {}, kOk},
                      // The failure is raised after a pause of 500 ms.
                      UpdateWaitCase{"error_at_once",
                                     "ERROR",
                                     {},
                                     0,
                                     Pauses{500ms},
                                     PemblorError::PARTNER_SERVER_UPDATE_FAILED},
                      UpdateWaitCase{"complete_after_two_reads",
                                     "PENDING",
                                     {{"PENDING", 1}, {"COMPLETE", 1}},
                                     2,
                                     Pauses(2, 1000ms),
                                     kOk},
                      // A reply without status ends no wait.
                      UpdateWaitCase{"no_status_then_error",
                                     "nostatus",
                                     {{"ERROR", 1}},
                                     1,
                                     Pauses{1000ms, 500ms},
                                     PemblorError::PARTNER_SERVER_UPDATE_FAILED},
                      UpdateWaitCase{"never_finishes",
                                     "PENDING",
                                     {{"PENDING", 1}},
                                     60,
                                     then(Pauses(60, 1000ms), 500ms),
                                     PemblorError::PARTNER_SERVER_UPDATE_FAILED},
                      UpdateWaitCase{"reread_without_status",
                                     "PENDING",
                                     {{"nostatus", 1}},
                                     1,
                                     Pauses{1000ms},
                                     PemblorError::PARTNER_SERVER_STATUS_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.name); });

// An error reply to the PUT is neither waited on nor turned into the general update failure, so it
// also takes no pause. The creation with reuse depends on seeing this code.
TEST_F(PartnerServerTest, UpdatePutFailuresPassThroughUnchanged) {
  service.reply("GET", api("/partner_servers/ps-1"), server("COMPLETE"));
  service.reply("PUT", api("/partner_servers/ps-1"), server("500"));
  UpdateArgs args;
  args.wait = true;
  auto e = raised_by([&] { update(args); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_EQ(std::string(e.what()), kServerErrorText);
  EXPECT_TRUE(clock.pauses().empty());
}

// The client access list check of a finished update: every requested address
// must stand among the status entries of its kind.
struct AclCase {
  const char* name;
  // The lists requested in the update, each a list of address and access type.
  boost::optional<Pairs> ipv4, ipv6, fqdn;
  // JSON for the status's "resources" in the PUT reply, the place where the check looks for the
  // addresses.
  std::string status_resources;
  bool passes;
};

void PrintTo(const AclCase& c, std::ostream* os) { *os << c.name; }

class PartnerServerAclCheckTest : public PartnerServerTest,
                                  public ::testing::WithParamInterface<AclCase> {};

// The PUT reply is already COMPLETE, so there is no re-read and its own status is the one
// compared.
TEST_P(PartnerServerAclCheckTest, ComparesTheRequestedAddressesWithTheStatus) {
  const auto& c = GetParam();
  service.reply("GET", api("/partner_servers/ps-1"), server("COMPLETE"));
  service.reply("PUT", api("/partner_servers/ps-1"), server("COMPLETE", kUuid, c.status_resources));
  UpdateArgs args;
  args.wait = true;
  args.ipv4 = c.ipv4;
  args.ipv6 = c.ipv6;
  args.fqdn = c.fqdn;

  if (c.passes) {
    EXPECT_TRUE(update(args));
    EXPECT_TRUE(clock.pauses().empty());
  } else {
    // A missing address is reported just like a server in state ERROR: same code, same text and
    // the same 500 ms pause. A caller cannot tell the two apart.
    auto e = raised_by([&] { update(args); });
    EXPECT_EQ(e.get_error_code(), PemblorError::PARTNER_SERVER_UPDATE_FAILED);
    EXPECT_EQ(std::string(e.what()), kUpdateFailed);
    EXPECT_EQ(clock.pauses(), Pauses{500ms});
  }
  // The one GET is the read before the PUT; a failed check does not lead to another look at the
  // server.
  EXPECT_EQ(requests("GET", "/partner_servers/ps-1").size(), 1u);
}

// Wraps the entries as the status shows them. `entries` is raw JSON and may hold several,
// separated by commas, as well as null.
std::string acl(const std::string& entries) {
  return R"({"backup_server_info":{"client_acl_list":[)" + entries + "]}}";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PartnerServerAclCheckTest,
    ::testing::Values(
        AclCase{"status_without_backup_server_info", Pairs{{"10.0.0.1", ""}}, {}, {}, "{}", true},
        AclCase{"every_kind_present", Pairs{{"10.0.0.1", "READ_WRITE"}}, Pairs{{"fd00::1", ""}},
                Pairs{{"h.example", ""}},
                acl(R"({"host_address":{"fqdn":"h.example"}},{"host_address":{"ipv6":"fd00::1"}},)"
                    R"({"host_address":{"ip":"10.0.0.1"},"access_type":"READ_WRITE"})"),
                true},
        AclCase{"ipv4_missing_ipv6_present",
                Pairs{{"10.0.0.9", ""}},
                Pairs{{"fd00::1", ""}},
                {},
                acl(R"({"host_address":{"ip":"10.0.0.1"}},{"host_address":{"ipv6":"fd00::1"}})"),
                false},
        // A repeated entry in the reply does not fail a good update.
        AclCase{"duplicate_status_entry",
                Pairs{{"10.0.0.1", ""}},
                {},
                {},
                acl(R"({"host_address":{"ip":"10.0.0.1"}},{"host_address":{"ip":"10.0.0.1"}})"),
                true},
        AclCase{"duplicate_requested_pair",
                Pairs{{"10.0.0.1", ""}, {"10.0.0.1", "READ_ONLY"}},
                {},
                {},
                acl(R"({"host_address":{"ip":"10.0.0.1"}})"),
                true},
        // An address counts only in the field of its list's kind.
        AclCase{"other_kind_does_not_count",
                Pairs{{"h.example", ""}},
                {},
                {},
                acl(R"({"host_address":{"fqdn":"h.example"}})"),
                false},
        AclCase{"null_and_bare_entries_skipped",
                Pairs{{"10.0.0.1", ""}},
                {},
                {},
                acl(R"(null,{"access_type":"READ_ONLY"},{"host_address":{"ip":"10.0.0.1"}})"),
                true},
        AclCase{"only_null_and_bare_entries",
                Pairs{{"10.0.0.1", ""}},
                {},
                {},
                acl(R"(null,{"access_type":"READ_ONLY"},{"host_address":null})"),
                false},
        AclCase{"access_type_not_compared",
                Pairs{{"10.0.0.1", "READ_ONLY"}},
                {},
                {},
                acl(R"({"host_address":{"ip":"10.0.0.1"},"access_type":"READ_WRITE"})"),
                true},
        AclCase{"empty_list_given", {}, Pairs{}, {}, R"({"backup_server_info":{}})", true},
        AclCase{"backup_server_info_without_list",
                Pairs{{"10.0.0.1", ""}},
                {},
                {},
                R"({"backup_server_info":{}})",
                false},
        AclCase{"no_list_given", {}, {}, {}, acl(R"({"host_address":{"ip":"10.0.0.7"}})"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// The check reads the status of the last re-read, not of the PUT reply.
TEST_F(PartnerServerTest, AclCheckUsesTheFinalReRead) {
  // Answers the read before the PUT; the reply added next, with the access list, is then left for
  // the re-read.
  script("GET", api("/partner_servers/ps-1"), {{"COMPLETE", 1}});
  service.reply("GET", api("/partner_servers/ps-1"),
                server("COMPLETE", kUuid, acl(R"({"host_address":{"ip":"10.0.0.1"}})")));
  service.reply("PUT", api("/partner_servers/ps-1"),
                server("PENDING", kUuid, acl(R"({"host_address":{"ip":"10.0.0.2"}})")));
  UpdateArgs args;
  args.wait = true;
  args.ipv4 = Pairs{{"10.0.0.1", ""}};
  EXPECT_TRUE(update(args));
  EXPECT_EQ(clock.pauses(), Pauses{1000ms});
  // Counted to make sure that the status with the right address was in fact reached by the wait,
  // and once only.
  EXPECT_EQ(count_of("Get server response: " +
                     sorted(server_body("COMPLETE", kUuid,
                                        acl(R"({"host_address":{"ip":"10.0.0.1"}})")))),
            1);
}

// ---- creation ---------------------------------------------------------------

TEST_F(PartnerServerTest, CreationPostsTheBodyAndReturnsTheUuidWithoutWaiting) {
  // PENDING on purpose: a creation that does not wait returns the uuid from the reply whatever the
  // state is.
  service.reply("POST", api("/partner_servers"), server("PENDING", "new-1"));
  CreateArgs args;
  args.name = "N";
  args.usage_type = "U";
  args.vendor = "V";
  args.description = "D";
  // Absent and false flags alike: no lookup, no re-read.
  for (boost::optional<bool> flag : {boost::optional<bool>(), boost::optional<bool>(false)}) {
    args.wait = flag;
    args.reuse = flag;
    EXPECT_EQ(create(args), "new-1");
  }

  auto posts = requests("POST", "/partner_servers");
  ASSERT_EQ(posts.size(), 2u);
  // Counts the requests to all endpoints. Two creations and nothing else rules out a lookup or a
  // re-read.
  EXPECT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(posts[0].target, "/api/pemblor/v3/partner_servers");
  // Written in the serialiser's order already, so it is compared without sorted(). A new server's
  // metadata has no uuid, just its kind and a spec version of 0.
  EXPECT_EQ(
      posts[0].body,
      R"({"api_version":"3.0","metadata":{"kind":"partner_server","spec_version":0},)"
      R"("spec":{"description":"D","name":"N","resources":{"usage_type":"U","vendor_name":"V"}}})");
  EXPECT_TRUE(clock.pauses().empty());
  std::string target = url("/partner_servers");
  expect_in_order({"Create partner_server called with url: " + target,
                   "Create partner_server called with values: server_name: N, "
                   "server_usage_type: U, server_vendor_name: V, sever_description: D",
                   "set_post_field_and_perform_request called with url: " + target,
                   "Create partner_server response:\n " + sorted(server_body("PENDING", "new-1"))});
}

// The lists are set here with fqdn first, but the body must have the ipv4 entry first: the order
// goes by kind, not by the caller. The empty access type of that entry is left out.
TEST_F(PartnerServerTest, CreationSendsTheAddressAndAccessLists) {
  service.reply("POST", api("/partner_servers"), server("PENDING", "new-1"));
  CreateArgs args;
  args.server_type = std::string("NAS");
  args.ip = std::string("10.1.1.1");
  args.port = 8443;
  args.fqdn = Pairs{{"h.example", "READ_ONLY"}};
  args.ipv4 = Pairs{{"10.0.0.1", ""}};
  EXPECT_EQ(create(args), "new-1");
  auto posts = requests("POST", "/partner_servers");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body,
            sorted(R"({"api_version":"3.0","metadata":{"kind":"partner_server","spec_version":0},)"
                   R"("spec":{"description":"the backup server","name":"backup","resources":{)"
                   R"("backup_server_info":{"client_acl_list":[{"host_address":{"ip":"10.0.0.1"}},)"
                   R"({"access_type":"READ_ONLY","host_address":{"fqdn":"h.example"}}]},)"
                   R"("server_info":{"address":{"ip":"10.1.1.1","port":8443},"server_type":"NAS"},)"
                   R"("usage_type":"BACKUP","vendor_name":"Vx"}}})"));
}

struct CreateWaitCase {
  const char* name;
  // The state in the reply to the POST, from which the wait starts.
  std::string post_state;
  std::vector<Step> rereads;
  // Re-reads alone: a creation has no read of a current server, so the test adds no 1 as the
  // update's test does.
  long reads;
  Pauses pauses;
  PemblorError code;
};

void PrintTo(const CreateWaitCase& c, std::ostream* os) { *os << c.name; }

class PartnerServerCreateWaitTest : public PartnerServerTest,
                                    public ::testing::WithParamInterface<CreateWaitCase> {};

// With `reuse` left unset there is one attempt, however it ends.
TEST_P(PartnerServerCreateWaitTest, WaitsFromTheReplyAndFailsAtOnceWithoutReuse) {
  const auto& c = GetParam();
  service.reply("POST", api("/partner_servers"), server(c.post_state, "new-1"));
  // The re-reads go to the uuid from the reply to the POST. The reply's uuid and this path
  // therefore have to agree, or the wait would ask for a server that is not scripted.
  script("GET", api("/partner_servers/new-1"), c.rereads, "new-1");
  CreateArgs args;
  args.wait = true;

  if (c.code == kOk) {
    EXPECT_EQ(create(args), "new-1");
  } else {
    auto e = raised_by([&] { create(args); });
    EXPECT_EQ(e.get_error_code(), c.code);
    // A failing re-read passes its own error through, so the common text is checked for this code
    // alone.
    if (c.code == PemblorError::PARTNER_SERVER_CREATE_FAILED) {
      EXPECT_EQ(std::string(e.what()), kCreateFailed);
      EXPECT_TRUE(logged("ERROR", kCreateFailed));
    }
  }
  EXPECT_EQ(requests("POST", "/partner_servers").size(), 1u);
  EXPECT_EQ(count_of("Get partner_servers called with url: " + url("/partner_servers/new-1")),
            c.reads);
  EXPECT_EQ(clock.pauses(), c.pauses);
}

// Unlike the update, a creation that ends in ERROR fails without the extra 500 ms. A reply to the
// POST without status starts the wait as PENDING does. The limit is again 60 re-reads, each after
// 1000 ms, and a server still pending then counts as a failed creation.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PartnerServerCreateWaitTest,
    ::testing::Values(
        CreateWaitCase{"complete_at_once", "COMPLETE", {}, 0, {}, kOk},
        CreateWaitCase{
            "error_at_once", "ERROR", {}, 0, {}, PemblorError::PARTNER_SERVER_CREATE_FAILED},
        CreateWaitCase{"complete_after_two_reads",
                       "nostatus",
                       {{"PENDING", 1}, {"COMPLETE", 1}},
                       2,
                       Pauses(2, 1000ms),
                       kOk},
        // No further attempt and no pause after the failed wait.
        CreateWaitCase{"error_on_first_read",
                       "PENDING",
                       {{"ERROR", 1}},
                       1,
                       Pauses{1000ms},
                       PemblorError::PARTNER_SERVER_CREATE_FAILED},
        CreateWaitCase{"never_finishes",
                       "PENDING",
                       {{"PENDING", 1}},
                       60,
                       Pauses(60, 1000ms),
                       PemblorError::PARTNER_SERVER_CREATE_FAILED},
        CreateWaitCase{"reread_fails",
                       "PENDING",
                       {{"500", 1}},
                       1,
                       Pauses{1000ms},
                       PemblorError::HTTP_ERROR_REPLY}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixes the order of one round: the line about waiting comes before the re-read, and the re-read's
// reply is logged twice, first by the read itself and then by the wait.
TEST_F(PartnerServerTest, CreationWaitLogsInOrder) {
  service.reply("POST", api("/partner_servers"), server("PENDING", "new-1"));
  script("GET", api("/partner_servers/new-1"), {{"COMPLETE", 1}}, "new-1");
  CreateArgs args;
  args.wait = true;
  EXPECT_EQ(create(args), "new-1");
  std::string target = url("/partner_servers/new-1");
  expect_in_order({"Create partner_server response:\n " + sorted(server_body("PENDING", "new-1")),
                   "Waiting for state to move to COMPLETE",
                   "Get partner_servers called with url: " + target,
                   "Get partner_servers response:\n " + sorted(server_body("COMPLETE", "new-1")),
                   "Get server response: " + sorted(server_body("COMPLETE", "new-1"))});
}

// A reply without a uuid can be neither returned nor waited for.
TEST_F(PartnerServerTest, CreationReplyWithoutUuidRaises513) {
  // Used by the second pass alone, in which `reuse` makes the client look for the name first; the
  // empty page sends it on to create the server.
  service.reply("POST", api("/partner_servers/list"), Reply::json(200, page({})));
  service.reply(
      "POST", api("/partner_servers"),
      Reply::json(200, R"({"api_version":"3.0","metadata":{"kind":"partner_server"},)"
                       R"("status":{"name":"backup","resources":{},"state":"COMPLETE"}})"));
  // One flag drives both `wait` and `reuse`, so the passes cover the plainest call and the fullest
  // one.
  for (boost::optional<bool> flag : {boost::optional<bool>(false), boost::optional<bool>(true)}) {
    SCOPED_TRACE(flag.get());
    service.clearRequests();
    CreateArgs args;
    args.wait = flag;
    args.reuse = flag;
    auto e = raised_by([&] { create(args); });
    EXPECT_EQ(e.get_error_code(), PemblorError::PARTNER_SERVER_CREATE_FAILED);
    EXPECT_EQ(std::string(e.what()), kCreateFailed);
    EXPECT_EQ(requests("POST", "/partner_servers").size(), 1u);
    // With reuse there is one lookup before the POST, 2 requests in all, otherwise just the POST.
    // That it stays at one POST shows that this failure is not retried, although it has the same
    // code as a failed creation wait, which reuse does retry.
    EXPECT_EQ(service.requests().size(), flag.get() ? 2u : 1u);
  }
  // One line from each pass, as the log is not cleared in between.
  EXPECT_EQ(count_of(kCreateFailed), 2);
  EXPECT_TRUE(clock.pauses().empty());
}

// ---- creation with reuse: the lookup by name --------------------------------

struct LookupCase {
  // The case name, not a server's name; the name looked for is kName throughout.
  const char* name;
  Strings pages;        // list replies, in order
  Strings list_bodies;  // expected list request bodies
  // Also decides which endpoints the test scripts: the GET and PUT of this server are set up when
  // it is not empty.
  std::string found;    // uuid updated; "" when a new server is created
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class PartnerServerLookupTest : public PartnerServerTest,
                                public ::testing::WithParamInterface<LookupCase> {};

// The list requests show how far the client paged, and the returned uuid which server it settled
// on.
TEST_P(PartnerServerLookupTest, UpdatesTheFirstServerOfThatNameOrCreatesOne) {
  const auto& c = GetParam();
  for (const auto& p : c.pages)
    service.reply("POST", api("/partner_servers/list"), Reply::json(200, p));
  // Scripted in all cases, so a lookup that wrongly finds nothing shows up as a creation in the
  // checks below and not as a missing reply.
  service.reply("POST", api("/partner_servers"), server("PENDING", "new-1"));
  if (!c.found.empty()) {
    service.reply("GET", api("/partner_servers/" + c.found), server("COMPLETE", c.found));
    service.reply("PUT", api("/partner_servers/" + c.found), server("COMPLETE", c.found));
  }
  CreateArgs args;
  args.reuse = true;
  // Waiting is not asked for: the update of a found server waits anyway.
  args.wait = false;
  // Type, address and port are given to see them treated differently: a creation can send the
  // address, the update of a found server drops it.
  args.server_type = std::string("NAS");
  args.ip = std::string("10.1.1.1");
  args.port = 8443;

  std::string uuid = create(args);

  auto lists = requests("POST", "/partner_servers/list");
  Strings bodies;
  for (const auto& r : lists) bodies.push_back(r.body);
  // Compares number, order and content of the list requests at once. The first has no bounds at
  // all, and the later ones carry just an offset.
  EXPECT_EQ(bodies, c.list_bodies);
  auto posts = requests("POST", "/partner_servers");
  if (c.found.empty()) {
    EXPECT_EQ(uuid, "new-1");
    EXPECT_EQ(posts.size(), 1u);
  } else {
    EXPECT_EQ(uuid, c.found);
    // Finding a server must rule out a creation, or a second one of the same name would appear.
    EXPECT_TRUE(posts.empty());
    auto puts = service.requests("PUT", api("/partner_servers/" + c.found));
    ASSERT_EQ(puts.size(), 1u);
    // The update names the server and carries no address.
    EXPECT_EQ(
        puts[0].body,
        sorted(R"({"api_version":"3.0","metadata":{"kind":"partner_server","uuid":")" + c.found +
               R"("},"spec":{"description":"the backup server","name":"backup",)"
               R"("resources":{"server_info":{"address":null,"server_type":"NAS"},)"
               R"("usage_type":"BACKUP","vendor_name":"Vx"}}})"));
  }
  // Holds for both ways: the found server is COMPLETE in the PUT reply, and the new one, though
  // PENDING, is not waited for.
  EXPECT_TRUE(clock.pauses().empty());
}

// The offset is the number of entities seen so far: after pages of 2 and 1 it is 2 and then 3, and
// a total of 4 allows the third request. In "first_total_bounds_the_pages" the first page says 2,
// so two entities end the lookup although the second page claims 1000. Without a total the first
// page is the whole list. With "offset_ignored" the repeated page brings nothing new, so the
// lookup stops after 2 requests despite a total of 1000.
INSTANTIATE_TEST_SUITE_P(
    Lists, PartnerServerLookupTest,
    ::testing::Values(
        LookupCase{"first_of_two_matches",
                   {page({entity("other", "u0"), entity(kName, "u1"), entity(kName, "u2")}, 3)},
                   {"{}"},
                   "u1"},
        LookupCase{"null_and_statusless_entities_skipped",
                   {page({"null", R"({"metadata":{"kind":"partner_server","uuid":"x"}})",
                          entity(kName, "u3")})},
                   {"{}"},
                   "u3"},
        // A match without a uuid cannot be updated; a later one can.
        LookupCase{"match_without_uuid_skipped",
                   {page({entity(kName, ""), entity(kName, "u4")})},
                   {"{}"},
                   "u4"},
        LookupCase{"only_match_without_uuid", {page({entity(kName, "")})}, {"{}"}, ""},
        LookupCase{"name_compared_exactly",
                   {page({entity("Backup", "u5"), entity("backup ", "u6")})},
                   {"{}"},
                   ""},
        // Further pages start after the entities seen so far.
        LookupCase{"match_on_a_later_page",
                   {page({entity("a", "u7"), entity("b", "u8")}, 4), page({entity("c", "u9")}, 4),
                    page({entity(kName, "u10")}, 4)},
                   {"{}", R"({"offset":2})", R"({"offset":3})"},
                   "u10"},
        LookupCase{"no_match_on_any_page",
                   {page({entity("a", "u7"), entity("b", "u8")}, 3), page({entity("c", "u9")}, 3)},
                   {"{}", R"({"offset":2})"},
                   ""},
        LookupCase{"no_total_matches", {page({entity("a", "u7")})}, {"{}"}, ""},
        LookupCase{"empty_page_ends_the_lookup", {page({}, 5)}, {"{}"}, ""},
        // A service that ignores "offset" answers with the same page again:
        // a page without a server not seen before ends the lookup.
        LookupCase{"offset_ignored",
                   {page({entity("a", "u7"), entity("b", "u8")}, 1000)},
                   {"{}", R"({"offset":2})"},
                   ""},
        // Totals that grow on later pages are not followed.
        LookupCase{"first_total_bounds_the_pages",
                   {page({entity("a", "u7")}, 2), page({entity("b", "u8")}, 1000),
                    page({entity("c", "u9")}, 1000)},
                   {"{}", R"({"offset":1})"},
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed lookup must not be taken for "no such server", as that would create a duplicate. It is
// also not retried or reworded: the caller gets the code of the error reply.
TEST_F(PartnerServerTest, LookupFailurePassesThroughBeforeAnyPost) {
  service.reply("POST", api("/partner_servers/list"), server("500"));
  CreateArgs args;
  args.reuse = true;
  auto e = raised_by([&] { create(args); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_TRUE(requests("POST", "/partner_servers").empty());
}

// ---- creation with reuse: the update of a found server ----------------------

struct FoundUpdateCase {
  const char* name;
  // One script for both uses, in the order in which the client reads: for each update call first
  // the current server, then any re-reads.
  std::vector<Step> gets;  // current reads and re-reads of the found server
  // Replies to the PUTs; as the last one repeats, a single failing step makes all calls fail.
  std::vector<Step> puts;
  long calls;    // update calls made
  long retries;  // "Retrying..." lines
  // Pauses of the updates and of the retries together, in the order they occur.
  Pauses pauses;
  bool succeeds;
  // Not a full list of that call's lines, just those that must be present and in this order.
  Strings failure_lines;  // ERROR lines of the last failed call, in order
};

void PrintTo(const FoundUpdateCase& c, std::ostream* os) { *os << c.name; }

class PartnerServerFoundUpdateTest : public PartnerServerTest,
                                     public ::testing::WithParamInterface<FoundUpdateCase> {};

// Two failures are worth another call: an error reply to a request of the update, and an update
// that ended badly. A failed read of the current server, a re-read without status and a reply that
// does not parse end the creation on the first call.
TEST_P(PartnerServerFoundUpdateTest, RetriesOnlyErrorRepliesAndFailedUpdates) {
  const auto& c = GetParam();
  service.reply("POST", api("/partner_servers/list"),
                Reply::json(200, page({entity(kName, kUuid)})));
  script("GET", api("/partner_servers/ps-1"), c.gets);
  script("PUT", api("/partner_servers/ps-1"), c.puts);
  CreateArgs args;
  args.reuse = true;

  if (c.succeeds) {
    EXPECT_EQ(create(args), kUuid);
  } else {
    auto e = raised_by([&] { create(args); });
    // Whatever went wrong, the caller gets this one code and text. The cause is just in the log,
    // which is why the failure lines are checked.
    EXPECT_EQ(e.get_error_code(), PemblorError::PARTNER_SERVER_CREATE_FAILED);
    EXPECT_EQ(std::string(e.what()), kFoundUpdateFailed);
    EXPECT_TRUE(logged("ERROR", kFoundUpdateFailed));
    expect_in_order(c.failure_lines);
  }
  // Counted by log line, so a call that fails before its PUT is included.
  EXPECT_EQ(count_of("Update partner_server called with url: " + url("/partner_servers/ps-1")),
            c.calls);
  EXPECT_EQ(count_of("Retrying..."), c.retries);
  EXPECT_EQ(clock.pauses(), c.pauses);
  // One lookup; the found server is never created again.
  EXPECT_EQ(requests("POST", "/partner_servers/list").size(), 1u);
  EXPECT_TRUE(requests("POST", "/partner_servers").empty());
}

// Joins `times` copies of `unit`. repeated({500ms, 1000ms}, 60) gives 120 pauses that alternate,
// 90 s in all; 0 would give an empty list.
Pauses repeated(const Pauses& unit, int times) {
  Pauses all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), unit.begin(), unit.end());
  return all;
}

// The pauses tell the two retried failures apart. After an error reply there is the retry's 1000
// ms alone; after an update in state ERROR the update's own 500 ms comes first. In "update_waits"
// the first COMPLETE feeds the read before the PUT, so the wait sees PENDING and then COMPLETE.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PartnerServerFoundUpdateTest,
    ::testing::Values(
        FoundUpdateCase{
            "first_call_succeeds", {{"COMPLETE", 1}}, {{"COMPLETE", 1}}, 1, 0, {}, true, {}},
        // The update waits even though the caller did not ask for it.
        FoundUpdateCase{"update_waits",
                        {{"COMPLETE", 1}, {"PENDING", 1}, {"COMPLETE", 1}},
                        {{"PENDING", 1}},
                        1,
                        0,
                        Pauses(2, 1000ms),
                        true,
                        {}},
        FoundUpdateCase{"error_reply_retried",
                        {{"COMPLETE", 1}},
                        {{"500", 1}, {"COMPLETE", 1}},
                        2,
                        1,
                        Pauses{1000ms},
                        true,
                        {}},
        FoundUpdateCase{"failed_update_retried",
                        {{"COMPLETE", 1}},
                        {{"ERROR", 1}, {"COMPLETE", 1}},
                        2,
                        1,
                        Pauses{500ms, 1000ms},
                        true,
                        {}},
        // Every call spent, the 60th followed by its retry pause too.
        FoundUpdateCase{
            "every_call_fails",
            {{"COMPLETE", 1}},
            {{"ERROR", 1}},
            60,
            60,
            repeated({500ms, 1000ms}, 60),
            false,
            {"Encountered Failure: " + kUpdateFailed, "Error code: 515", "Retrying..."}},
        FoundUpdateCase{"current_read_fails",
                        {{"404", 1}},
                        {{"COMPLETE", 1}},
                        1,
                        0,
                        {},
                        false,
                        {"Encountered Failure: Specified server_uuid is incorrect",
                         "Error code: 514", kFoundUpdateFailed}},
        FoundUpdateCase{"reread_fails",
                        {{"COMPLETE", 1}, {"nostatus", 1}},
                        {{"PENDING", 1}},
                        1,
                        0,
                        Pauses{1000ms},
                        false,
                        {"Encountered Failure: GET_STATUS_NOT_FOUND", "Error code: 512"}},
        FoundUpdateCase{"reply_not_json",
                        {{"COMPLETE", 1}},
                        {{"notjson", 1}},
                        1,
                        0,
                        {},
                        false,
                        {"Unknown Exception: " + json_error("not json"), kFoundUpdateFailed}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- creation with reuse: repeated attempts ---------------------------------

// A failed creation wait is followed by a new attempt, whose lookup now finds
// the server that the first attempt made and updates it.
TEST_F(PartnerServerTest, ReuseAfterAFailedWaitUpdatesTheServerMadeBefore) {
  // Two different answers to the same lookup: the first attempt finds nothing and creates the
  // server, the second finds what the first one left behind.
  service.reply("POST", api("/partner_servers/list"), Reply::json(200, page({})));
  service.reply("POST", api("/partner_servers/list"),
                Reply::json(200, page({entity(kName, "new-1")})));
  service.reply("POST", api("/partner_servers"), server("PENDING", "new-1"));
  // ERROR answers the re-read that fails the first attempt; COMPLETE answers the read before the
  // PUT in the second.
  script("GET", api("/partner_servers/new-1"), {{"ERROR", 1}, {"COMPLETE", 1}}, "new-1");
  service.reply("PUT", api("/partner_servers/new-1"), server("COMPLETE", "new-1"));
  CreateArgs args;
  args.reuse = true;
  args.wait = true;

  EXPECT_EQ(create(args), "new-1");
  // Gathers the requests to all endpoints in one list, so the comparison fixes the order between
  // them as well. A second POST to "/partner_servers" would mean a duplicate server.
  Strings methods;
  for (const auto& r : service.requests()) methods.push_back(r.method + " " + r.path);
  EXPECT_EQ(
      methods,
      (Strings{"POST " + api("/partner_servers/list"), "POST " + api("/partner_servers"),
               "GET " + api("/partner_servers/new-1"), "POST " + api("/partner_servers/list"),
               "GET " + api("/partner_servers/new-1"), "PUT " + api("/partner_servers/new-1")}));
  // The first pause comes before the re-read that finds ERROR, the second between the two
  // attempts. The update is complete at once and adds none.
  EXPECT_EQ(clock.pauses(), (Pauses{1000ms, 1000ms}));
}

TEST_F(PartnerServerTest, ReuseSpendsSixtyAttemptsWhenEveryCreationFails) {
  // The lookup finds nothing each time, so each attempt takes the way of a creation and not that
  // of an update.
  service.reply("POST", api("/partner_servers/list"), Reply::json(200, page({})));
  // ERROR in the reply itself fails the attempt without a re-read, which leaves the pauses between
  // attempts as the only ones.
  service.reply("POST", api("/partner_servers"), server("ERROR", "new-1"));
  CreateArgs args;
  args.reuse = true;
  args.wait = true;

  auto e = raised_by([&] { create(args); });
  EXPECT_EQ(e.get_error_code(), PemblorError::PARTNER_SERVER_CREATE_FAILED);
  // The text of a failed creation, not that of a failed update, since no server was ever found.
  EXPECT_EQ(std::string(e.what()), kCreateFailed);
  EXPECT_TRUE(logged("ERROR", kCreateFailed));
  // The lookup is repeated in each attempt and not done once in front of them; the test before
  // this one depends on that.
  EXPECT_EQ(count_of("partner_servers called with url: " + url("/partner_servers/list")), 60);
  EXPECT_EQ(count_of("Create partner_server response:\n " + sorted(server_body("ERROR", "new-1"))),
            60);
  // 60 pauses for 60 attempts: the last failed attempt is followed by its pause too, so the call
  // gives up after 60 s of virtual time.
  EXPECT_EQ(clock.pauses(), Pauses(60, 1000ms));
}

}  // namespace
