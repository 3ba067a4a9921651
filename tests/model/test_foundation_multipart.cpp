// HttpContent and MultipartFormData: exact body bytes, header safety, the
// index, and the default boundary.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/Category_filter.h"
#include "model/HttpContent.h"
#include "model/ModelBase.h"
#include "model/Mount_target_snapshot_metadata.h"
#include "model/MultipartFormData.h"
#include "model/User_reference.h"

using io::swagger::client::model::HttpContent;
using io::swagger::client::model::ModelBase;
using io::swagger::client::model::MultipartFormData;

namespace {

std::shared_ptr<HttpContent> part(const std::string& name, const std::string& data) {
  return ModelBase::toHttpContent(name, data, "");
}

std::string bodyOf(MultipartFormData& body) {
  std::ostringstream out;
  body.writeTo(out);
  EXPECT_TRUE(out.good());
  return out.str();
}

}  // namespace

TEST(MultipartBody, EmptyBodyIsTheClosingDelimiterOnly) {
  MultipartFormData body("BND");
  EXPECT_EQ(bodyOf(body), "\r\n--BND--\r\n");
}

TEST(MultipartBody, WritesPartsInOrderWithExactBytes) {
  MultipartFormData body("BND");
  body.add(part("a", "x"));
  auto file = ModelBase::toHttpContent("file", std::string("line\r\n\x80\xFF"), "text/plain");
  file->setFileName("f.txt");
  body.add(file);

  const std::string expected =
      "\r\n--BND\r\n"
      "Content-Disposition: form-data; name=\"a\"\r\n"
      "\r\n"
      "x"
      "\r\n--BND\r\n"
      "Content-Disposition: form-data; name=\"file\"; filename=\"f.txt\"\r\n"
      "Content-Type: text/plain\r\n"
      "\r\n"
      "line\r\n\x80\xFF"
      "\r\n--BND--\r\n";
  EXPECT_EQ(bodyOf(body), expected);
  // Every write reads each part from its start.
  EXPECT_EQ(ModelBase::stringFromHttpContent(file), "line\r\n\x80\xFF");
  EXPECT_EQ(bodyOf(body), expected);
}

TEST(MultipartBody, PartsWithoutNameOrDataGetNoParametersAndNoBytes) {
  MultipartFormData body("BND");
  auto bare = std::make_shared<HttpContent>();  // no data stream at all
  bare->setContentDisposition("form-data");
  body.add(bare);
  body.add(part("", ""));
  body.add(nullptr);  // ignored
  EXPECT_EQ(bodyOf(body),
            "\r\n--BND\r\nContent-Disposition: form-data\r\n\r\n"
            "\r\n--BND\r\nContent-Disposition: form-data\r\n\r\n"
            "\r\n--BND--\r\n");
  EXPECT_TRUE(body.hasContent(""));
}

TEST(MultipartBody, HeaderValuesCannotInjectHeadersOrParameters) {
  MultipartFormData body("BND");
  const std::string name = "a\"; x=\"1\r\nX-Evil: 1";
  auto evil = ModelBase::toHttpContent(name, std::string("d"), "text/plain\r\nX-Type: 2");
  evil->setFileName("f\"\n.txt");
  evil->setContentDisposition("form-data\r\nX-Disp: 3");
  body.add(evil);
  EXPECT_EQ(bodyOf(body),
            "\r\n--BND\r\n"
            "Content-Disposition: form-dataX-Disp: 3; name=\"a%22; x=%221%0D%0AX-Evil: 1\"; "
            "filename=\"f%22%0A.txt\"\r\n"
            "Content-Type: text/plainX-Type: 2\r\n"
            "\r\n"
            "d"
            "\r\n--BND--\r\n");
  EXPECT_TRUE(body.hasContent(name));
  EXPECT_EQ(body.getContent(name)->getName(), name);
}

TEST(MultipartBody, IndexKeepsTheLastPartOfANameAndWritesAll) {
  MultipartFormData body("BND");
  auto first = part("k", "1");
  auto second = part("k", "2");
  body.add(first);
  body.add(second);
  EXPECT_EQ(body.getContent("k"), second);
  EXPECT_TRUE(body.hasContent("k"));
  EXPECT_FALSE(body.hasContent("other"));
  EXPECT_EQ(body.getContent("other"), nullptr);
  const std::string text = bodyOf(body);
  EXPECT_LT(text.find("\r\n\r\n1\r\n"), text.find("\r\n\r\n2\r\n"));
}

