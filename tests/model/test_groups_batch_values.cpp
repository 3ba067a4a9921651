// Groups queries and their grouped replies, batch requests and responses,
// idempotence identifiers and the free-standing value types: what their
// schema adds beyond the generated pattern.

#include "model/Api_request.h"
#include "model/Api_response.h"
#include "model/Aws_credentials.h"
#include "model/Batch_request.h"
#include "model/Batch_response.h"
#include "model/Category_filter.h"
#include "model/Checksum.h"
#include "model/Checksum_algorithm.h"
#include "model/Contact_information.h"
#include "model/Credentials.h"
#include "model/Datacenter_component.h"
#include "model/Generic_key_value_pair.h"
#include "model/Groups_aggregation_function.h"
#include "model/Groups_attribute_type.h"
#include "model/Groups_bucket_summary_map.h"
#include "model/Groups_entity.h"
#include "model/Groups_field_data.h"
#include "model/Groups_get_entities_request.h"
#include "model/Groups_get_entities_response.h"
#include "model/Groups_group_result.h"
#include "model/Groups_group_summary_map.h"
#include "model/Groups_requested_attribute.h"
#include "model/Groups_sort_downsampling_function.h"
#include "model/Groups_sort_order.h"
#include "model/Groups_timevalue_pair.h"
#include "model/Idempotence_identifiers_input.h"
#include "model/Idempotence_identifiers_response.h"
#include "model/Ip_subnet.h"
#include "model/Logout_response.h"
#include "model/MultipartFormData.h"
#include "model/Object.h"
#include "model/Policies.h"
#include "model/Policies_inner.h"
#include "model/Port_range.h"
#include "model/Postal_address.h"
#include "model/Providers.h"
#include "model/Public_key.h"
#include "model/Reference.h"
#include "model/Schedule.h"
#include "model/Software_type.h"
#include "model/Status.h"
#include "model/Versions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"

using namespace io::swagger::client::model;
using pemblor::test::parse;
using pemblor::test::partNames;
using pemblor::test::partText;
using web::json::value;

