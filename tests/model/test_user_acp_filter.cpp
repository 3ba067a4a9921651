// The entity filter, user and access control policy families: replies read
// into new instances and written back, and the places where these families'
// fields (presence, kind, nesting, declaration order) decide what is read and
// written.

#include "model/Access_Control_Policy_Resources.h"
#include "model/Access_control_policy_def_status.h"
#include "model/Access_control_policy_detail.h"
#include "model/Access_control_policy_intent_resource.h"
#include "model/Access_control_policy_intent_response.h"
#include "model/Access_control_policy_list_intent_response.h"
#include "model/Entity_filter_expression.h"
#include "model/Entity_filter_expression_left_hand_side.h"
#include "model/Filter.h"
#include "model/MultipartFormData.h"
#include "model/Right_hand_side.h"
#include "model/Role.h"
#include "model/Role_Resources.h"
#include "model/Role_reference.h"
#include "model/Scope_filter_expression.h"
#include "model/User_def_status.h"
#include "model/User_info.h"
#include "model/User_intent_resource.h"
#include "model/User_intent_response.h"
#include "model/User_list_intent_response.h"
#include "model/User_metadata.h"
#include "model/User_status_resource.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ModelTestSupport.h"

using namespace io::swagger::client::model;
using pemblor::test::readNew;
using web::json::value;

namespace {

// A body that remembers the names of the parts in the order they were added.
class RecordingBody : public MultipartFormData {
 public:
  // The base class needs a boundary, but these tests compare part names and parts read back, so
  // its text has no effect on them.
  RecordingBody() : MultipartFormData("boundary") {}
  // The write code holds the body as a MultipartFormData pointer and reaches this override through
  // the virtual call. The name is noted first and the part is then passed on, so the same body can
  // later be handed to fromMultiPart. A null part is not noted but is still forwarded, which
  // leaves its handling to the base class.
  void add(std::shared_ptr<HttpContent> content) override {
    if (content) names.push_back(content->getName());
    MultipartFormData::add(content);
  }
  // Names are kept as they come, with no sorting or merging, so a part added twice would show up
  // twice and a changed write order would fail the comparison.
  std::vector<std::string> names;
};

// ---- entity filters ---------------------------------------------------------

// A filter as a policy carries it, in the written member order. The category
// "Unassigned" holds an empty list, which travels as null.
const char* const kFilter =
    R"({"entity_filter_expression_list":[)"
    R"({"left_hand_side":{"entity_type":"mount_target"},"operator":"IN",)"
    R"("right_hand_side":{"categories":{"Department":["Eng","Ops"],"Unassigned":null},)"
    R"("collection":"SELF_OWNED","uuid_list":["mt-1","mt-2"]}},)"
    R"(null],)"
    R"("scope_filter_expression_list":[{"left_hand_side":"PROJECT","operator":"IN",)"
    R"("right_hand_side":{"uuid_list":["p-1"]}}]})";

// The input is already in the form the writer produces, with keys in sorted order and no unknown
// members, so the same constant serves as input and as expected output. A key added to it out of
// order would break the last comparison.
TEST(EntityFilter, ReadsAndWritesBackExactly) {
  auto filter = readNew<Filter>(kFilter);

  auto& entities = filter->getEntityFilterExpressionList();
  ASSERT_EQ(entities.size(), 2u);
  // A null in the list becomes an empty pointer and keeps its index, so code that walks the list
  // must check each element before using it.
  EXPECT_EQ(entities[1], nullptr);
  auto expr = entities[0];
  EXPECT_EQ(expr->getOperator(), "IN");
  auto lhs = expr->getLeftHandSide();
  ASSERT_NE(lhs, nullptr);
  EXPECT_TRUE(lhs->entityTypeIsSet());
  EXPECT_EQ(lhs->getEntityType(), "mount_target");
  EXPECT_FALSE(lhs->allEntityTypesIsSet());

  auto rhs = expr->getRightHandSide();
  ASSERT_NE(rhs, nullptr);
  EXPECT_EQ(rhs->getCollection(), "SELF_OWNED");
  auto& categories = rhs->getCategories();
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories.at("Department"), (std::vector<std::string>{"Eng", "Ops"}));
  // The null category stays in the map as a key with an empty list. Dropping it would lose the
  // name "Unassigned" and make the size above 1.
  EXPECT_TRUE(categories.at("Unassigned").empty());
  EXPECT_EQ(rhs->getUuidList(), (std::vector<std::string>{"mt-1", "mt-2"}));
  // Two categories were read, yet the flag is still false. After a JSON read, the content of the
  // map shows whether there is anything in it, not categoriesIsSet().
  EXPECT_FALSE(rhs->categoriesIsSet());

