// Form-data round trip of every model class. The first byte picks the class;
// the rest lists the parts of the body it reads, separated by NUL bytes, each
// "name<TAB>content type<TAB>data" (a missing field is empty). A body that
// does not fit the class is a normal outcome (web::json::json_exception).
// What the class then writes must be a body whose text, read back by the
// multipart syntax, gives the same parts.

#include <cpprest/json.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzModels.h"
#include "model/HttpContent.h"
#include "model/ModelBase.h"
#include "model/MultipartFormData.h"

using io::swagger::client::model::HttpContent;
using io::swagger::client::model::ModelBase;
using io::swagger::client::model::MultipartFormData;
using pemblor::fuzz::fail;

namespace {

const std::string kBoundary = "fuzz-7c1d9e0b-boundary-53a8";

// Shows the parts in the order added.
class Body : public MultipartFormData {
 public:
  Body() : MultipartFormData(kBoundary) {}
  const std::vector<std::shared_ptr<HttpContent>>& parts() const { return m_Contents; }
};

struct Part {
  std::string disposition;
  std::string type;
  std::string data;
  bool operator==(const Part& other) const {
    return disposition == other.disposition && type == other.type && data == other.data;
  }
};

std::shared_ptr<MultipartFormData> body_from(const std::string& input) {
  auto body = std::make_shared<Body>();
  pemblor::fuzz::add_listed_parts(*body, input);
  return body;
}

// A part as the body writes it: the header lines and the data.
Part expected(const std::shared_ptr<HttpContent>& part) {
  Part p;
  p.disposition = "Content-Disposition: " + part->getContentDisposition();
  if (!part->getName().empty()) p.disposition += "; name=\"" + part->getName() + "\"";
  if (!part->getFileName().empty()) p.disposition += "; filename=\"" + part->getFileName() + "\"";
  if (!part->getContentType().empty()) p.type = "Content-Type: " + part->getContentType();
  p.data = ModelBase::stringFromHttpContent(part);
  return p;
}

// Reads a written body back into parts by the multipart syntax; false when
// the text breaks it.
bool read_body(const std::string& text, std::vector<Part>& parts) {
  const std::string delimiter = "\r\n--" + kBoundary;
  if (text.compare(0, delimiter.size(), delimiter) != 0) return false;
  std::size_t at = delimiter.size();
  for (;;) {
    if (text.compare(at, 4, "--\r\n") == 0) return at + 4 == text.size();
    if (text.compare(at, 2, "\r\n") != 0) return false;
    at += 2;
    std::size_t next = text.find(delimiter, at);
    if (next == std::string::npos) return false;
    // Names and header values hold no line break, so the first empty line
    // ends the part's header.
    std::size_t header_end = text.find("\r\n\r\n", at);
    if (header_end == std::string::npos || header_end > next) return false;
    Part p;
    const std::string header = text.substr(at, header_end - at);
    const std::size_t line_end = header.find("\r\n");
    p.disposition = header.substr(0, line_end);
    if (line_end != std::string::npos) p.type = header.substr(line_end + 2);
    p.data = text.substr(header_end + 4, next - header_end - 4);
    parts.push_back(p);
    at = next + delimiter.size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const pemblor::fuzz::ModelEntry& entry = pemblor::fuzz::model_for(data[0]);
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  auto model = entry.make();
  try {
    model->fromMultiPart(body_from(input), "");
  } catch (const web::json::json_exception&) {
    return 0;
  } catch (const std::exception& e) {
    fail(std::string("reading raised ") + e.what(), entry.name, {input});
  }

  auto written = std::make_shared<Body>();
  std::string text;
  try {
    model->toMultipart(written, "");
    std::ostringstream out;
    written->writeTo(out);
    text = out.str();
  } catch (const std::exception& e) {
    fail(std::string("writing raised ") + e.what(), entry.name, {input});
  }

  std::vector<Part> want;
  for (const auto& part : written->parts()) {
    want.push_back(expected(part));
    // Data holding the boundary cannot be told apart from the next part.
    if (want.back().data.find(kBoundary) != std::string::npos) return 0;
  }
  std::vector<Part> got;
  if (!read_body(text, got) || got.size() != want.size()) {
    fail("written body does not read back", entry.name, {input, text});
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (!(got[i] == want[i])) fail("part differs after reading back", entry.name, {input, text});
  }
  return 0;
}