namespace {

using Body = std::shared_ptr<MultipartFormData>;

// The parsed value needs a name because fromJson takes it by non-const reference and can add null
// members to it, as the tests on empty objects below show. Key order in the text does not matter:
// an object written as rule, ports is expected back as ports, rule, since the JSON library sorts
// keys by default.
std::shared_ptr<Object> object(const std::string& json) {
  auto o = std::make_shared<Object>();
  value v = parse(json);
  o->fromJson(v);
  return o;
}

// Lets a row state a time as the same text that its expected JSON holds, so the two can be
// compared by eye. The Z at the end of the inputs marks UTC, which keeps the expected output
// independent of the time zone of the machine.
utility::datetime at(const std::string& iso) {
  return utility::datetime::from_string(iso, utility::datetime::ISO_8601);
}

// Sets the attribute name and leaves the ancestor type and the operation unset. A caller adds the
// one it wants to see, and the unset ones stay out of the JSON, as the two attributes in
// kFullQuery show.
std::shared_ptr<Groups_requested_attribute> attribute(const std::string& name) {
  auto a = std::make_shared<Groups_requested_attribute>();
  a->setAttribute(name);
  return a;
}

// The time is 64 bits wide because callers pass values such as 5000000000, which is past the
// 32-bit limit. The values are text, not numbers, and are moved into the new pair.
std::shared_ptr<Groups_timevalue_pair> sample(int64_t time, std::vector<std::string> values) {
  auto p = std::make_shared<Groups_timevalue_pair>();
  p->setTime(time);
  p->setValues(std::move(values));
  return p;
}

// ---- one table for the plain value classes ---------------------------------

struct Row {
  // Printed with a failure through SCOPED_TRACE. All rows run through the same assertions, so
  // without it a failed line would not tell which class was at fault.
  const char* name;
  // Called four times per row, for the default, the filled, the JSON and the form data instance.
  // Each step needs an instance of its own, or state left by an earlier step could hide a field
  // that was not read.
  std::function<std::shared_ptr<ModelBase>()> make;  // a new, default instance
  // Takes the base class so that rows of different classes fit in one vector. It must be given an
  // instance from the make of the same row, because the cast behind it is not checked.
  std::function<void(ModelBase&)> fill;              // sets every field
  // Required fields appear here with an empty or zero value, and optional fields are left out. A
  // field that changes between the two kinds therefore changes this text.
  const char* defaultJson;
  // Compared as a string, so keys must be in alphabetical order and there must be no spaces
  // between the tokens.
  const char* fullJson;
  // Compared as an ordered list, so a part that moves is a failure just like a part that is
  // missing. The order differs from the alphabetical one in fullJson.
  std::vector<std::string> parts;  // of the filled instance under the prefix "x"
};

// Hides the class T behind the base class so that one table can hold all classes. T must be
// written out at the call, as in row<Status>, because a lambda is not a std::function and T cannot
// be deduced from it.
template <class T>
Row row(const char* name, std::function<void(T&)> fill, const char* defaultJson,
        const char* fullJson, std::vector<std::string> parts) {
  // The values are in the order of the fields of Row. The cast to T is correct as long as make and
  // fill stay together, since both are created here for the same T. The lambda copies fill because
  // the row lives longer than this call.
  return {name,
          [] { return std::make_shared<T>(); },
          [fill](ModelBase& m) { fill(static_cast<T&>(m)); },
          defaultJson,
          fullJson,
          std::move(parts)};
}

// To add a class, derive defaultJson from its required fields, sort the keys of fullJson, and list
// the parts in the order the class writes them. Fill values are best taken from the edges: zero,
// false, an empty string, a negative number or one beyond 32 bits, since plain values would not
// show a lost flag or a cut number.
std::vector<Row> rows() {
  std::vector<Row> r;
  r.push_back(row<Aws_credentials>("Aws_credentials",
                                   [](Aws_credentials& m) {
                                     m.setAccessKey("AK");
                                     m.setSecretKey("SK");
                                   },
                                   R"({"access_key":"","secret_key":""})",
                                   R"({"access_key":"AK","secret_key":"SK"})",
                                   {"x.access_key", "x.secret_key"}));
  r.push_back(row<Credentials>("Credentials",
                               [](Credentials& m) {
                                 m.setUsername("admin");
                                 // An empty password is still a set password. It is missing from
                                 // the default JSON and appears as "" in the full one, so the flag
                                 // set by the setter decides and not the content.
                                 m.setPassword("");
                               },
                               R"({"username":""})", R"({"password":"","username":"admin"})",
                               {"x.username", "x.password"}));
  r.push_back(row<Public_key>("Public_key",
                              [](Public_key& m) {
                                m.setName("deploy");
                                m.setKey("ssh-ed25519 AAAA");
                              },
                              R"({"key":"","name":""})",
                              R"({"key":"ssh-ed25519 AAAA","name":"deploy"})",
                              {"x.name", "x.key"}));
  r.push_back(row<Checksum>("Checksum",
                            [](Checksum& m) {
                              // The algorithm has no content of its own and is written as {}. It
                              // yields no form data part, so the parts below list the value alone.
                              // The form data round trip still matches because reading creates a
                              // new algorithm.
                              m.setChecksumAlgorithm(std::make_shared<Checksum_algorithm>());
                              m.setChecksumValue("9f86d081");
                            },
                            R"({"checksum_algorithm":null,"checksum_value":""})",
                            R"({"checksum_algorithm":{},"checksum_value":"9f86d081"})",
                            {"x.checksum_value"}));
  r.push_back(row<Logout_response>(
      "Logout_response",
      [](Logout_response& m) {
        // The list becomes a single part under one name and not one part per URL.
        m.setExternalLogoutUrlList({"https://idp/a", "https://idp/b"});
      },
      "{}", R"({"external_logout_url_list":["https://idp/a","https://idp/b"]})",
      {"x.external_logout_url_list"}));
  r.push_back(row<Status>(
      "Status",
      [](Status& m) {
        m.setStatus("FAILED");
        m.setKind("vm");
        // Zero equals the usual default of a number, so this checks that code is written because
        // it was set. A writer that skipped zero values would lose it.
        m.setCode(0);
        // The entries are given as b, a and expected as a, b, so the order of insertion is not
        // kept.
        m.setDetails({{"b", "2"}, {"a", "1"}});
        m.setMessage("m");
        m.setReason("r");
        m.setApiVersion("3.0");
      },
      "{}",
      R"({"api_version":"3.0","code":0,"details":{"a":"1","b":"2"},"kind":"vm","message":"m",)"
      R"("reason":"r","status":"FAILED"})",
      {"x.status", "x.kind", "x.code", "x.details", "x.message", "x.reason", "x.api_version"}));
  r.push_back(row<Ip_subnet>("Ip_subnet",
                             [](Ip_subnet& m) {
                               m.setIp("10.0.0.0");
                               m.setPrefixLength(24);
                             },
                             "{}", R"({"ip":"10.0.0.0","prefix_length":24})",
                             {"x.ip", "x.prefix_length"}));
  r.push_back(row<Port_range>("Port_range",
                              [](Port_range& m) {
                                // The end lies below the start on purpose of the data: 80 and 900
                                // come back unchanged from both round trips, which shows that the
                                // class neither swaps nor rejects the two bounds.
                                m.setEndPort(80);
                                m.setStartPort(900);
                              },
                              "{}", R"({"end_port":80,"start_port":900})",
                              {"x.end_port", "x.start_port"}));
  r.push_back(row<Postal_address>(
      "Postal_address",
      [](Postal_address& m) {
        m.setCountry("NL");
        m.setState("NH");
        m.setStreet("Dam 1");
        m.setZipCode("1012");
        m.setCity("Amsterdam");
      },
      "{}",
      R"({"city":"Amsterdam","country":"NL","state":"NH","street":"Dam 1","zip_code":"1012"})",
      {"x.country", "x.state", "x.street", "x.zip_code", "x.city"}));
  r.push_back(row<Contact_information>(
      "Contact_information",
      [](Contact_information& m) {
        m.setPhoneNumber("+31 20");
        m.setEmailAddress("ops@example.com");
        m.setName("Ops");
      },
      "{}", R"({"email_address":"ops@example.com","name":"Ops","phone_number":"+31 20"})",
      {"x.phone_number", "x.email_address", "x.name"}));
  r.push_back(row<Datacenter_component>(
      "Datacenter_component",
      [](Datacenter_component& m) {
        m.setRackUnitHeight(2);
        m.setManagementIp("10.1.1.1");
        m.setRackUnitPosition(40);
        m.setManagementMacAddress("00:11:22:33:44:55");
        // The half second must survive: the expected text is again 05:06:07.5Z. A writer that cut
        // times to whole seconds would fail here.
        m.setInstallationTime(at("2021-03-04T05:06:07.5Z"));
      },
      "{}",
      R"({"installation_time":"2021-03-04T05:06:07.5Z","management_ip":"10.1.1.1",)"
      R"("management_mac_address":"00:11:22:33:44:55","rack_unit_height":2,"rack_unit_position":40})",
      {"x.rack_unit_height", "x.management_ip", "x.rack_unit_position", "x.management_mac_address",
       "x.installation_time"}));
  // A class without fields must still write an object, {}, and not null. It adds no part, so its
  // form data round trip reads from an empty body.
  r.push_back(row<Software_type>("Software_type", [](Software_type&) {}, "{}", "{}", {}));
  r.push_back(row<Versions>("Versions",
                            [](Versions& m) {
                              m.setMajorVersion("4");
                              // A minor version is text. With "10b" a reader that turned it into a
                              // number would fail.
                              m.setMinorVersion("10b");
                            },
                            R"({"major_version":"","minor_version":""})",
                            R"({"major_version":"4","minor_version":"10b"})",
                            {"x.major_version", "x.minor_version"}));
  r.push_back(row<Generic_key_value_pair>("Generic_key_value_pair",
                                          [](Generic_key_value_pair& m) { m.setUserDefined("v"); },
                                          "{}", R"({"user_defined":"v"})", {"x.user_defined"}));
  // The part is named user_defined.object, without the x: a nested object is written under the
  // name of its own field, and Object adds a part called object. Reading with the prefix x. must
  // still find it.
  r.push_back(row<Providers>(
      "Providers", [](Providers& m) { m.setUserDefined(object(R"({"aws":{"region":"eu"}})")); },
      "{}", R"({"user_defined":{"aws":{"region":"eu"}}})", {"user_defined.object"}));
  r.push_back(row<Category_filter>(
      "Category_filter",
      [](Category_filter& m) {
        m.setType("CATEGORIES_MATCH_ANY");
        m.setKindList({"vm", "host"});
        // A list without entries is written as null and not as []. The key stays, so after a read
        // and a second write "empty" is again null. The map itself is required, hence the {} in
        // the default JSON.
        m.setParams({{"env", {"prod", "test"}}, {"empty", {}}});
      },
      R"({"params":{}})",
      R"({"kind_list":["vm","host"],"params":{"empty":null,"env":["prod","test"]},)"
      R"("type":"CATEGORIES_MATCH_ANY"})",
      {"x.type", "x.kind_list", "x.params"}));
  // Kind and uuid are required and show up empty in the default form, while the name stays out
  // until it is set.
  r.push_back(row<Reference>("Reference",
                             [](Reference& m) {
                               m.setKind("vm");
                               m.setUuid("u-1");
                               m.setName("n");
                             },
                             R"({"kind":"","uuid":""})", R"({"kind":"vm","name":"n","uuid":"u-1"})",
                             {"x.kind", "x.uuid", "x.name"}));
  r.push_back(row<Schedule>(
      "Schedule",
      [](Schedule& m) {
        m.setIntervalMultiple(3);
        // 5000000000 is greater than 4294967296, the number of values 32 bits can hold, so the
        // duration has to stay 64 bits wide on both ways.
        m.setDurationSecs(5000000000LL);
        m.setEndTime(at("2026-12-31T23:00:00Z"));
        m.setStartTime(at("2026-01-01T01:00:00Z"));
        m.setIntervalType("WEEKLY");
        // A flag set to false must be written as false. Leaving it out would turn "not suspended"
        // into "not stated".
        m.setIsSuspended(false);
        m.setDayOfWeek({"MON", "FRI"});
      },
      R"({"interval_multiple":0,"interval_type":""})",
      R"({"day_of_week":["MON","FRI"],"duration_secs":5000000000,"end_time":"2026-12-31T23:00:00Z",)"
      R"("interval_multiple":3,"interval_type":"WEEKLY","is_suspended":false,"start_time":"2026-01-01T01:00:00Z"})",
      {"x.interval_multiple", "x.duration_secs", "x.end_time", "x.start_time", "x.interval_type",
       "x.is_suspended", "x.day_of_week"}));
  r.push_back(row<Idempotence_identifiers_input>("Idempotence_identifiers_input",
                                                 [](Idempotence_identifiers_input& m) {
                                                   m.setClientIdentifier("backup-app");
                                                   // A negative count passes through unchanged, so the
                                                   // number is signed and no range is checked on the
                                                   // way.
                                                   m.setCount(-1);
                                                 },
                                                 R"({"client_identifier":"","count":0})",
                                                 R"({"client_identifier":"backup-app","count":-1})",
                                                 {"x.client_identifier", "x.count"}));
  r.push_back(row<Idempotence_identifiers_response>(
      "Idempotence_identifiers_response",
      [](Idempotence_identifiers_response& m) {
        m.setClientIdentifier("backup-app");
        m.setCount(3);
        // The list is required: before it is set the JSON holds an empty array, not a missing key
        // as with the optional lists.
        m.setUuidList({"u1", "u2"});
      },
      R"({"client_identifier":"","count":0,"uuid_list":[]})",
      R"({"client_identifier":"backup-app","count":3,"uuid_list":["u1","u2"]})",
      {"x.client_identifier", "x.count", "x.uuid_list"}));
  r.push_back(row<Groups_timevalue_pair>("Groups_timevalue_pair",
                                         [](Groups_timevalue_pair& m) {
                                           m.setValues({"1.5", "2"});
                                           m.setTime(1700000000123456LL);
                                         },
                                         "{}", R"({"time":1700000000123456,"values":["1.5","2"]})",
                                         {"x.values", "x.time"}));
  r.push_back(row<Groups_bucket_summary_map>(
      "Groups_bucket_summary_map",
      [](Groups_bucket_summary_map& m) { m.setUserDefined(-4294967296LL); }, "{}",
      R"({"user_defined":-4294967296})", {"x.user_defined"}));
  r.push_back(row<Groups_requested_attribute>(
      "Groups_requested_attribute",
      [](Groups_requested_attribute& m) {
        m.setAttribute("hypervisor_cpu_usage_ppm");
        m.setAncestorEntityType("cluster");
      },
      R"({"attribute":""})",
      R"({"ancestor_entity_type":"cluster","attribute":"hypervisor_cpu_usage_ppm"})",
      {"x.attribute", "x.ancestor_entity_type"}));
  r.push_back(row<Api_request>(
      "Api_request",
      [](Api_request& m) {
        // The body maps a name to a free-form object and is written as a JSON object with one
        // member per entry. It is optional and thus missing from the default form.
        m.setBody({{"spec", object(R"({"name":"a"})")}});
        m.setOperation("POST");
        m.setPathAndParams("/api/pemblor/v3/partner_servers");
      },
      R"({"operation":"","path_and_params":""})",
      R"({"body":{"spec":{"name":"a"}},"operation":"POST","path_and_params":"/api/pemblor/v3/partner_servers"})",
      {"x.body", "x.operation", "x.path_and_params"}));
  r.push_back(row<Api_response>(
      "Api_response",
      [](Api_response& m) {
        m.setStatus("200");
        // Unlike the body of a request, this map is required, so the default form holds it as {}.
        m.setApiResponse({{"metadata", object(R"({"uuid":"u"})")}});
        m.setPathAndParams("/p");
      },
      R"({"api_response":{},"path_and_params":"","status":""})",
      R"({"api_response":{"metadata":{"uuid":"u"}},"path_and_params":"/p","status":"200"})",
      {"x.status", "x.api_response", "x.path_and_params"}));
  r.push_back(row<Batch_request>(
      "Batch_request",
      [](Batch_request& m) {
        m.setExecutionOrder("SEQUENTIAL");
        m.setActionOnFailure("CONTINUE");
        // The element is a default request, so its required fields appear as empty strings inside
        // the list. Elements are written by the same rules as a request that stands alone.
        m.setApiRequestList({std::make_shared<Api_request>()});
        m.setApiVersion("3.0");
      },
      R"({"api_request_list":[],"api_version":""})",
      R"({"action_on_failure":"CONTINUE","api_request_list":[{"operation":"","path_and_params":""}],)"
      R"("api_version":"3.0","execution_order":"SEQUENTIAL"})",
      {"x.execution_order", "x.action_on_failure", "x.api_request_list", "x.api_version"}));
  r.push_back(row<Batch_response>(
      "Batch_response",
      [](Batch_response& m) { m.setApiResponseList({std::make_shared<Api_response>()}); }, "{}",
      R"({"api_response_list":[{"api_response":{},"path_and_params":"","status":""}]})",
      {"x.api_response_list"}));
  return r;
}

}  // namespace