  // Reading a list never sets its flag; the list is written back all the same.
  EXPECT_FALSE(filter->scopeFilterExpressionListIsSet());
  auto& scopes = filter->getScopeFilterExpressionList();
  ASSERT_EQ(scopes.size(), 1u);
  // Taking the result as a std::string pins the type: this side is plain text, whereas the entity
  // expression's left-hand side is a nested record. If it became a record too, this line would no
  // longer compile.
  const std::string scopeLhs = scopes[0]->getLeftHandSide();
  EXPECT_EQ(scopeLhs, "PROJECT");
  EXPECT_EQ(scopes[0]->getOperator(), "IN");

  EXPECT_EQ(filter->toJson().serialize(), kFilter);
}

// The word operator is a C++ keyword, so no field or parameter can carry the JSON key's name as it
// stands. This test checks that the accessors and the written key agree nonetheless.
TEST(EntityFilter, OperatorAccessors) {
  Entity_filter_expression entity;
  entity.setOperator("NOT_IN");
  EXPECT_EQ(entity.getOperator(), "NOT_IN");
  Scope_filter_expression scope;
  scope.setOperator("IN");
  scope.setLeftHandSide("CLUSTER");
  // The right-hand side was not set and is written as null rather than left out, because it is
  // required. The same goes for both sides of the default entity expression below, whose operator
  // is written as an empty string.
  EXPECT_EQ(scope.toJson().serialize(),
            R"({"left_hand_side":"CLUSTER","operator":"IN","right_hand_side":null})");
  EXPECT_EQ(Entity_filter_expression().toJson().serialize(),
            R"({"left_hand_side":null,"operator":"","right_hand_side":null})");
}

TEST(EntityFilter, CategoryListsEmptyAsNull) {
  Right_hand_side rhs;
  // The keys are given as b, a and come out as a, b, since the order of insertion is not kept. The
  // empty list under "a" is still written, as null, because the key itself carries meaning.
  rhs.setCategories({{"b", {"x"}}, {"a", {}}});
  EXPECT_EQ(rhs.toJson().serialize(), R"({"categories":{"a":null,"b":["x"]}})");

  // An empty array reads as an empty list too, and goes back out as null;
  // a non-string element reads as the empty string.
  auto read = readNew<Right_hand_side>(R"({"categories":{"a":[],"b":["s",7],"c":null}})");
  EXPECT_TRUE(read->getCategories().at("a").empty());
  EXPECT_EQ(read->getCategories().at("b"), (std::vector<std::string>{"s", ""}));
  EXPECT_TRUE(read->getCategories().at("c").empty());
  EXPECT_EQ(read->toJson().serialize(), R"({"categories":{"a":null,"b":["s",""],"c":null}})");

  // Unlike a category's list, an empty uuid list is left out.
  Right_hand_side only;
  // The setter has been called, yet no uuid_list is written. For an optional list the content
  // decides, not the call.
  only.setUuidList({});
  only.setCollection("ALL");
  EXPECT_EQ(only.toJson().serialize(), R"({"collection":"ALL"})");
}

