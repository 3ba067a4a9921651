// What the JSON conversions take for granted of the JSON library, on the path
// this build uses (inside the library's values, or its public interface
// only): the member found for a name is the very member the library's own
// lookup finds, however the object keeps its members, and an object made from
// members in key order is the one the library makes of them.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/Mount_target_snapshot_metadata.h"
#include "model/detail_fields.h"
#include "model/detail_json_access.h"

namespace json_access = io::swagger::client::model::detail::json_access;
using io::swagger::client::model::Mount_target_snapshot_metadata;
using io::swagger::client::model::detail::Members;
using io::swagger::client::model::detail::ObjectWriter;
using web::json::value;

namespace {

// Parsed objects keep their members in the order of the text while this
// lives; then they are sorted again, the library's default.
class KeptOrder {
 public:
  explicit KeptOrder(bool keep) { web::json::keep_object_element_order(keep); }
  ~KeptOrder() { web::json::keep_object_element_order(false); }
  KeptOrder(const KeptOrder&) = delete;
  KeptOrder& operator=(const KeptOrder&) = delete;
};

// An object text of `count` members named `name` whose values count up from
// `first`, each followed by a member of another name.
std::string repeated(const std::string& name, int count, int first) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += (i ? ",\"" : "\"") + name + "\":" + std::to_string(first + i);
    text += ",\"m" + std::to_string(i % 7) + "\":" + std::to_string(-i);
  }
  return text;
}

// The library's own lookup: the member as_object().find gives, or nullptr.
const value* libraryMember(const value& v, const std::string& name) {
  if (!v.is_object()) return nullptr;
  const web::json::object& members = v.as_object();
  const auto found = members.find(name);
  return found == members.end() ? nullptr : &found->second;
}

const std::vector<std::string>& objectTexts() {
  static const std::vector<std::string> texts = {
      "{}",
      R"({"b":1,"a":2,"c":3})",
      R"({"k":1,"a":0,"k":2,"k":3,"":4,"":5})",
      // Names of every length class of the compare, with shared beginnings and ends.
      R"({"abc":1,"abcd":2,"abcdefg":3,"abcdefgh":4,"abcdefghijklmnop":5,"abcdefghijklmnopq":6,)"
      R"("xbcdefghijklmnop":7,"abcdefghijklmnoX":8,"abcdefghXjklmnopq":9,"abcd":10})",
      // One name more than sixteen times: the library's sort is not stable there.
      "{" + repeated("k", 40, 100) + "}",
      "{" + repeated("spec_version", 17, 0) + ",\"a\":1," + repeated("spec_version", 9, 50) + "}",
  };
  return texts;
}

const std::vector<std::string>& namesAsked() {
  static const std::vector<std::string> names = {"",
                                                 "a",
                                                 "b",
                                                 "c",
                                                 "k",
                                                 "K",
                                                 "kk",
                                                 "m0",
                                                 "m6",
                                                 "m7",
                                                 "abc",
                                                 "abcd",
                                                 "abcdefg",
                                                 "abcdefgh",
                                                 "abcdefghijklmnop",
                                                 "abcdefghijklmnopq",
                                                 "abcdefghijklmnoX",
                                                 "xbcdefghijklmnop",
                                                 "abcdefghXjklmnopq",
                                                 "abcdefghijklmnopqr",
                                                 "spec_version",
                                                 "spec_versio",
                                                 "spec_versioN",
                                                 std::string("a\0", 2)};
  return names;
}

// The members of an object text as the library collects them, unsorted.
Members membersOf(const std::string& text) {
  KeptOrder keep(true);
  const value parsed = value::parse(text);
  Members members;
  for (const auto& member : parsed.as_object()) members.push_back(member);
  return members;
}

}  // namespace

// Parsed objects, sorted and in text order, and objects the library makes of
// members: for every name, present once or many times or missing, the lookup
// gives the member at the address the library's own lookup gives.
TEST(JsonMemberLookup, FindsTheVeryMemberTheLibraryFinds) {
  for (bool keep : {false, true}) {
    for (const std::string& text : objectTexts()) {
      value parsed;
      {
        KeptOrder order(keep);
        parsed = value::parse(text);
      }
      std::vector<std::pair<std::string, value>> made;
      made.emplace_back("parsed", std::move(parsed));
      made.emplace_back("made", value::object(membersOf(text), keep));
      for (auto& object : made) {
        for (const std::string& name : namesAsked()) {
          EXPECT_EQ(json_access::findMember(object.second, name),
                    libraryMember(object.second, name))
              << object.first << (keep ? " in text order " : " sorted ") << text << " name \""
              << name << "\"";
        }
      }
    }
  }
}

TEST(JsonMemberLookup, FindsNothingInAValueThatIsNoObject) {
  for (const char* text : {"null", "0", "1.5", "true", "\"k\"", "[]", R"([{"k":1}])"}) {
    value v = value::parse(text);
    EXPECT_EQ(json_access::findMember(v, "k"), nullptr) << text;
    EXPECT_EQ(json_access::findMember(v, ""), nullptr) << text;
  }
}