// Required and optional fields, kinds, key order in JSON and declaration order
// in form data, for every class of the table; then both round trips.
TEST(ValueTypes, DefaultAndFullFormsAndBothRoundTrips) {
  // Each row passes four steps: default JSON, full JSON, JSON round trip and form data round trip.
  // The last two compare against the JSON produced here, so a wrong full form shows up at the
  // second step first.
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.name);
    // Nothing has been set, so just the required fields may appear.
    auto fresh = r.make();
    EXPECT_EQ(fresh->toJson().serialize(), r.defaultJson);

    auto full = r.make();
    r.fill(*full);
    const std::string json = full->toJson().serialize();
    EXPECT_EQ(json, r.fullJson);

    // Parses the text again rather than reusing the value from toJson, so that what is read is
    // what would travel as text.
    value v = parse(json);
    auto fromJson = r.make();
    fromJson->fromJson(v);
    // Comparing the text covers the values and the set flags together: an optional field whose
    // flag was not restored would be missing from the second output.
    EXPECT_EQ(fromJson->toJson().serialize(), json);

    auto body = std::make_shared<MultipartFormData>();
    // Written with the prefix x but read below with x. and its dot. Other tests read with the same
    // bare prefix they wrote with, so both spellings must lead to the same part names.
    full->toMultipart(body, "x");
    EXPECT_EQ(partNames(body), r.parts);
    auto fromParts = r.make();
    fromParts->fromMultiPart(body, "x.");
    EXPECT_EQ(fromParts->toJson().serialize(), json);
  }
}

