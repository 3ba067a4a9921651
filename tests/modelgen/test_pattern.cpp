// The generated model pattern: the shared value types and a test-only class
// that holds every field kind, required and optional.

#include "Message_resource.h"
#include "MultipartFormData.h"
#include "Object.h"
#include "Pattern_alias.h"
#include "Pattern_all.h"
#include "Pattern_derived.h"
#include "Sort_order.h"
#include "User_reference.h"

#include <gtest/gtest.h>

#include "../model/ModelTestSupport.h"

using namespace io::swagger::client::model;
using pemblor::test::parse;
using pemblor::test::partNames;
using web::json::value;

namespace {

// Comparing serialised text checks kinds, key order and the absence of extra members in one step,
// which separate getters would not.
std::string text(const value& v) { return v.serialize(); }

// An empty label means that setLabel is not called, so child("e") writes {"kind":"e"} without a
// label key. A test that needs a label that is set but empty has to call setLabel itself.
std::shared_ptr<Pattern_child> child(const std::string& kind, const std::string& label = "") {
  auto c = std::make_shared<Pattern_child>();
  c->setKind(kind);
  if (!label.empty()) c->setLabel(label);
  return c;
}

// A Pattern_all with every field, required and optional, holding a value.
std::shared_ptr<Pattern_all> fullModel() {
  auto m = std::make_shared<Pattern_all>();
  m->setName("n");
  // The note is empty but set, so it must appear in the output as "note":"". This catches a writer
  // that goes by the content of a string instead of its flag.
  m->setNote("");
  m->setCount(-7);
  m->setLimit(2147483647);
  // This is 2^53 + 1, the first positive integer a double cannot hold. If the value passed through
  // a double on its way, it would come back as 9007199254740992 and the comparison would fail.
  m->setSize(9007199254740993LL);
  m->setTotal(-9007199254740993LL);
  m->setIsOn(true);
  m->setIsOff(false);
  m->setCreated(
      utility::datetime::from_string("2026-12-21T10:00:00Z", utility::datetime::ISO_8601));
  m->setUpdated(
      utility::datetime::from_string("2026-12-22T11:30:15Z", utility::datetime::ISO_8601));
  m->setChild(child("c", "l"));
  m->setExtra(child("e"));
  m->setTags({"t1", "t2"});
  m->setLabels({"x"});
  m->setChildren({child("a"), nullptr});
  m->setOthers({child("o")});
  // The keys are inserted as b, a and are expected as a, b in kFullJson and in the form data part,
  // so neither output may depend on the order of insertion.
  m->setAttrs({{"b", "2"}, {"a", "1"}});
  m->setProps({{"p", "q"}});
  m->setGroups({{"g", {"1", "2"}}, {"none", {}}});
  m->setSets({{"s", {"z"}}});
  m->setNamed({{"k", child("named")}, {"null", nullptr}});
  m->setAliases({{"al", child("alias")}});
  m->setOperator("==");
  auto free = std::make_shared<Object>();
  free->setValue("any", value::number(1));
  m->setFree(free);
  return m;
}

// The keys stand in sorted order, as the JSON library writes them, not in the order of the setters
// above. A field added to fullModel() needs its text inserted here at its sorted place.
const char* const kFullJson =
    R"({"aliases":{"al":{"kind":"alias"}},"attrs":{"a":"1","b":"2"},"child":{"kind":"c","label":"l"},)"
    R"("children":[{"kind":"a"},null],"count":-7,"created":"2026-12-21T10:00:00Z","extra":{"kind":"e"},)"
    R"("free":{"any":1},"groups":{"g":["1","2"],"none":null},"is_off":false,"is_on":true,"labels":["x"],)"
    R"("limit":2147483647,"name":"n","named":{"k":{"kind":"named"},"null":null},"note":"","operator":"==",)"
    R"("others":[{"kind":"o"}],"props":{"p":"q"},"sets":{"s":["z"]},"size":9007199254740993,"tags":["t1","t2"],)"
    R"("total":-9007199254740993,"updated":"2026-12-22T11:30:15Z"})";

}  // namespace

TEST(Pattern, DefaultConstructionWritesOnlyRequiredFields) {
  Pattern_all m;
  // Required fields are written with their defaults: an unset nested model as null, containers as
  // [] or {}, and the date as 1601-01-01, which is where the library's datetime starts counting at
  // zero.
  EXPECT_EQ(text(m.toJson()),
            R"({"attrs":{},"child":null,"children":[],"count":0,"created":"1601-01-01T00:00:00Z",)"
            R"("groups":{},"is_on":false,"name":"","named":{},"size":0,"tags":[]})");
  EXPECT_EQ(text(Message_resource().toJson()), R"({"message":"","reason":""})");
  EXPECT_EQ(text(Sort_order().toJson()), "{}");
}