TEST(EntityFilter, MalformedInputRaises) {
  // Each case puts the wrong kind where a container is expected: text for a category's list, an
  // array for the category map, text for the uuid list. Such input raises, unlike a wrong kind
  // inside a list of strings, which reads as an empty string.
  const char* const cases[] = {
      R"({"categories":{"a":"text"}})",
      R"({"categories":["a"]})",
      R"({"uuid_list":"u-1"})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(readNew<Right_hand_side>(text), web::json::json_exception);
  }
  // The entity list is required: missing, it reads as null, which is no array.
  EXPECT_THROW(readNew<Filter>("{}"), web::json::json_exception);
  // The required entity list is present and valid here, so the exception can come only from the
  // scope list being an object instead of an array.
  EXPECT_THROW(
      readNew<Filter>(R"({"entity_filter_expression_list":[],"scope_filter_expression_list":{}})"),
      web::json::json_exception);
}

TEST(EntityFilter, RequiredAndOptionalMembers) {
  // The two lists of a filter differ when empty: the required entity list is written as [], while
  // the optional scope list is left out.
  EXPECT_EQ(Filter().toJson().serialize(), R"({"entity_filter_expression_list":[]})");

  // Both sides of an expression are required: absent, they are read from
  // null into new, empty records.
  value in = value::parse(R"({"operator":"EQ"})");
  Entity_filter_expression expr;
  expr.fromJson(in);
  ASSERT_NE(expr.getLeftHandSide(), nullptr);
  ASSERT_NE(expr.getRightHandSide(), nullptr);
  EXPECT_EQ(expr.toJson().serialize(),
            R"({"left_hand_side":{},"operator":"EQ","right_hand_side":{}})");
  // Reading changes the value passed in: each missing required key is added to it as null. Here
  // the input had one member and ends up with three, so a caller that needs the parsed text
  // unchanged must copy it first.
  EXPECT_EQ(in.serialize(), R"({"left_hand_side":null,"operator":"EQ","right_hand_side":null})");

  // The scope expression's left-hand side is a string: a non-string reads empty.
  auto scope =
      readNew<Scope_filter_expression>(R"({"left_hand_side":{"entity_type":"x"},"operator":"IN"})");
  EXPECT_EQ(scope->getLeftHandSide(), "");
  ASSERT_NE(scope->getRightHandSide(), nullptr);
}

TEST(EntityFilter, FormDataInDeclarationOrder) {
  auto rhs = std::make_shared<Right_hand_side>();
  rhs->setCollection("ALL");
  rhs->setCategories({{"Department", {"Eng"}}, {"Unassigned", {}}});
  rhs->setUuidList({"p-1"});
  Scope_filter_expression scope;
  scope.setOperator("IN");
  scope.setLeftHandSide("PROJECT");
  scope.setRightHandSide(rhs);

  auto body = std::make_shared<RecordingBody>();
  scope.toMultipart(body, "");
  // Parts follow the order in which the fields are declared, not the sorted order of the JSON
  // keys: operator comes before left_hand_side, and collection before categories. With an empty
  // prefix the expression's own fields have bare names, while the fields of the nested side are
  // spread out under "right_hand_side.".
  EXPECT_EQ(body->names,
            (std::vector<std::string>{"operator", "left_hand_side", "right_hand_side.collection",
                                      "right_hand_side.categories", "right_hand_side.uuid_list"}));

  Scope_filter_expression back;
  // The prefix must be the one used for writing, because the parts are looked up by name.
  // Comparing both JSON texts afterwards checks every written field at once.
  back.fromMultiPart(body, "");
  EXPECT_EQ(back.toJson().serialize(), scope.toJson().serialize());
  // The JSON comparison would already fail if the key were lost; this line shows that the empty
  // list also survives the trip through a form data part.
  EXPECT_TRUE(back.getRightHandSide()->getCategories().at("Unassigned").empty());

  // The nested sides take their literal prefixes, whatever the expression's own.
  auto lhs = std::make_shared<Entity_filter_expression_left_hand_side>();
  lhs->setAllEntityTypes("true");
  lhs->setEntityType("vm");
  Entity_filter_expression entity;
  entity.setOperator("IN");
  entity.setLeftHandSide(lhs);
  auto entityBody = std::make_shared<RecordingBody>();
  entity.toMultipart(entityBody, "expr");
  // The right-hand side was not set, so its empty pointer adds no part. In JSON the same state is
  // written as null, so the two formats do not show an unset side in the same way.
  EXPECT_EQ(entityBody->names,
            (std::vector<std::string>{"expr.operator", "left_hand_side.all_entity_types",
                                      "left_hand_side.entity_type"}));
}