TEST(ValueTypes, RequiredContainersAndNumbersRaiseWhenAbsent) {
  // Pairs a class with the field whose read is expected to stop it. Strings are not listed because
  // a missing required string does not raise: it reads as empty, as the Api_request at the end of
  // this test shows.
  const std::vector<std::pair<std::function<std::shared_ptr<ModelBase>()>, const char*>> cases = {
      {[] { return std::make_shared<Batch_request>(); }, "api_request_list"},
      {[] { return std::make_shared<Api_response>(); }, "api_response"},
      {[] { return std::make_shared<Category_filter>(); }, "params"},
      {[] { return std::make_shared<Schedule>(); }, "interval_multiple"},
      {[] { return std::make_shared<Idempotence_identifiers_input>(); }, "count"},
      {[] { return std::make_shared<Idempotence_identifiers_response>(); }, "count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    // Must be a new value for each case, since the read changes it. A key left by an earlier case
    // could satisfy the check on the field name below.
    value v = value::object();
    EXPECT_THROW(c.first()->fromJson(v), web::json::json_exception);
    // Looking up a missing key on a non-const JSON value adds it as null. Finding the key
    // afterwards shows that the read got as far as this field, and so that the exception was not
    // raised by an earlier one.
    ASSERT_TRUE(v.has_field(c.second));
    EXPECT_TRUE(v.at(c.second).is_null());
  }
  // The optional containers of the same families do not.
  value empty = value::object();
  // The same empty value is passed to both reads, and its final state checks both. The batch
  // response adds no key, because its list is optional. The request adds its two required strings
  // as null, and no body.
  Batch_response response;
  EXPECT_NO_THROW(response.fromJson(empty));
  Api_request request;
  EXPECT_NO_THROW(request.fromJson(empty));
  EXPECT_EQ(empty.serialize(), R"({"operation":null,"path_and_params":null})");
}

// ---- groups ------------------------------------------------------------------

namespace {

// Sets all 24 fields that the expected JSON names. Several values are chosen to break narrower
// number types, and the five selector objects have no content, so they show up as {}.
std::shared_ptr<Groups_get_entities_request> fullQuery() {
  auto q = std::make_shared<Groups_get_entities_request>();
  q->setNumberOfIntervalsForLatestData(1);
  q->setFilterCriteria("power_state==on");
  q->setGroupSortAttribute("cluster_name");
  auto cpu = attribute("hypervisor_cpu_usage_ppm");
  // The operation sits inside an attribute and not on the query itself. This matters in form data,
  // where the attribute list is written as JSON and so keeps it.
  cpu->setOperation(std::make_shared<Groups_aggregation_function>());
  // The empty pointer tests that a list keeps its gaps: it is written as null and read back as an
  // empty pointer at the same index.
  q->setGroupAttributes({cpu, nullptr});
  q->setNumberOfBuckets(4);
  q->setEntityIds({"e1", "e2"});
  q->setGroupCount(5000000000LL);
  auto memory = attribute("memory_usage_ppm");
  memory->setAncestorEntityType("cluster");
  q->setGroupMemberAttributes({memory});
  q->setGroupMemberSortAttribute("vm_name");
  q->setBucketBoundary(10);
  // Exactly two to the power of 32, which a cut to 32 bits would turn into 0.
  q->setGroupOffset(4294967296LL);
  q->setIntervalEndMs(1700003600000LL);
  q->setDownsamplingInterval(30);
  q->setIntervalStartMs(1700000000000LL);
  q->setEntityType("vm");
  q->setGroupingAttributeType(std::make_shared<Groups_attribute_type>());
  q->setGroupMemberOffset(-1);
  // This is two to the power of 53 plus one, the first whole number a double cannot hold. If the
  // value went through a double it would come back as 9007199254740992.
  q->setGroupMemberCount(9007199254740993LL);
  q->setGroupingAttribute("cluster");
  q->setGroupMemberSortDownsamplingFunction(std::make_shared<Groups_sort_downsampling_function>());
  q->setGroupMemberSortOrder(std::make_shared<Groups_sort_order>());
  q->setQueryName("vms by cluster");
  q->setGroupSortOrder(std::make_shared<Groups_sort_order>());
  // The key for this one ends in sort_downsample_function, while the one for group members ends in
  // sort_downsampling_function. The two spellings must not be merged.
  q->setGroupSortDownsampleFunction(std::make_shared<Groups_sort_downsampling_function>());
  return q;
}

// Serves as expected output and as input, which works because it has sorted keys and no spaces.
// The adjacent literals are joined into one string, so a break between them adds no character.
const char* const kFullQuery =
    R"({"bucket_boundary":10,"downsampling_interval":30,"entity_ids":["e1","e2"],"entity_type":"vm",)"
    R"("filter_criteria":"power_state==on",)"
    R"("group_attributes":[{"attribute":"hypervisor_cpu_usage_ppm","operation":{}},null],)"
    R"("group_count":5000000000,)"
    R"("group_member_attributes":[{"ancestor_entity_type":"cluster","attribute":"memory_usage_ppm"}],)"
    R"("group_member_count":9007199254740993,"group_member_offset":-1,"group_member_sort_attribute":"vm_name",)"
    R"("group_member_sort_downsampling_function":{},"group_member_sort_order":{},)"
    R"("group_offset":4294967296,"group_sort_attribute":"cluster_name","group_sort_downsample_function":{},)"
    R"("group_sort_order":{},"grouping_attribute":"cluster","grouping_attribute_type":{},)"
    R"("interval_end_ms":1700003600000,"interval_start_ms":1700000000000,)"
    R"("number_of_buckets":4,"number_of_intervals_for_latest_data":1,"query_name":"vms by cluster"})";

}  // namespace

TEST(GroupsQuery, WritesEveryMemberAndReadsItBack) {
  // The entity type is the one required field of a query, so a default query shows nothing else.
  EXPECT_EQ(Groups_get_entities_request().toJson().serialize(), R"({"entity_type":""})");

  auto q = fullQuery();
  EXPECT_EQ(q->toJson().serialize(), kFullQuery);

  value v = parse(kFullQuery);
  Groups_get_entities_request back;
  back.fromJson(v);
  EXPECT_EQ(back.toJson().serialize(), kFullQuery);
  // Both flags are checked because their keys are spelled differently. A reader that used one
  // spelling for both would miss one of them.
  EXPECT_TRUE(back.groupSortDownsampleFunctionIsSet());
  EXPECT_TRUE(back.groupMemberSortDownsamplingFunctionIsSet());
  // ASSERT ends the test when the size is wrong, so the index access below cannot run past the end
  // of the list.
  ASSERT_EQ(back.getGroupAttributes().size(), 2u);
  EXPECT_EQ(back.getGroupAttributes()[1], nullptr);
  EXPECT_TRUE(back.getGroupAttributes()[0]->operationIsSet());
  EXPECT_EQ(back.getGroupMemberCount(), 9007199254740993LL);

  // A selector set to an empty pointer is written as null; a null selector reads as absent.
  q->setGroupSortOrder(nullptr);
  // The flag is set although the pointer is empty, so the key is kept with a null value.
  value withNull = q->toJson();
  EXPECT_TRUE(withNull.at("group_sort_order").is_null());
  Groups_get_entities_request fromNull;
  fromNull.fromJson(withNull);
  // The way back is not symmetric: the key was written, but after reading the flag is off, so "set
  // to null" and "not set" can no longer be told apart.
  EXPECT_FALSE(fromNull.groupSortOrderIsSet());
}

// Of the 24 fields set in fullQuery, the five selectors leave no part: the grouping attribute
// type, two sort orders and two downsampling functions. That gives 24 - 5 = 19. The remaining
// parts follow the order of the setters in fullQuery.
TEST(GroupsQuery, FormDataCarriesNineteenPartsAndNoSelector) {
  auto body = std::make_shared<MultipartFormData>();
  fullQuery()->toMultipart(body, "q");
  const std::vector<std::string> expected = {"q.number_of_intervals_for_latest_data",
                                             "q.filter_criteria",
                                             "q.group_sort_attribute",
                                             "q.group_attributes",
                                             "q.number_of_buckets",
                                             "q.entity_ids",
                                             "q.group_count",
                                             "q.group_member_attributes",
                                             "q.group_member_sort_attribute",
                                             "q.bucket_boundary",
                                             "q.group_offset",
                                             "q.interval_end_ms",
                                             "q.downsampling_interval",
                                             "q.interval_start_ms",
                                             "q.entity_type",
                                             "q.group_member_offset",
                                             "q.group_member_count",
                                             "q.grouping_attribute",
                                             "q.query_name"};
  EXPECT_EQ(partNames(body), expected);
  // Numbers travel as plain decimal digits, without quotes or an exponent.
  EXPECT_EQ(partText(body, "q.group_count"), "5000000000");
  // A list of objects is one part that holds JSON text. The empty operation and the null entry
  // therefore survive here, although a selector on the query itself does not.
  EXPECT_EQ(partText(body, "q.group_attributes"),
            R"([{"attribute":"hypervisor_cpu_usage_ppm","operation":{}},null])");

  Groups_get_entities_request back;
  back.fromMultiPart(body, "q.");
  // Checks that the 64-bit value is also read from text without a detour through a double.
  EXPECT_EQ(back.getGroupMemberCount(), 9007199254740993LL);
  EXPECT_EQ(back.getIntervalStartMs(), 1700000000000LL);
  EXPECT_EQ(back.getEntityType(), "vm");
  EXPECT_TRUE(back.groupMemberOffsetIsSet());
  EXPECT_EQ(back.getGroupMemberAttributes().size(), 1u);
  // Selectors write no part, so they cannot be seen again.
  EXPECT_FALSE(back.groupSortOrderIsSet());
  EXPECT_FALSE(back.groupingAttributeTypeIsSet());
  EXPECT_FALSE(back.groupSortDownsampleFunctionIsSet());
}

namespace {

// Holds gaps at three levels: a null group, a null entity and a second sample without values. The
// keys are sorted, so the same text can be expected back after the read.
const char* const kGroupedReply =
    R"({"entity_type":"vm","filtered_entity_count":2,"filtered_group_count":1,"group_results":[)"
    R"({"entity_results":[{"data":[{"buckets":{"user_defined":6000000000},"name":"cpu",)"
    R"("values":[{"time":1700000000000000,"values":["12","13"]},{"time":1700000030000000}]}],)"
    R"("entity_id":"e1"},null],)"
    R"("group_by_column_value":"c1",)"
    R"("group_summaries":{"name":"sum","values":[{"time":1700000000000000,"values":["25"]}]},)"
    R"("total_entity_count":2},null],)"
    R"("total_entity_count":9007199254740993,"total_group_count":4})";

}  // namespace

TEST(GroupsResult, ReadsAGroupedReplyWithTimeValuePairs) {
  value v = parse(kGroupedReply);
  Groups_get_entities_response reply;
  reply.fromJson(v);
  EXPECT_EQ(reply.getTotalEntityCount(), 9007199254740993LL);
  ASSERT_EQ(reply.getGroupResults().size(), 2u);
  EXPECT_EQ(reply.getGroupResults()[1], nullptr);

  auto group = reply.getGroupResults()[0];
  // The group is used through its pointer from here on, so the test has to stop if the entry was
  // read as empty.
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->getGroupByColumnValue(), "c1");
  ASSERT_TRUE(group->groupSummariesIsSet());
  auto summaries = group->getGroupSummaries();
  EXPECT_EQ(summaries->getName(), "sum");
  ASSERT_EQ(summaries->getValues().size(), 1u);
  EXPECT_EQ(summaries->getValues()[0]->getValues(), std::vector<std::string>{"25"});

  ASSERT_EQ(group->getEntityResults().size(), 2u);
  // Uses at(0), which throws when the list is empty, where an index in brackets would be
  // undefined.
  auto cpu = group->getEntityResults()[0]->getData().at(0);
  EXPECT_EQ(cpu->getBuckets()->getUserDefined(), 6000000000LL);
  ASSERT_EQ(cpu->getValues().size(), 2u);
  EXPECT_EQ(cpu->getValues()[1]->getTime(), 1700000030000000LL);
  // A sample without values gives an empty list. The comparison of the whole reply below also
  // shows that it is written without the key again, not with an empty array.
  EXPECT_TRUE(cpu->getValues()[1]->getValues().empty());

  // Covers what is not checked one by one, such as the null entries and the 64-bit totals, since
  // one lost or added key changes the text.
  EXPECT_EQ(reply.toJson().serialize(), kGroupedReply);
}