TEST(Pattern, EveryKindRoundTripsThroughJson) {
  auto m = fullModel();
  EXPECT_EQ(text(m->toJson()), kFullJson);

  value in = parse(kFullJson);
  Pattern_all back;
  back.fromJson(in);
  EXPECT_EQ(text(back.toJson()), kFullJson);
  EXPECT_TRUE(back.noteIsSet());
  EXPECT_TRUE(back.isIsOn());
  // is_off was given as false, so its value alone could not be told from a default; the flag shows
  // that it was present. The required is_on has a value getter and is written in any case.
  EXPECT_TRUE(back.isOffIsSet());
  EXPECT_EQ(back.getSize(), 9007199254740993LL);
  ASSERT_EQ(back.getChildren().size(), 2u);
  EXPECT_EQ(back.getChildren()[1], nullptr);
  EXPECT_TRUE(back.getGroups().at("none").empty());
  EXPECT_EQ(back.getNamed().at("null"), nullptr);
  EXPECT_EQ(back.getOperator(), "==");
  // Lists and maps never get their flag from reading.
  EXPECT_FALSE(back.labelsIsSet());
  EXPECT_FALSE(back.propsIsSet());
}

TEST(Pattern, EveryKindRoundTripsThroughFormData) {
  auto m = fullModel();
  auto body = std::make_shared<MultipartFormData>("b");
  m->toMultipart(body, "outer");
  // The prefix "outer" gets its dot added and applies to the model's own fields. Nested models use
  // their field names as literal prefixes instead, so the child's kind is "child.kind". Lists and
  // maps take one part each, even those holding nested models.
  EXPECT_EQ(
      partNames(*body),
      (std::vector<std::string>{
          "outer.name",     "outer.note",   "outer.count",   "outer.limit",    "outer.size",
          "outer.total",    "outer.is_on",  "outer.is_off",  "outer.created",  "outer.updated",
          "child.kind",     "child.label",  "extra.kind",    "outer.tags",     "outer.labels",
          "outer.children", "outer.others", "outer.attrs",   "outer.props",    "outer.groups",
          "outer.sets",     "outer.named",  "outer.aliases", "outer.operator", "free.object"}));
  EXPECT_EQ(ModelBase::stringFromHttpContent(body->getContent("outer.is_on")), "1");
  EXPECT_EQ(body->getContent("outer.attrs")->getContentType(), "application/json");
  // In form data a map is written as an array of key and value pairs, while in JSON the same map
  // is a plain object. Code that reads such a part elsewhere must expect the array form.
  EXPECT_EQ(ModelBase::stringFromHttpContent(body->getContent("outer.attrs")),
            R"([{"key":"a","value":"1"},{"key":"b","value":"2"}])");

  Pattern_all back;
  // The dot at the end of the prefix is deliberate: the parts were written with "outer", and both
  // spellings must lead to the same names.
  back.fromMultiPart(body, "outer.");
  EXPECT_EQ(text(back.toJson()), kFullJson);
  EXPECT_TRUE(back.extraIsSet());
  EXPECT_TRUE(back.freeIsSet());
  // A field-less child writes no part, so it cannot be seen again.
  EXPECT_FALSE(back.emptyIsSet());
}

TEST(Pattern, FormDataReadsAMapWrittenAsAJsonObject) {
  auto body = std::make_shared<MultipartFormData>("b");
  body->add(ModelBase::toHttpContent("attrs", parse(R"({"k":"v"})"), "application/json"));
  body->add(ModelBase::toHttpContent("groups", parse(R"([{"key":"g","value":null}])"),
                                     "application/json"));
  Pattern_all back;
  back.fromMultiPart(body, "");
  EXPECT_EQ(back.getAttrs(), (std::map<std::string, std::string>{{"k", "v"}}));
  // The count is asserted first because operator[] on a map inserts a missing key with an empty
  // list, which would make the next check pass even if nothing had been read.
  ASSERT_EQ(back.getGroups().count("g"), 1u);
  EXPECT_TRUE(back.getGroups()["g"].empty());
}

