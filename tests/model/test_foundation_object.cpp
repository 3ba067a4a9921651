// Object: the free-form model holding one JSON object.
#include <gtest/gtest.h>

#include <string>

#include <cpprest/json.h>

#include "model/ModelBase.h"
#include "model/MultipartFormData.h"
#include "model/Object.h"

using io::swagger::client::model::ModelBase;
using io::swagger::client::model::MultipartFormData;
using io::swagger::client::model::Object;
using web::json::value;

namespace {

// The name is used whole, with no prefix added, so a caller reading under "p" has to pass
// "p.object" itself.
std::shared_ptr<MultipartFormData> bodyWith(const std::string& name, const std::string& text) {
  auto body = std::make_shared<MultipartFormData>("BND");
  body->add(ModelBase::toHttpContent(name, text, "application/json"));
  return body;
}

}  // namespace

TEST(Object, WritesItsValueAsOneJsonPartUnderThePrefix) {
  Object object;
  EXPECT_EQ(object.toJson().serialize(), "{}");
  // A prefix that already ends in a dot must not get a second one, so "policy" and "policy." both
  // lead to "policy.object", while an empty prefix adds no dot at all.
  const std::pair<const char*, const char*> cases[] = {
      {"", "object"}, {"policy", "policy.object"}, {"policy.", "policy.object"}};
  for (const auto& c : cases) {
    auto body = std::make_shared<MultipartFormData>("BND");
    object.toMultipart(body, c.first);
    auto content = body->getContent(c.second);
    ASSERT_NE(content, nullptr) << c.first;
    EXPECT_EQ(content->getContentType(), "application/json");
    EXPECT_EQ(ModelBase::stringFromHttpContent(content), "{}");
  }
}

TEST(Object, SetValueKeepsOneMemberPerKeyInKeyOrder) {
  Object object;
  object.setValue("b", value::number(1));
  object.setValue("a", value::string("x"));
  // Setting "b" again replaces 1 with 2 instead of adding a second member, and "a" is written
  // first although it was set later.
  object.setValue("b", value::number(2));
  EXPECT_EQ(object.toJson().serialize(), R"({"a":"x","b":2})");
  EXPECT_EQ(object.getValue("b").serialize(), "2");
  EXPECT_THROW(object.getValue("c"), web::json::json_exception);
}

TEST(Object, FromJsonTakesAnIndependentCopyOfObjectsOnly) {
  Object object;
  // Starting with a member tells an ignored value from one that resets the object: either would
  // leave "{}" if it began empty.
  object.setValue("keep", value::boolean(true));
  for (const char* text : {"[1]", "\"s\"", "3", "true", "null"}) {
    value other = value::parse(text);
    object.fromJson(other);
    EXPECT_EQ(object.toJson().serialize(), R"({"keep":true})") << text;
    EXPECT_EQ(other.serialize(), text);
  }
  value given = value::parse(R"({"a":1})");
  object.fromJson(given);
  // Changes made on either side after the call must not reach the other: "a" becomes 2 only in
  // given, and "b" below appears only in object.
  given["a"] = value::number(2);
  EXPECT_EQ(object.toJson().serialize(), R"({"a":1})");
  object.setValue("b", value::null());
  EXPECT_EQ(given.serialize(), R"({"a":2})");
}

TEST(Object, FromMultiPartTakesAnyParsedValueAndKeepsItsOwnOtherwise) {
  Object object;
  object.setValue("keep", value::number(1));
  const std::string kept = R"({"keep":1})";

  object.fromMultiPart(bodyWith("other", "[1]"), "");
  EXPECT_EQ(object.toJson().serialize(), kept);
  // The parse error reaches the caller, and the old value must survive it, so the text has to be
  // parsed before the value is replaced.
  EXPECT_THROW(object.fromMultiPart(bodyWith("object", "{not json"), ""),
               web::json::json_exception);
  EXPECT_EQ(object.toJson().serialize(), kept);

  object.fromMultiPart(bodyWith("p.object", R"({"z":[true]})"), "p");
  EXPECT_EQ(object.toJson().serialize(), R"({"z":[true]})");

  // Unlike fromJson, this path accepts an array. Access by key then throws, and the failed
  // setValue leaves the array as it was.
  object.fromMultiPart(bodyWith("object", "[1,2]"), "");
  EXPECT_EQ(object.toJson().serialize(), "[1,2]");
  EXPECT_THROW(object.getValue("a"), web::json::json_exception);
  EXPECT_THROW(object.setValue("a", value::number(1)), web::json::json_exception);
  EXPECT_EQ(object.toJson().serialize(), "[1,2]");

  // A null is taken too, replacing the array, but setValue can turn it into an object with its
  // first member.
  object.fromMultiPart(bodyWith("object", "null"), "");
  object.setValue("a", value::number(1));
  EXPECT_EQ(object.toJson().serialize(), R"({"a":1})");
}

TEST(Object, RoundTripsThroughFormDataAsANestedChild) {
  Object original;
  original.setValue("n", value::parse(R"({"y":[1,"two"]})"));
  auto body = std::make_shared<MultipartFormData>("BND");
  // Written with a trailing dot and read back without one, so both spellings must name the same
  // part.
  original.toMultipart(body, "user_defined.");
  EXPECT_TRUE(body->hasContent("user_defined.object"));
  Object back;
  back.fromMultiPart(body, "user_defined");
  EXPECT_EQ(back.toJson().serialize(), original.toJson().serialize());
}
