#include "MultipartFormData.h"

#include <sstream>
#include <utility>

#include <boost/random/mersenne_twister.hpp>
#include <boost/uuid/uuid_generators.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "detail_text_part.h"

namespace io {
namespace swagger {
namespace client {
namespace model {

namespace {

std::string newBoundary() {
  boost::uuids::basic_random_generator<boost::mt19937> generator;
  std::ostringstream text;
  text << generator();
  return text.str();
}

// A parameter value goes between quotation marks: a quotation mark or a line
// break in it would end the value or the header early, so those are encoded.
void appendQuoted(std::string& out, const std::string& value) {
  out += '"';
  size_t from = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char* code = value[i] == '"'    ? "%22"
                       : value[i] == '\r' ? "%0D"
                       : value[i] == '\n' ? "%0A"
                                          : nullptr;
    if (code) {
      out.append(value, from, i - from).append(code);
      from = i + 1;
    }
  }
  out.append(value, from, std::string::npos);
  out += '"';
}

// A header value must stay on its line.
void appendWithoutLineBreaks(std::string& out, const std::string& value) {
  size_t from = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\r' || value[i] == '\n') {
      out.append(value, from, i - from);
      from = i + 1;
    }
  }
  out.append(value, from, std::string::npos);
}

// The header values of a part. A part of the conversions lends its own; any
// other part is asked through its accessors, in the order they were always
// called.
struct HeaderValues {
  std::string disposition, name, fileName, contentType;  // copies, for other parts
  const std::string* dispositionRef;
  const std::string* nameRef;
  const std::string* fileNameRef;
  const std::string* contentTypeRef;

  explicit HeaderValues(HttpContent& content) {
    if (const detail::TextPart* part = detail::TextPart::of(&content)) {
      dispositionRef = &part->contentDisposition();
      nameRef = &part->name();
      fileNameRef = &part->fileName();
      contentTypeRef = &part->contentType();
      return;
    }
    disposition = content.getContentDisposition();
    name = content.getName();
    fileName = content.getFileName();
    contentType = content.getContentType();
    dispositionRef = &disposition;
    nameRef = &name;
    fileNameRef = &fileName;
    contentTypeRef = &contentType;
  }
};

// Every piece of the body starts with "\r\n--". Written at once, as one
// insertion; a field width set on the target pads that opening "\r\n--" alone,
// as the insertion of it did when the pieces were written one by one.
void writePiece(std::ostream& target, const std::string& piece) {
  if (target.width() != 0) {
    target << "\r\n--";
    target.write(piece.data() + 4, static_cast<std::streamsize>(piece.size() - 4));
    return;
  }
  target.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

}  // namespace

MultipartFormData::MultipartFormData() : m_Boundary(newBoundary()) {}

MultipartFormData::MultipartFormData(const std::string& boundary) : m_Boundary(boundary) {}

MultipartFormData::~MultipartFormData() = default;

void MultipartFormData::add(std::shared_ptr<HttpContent> content) {
  if (!content) {
    return;
  }
  m_Contents.push_back(content);
  m_ContentLookup[content->getName()] = std::move(content);
}

std::string MultipartFormData::getBoundary() { return m_Boundary; }

std::shared_ptr<HttpContent> MultipartFormData::getContent(const std::string& name) const {
  auto it = m_ContentLookup.find(name);
  if (it == m_ContentLookup.end()) {
    return nullptr;
  }
  return it->second;
}

bool MultipartFormData::hasContent(const std::string& name) const {
  return m_ContentLookup.find(name) != m_ContentLookup.end();
}

bool MultipartFormData::hasContentWithPrefix(const std::string& prefix) const {
  // The index is sorted, so the first name not less than the prefix is the
  // only candidate that can start with it.
  auto it = m_ContentLookup.lower_bound(prefix);
  return it != m_ContentLookup.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

void MultipartFormData::writeTo(std::ostream& target) {
  std::string header;
  for (const auto& content : m_Contents) {
    const HeaderValues values(*content);
    header.clear();
    header.append("\r\n--").append(m_Boundary).append("\r\nContent-Disposition: ");
    appendWithoutLineBreaks(header, *values.dispositionRef);
    if (!values.nameRef->empty()) {
      header.append("; name=");
      appendQuoted(header, *values.nameRef);
    }
    if (!values.fileNameRef->empty()) {
      header.append("; filename=");
      appendQuoted(header, *values.fileNameRef);
    }
    header.append("\r\n");
    const size_t typeAt = header.size();
    appendWithoutLineBreaks(header, *values.contentTypeRef);
    if (header.size() > typeAt) {
      header.insert(typeAt, "Content-Type: ").append("\r\n");
    }
    header.append("\r\n");
    writePiece(target, header);
    content->writeTo(target);
  }
  header.clear();
  header.append("\r\n--").append(m_Boundary).append("--\r\n");
  writePiece(target, header);
}

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