TEST(Pattern, AMapKeepsTheFirstOfTwoEntriesWithOneKey) {
  // The JSON library keeps duplicate members; the map keeps the first, as
  // the library's own lookup does.
  value in = parse(
      R"({"count":1,"size":2,"is_on":true,"created":"2026-01-01T00:00:00Z","child":{},"tags":[],)"
      R"("children":[],"attrs":{"k":"first","k":"second"},"groups":{},)"
      R"("named":{"n":{"kind":"first"},"n":{"kind":"second"}}})");
  Pattern_all m;
  m.fromJson(in);
  EXPECT_EQ(m.getAttrs().at("k"), "first");
  EXPECT_EQ(m.getNamed().at("n")->getKind(), "first");

  // Both accepted forms of a map part, the array of pairs and the object, must follow the same
  // rule. With the duplicate key "k", a reader that assigned instead of inserting would end with
  // "second".
  for (const char* part : {R"([{"key":"k","value":"first"},{"key":"k","value":"second"}])",
                           R"({"k":"first","k":"second"})"}) {
    auto body = std::make_shared<MultipartFormData>("b");
    body->add(ModelBase::toHttpContent("attrs", std::string(part), "application/json"));
    Pattern_all back;
    back.fromMultiPart(body, "");
    EXPECT_EQ(back.getAttrs(), (std::map<std::string, std::string>{{"k", "first"}})) << part;
  }
}

TEST(Pattern, OptionalFieldsFollowTheirFlagsAndContainersTheirContent) {
  Pattern_child c;
  c.setLabel("");
  EXPECT_EQ(text(c.toJson()), R"({"kind":"","label":""})");
  c.unsetLabel();
  EXPECT_EQ(text(c.toJson()), R"({"kind":""})");
  EXPECT_EQ(c.getLabel(), "");

  Pattern_all m;
  // An optional map is written according to its content, so the flag set by this call has no
  // effect on the output. Adding to labels through the reference below shows the reverse: no flag,
  // yet the list is written.
  m.setProps({});
  EXPECT_TRUE(m.propsIsSet());
  EXPECT_FALSE(m.toJson().has_field("props"));
  m.getLabels().push_back("via reference");
  EXPECT_FALSE(m.labelsIsSet());
  EXPECT_TRUE(m.toJson().has_field("labels"));
  // For an optional nested model the flag decides whether the key appears and the pointer decides
  // what it holds: set with an empty pointer, it is written as null and not left out.
  m.setExtra(nullptr);
  EXPECT_TRUE(m.toJson().at("extra").is_null());
}

TEST(Pattern, SharedValueTypesWriteAsSpecified) {
  Message_resource msg;
  msg.setDetails({{"b", "2"}, {"a", "1"}});
  EXPECT_EQ(text(msg.toJson()), R"({"details":{"a":"1","b":"2"},"message":"","reason":""})");

  User_reference ref;
  ref.setName("");
  EXPECT_EQ(text(ref.toJson()), R"({"kind":"","name":"","uuid":""})");
  ref.setName("old");
  ref.unsetName();
  EXPECT_EQ(text(ref.toJson()), R"({"kind":"","uuid":""})");
  // Unsetting clears the flag but keeps the old value, so a caller must ask nameIsSet() before
  // relying on getName().
  EXPECT_EQ(ref.getName(), "old");
}

TEST(Pattern, ReadingFillsMissingRequiredKeysWithNull) {
  Message_resource msg;
  msg.setDetails({{"x", "y"}});
  value empty = value::object();
  msg.fromJson(empty);
  EXPECT_EQ(text(empty), R"({"message":null,"reason":null})");
  // A missing optional map is emptied by the read, while its flag keeps the state left by the
  // setter. A missing optional string behaves differently: further down, the name "kept" survives.
  // Reading into a used object can therefore mix old and new values.
  EXPECT_TRUE(msg.getDetails().empty());
  EXPECT_TRUE(msg.detailsIsSet());

  User_reference ref;
  ref.setName("kept");
  value null;
  ref.fromJson(null);
  // A null value is turned into an object by the first key added to it, so reading from null does
  // not raise as long as the required members are strings, which accept null as empty text.
  EXPECT_EQ(text(null), R"({"kind":null,"uuid":null})");
  EXPECT_EQ(ref.getName(), "kept");

  // A required nested model missing from the input becomes an object of its
  // own required keys.
  value noChild = parse(R"({"count":1,"size":2,"is_on":true,"created":"2026-01-01T00:00:00Z",)"
                        R"("tags":[],"children":[],"attrs":{},"groups":{},"named":{}})");
  Pattern_all m;
  m.fromJson(noChild);
  EXPECT_EQ(text(noChild.at("child")), R"({"kind":null})");
  ASSERT_NE(m.getChild(), nullptr);
}