// ---- users ------------------------------------------------------------------

// A user reply; "spec" and the status's "description" are not members of the
// user family and are dropped.
const char* const kUserReplyIn =
    R"({"api_version":"3.0",)"
    R"("metadata":{"categories":{"Team":"Backup"},"creation_time":"2024-03-01T10:00:00Z","kind":"user",)"
    R"("owner_reference":{"kind":"user","name":"admin","uuid":"u-0"},"spec_version":2,"uuid":"u-1"},)"
    R"("spec":{"name":"jdoe","resources":{}},)"
    R"("status":{"description":"ignored","message_list":[{"message":"synced","reason":"OK"}],"name":"jdoe",)"
    R"("resources":{"access_control_policy_reference_list":[)"
    R"({"kind":"access_control_policy","name":"Backup admins","uuid":"acp-1"},null],)"
    R"("display_name":"J. Doe","user_type":"LDAP"},"state":"COMPLETE"}})";
// This must be kept in step with kUserReplyIn, from which it differs only by the missing "spec"
// and "description". Members the classes do not know are not stored, so a read followed by a write
// loses them without an error.
const char* const kUserReplyOut =
    R"({"api_version":"3.0",)"
    R"("metadata":{"categories":{"Team":"Backup"},"creation_time":"2024-03-01T10:00:00Z","kind":"user",)"
    R"("owner_reference":{"kind":"user","name":"admin","uuid":"u-0"},"spec_version":2,"uuid":"u-1"},)"
    R"("status":{"message_list":[{"message":"synced","reason":"OK"}],"name":"jdoe",)"
    R"("resources":{"access_control_policy_reference_list":[)"
    R"({"kind":"access_control_policy","name":"Backup admins","uuid":"acp-1"},null],)"
    R"("display_name":"J. Doe","user_type":"LDAP"},"state":"COMPLETE"}})";

TEST(UserReply, ReadsAndWritesBackWithoutSpecOrDescription) {
  auto reply = readNew<User_intent_response>(kUserReplyIn);

  EXPECT_EQ(reply->getApiVersion(), "3.0");
  // Reading a nested record sets its flag, in contrast to lists, whose flag is checked as false
  // further down. The assertion also stops the test before the status pointer is used if nothing
  // was read.
  ASSERT_TRUE(reply->statusIsSet());
  auto status = reply->getStatus();
  EXPECT_EQ(status->getName(), "jdoe");
  EXPECT_EQ(status->getState(), "COMPLETE");
  auto resources = status->getResources();
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->getDisplayName(), "J. Doe");
  EXPECT_EQ(resources->getUserType(), "LDAP");
  auto& policies = resources->getAccessControlPolicyReferenceList();
  ASSERT_EQ(policies.size(), 2u);
  EXPECT_EQ(policies[0]->getUuid(), "acp-1");
  EXPECT_EQ(policies[1], nullptr);
  EXPECT_FALSE(resources->accessControlPolicyReferenceListIsSet());

  auto meta = reply->getMetadata();
  EXPECT_EQ(meta->getKind(), "user");
  EXPECT_EQ(meta->getOwnerReference()->getName(), "admin");

  EXPECT_EQ(reply->toJson().serialize(), kUserReplyOut);
}