// A character that needs care is found wherever it stands in a long value.
TEST(MultipartBody, HeaderValuesAreCheckedAtEveryPosition) {
  const std::string base(19, 'n');
  for (size_t at = 0; at < base.size(); ++at) {
    for (char c : {'"', '\r', '\n'}) {
      std::string name = base;
      name[at] = c;
      MultipartFormData body("B");
      body.add(ModelBase::toHttpContent(name, std::string("d"), ""));
      const std::string code = c == '"' ? "%22" : c == '\r' ? "%0D" : "%0A";
      const std::string expected = "\r\n--B\r\nContent-Disposition: form-data; name=\"" +
                                   base.substr(0, at) + code + base.substr(at + 1) +
                                   "\"\r\n\r\nd\r\n--B--\r\n";
      EXPECT_EQ(bodyOf(body), expected) << at << " " << int(c);

      std::string type = base;
      type[at] = c;
      MultipartFormData typed("B");
      typed.add(ModelBase::toHttpContent("a", std::string("d"), type));
      const std::string kept = c == '"' ? type : base.substr(0, at) + base.substr(at + 1);
      EXPECT_EQ(bodyOf(typed),
                "\r\n--B\r\nContent-Disposition: form-data; name=\"a\"\r\n"
                "Content-Type: " +
                    kept + "\r\n\r\nd\r\n--B--\r\n")
          << at << " " << int(c);
    }
  }
}

// The index holds each part under the name it had when it was added, the last
// one added of a name winning, whatever kind of part it is and whenever the
// lookup comes.
TEST(MultipartBody, IndexUsesTheNameAtAddingInTheOrderOfAdding) {
  MultipartFormData body("BND");
  auto renamedBefore = part("old", "1");
  renamedBefore->setName("a");
  auto own = std::make_shared<HttpContent>();
  own->setName("b");
  auto conversion = part("b", "3");
  auto early = part("c", "4");
  auto renamedAfter = part("d", "5");
  body.add(renamedBefore);
  body.add(early);
  body.add(own);
  body.add(conversion);
  EXPECT_EQ(body.getContent("c"), early);
  body.add(part("c", "6"));
  body.add(renamedAfter);
  renamedAfter->setName("e");
  auto last = part("c", "7");
  body.add(last);

  EXPECT_EQ(body.getContent("a"), renamedBefore);
  EXPECT_FALSE(body.hasContent("old"));
  EXPECT_EQ(body.getContent("b"), conversion);
  EXPECT_EQ(body.getContent("c"), last);
  EXPECT_EQ(body.getContent("d"), renamedAfter);
  EXPECT_FALSE(body.hasContent("e"));
  EXPECT_TRUE(body.hasContentWithPrefix("d"));
  EXPECT_EQ(renamedAfter->getName(), "e");
  const std::string text = bodyOf(body);
  EXPECT_NE(text.find("name=\"a\"\r\n\r\n1\r\n"), std::string::npos);
  EXPECT_NE(text.find("name=\"e\"\r\n\r\n5\r\n"), std::string::npos);
}

TEST(MultipartBody, PrefixQueryFindsAnyPartUnderThePrefix) {
  MultipartFormData body("BND");
  for (const char* name : {"b", "owner_reference.kind", "owner_referencez", "spec"})
    body.add(part(name, ""));
  const std::pair<const char*, bool> cases[] = {
      {"owner_reference.", true},
      {"owner_reference.k", true},
      {"owner", true},
      {"", true},
      {"owner_reference.x", false},
      {"a", false},
      {"c", false},
      {"spec.", false},
      {"specs", false},
      {"z", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(body.hasContentWithPrefix(c.first), c.second) << c.first;
  }
  EXPECT_FALSE(MultipartFormData("BND").hasContentWithPrefix(""));
}

TEST(MultipartBody, DefaultBoundaryIsAFreshRandomVersion4Uuid) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string boundary = MultipartFormData().getBoundary();
    SCOPED_TRACE(boundary);
    ASSERT_EQ(boundary.size(), 36u);
    for (size_t pos = 0; pos < boundary.size(); ++pos) {
      if (pos == 8 || pos == 13 || pos == 18 || pos == 23)
        EXPECT_EQ(boundary[pos], '-');
      else
        EXPECT_NE(std::string("0123456789abcdef").find(boundary[pos]), std::string::npos);
    }
    EXPECT_EQ(boundary[14], '4');
    EXPECT_NE(std::string("89ab").find(boundary[19]), std::string::npos);
    seen.insert(boundary);
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(MultipartFormData("").getBoundary(), "");
}