TEST(GroupsResult, SampleStringsOfOtherTypesReadAsEmpty) {
  value v = parse(R"({"time":1,"values":["a",null,5]})");
  Groups_timevalue_pair p;
  p.fromJson(v);
  // The null and the number 5 become empty strings instead of being dropped, so the list keeps its
  // three positions and later values do not move up.
  EXPECT_EQ(p.getValues(), (std::vector<std::string>{"a", "", ""}));

  // A number that is present as null raises, in contrast to a selector, where null reads as
  // absent.
  value bad = parse(R"({"entity_type":"vm","total_group_count":null})");
  Groups_get_entities_response reply;
  EXPECT_THROW(reply.fromJson(bad), web::json::json_exception);
  // The entity type was stored before the exception. A failed read can thus leave an object partly
  // filled, and a caller that catches the exception must not take it for unchanged.
  EXPECT_EQ(reply.getEntityType(), "vm");
}

// ---- derived classes -----------------------------------------------------------

TEST(DerivedClasses, PoliciesIsAPolicyEntryInJsonAndInFormData) {
  Policies policies;
  policies.setPolicy(object(R"({"rule":"allow","ports":[22]})"));
  policies.setType("firewall");
  // Filled with the same content as the derived class, so that the two outputs can be held against
  // one text.
  Policies_inner inner;
  inner.setPolicy(object(R"({"rule":"allow","ports":[22]})"));
  inner.setType("firewall");
  const std::string json = R"({"policy":{"ports":[22],"rule":"allow"},"type":"firewall"})";
  EXPECT_EQ(policies.toJson().serialize(), json);
  EXPECT_EQ(inner.toJson().serialize(), json);
  // Both fields are optional in the derived class, so a default instance writes an empty object.
  EXPECT_EQ(Policies().toJson().serialize(), "{}");

  // Written by the base class and read by the derived one, which shows that the two forms can be
  // exchanged.
  value v = inner.toJson();
  Policies fromInner;
  fromInner.fromJson(v);
  EXPECT_EQ(fromInner.getType(), "firewall");
  EXPECT_EQ(fromInner.toJson().serialize(), json);

  // Form data keeps the base's fields, so nothing is lost on the way.
  auto body = std::make_shared<MultipartFormData>();
  policies.toMultipart(body, "p");
  // The type carries the prefix p, but the nested object is written under its own field name,
  // policy, and so does not carry the outer prefix.
  EXPECT_EQ(partNames(body), (std::vector<std::string>{"policy.object", "p.type"}));
  EXPECT_EQ(partText(body, "policy.object"), R"({"ports":[22],"rule":"allow"})");
  Policies back;
  // Reading must apply the same naming rule as writing: p for the type and policy for the nested
  // object. Otherwise the policy flag below would stay off.
  back.fromMultiPart(body, "p");
  EXPECT_TRUE(back.policyIsSet());
  EXPECT_TRUE(back.typeIsSet());
  EXPECT_EQ(back.toJson().serialize(), json);

  auto empty = std::make_shared<MultipartFormData>();
  // Fields that are not set leave no trace in form data, so the body stays empty.
  Policies().toMultipart(empty, "p");
  EXPECT_TRUE(partNames(empty).empty());
}