TEST(UserReply, ListWithNullEntity) {
  const char* const text =
      R"({"api_version":"3.0","entities":[null,)"
      R"({"metadata":{"kind":"user","uuid":"u-2"},"status":{"name":"ops","resources":{}}}],)"
      R"("metadata":{"kind":"user","length":20,"offset":0,"total_matches":1}})";
  auto list = readNew<User_list_intent_response>(text);
  auto& entities = list->getEntities();
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0], nullptr);
  // An entity inside a list may lack api_version and then leaves it out when written. In a single
  // reply the member is required and is written even when empty.
  EXPECT_FALSE(entities[1]->apiVersionIsSet());
  EXPECT_EQ(list->getMetadata()->getTotalMatches(), 1);
  // The empty "resources" object is written back as {} because a status requires it, and the null
  // entity keeps its place at index 0.
  EXPECT_EQ(list->toJson().serialize(), text);
}

TEST(UserReply, RequiredMembersOfTheIntentRecords) {
  // Each record is built inside a function that the loop calls after SCOPED_TRACE, so a failure or
  // an exception while writing is reported with the name of its case.
  struct Case {
    const char* what;
    std::function<std::string()> written;
    const char* expected;
  };
  // The cases contrast a new record with one read from {}. A required nested record starts as an
  // empty pointer and is written as null; after reading {} it exists and writes its own required
  // members. So "metadata":null becomes "metadata":{"kind":""}.
  const Case cases[] = {
      {"def status", [] { return User_def_status().toJson().serialize(); },
       R"({"name":"","resources":null})"},
      {"intent resource", [] { return User_intent_resource().toJson().serialize(); },
       R"({"metadata":null})"},
      {"intent response", [] { return User_intent_response().toJson().serialize(); },
       R"({"api_version":"","metadata":null})"},
      {"list response", [] { return User_list_intent_response().toJson().serialize(); },
       R"({"api_version":"","metadata":null})"},
      {"status resource", [] { return User_status_resource().toJson().serialize(); }, "{}"},
      {"def status read from {}",
       [] { return readNew<User_def_status>("{}")->toJson().serialize(); },
       R"({"name":"","resources":{}})"},
      {"response read from {}",
       [] { return readNew<User_intent_response>("{}")->toJson().serialize(); },
       R"({"api_version":"","metadata":{"kind":""}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.written(), c.expected);
  }
}

TEST(UserReply, FormDataPrefixes) {
  auto resources = std::make_shared<User_status_resource>();
  resources->setDisplayName("J. Doe");
  auto status = std::make_shared<User_def_status>();
  status->setName("jdoe");
  status->setResources(resources);
  auto meta = std::make_shared<User_metadata>();
  meta->setKind("user");
  User_intent_response reply;
  reply.setStatus(status);
  reply.setApiVersion("3.0");
  reply.setMetadata(meta);

  auto body = std::make_shared<RecordingBody>();
  reply.toMultipart(body, "reply");
  // The given prefix applies to the reply's own fields, here api_version. Nested records use their
  // literal names and these do not chain: the display name travels as "resources.display_name",
  // not as "reply.status.resources.display_name". The status comes first because of its place in
  // the declaration, not because it was set first.
  EXPECT_EQ(body->names, (std::vector<std::string>{"status.name", "resources.display_name",
                                                   "reply.api_version", "metadata.kind"}));
}

// ---- access control policies --------------------------------------------------

// A policy reply: the role it grants, two users (one a null entry) and a filter.
const char* const kPolicyReply =
    R"({"api_version":"3.0",)"
    R"("metadata":{"kind":"access_control_policy","name":"Backup admins","uuid":"acp-1"},)"
    R"("status":{"description":"who may back up","name":"Backup admins",)"
    R"("resources":{"filter_list":[{"entity_filter_expression_list":[)"
    R"({"left_hand_side":{"entity_type":"mount_target"},"operator":"IN",)"
    R"("right_hand_side":{"categories":{"Site":["north"]}}}]}],)"
    R"("role_reference":{"kind":"role","name":"Backup admin","uuid":"r-1"},)"
    R"("user_reference_list":[{"kind":"user","name":"jdoe","uuid":"u-1"},null]},)"
    R"("state":"COMPLETE"}})";

TEST(AccessControlPolicyReply, ReadsAndWritesBackExactly) {
  auto reply = readNew<Access_control_policy_intent_response>(kPolicyReply);

  ASSERT_TRUE(reply->statusIsSet());
  auto status = reply->getStatus();
  // The name of a policy's status is optional and has a flag, which reading sets. The user's
  // status has a required name instead, which is written even when empty.
  EXPECT_TRUE(status->nameIsSet());
  EXPECT_EQ(status->getName(), "Backup admins");
  EXPECT_EQ(status->getDescription(), "who may back up");
  auto resources = status->getResources();
  ASSERT_NE(resources, nullptr);
  ASSERT_TRUE(resources->roleReferenceIsSet());
  EXPECT_EQ(resources->getRoleReference()->getUuid(), "r-1");
  auto& users = resources->getUserReferenceList();
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0]->getName(), "jdoe");
  EXPECT_EQ(users[1], nullptr);
  EXPECT_FALSE(resources->userReferenceListIsSet());
  ASSERT_EQ(resources->getFilterList().size(), 1u);
  // Using at(0) turns an empty expression list into an exception, which fails the test cleanly;
  // operator[] on an empty vector would be undefined behaviour.
  auto expr = resources->getFilterList()[0]->getEntityFilterExpressionList().at(0);
  EXPECT_EQ(expr->getRightHandSide()->getCategories().at("Site"),
            (std::vector<std::string>{"north"}));
  EXPECT_EQ(reply->getMetadata()->getUuid(), "acp-1");

  EXPECT_EQ(reply->toJson().serialize(), kPolicyReply);
}