TEST(HttpContentWrite, CopiesDataFromItsStartAndLeavesTargetUsableWhenEmpty) {
  auto withData = part("a", "abc");
  EXPECT_EQ(ModelBase::stringFromHttpContent(withData), "abc");  // leaves the stream at its end
  std::ostringstream out;
  withData->writeTo(out);
  EXPECT_EQ(out.str(), "abc");

  for (const auto& empty : {std::make_shared<HttpContent>(), part("b", "")}) {
    std::ostringstream target;
    empty->writeTo(target);
    EXPECT_TRUE(target.good());
    target << "after";
    EXPECT_EQ(target.str(), "after");
  }
}

// A data stream without a stream buffer holds nothing that can be read.
TEST(HttpContentWrite, DataStreamWithoutBufferWritesNothing) {
  auto plain = std::make_shared<HttpContent>();
  plain->setName("p");
  plain->setContentDisposition("form-data");
  auto converted = part("c", "text");
  for (const auto& content : {plain, converted}) {
    content->setData(std::make_shared<std::istream>(nullptr));
    std::ostringstream target;
    content->writeTo(target);
    EXPECT_TRUE(target.good());
    EXPECT_EQ(target.str(), "");
  }
  MultipartFormData body("BND");
  body.add(plain);
  EXPECT_EQ(bodyOf(body),
            "\r\n--BND\r\nContent-Disposition: form-data; name=\"p\"\r\n\r\n\r\n--BND--\r\n");
}

namespace {

MultipartFormData sampleBody() {
  MultipartFormData body("BND");
  body.add(part("a", "x"));
  auto file = ModelBase::toHttpContent("file", std::string("data"), "text/plain");
  file->setFileName("f.txt");
  body.add(file);
  body.add(part("e", ""));
  return body;
}

// A sink that takes at most `limit` bytes.
struct LimitedSink : std::streambuf {
  std::string got;
  size_t limit;
  explicit LimitedSink(size_t n) : limit(n) {}
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (got.size() >= limit) return traits_type::eof();
    got += traits_type::to_char_type(c);
    return c;
  }
};

}  // namespace

// The body goes out in few large writes; targets with a field width, unit
// buffering, a tied stream, exceptions or a failed state still get exactly
// what writing it piece by piece gives them.
TEST(MultipartBody, EveryKindOfTargetGetsTheBytesAndStateOfPiecewiseWriting) {
  MultipartFormData body = sampleBody();
  const std::string full = bodyOf(body);

  std::ostringstream padded;
  padded.width(7);
  padded.fill('*');
  body.writeTo(padded);
  EXPECT_EQ(padded.str(), "***" + full);  // only the first insertion, "\r\n--", is padded
  EXPECT_EQ(padded.width(), 0);

  std::ostringstream unitBuffered, tied, tiedTo;
  unitBuffered << std::unitbuf;
  tied.tie(&tiedTo);
  for (std::ostringstream* out : {&unitBuffered, &tied}) {
    body.writeTo(*out);
    EXPECT_EQ(out->str(), full);
    EXPECT_TRUE(out->good());
  }

  std::ostringstream failed;
  failed.setstate(std::ios_base::failbit);
  body.writeTo(failed);
  EXPECT_EQ(failed.str(), "");
  EXPECT_EQ(failed.rdstate(), std::ios_base::failbit);

  // A target that stops taking bytes: what it took is the body's start, and it ends failed.
  for (size_t limit = 0; limit < full.size(); ++limit) {
    LimitedSink sink(limit);
    std::ostream out(&sink);
    body.writeTo(out);
    EXPECT_EQ(sink.got, full.substr(0, limit)) << limit;
    EXPECT_TRUE(out.fail()) << limit;
  }
  LimitedSink sink(0);
  std::ostream throwing(&sink);
  throwing.exceptions(std::ios_base::badbit);
  EXPECT_THROW(body.writeTo(throwing), std::ios_base::failure);
}