TEST(DerivedClasses, GroupSummariesTravelLikeFieldDataInJsonAndInFormData) {
  const std::string json = R"({"name":"sum","values":[{"time":5000000000,"values":["7"]}]})";
  // Parsed twice on purpose of independence: a read may add keys to the value it is given, and the
  // second class should start from unchanged input.
  value a = parse(json);
  value b = parse(json);
  Groups_field_data data;
  data.fromJson(a);
  Groups_group_summary_map summaries;
  summaries.fromJson(b);
  EXPECT_EQ(summaries.toJson().serialize(), json);
  // Comparing the two classes directly makes a change in the format of one of them fail here
  // unless the other changes with it.
  EXPECT_EQ(summaries.toJson().serialize(), data.toJson().serialize());

  auto group = std::make_shared<Groups_group_result>();
  group->setGroupByColumnValue("c1");
  auto s = std::make_shared<Groups_group_summary_map>();
  s->setName("sum");
  s->setValues({sample(5000000000LL, {"7"})});
  group->setGroupSummaries(s);

  auto body = std::make_shared<MultipartFormData>();
  group->toMultipart(body, "g");
  // The summary writes its parts with the prefix group_summaries in place of g, and the values
  // before the name. In JSON the name comes first, because there the keys are sorted.
  EXPECT_EQ(partNames(body),
            (std::vector<std::string>{"g.group_by_column_value", "group_summaries.values",
                                      "group_summaries.name"}));
  EXPECT_EQ(partText(body, "group_summaries.values"), R"([{"time":5000000000,"values":["7"]}])");

  Groups_group_result back;
  back.fromMultiPart(body, "g");
  // The summary has no part of its own. Its flag must be restored from the parts that begin with
  // group_summaries, or the nested object would be lost on the way.
  ASSERT_TRUE(back.groupSummariesIsSet());
  EXPECT_EQ(back.getGroupSummaries()->getName(), "sum");
  EXPECT_EQ(back.toJson().serialize(), group->toJson().serialize());
}

