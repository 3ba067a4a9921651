// HttpContent and MultipartFormData: exact body bytes, header safety, the
// index, and the default boundary.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "model/HttpContent.h"
#include "model/ModelBase.h"
#include "model/MultipartFormData.h"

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