namespace {
// Records which of its accessors are called.
struct RecordingPart : HttpContent {
  std::string calls;
  std::string getContentDisposition() override {
    calls += "D";
    return HttpContent::getContentDisposition() + "!";
  }
  std::string getName() override {
    calls += "N";
    return HttpContent::getName() + "~";
  }
  std::string getFileName() override {
    calls += "F";
    return HttpContent::getFileName();
  }
  std::string getContentType() override {
    calls += "T";
    return "x/" + HttpContent::getContentType();
  }
  void writeTo(std::ostream& stream) override {
    calls += "W";
    stream << "<own>";
  }
};

struct RecordingBody : MultipartFormData {
  mutable std::string calls;
  std::shared_ptr<HttpContent> hidden;  // reported present, but getContent gives nothing
  RecordingBody() : MultipartFormData("R") {}
  bool hasContent(const std::string& name) const override {
    calls += "h(" + name + ")";
    return name == "name" || MultipartFormData::hasContent(name);
  }
  std::shared_ptr<HttpContent> getContent(const std::string& name) const override {
    calls += "g(" + name + ")";
    return MultipartFormData::getContent(name);
  }
};
}  // namespace

TEST(MultipartBody, DerivedPartsAreAskedThroughTheirAccessorsInOrder) {
  MultipartFormData body("BND");
  auto own = std::make_shared<RecordingPart>();
  own->setName("n");
  own->setContentDisposition("form-data");
  body.add(own);
  EXPECT_EQ(own->calls, "N");
  EXPECT_TRUE(body.hasContent("n~"));
  EXPECT_EQ(bodyOf(body),
            "\r\n--BND\r\nContent-Disposition: form-data!; name=\"n~\"\r\nContent-Type: x/\r\n\r\n"
            "<own>\r\n--BND--\r\n");
  EXPECT_EQ(own->calls, "NDNFTW");
}

// A model reads its fields from a derived body through hasContent, then
// getContent, and takes what getContent gives, as it always has.
TEST(FormDataReading, AsksADerivedBodyHasContentThenGetContent) {
  auto body = std::make_shared<RecordingBody>();
  body->add(part("kind", "user"));
  body->add(part("uuid", "u-1"));
  io::swagger::client::model::User_reference user;
  user.setName("old");
  user.fromMultiPart(body, "");
  EXPECT_EQ(body->calls, "h(kind)g(kind)h(name)g(name)h(uuid)g(uuid)");
  EXPECT_EQ(user.getKind(), "user");
  EXPECT_EQ(user.getUuid(), "u-1");
  EXPECT_TRUE(user.nameIsSet());
  EXPECT_EQ(user.getName(), "");  // a present name without a part reads as empty text
}

namespace {
// Converts another model, to and from a body of its own, inside every lookup
// and every add, and records each name it is asked for, as it stood on entry,
// and whether the name still stood so when the conversion was done.
struct ConvertingBody : MultipartFormData {
  mutable std::vector<std::string> asked;
  mutable std::vector<std::string> changed;
  ConvertingBody() : MultipartFormData("C") {}
  void convertAnother(const std::string& name) const {
    const std::string before = name;
    io::swagger::client::model::Mount_target_snapshot_metadata other;
    other.setKind("a kind long enough to be kept on the heap");
    other.setSpecVersion(7);
    other.setCategories({{"x", "y"}});
    auto own = std::make_shared<MultipartFormData>("O");
    other.toMultipart(own, "a_prefix_longer_than_any_name_of_the_test");
    io::swagger::client::model::Mount_target_snapshot_metadata back;
    back.fromMultiPart(own, "a_prefix_longer_than_any_name_of_the_test");
    if (name != before) changed.push_back(before + " -> " + name);
  }
  bool hasContent(const std::string& name) const override {
    asked.push_back("h(" + name + ")");
    convertAnother(name);
    return MultipartFormData::hasContent(name);
  }
  std::shared_ptr<HttpContent> getContent(const std::string& name) const override {
    asked.push_back("g(" + name + ")");
    convertAnother(name);
    return MultipartFormData::getContent(name);
  }
  void add(std::shared_ptr<HttpContent> content) override {
    const std::string name = content->getName();
    asked.push_back("a(" + name + ")");
    convertAnother(name);
    if (content->getName() != name) changed.push_back(name + " -> " + content->getName());
    MultipartFormData::add(std::move(content));
  }
};
}  // namespace