TEST(DerivedClasses, FieldDataWritesItsBucketsUnderTheirOwnKey) {
  Groups_field_data data;
  auto buckets = std::make_shared<Groups_bucket_summary_map>();
  buckets->setUserDefined(6000000000LL);
  data.setBuckets(buckets);
  data.setValues({sample(1, {"a"})});
  data.setName("cpu");
  auto body = std::make_shared<MultipartFormData>();
  data.toMultipart(body, "d");
  // The bucket summary is an object, so its part begins with buckets and not with d. The values
  // are a list, and the name is plain text, so both keep the prefix d.
  EXPECT_EQ(partNames(body),
            (std::vector<std::string>{"buckets.user_defined", "d.values", "d.name"}));

  Groups_field_data back;
  back.fromMultiPart(body, "d");
  ASSERT_TRUE(back.bucketsIsSet());
  EXPECT_EQ(back.getBuckets()->getUserDefined(), 6000000000LL);
  EXPECT_EQ(back.toJson().serialize(), data.toJson().serialize());

  // A set bucket summary with an empty pointer: null in JSON, no part.
  data.setBuckets(nullptr);
  // The key stays with null because the setter was called, even though it was given an empty
  // pointer. The other two fields are not affected.
  EXPECT_EQ(data.toJson().serialize(),
            R"({"buckets":null,"name":"cpu","values":[{"time":1,"values":["a"]}]})");
}

// ---- batches -------------------------------------------------------------------

namespace {

// The three entries cover a request with a body, one without, and a null. The action on failure is
// missing, so the read must leave its flag off.
const char* const kBatchRequest =
    R"({"api_request_list":[{"body":{"metadata":{"kind":"partner_server"},)"
    R"("spec":{"name":"backup","resources":{"vendor_name":"acme"}}},)"
    R"("operation":"POST","path_and_params":"/api/pemblor/v3/partner_servers"},)"
    R"({"operation":"DELETE","path_and_params":"/api/pemblor/v3/partner_servers/u1"},null],)"
    R"("api_version":"3.0","execution_order":"SEQUENTIAL"})";

// The first response holds a null member within its content and the second has content without
// members. Both forms must survive a read and a write.
const char* const kBatchResponse =
    R"({"api_response_list":[{"api_response":{"metadata":{"uuid":"u2"},"status":null},)"
    R"("path_and_params":"/api/pemblor/v3/partner_servers","status":"202"},)"
    R"({"api_response":{},"path_and_params":"/api/pemblor/v3/partner_servers/u1","status":"204"}]})";

}  // namespace

TEST(Batch, RequestWithFreeFormBodiesBuildsReadsAndWritesBack) {
  auto create = std::make_shared<Api_request>();
  create->setOperation("POST");
  create->setPathAndParams("/api/pemblor/v3/partner_servers");
  // getBody returns a reference, so the entry goes straight into the stored map and setBody is
  // never called on this request. Spec is added before metadata and is still expected after it.
  create->getBody()["spec"] = object(R"({"resources":{"vendor_name":"acme"},"name":"backup"})");
  create->getBody()["metadata"] = object(R"({"kind":"partner_server"})");
  auto remove = std::make_shared<Api_request>();
  remove->setOperation("DELETE");
  remove->setPathAndParams("/api/pemblor/v3/partner_servers/u1");
  Batch_request batch;
  batch.setExecutionOrder("SEQUENTIAL");
  batch.setApiVersion("3.0");
  batch.setApiRequestList({create, remove, nullptr});
  // Filling the map through the reference does not raise the flag. The body is written all the
  // same in the next check, so entries in the map are enough, and code must not rely on the flag
  // to learn whether there is a body.
  EXPECT_FALSE(create->bodyIsSet());
  EXPECT_EQ(batch.toJson().serialize(), kBatchRequest);

  value v = parse(kBatchRequest);
  Batch_request back;
  back.fromJson(v);
  EXPECT_TRUE(back.executionOrderIsSet());
  EXPECT_FALSE(back.actionOnFailureIsSet());
  ASSERT_EQ(back.getApiRequestList().size(), 3u);
  EXPECT_EQ(back.getApiRequestList()[2], nullptr);
  auto spec = back.getApiRequestList()[0]->getBody().at("spec");
  // getValue returns the member as a JSON value, so nested content of a free-form body stays
  // reachable without a class of its own.
  EXPECT_EQ(spec->getValue("resources").serialize(), R"({"vendor_name":"acme"})");
  EXPECT_EQ(back.toJson().serialize(), kBatchRequest);

  // In form data the list is one JSON part that carries the bodies.
  auto body = std::make_shared<MultipartFormData>();
  // With an empty prefix the names have no leading dot: execution_order, not .execution_order.
  batch.toMultipart(body, "");
  EXPECT_EQ(partNames(body),
            (std::vector<std::string>{"execution_order", "api_request_list", "api_version"}));
  Batch_request fromParts;
  fromParts.fromMultiPart(body, "");
  EXPECT_EQ(fromParts.toJson().serialize(), kBatchRequest);
}