TEST(AccessControlPolicyReply, NoSpecAndAnOptionalName) {
  // "spec" is no member of this family; "name" of the status may be absent.
  auto entity = readNew<Access_control_policy_intent_resource>(
      R"({"metadata":{"kind":"access_control_policy"},"spec":{"name":"x","resources":{}},)"
      R"("status":{"resources":{"role_reference":null}}})");
  ASSERT_TRUE(entity->statusIsSet());
  EXPECT_FALSE(entity->getStatus()->nameIsSet());
  // A null role reference leaves the field as it was: unset.
  EXPECT_FALSE(entity->getStatus()->getResources()->roleReferenceIsSet());
  // Three rules meet in this text: the unknown "spec" is gone, the null role reference is left out
  // because its flag stayed unset, and "resources" remains as {} because it is required.
  EXPECT_EQ(entity->toJson().serialize(),
            R"({"metadata":{"kind":"access_control_policy"},"status":{"resources":{}}})");

  struct Case {
    const char* what;
    std::function<std::string()> written;
    const char* expected;
  };
  const Case cases[] = {
      {"def status", [] { return Access_control_policy_def_status().toJson().serialize(); },
       R"({"resources":null})"},
      {"intent resource",
       [] { return Access_control_policy_intent_resource().toJson().serialize(); },
       R"({"metadata":null})"},
      {"intent response",
       [] { return Access_control_policy_intent_response().toJson().serialize(); },
       R"({"api_version":"","metadata":null})"},
      {"list response",
       [] { return Access_control_policy_list_intent_response().toJson().serialize(); },
       R"({"api_version":"","metadata":null})"},
      {"resources", [] { return Access_Control_Policy_Resources().toJson().serialize(); }, "{}"},
      {"detail", [] { return Access_control_policy_detail().toJson().serialize(); }, "{}"},
      {"empty name",
       [] {
         // An optional string follows its flag, not its content: once set, even an empty name is
         // written. Lists work the other way round, where an empty optional list is left out.
         Access_control_policy_def_status s;
         s.setName("");
         return s.toJson().serialize();
       },
       R"({"name":"","resources":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.written(), c.expected);
  }
}

// The policies that apply to a user, each with its role in full.
const char* const kUserInfo =
    R"({"access_control_policy_list":[)"
    R"({"filter_list":[{"entity_filter_expression_list":[]}],)"
    R"("role":{"description":"backs up shares","name":"Backup admin",)"
    R"("resources":{"permission_reference_list":[{"kind":"permission","uuid":"perm-1"}]}}},)"
    R"(null],)"
    R"("user_legacy_name":"DOMAIN\\jdoe"})";

TEST(AccessControlPolicyReply, UserInfoWithRoles) {
  auto info = readNew<User_info>(kUserInfo);
  // This is a reference to the list held by info, not a copy, so info has to stay alive until the
  // last use of policies at the end of the test.
  auto& policies = info->getAccessControlPolicyList();
  ASSERT_EQ(policies.size(), 2u);
  EXPECT_EQ(policies[1], nullptr);
  ASSERT_TRUE(policies[0]->roleIsSet());
  auto role = policies[0]->getRole();
  EXPECT_EQ(role->getName(), "Backup admin");
  EXPECT_EQ(role->getResources()->getPermissionReferenceList().at(0)->getUuid(), "perm-1");
  // The raw literal in kUserInfo holds two backslashes, which JSON decodes to one; the ordinary
  // literal here also stands for one. Writing escapes it again, so the round trip matches.
  EXPECT_EQ(info->getUserLegacyName(), "DOMAIN\\jdoe");
  EXPECT_EQ(info->toJson().serialize(), kUserInfo);

  // The role travels in form data under its literal prefix, its resources
  // under theirs.
  auto body = std::make_shared<RecordingBody>();
  policies[0]->toMultipart(body, "detail");
  // The role's fields come before filter_list although "filter_list" sorts first in JSON, and
  // within the role its resources come before the description. Only filter_list belongs to the
  // detail itself and takes the "detail" prefix.
  EXPECT_EQ(body->names,
            (std::vector<std::string>{"role.name", "resources.permission_reference_list",
                                      "role.description", "detail.filter_list"}));
  Access_control_policy_detail back;
  back.fromMultiPart(body, "detail");
  EXPECT_TRUE(back.roleIsSet());
  EXPECT_EQ(back.toJson().serialize(), policies[0]->toJson().serialize());
}

// A nested record and a list travel differently: the role reference is spread over one part per
// field, while each list goes into a single part whatever its length. The role's name was not set
// and therefore has no part.
TEST(AccessControlPolicyReply, ResourcesFormData) {
  auto roleRef = std::make_shared<Role_reference>();
  roleRef->setKind("role");
  roleRef->setUuid("r-1");
  auto user = std::make_shared<User_reference>();
  user->setKind("user");
  user->setUuid("u-1");
  Access_Control_Policy_Resources resources;
  resources.setRoleReference(roleRef);
  resources.setUserReferenceList({user});
  // The filter itself is empty, but the list has one element, so the part is written. That element
  // comes back as a filter with its required, empty entity list.
  resources.setFilterList({std::make_shared<Filter>()});

  auto body = std::make_shared<RecordingBody>();
  resources.toMultipart(body, "resources");
  EXPECT_EQ(body->names,
            (std::vector<std::string>{"role_reference.kind", "role_reference.uuid",
                                      "resources.user_reference_list", "resources.filter_list"}));
  Access_Control_Policy_Resources back;
  back.fromMultiPart(body, "resources");
  // The flag is set from the presence of parts under "role_reference.", so a role reference that
  // wrote no parts could not be recognised here.
  EXPECT_TRUE(back.roleReferenceIsSet());
  EXPECT_EQ(
      back.toJson().serialize(),
      R"({"filter_list":[{"entity_filter_expression_list":[]}],"role_reference":{"kind":"role","uuid":"r-1"},)"
      R"("user_reference_list":[{"kind":"user","uuid":"u-1"}]})");
}

}  // namespace