TEST(Pattern, ReadingValuesOfTheWrongKindRaises) {
  struct Case {
    const char* json;
    const char* why;
  };
  // Fields are read in declaration order, so the longer cases supply valid values for what comes
  // before the bad member. The name can be missing throughout, since a required string reads null
  // as empty; a required integer has no such fallback and raises.
  const Case cases[] = {
      {R"(5)", "a number is no object"},
      {R"([])", "an array is no object"},
      {R"({"kind":"k","uuid":"u"})", "missing required integers"},
      {R"({"count":"1"})", "a number given as a string"},
      {R"({"count":1,"size":2,"is_on":true,"created":"2026-01-01T00:00:00Z","child":{},"tags":null})",
       "a required list given as null"},
      {R"({"count":1,"size":2,"is_on":true,"created":"2026-01-01T00:00:00Z","child":{},"tags":[],)"
       R"("children":[],"attrs":{},"groups":{"g":"x"},"named":{}})",
       "a string list given as a string"},
      {R"({"count":1,"size":2,"is_on":true,"created":"2026-01-01T00:00:00Z","child":{},"tags":[],)"
       R"("children":[],"attrs":{},"groups":{},"named":{},"limit":null})",
       "an optional integer given as null"},
      {R"({"count":3000000000})", "a 32-bit integer out of range"},
  };
  for (const auto& c : cases) {
    Pattern_all m;
    value v = parse(c.json);
    EXPECT_THROW(m.fromJson(v), web::json::json_exception) << c.why;
  }

  User_reference ref;
  ref.setKind("before");
  value number = value::number(3);
  EXPECT_THROW(ref.fromJson(number), web::json::json_exception);
  // The read fails on the first key lookup, before any field is assigned, so the earlier kind is
  // untouched.
  EXPECT_EQ(ref.getKind(), "before");

  Sort_order order;
  value array = value::array();
  // A class without fields looks up no key, so even an array passes without an exception.
  EXPECT_NO_THROW(order.fromJson(array));
}

TEST(Pattern, AFailedReadKeepsWhatWasReadBefore) {
  Message_resource msg;
  msg.setDetails({{"old", "1"}});
  value v = parse(R"({"message":"m","reason":"r","details":null})");
  EXPECT_THROW(msg.fromJson(v), web::json::json_exception);
  EXPECT_EQ(msg.getMessage(), "m");
  EXPECT_EQ(msg.getReason(), "r");
  // There is no rollback: message and reason were read before the failure and stay, and the map
  // had been emptied before its null value raised. After an exception the object holds a mixture
  // and should not be taken for its earlier state.
  EXPECT_TRUE(msg.getDetails().empty());

  // A list keeps the elements read before the failing one, and only those.
  Pattern_all m;
  value list =
      parse(R"({"count":1,"size":2,"is_on":true,"created":"2026-01-01T00:00:00Z","child":{},)"
            R"("tags":[],"children":[{"kind":"a"},5,{"kind":"c"}]})");
  EXPECT_THROW(m.fromJson(list), web::json::json_exception);
  // The first child is added, the number 5 raises, and the third is not reached, which leaves one
  // element out of three.
  ASSERT_EQ(m.getChildren().size(), 1u);
  EXPECT_EQ(m.getChildren()[0]->getKind(), "a");

  value loose = parse(R"({"message":"m","reason":"r","details":{"n":5}})");
  msg.fromJson(loose);
  EXPECT_EQ(msg.getDetails().at("n"), "");
}

TEST(Pattern, ReadingKeepsOptionalValuesTheInputLacks) {
  Pattern_child c;
  c.setLabel("kept");
  value v = parse(R"({"kind":"k"})");
  c.fromJson(v);
  EXPECT_EQ(c.getLabel(), "kept");
  EXPECT_TRUE(c.labelIsSet());

  Pattern_all m;
  value nulls = parse(
      R"({"count":1,"size":2,"is_on":true,"created":"2026-01-01T00:00:00Z","child":{},)"
      R"("tags":[],"children":[],"attrs":{},"groups":{},"named":{},"extra":null,"note":null})");
  m.fromJson(nulls);
  // Null means different things by kind. A null nested model leaves the field unset, a null string
  // counts as present and empty, and a null optional integer raises, as the wrong-kind cases above
  // show.
  EXPECT_FALSE(m.extraIsSet());
  EXPECT_TRUE(m.noteIsSet());
  EXPECT_EQ(m.getNote(), "");
}