TEST(Batch, ResponseWithFreeFormContentReadsAndWritesBack) {
  value v = parse(kBatchResponse);
  Batch_response reply;
  reply.fromJson(v);
  // Reading fills the list but leaves its flag off. To learn whether responses arrived, look at
  // the size of the list, as the next line does.
  EXPECT_FALSE(reply.apiResponseListIsSet());
  ASSERT_EQ(reply.getApiResponseList().size(), 2u);
  // A reference into the reply, valid as long as the reply keeps this element. The size is
  // asserted before the members are looked up.
  auto& content = reply.getApiResponseList()[0]->getApiResponse();
  ASSERT_EQ(content.size(), 2u);
  EXPECT_EQ(content.at("metadata")->getValue("uuid").as_string(), "u2");
  // A null member keeps its key and is stored as an empty pointer, so it is written as null again.
  // Looking up a member is therefore not enough: the pointer has to be tested before use.
  EXPECT_EQ(content.at("status"), nullptr);
  EXPECT_EQ(reply.toJson().serialize(), kBatchResponse);

  // The map part of one response: entries as key and value, null kept.
  auto body = std::make_shared<MultipartFormData>();
  reply.getApiResponseList()[0]->toMultipart(body, "r");
  EXPECT_EQ(partNames(body),
            (std::vector<std::string>{"r.status", "r.api_response", "r.path_and_params"}));
  // A map of objects becomes an array of key and value pairs in form data, while in JSON it is a
  // plain object. The two formats are not interchangeable.
  EXPECT_EQ(partText(body, "r.api_response"),
            R"([{"key":"metadata","value":{"uuid":"u2"}},{"key":"status","value":null}])");
  Api_response one;
  one.fromMultiPart(body, "r");
  EXPECT_EQ(one.toJson().serialize(), reply.getApiResponseList()[0]->toJson().serialize());

  // A member that is no object reads as an empty free-form object.
  value odd = parse(R"({"api_response":{"n":5,"a":[1]},"path_and_params":"/p","status":"200"})");
  Api_response oddOne;
  oddOne.fromJson(odd);
  // The members n and a keep their keys, but the 5 and the array are not kept: both come back as
  // {}. This differs from null, which stays null.
  EXPECT_EQ(oddOne.toJson().serialize(),
            R"({"api_response":{"a":{},"n":{}},"path_and_params":"/p","status":"200"})");
}

TEST(Batch, AResponseWithoutContentStopsTheRead) {
  value v = parse(
      R"({"api_response_list":[{"api_response":{},"path_and_params":"/a","status":"200"},)"
      R"({"path_and_params":"/b","status":"500"},{"api_response":{},"path_and_params":"/c","status":"200"}]})");
  // Declared outside the EXPECT_THROW so that its content can still be looked at after the
  // exception.
  Batch_response reply;
  EXPECT_THROW(reply.fromJson(v), web::json::json_exception);
  // The element before the failing one is kept; the one after it is not read.
  const auto& list = reply.getApiResponseList();
  // Asserted before list[0] is used, because the read was interrupted and the size cannot be taken
  // for granted.
  ASSERT_FALSE(list.empty());
  ASSERT_NE(list[0], nullptr);
  EXPECT_EQ(list[0]->getPathAndParams(), "/a");
  // Deliberately loose: the test does not fix how many entries the list has, and accepts an empty
  // pointer for the failed one. It merely requires that the response with path /c is not there.
  for (const auto& e : list) EXPECT_TRUE(!e || e->getPathAndParams() != "/c");

  // The body may be left out, as the second request of kBatchRequest shows, but when the key is
  // there with null the read raises.
  value nullBody = parse(R"({"body":null,"operation":"GET","path_and_params":"/x"})");
  Api_request request;
  EXPECT_THROW(request.fromJson(nullBody), web::json::json_exception);
  // The input holds GET, yet the operation is still empty. The body is thus read before the
  // operation, and the exception kept the later field from being stored.
  EXPECT_EQ(request.getOperation(), "");
}

// ---- checksum ------------------------------------------------------------------

TEST(Checksum, AlgorithmIsNullUntilReadThenAlwaysAnEmptyObject) {
  Checksum fresh;
  EXPECT_EQ(fresh.toJson().serialize(), R"({"checksum_algorithm":null,"checksum_value":""})");
  auto body = std::make_shared<MultipartFormData>();
  fresh.toMultipart(body, "c");
  // An empty pointer adds no part. The value is required and is written even though it is an empty
  // string.
  EXPECT_EQ(partNames(body), (std::vector<std::string>{"c.checksum_value"}));

  // Four kinds of input lead to the same result: null, a string, an object with a member, and no
  // key at all. The name sha256 is lost in both forms that carry it, so the algorithm cannot be
  // learned from this class after a read.
  for (const char* input : {R"({"checksum_algorithm":null,"checksum_value":"ab"})",
                            R"({"checksum_algorithm":"sha256","checksum_value":"ab"})",
                            R"({"checksum_algorithm":{"name":"sha256"},"checksum_value":"ab"})",
                            R"({"checksum_value":"ab"})"}) {
    SCOPED_TRACE(input);
    value v = parse(input);
    Checksum c;
    c.fromJson(v);
    EXPECT_EQ(c.toJson().serialize(), R"({"checksum_algorithm":{},"checksum_value":"ab"})");
  }

  value empty = value::object();
  Checksum fromEmpty;
  fromEmpty.fromJson(empty);
  // After a read the pointer is filled even when the input had no such key, so a filled pointer is
  // no proof that the input named an algorithm.
  EXPECT_NE(fromEmpty.getChecksumAlgorithm(), nullptr);
  // The read added both keys as null to the value of the caller. Code that sends or compares that
  // value afterwards would see the two extra members.
  EXPECT_EQ(empty.serialize(), R"({"checksum_algorithm":null,"checksum_value":null})");

  // Form data holds no algorithm part, yet reading stores a new algorithm.
  Checksum fromParts;
  fromParts.fromMultiPart(body, "c");
  // Optional selectors of a query stay unset when their part is missing, but this required field
  // is created anew. The output therefore changes from null in the original to {} in the copy.
  EXPECT_EQ(fromParts.toJson().serialize(), R"({"checksum_algorithm":{},"checksum_value":""})");
}