// Whatever a derived body does inside its lookups, converting models too, each
// lookup is asked for the right name and uses it to the end.
TEST(FormDataReading, DerivedBodyGetsTheRightNamesWhateverItDoesInside) {
  using io::swagger::client::model::Mount_target_snapshot_metadata;
  using io::swagger::client::model::User_reference;
  Mount_target_snapshot_metadata model;
  model.setKind("snapshot");
  model.setUuid("sn-1");
  model.setSpecVersion(3);
  model.setName("nightly");
  model.setCategories({{"a", "1"}, {"b", "2"}});
  auto owner = std::make_shared<User_reference>();
  owner->setKind("user");
  owner->setUuid("u-1");
  model.setOwnerReference(owner);

  auto body = std::make_shared<ConvertingBody>();
  model.toMultipart(body, "m");
  EXPECT_EQ(body->asked,
            (std::vector<std::string>{"a(m.kind)", "a(m.uuid)", "a(m.spec_version)",
                                      "a(owner_reference.kind)", "a(owner_reference.uuid)",
                                      "a(m.categories)", "a(m.name)"}));
  body->asked.clear();

  Mount_target_snapshot_metadata back;
  back.fromMultiPart(body, "m");
  EXPECT_EQ(body->asked,
            (std::vector<std::string>{
                "h(m.last_update_time)", "h(m.kind)", "g(m.kind)", "h(m.uuid)", "g(m.uuid)",
                "h(m.spec_version)", "g(m.spec_version)", "h(m.creation_time)", "h(m.spec_hash)",
                "h(owner_reference.kind)", "g(owner_reference.kind)", "h(owner_reference.name)",
                "h(owner_reference.uuid)", "g(owner_reference.uuid)", "h(m.categories)",
                "g(m.categories)", "h(m.name)", "g(m.name)"}));
  EXPECT_EQ(body->changed, std::vector<std::string>{});
  EXPECT_EQ(back.toJson().serialize(), model.toJson().serialize());
}

namespace {
// A derived body that takes plain bodies over, and that can also fill the
// parts and the index itself, as code written against them may.
struct TakingBody : MultipartFormData {
  TakingBody() : MultipartFormData("T") {}
  explicit TakingBody(const MultipartFormData& other) : MultipartFormData(other) {}
  explicit TakingBody(MultipartFormData&& other) : MultipartFormData(std::move(other)) {}
  void put(const std::shared_ptr<HttpContent>& content) {
    m_Contents.push_back(content);
    m_ContentLookup[content->getName()] = content;
  }
};

// What a body's lookups answer for each name: the data of the part found, or
// "-" when there is none; "!" when hasContent and getContent disagree.
std::vector<std::string> answers(const MultipartFormData& body,
                                 const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    auto found = body.getContent(name);
    if (static_cast<bool>(found) != body.hasContent(name)) {
      out.push_back(name + "!");
    } else {
      out.push_back(name + "=" + (found ? ModelBase::stringFromHttpContent(found) : "-"));
    }
  }
  return out;
}

const std::vector<std::string> kTakenNames = {"kind", "name", "uuid", "x", "y", "h"};

// A plain body whose last parts come from a model's conversion and were never
// looked up, after a hand-made part of one of their names.
std::unique_ptr<MultipartFormData> filledPlain() {
  auto body = std::make_unique<MultipartFormData>("S");
  auto hand = std::make_shared<HttpContent>();
  hand->setName("kind");
  hand->setData(std::make_shared<std::stringstream>("hand-made kind"));
  body->add(hand);
  io::swagger::client::model::User_reference user;
  user.setKind("converted kind");
  user.setName("converted name");
  user.setUuid("converted uuid");
  user.toMultipart(std::shared_ptr<MultipartFormData>(body.get(), [](MultipartFormData*) {}), "");
  return body;
}

// A derived body that filled itself: a conversion's part made as "x" and
// renamed "y", and a hand-made part "h".
std::unique_ptr<MultipartFormData> filledDerived() {
  auto body = std::make_unique<TakingBody>();
  auto renamed = ModelBase::toHttpContent("x", std::string("renamed part"), "");
  renamed->setName("y");
  body->put(renamed);
  auto hand = std::make_shared<HttpContent>();
  hand->setName("h");
  hand->setData(std::make_shared<std::stringstream>("hand-made h"));
  body->put(hand);
  return body;
}
}  // namespace