TEST(Pattern, FormDataOfAUserReference) {
  User_reference ref;
  ref.setKind("user");
  ref.setName("n");
  ref.setUuid("u");
  // Both spellings must give the same part names, so the dot is added only where it is missing;
  // otherwise the second round would produce a double dot. The empty prefix further down must not
  // produce a leading dot.
  for (const std::string prefix : {"owner_reference", "owner_reference."}) {
    auto body = std::make_shared<MultipartFormData>("b");
    ref.toMultipart(body, prefix);
    EXPECT_EQ(partNames(*body),
              (std::vector<std::string>{"owner_reference.kind", "owner_reference.name",
                                        "owner_reference.uuid"}));
    EXPECT_EQ(body->getContent("owner_reference.kind")->getContentType(), "");
    User_reference back;
    back.fromMultiPart(body, prefix);
    EXPECT_EQ(text(back.toJson()), text(ref.toJson()));
    EXPECT_TRUE(back.nameIsSet());
  }
  auto bare = std::make_shared<MultipartFormData>("b");
  ref.toMultipart(bare, "");
  EXPECT_EQ(partNames(*bare), (std::vector<std::string>{"kind", "name", "uuid"}));
}

TEST(Pattern, FormDataOfEmptyAndMissingValues) {
  Message_resource msg;
  auto none = std::make_shared<MultipartFormData>("b");
  msg.toMultipart(none, "");
  EXPECT_FALSE(none->hasContent("details"));

  // A required nested model with an empty pointer adds no part; reading a
  // body without its parts still creates a fresh child.
  Pattern_all m;
  auto body = std::make_shared<MultipartFormData>("b");
  m.toMultipart(body, "");
  EXPECT_FALSE(body->hasContentWithPrefix("child."));
  Pattern_all back;
  back.setCount(5);
  auto empty = std::make_shared<MultipartFormData>("b");
  back.fromMultiPart(empty, "");
  // A required integer missing from form data keeps its earlier value, whereas the same gap in
  // JSON raises. Callers of fromMultiPart get no error for an incomplete body.
  EXPECT_EQ(back.getCount(), 5);
  EXPECT_NE(back.getChild(), nullptr);
  EXPECT_FALSE(back.extraIsSet());
}

TEST(Pattern, SortOrderInsideAListRecordFollowsFlagAndPointer) {
  // Pattern_all's "empty" field is an optional field-less child, like
  // "sort_order" in every list record.
  Pattern_all m;
  // The three states are checked in turn: flag unset leaves the key out, flag set with an empty
  // pointer writes null, and flag set with an object writes {}.
  EXPECT_FALSE(m.toJson().has_field("empty"));
  m.setEmpty(nullptr);
  EXPECT_TRUE(m.toJson().at("empty").is_null());
  m.setEmpty(std::make_shared<Pattern_empty>());
  EXPECT_EQ(text(m.toJson().at("empty")), "{}");
}

TEST(Pattern, DerivedClassesCarryTheirBaseFields) {
  Pattern_derived d;
  d.setKind("k");
  d.setLevel(3);
  // The base's fields and the derived class's own are written into one flat object, so a reader
  // cannot tell from the JSON which class a field belongs to.
  EXPECT_EQ(text(d.toJson()), R"({"kind":"k","level":3})");
  value v = parse(R"({"kind":"again","label":"l","level":4})");
  Pattern_derived back;
  back.fromJson(v);
  EXPECT_EQ(back.getKind(), "again");
  EXPECT_EQ(back.getLabel(), "l");
  EXPECT_EQ(back.getLevel(), 4);

  // A derived class without fields of its own converts exactly as its base,
  // in JSON and in form data.
  Pattern_alias alias;
  alias.setKind("k");
  alias.setLabel("l");
  auto body = std::make_shared<MultipartFormData>("b");
  alias.toMultipart(body, "p");
  EXPECT_EQ(partNames(*body), (std::vector<std::string>{"p.kind", "p.label"}));
  Pattern_alias again;
  again.fromMultiPart(body, "p");
  EXPECT_EQ(text(again.toJson()), R"({"kind":"k","label":"l"})");
}

TEST(Pattern, AnEmptyBodyPointerIsAnEmptyBody) {
  auto m = fullModel();
  std::shared_ptr<MultipartFormData> none;
  EXPECT_NO_THROW(m->toMultipart(none, "p"));
  EXPECT_NO_THROW(m->fromMultiPart(none, "p"));
  EXPECT_EQ(m->getName(), "n");
  EXPECT_TRUE(m->getTags().empty());
  // The model held a child with the label "l". A body without parts replaces that child with a new
  // one, so the label is gone; the list is emptied too, while the plain string name is kept.
  EXPECT_FALSE(m->getChild()->labelIsSet());
}