// A model reads, of a name given many times, the member the library's own
// lookup finds: a field through the lookup, a map entry as the first of its
// key in the object's order.
TEST(JsonMemberLookup, ModelsReadTheMemberTheLibraryFinds) {
  std::string kinds, categories;
  for (int i = 0; i < 40; ++i) {
    kinds += ",\"kind\":\"k" + std::to_string(i) + "\"";
    categories += std::string(i ? "," : "") + "\"c\":\"" + std::to_string(i) + "\",\"d" +
                  std::to_string(i) + "\":\"x\"";
  }
  const std::string text = "{\"categories\":{" + categories + "}" + kinds + "}";
  for (bool keep : {false, true}) {
    KeptOrder order(keep);
    value parsed = value::parse(text);
    Mount_target_snapshot_metadata model;
    model.fromJson(parsed);
    EXPECT_EQ(model.getKind(), parsed.as_object().find("kind")->second.as_string()) << keep;
    const value& map = parsed.as_object().find("categories")->second;
    EXPECT_EQ(model.getCategories().at("c"), map.as_object().find("c")->second.as_string()) << keep;
  }
}

// The object made of members in ascending key order, each key once, is the
// one the library makes of them: equal, written alike, and its own lookups,
// size and insertions work on it as on the library's.
TEST(JsonObjectWriter, MakesTheObjectTheLibraryMakesOfTheMembers) {
  for (bool keep : {false, true}) {
    KeptOrder order(keep);  // the global choice is for parsing; neither object heeds it
    for (int count : {0, 1, 2, 16, 17, 40}) {
      Members members;
      for (int i = 0; i < count; ++i) {
        const std::string key = "key" + std::to_string(100 + i * 3);
        value v = i % 3 == 0   ? value::string("s" + std::to_string(i))
                  : i % 3 == 1 ? value::number(i)
                               : value::parse(R"({"z":[1,{"y":null}],"a":true})");
        members.emplace_back(key, v);
      }
      value expected = value::object(members, false);
      ObjectWriter writer(members.size());
      for (auto& member : members) writer.add(member.first, member.second);
      value made = writer.take();

      EXPECT_EQ(made, expected) << count;
      EXPECT_EQ(made.serialize(), expected.serialize()) << count;
      EXPECT_EQ(made.size(), static_cast<size_t>(count));
      EXPECT_EQ(made.as_object().size(), static_cast<size_t>(count));
      for (const auto& member : members) {
        EXPECT_TRUE(made.has_field(member.first)) << member.first;
        EXPECT_EQ(made.at(member.first), member.second) << member.first;
        EXPECT_EQ(libraryMember(made, member.first), json_access::findMember(made, member.first));
      }
      for (const char* missing : {"", "key", "key1000", "zz"}) {
        EXPECT_FALSE(made.has_field(missing)) << missing;
        EXPECT_EQ(json_access::findMember(made, missing), nullptr) << missing;
      }
      // New members go where the library puts them in a sorted object.
      for (const char* added : {"a", "key1015", "key9", "zz"}) {
        made[added] = value::number(1);
        expected[added] = value::number(1);
      }
      EXPECT_EQ(made.serialize(), expected.serialize()) << count;
    }
  }
}

TEST(JsonStringRead, GivesTheTextOfAStringAndNothingForOtherKinds) {
  for (const char* text : {"\"\"", "\"abc\"", R"("a\"b\u0001")"}) {
    const value v = value::parse(text);
    ASSERT_NE(json_access::stringOf(v), nullptr) << text;
    EXPECT_EQ(*json_access::stringOf(v), v.as_string()) << text;
    EXPECT_EQ(json_access::stringOf(v), &v.as_string()) << text;
  }
  for (const char* text : {"null", "0", "true", "[\"a\"]", R"({"a":"b"})"}) {
    EXPECT_EQ(json_access::stringOf(value::parse(text)), nullptr) << text;
  }
}

// Asking ahead for elements past the end of a list touches nothing there
// (AddressSanitizer would tell).
TEST(JsonListPrefetch, AsksForNothingPastTheList) {
  for (size_t size = 0; size < 4; ++size) {
    value list = value::array(size);
    for (size_t i = 0; i < size; ++i) list[i] = value::parse(R"({"a":"b"})");
    for (size_t i = 0; i < size + 3; ++i) json_access::prefetchElement(list.as_array(), i);
  }
}

// The build's choice of path reaches the unit that reaches inside the JSON
// library: PEMBLOR_JSON_PUBLIC_ONLY, or a library version not checked, keeps
// to the public interface.
TEST(JsonAccessPath, IsTheOneTheBuildChose) {
  EXPECT_EQ(json_access::reachesInside(), PEMBLOR_TEST_JSON_INSIDE != 0);
}