// After any copy or move, between plain and derived bodies either way, the
// body's lookups answer as the source's did: the parts a conversion added and
// no lookup indexed yet are found in a derived body too, and a derived
// body's own index is taken as it stands (a renamed part keeps its new name
// alone, a hand-made part is not taken for a conversion's).
TEST(MultipartBody, CopiesAndMovesKeepEveryLookup) {
  using Body = std::unique_ptr<MultipartFormData>;
  const struct {
    const char* what;
    Body (*make)();
    std::function<Body(MultipartFormData&)> take;
  } cases[] = {
      {"plain moved into a new derived body", filledPlain,
       [](MultipartFormData& source) { return std::make_unique<TakingBody>(std::move(source)); }},
      {"plain move-assigned to a derived body", filledPlain,
       [](MultipartFormData& source) {
         Body body = std::make_unique<TakingBody>();
         *body = std::move(source);
         return body;
       }},
      {"plain copied into a new derived body", filledPlain,
       [](MultipartFormData& source) { return std::make_unique<TakingBody>(source); }},
      {"plain copy-assigned to a derived body", filledPlain,
       [](MultipartFormData& source) {
         Body body = std::make_unique<TakingBody>();
         *body = source;
         return body;
       }},
      {"derived copied into a new plain body", filledDerived,
       [](MultipartFormData& source) { return std::make_unique<MultipartFormData>(source); }},
      {"derived copy-assigned to a plain body", filledDerived,
       [](MultipartFormData& source) {
         auto body = std::make_unique<MultipartFormData>("P");
         *body = source;
         return body;
       }},
      {"derived moved into a new plain body", filledDerived,
       [](MultipartFormData& source) {
         return std::make_unique<MultipartFormData>(std::move(source));
       }},
      {"derived move-assigned to a plain body", filledDerived,
       [](MultipartFormData& source) {
         auto body = std::make_unique<MultipartFormData>("P");
         *body = std::move(source);
         return body;
       }},
  };
  EXPECT_EQ(answers(*filledPlain(), kTakenNames),
            (std::vector<std::string>{"kind=converted kind", "name=converted name",
                                      "uuid=converted uuid", "x=-", "y=-", "h=-"}));
  EXPECT_EQ(answers(*filledDerived(), kTakenNames),
            (std::vector<std::string>{"kind=-", "name=-", "uuid=-", "x=-", "y=renamed part",
                                      "h=hand-made h"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The source itself is not looked up before it is taken.
    Body source = c.make();
    Body taken = c.take(*source);
    EXPECT_EQ(answers(*taken, kTakenNames), answers(*c.make(), kTakenNames));
  }
}

// List and map parts hold the JSON library's own text of the array that their
// fields are written as, whatever bytes the strings hold.
TEST(FormDataJsonParts, StringListsAndMapsHoldTheSerializedArrayText) {
  using io::swagger::client::model::Category_filter;
  using web::json::value;
  const std::vector<std::string> texts = {"",     "plain",    "q\"uote", "back\\slash", "tab\there",
                                          "nl\n", "\x01\x1f", "\x7f",    "caf\xc3\xa9"};
  Category_filter filter;
  filter.setKindList(texts);
  std::map<std::string, std::vector<std::string>> params;
  for (const auto& t : texts) params[t + "k"] = texts;
  params["empty"] = {};
  filter.setParams(params);

  std::vector<value> list;
  for (const auto& t : texts) list.push_back(ModelBase::toJson(t));
  std::vector<value> entries;
  for (const auto& e : params) {
    value entry = value::object(false);
    entry["key"] = ModelBase::toJson(e.first);
    entry["value"] = ModelBase::toJson<std::string>(e.second);
    entries.push_back(entry);
  }

  auto body = std::make_shared<MultipartFormData>("B");
  filter.toMultipart(body, "f");
  EXPECT_EQ(ModelBase::stringFromHttpContent(body->getContent("f.kind_list")),
            value::array(list).serialize());
  EXPECT_EQ(ModelBase::stringFromHttpContent(body->getContent("f.params")),
            value::array(entries).serialize());
  EXPECT_EQ(body->getContent("f.params")->getContentType(), "application/json");

  // A part's content type can be changed like any other header value.
  auto typed = ModelBase::toHttpContent("t", std::string("x"), "application/json");
  auto untyped = ModelBase::toHttpContent("u", std::string("y"), "");
  typed->setContentType("text/plain");
  untyped->setContentType("application/json");
  MultipartFormData two("B");
  two.add(typed);
  two.add(untyped);
  EXPECT_EQ(bodyOf(two),
            "\r\n--B\r\nContent-Disposition: form-data; name=\"t\"\r\nContent-Type: "
            "text/plain\r\n\r\nx\r\n--B\r\nContent-Disposition: form-data; "
            "name=\"u\"\r\nContent-Type: application/json\r\n\r\ny\r\n--B--\r\n");
  EXPECT_EQ(typed->getContentType(), "text/plain");

  Category_filter back;
  back.fromMultiPart(body, "f");
  EXPECT_EQ(back.getKindList(), texts);
  EXPECT_EQ(back.getParams(), params);
}
