#include "MultipartFormData.h"

#include <sstream>
#include <utility>

#include <boost/random/mersenne_twister.hpp>
#include <boost/uuid/uuid_generators.hpp>
#include <boost/uuid/uuid_io.hpp>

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
std::string quotedParameter(const std::string& value) {
  std::string result;
  result.reserve(value.size() + 2);
  result += '"';
  for (char c : value) {
    switch (c) {
      case '"':
        result += "%22";
        break;
      case '\r':
        result += "%0D";
        break;
      case '\n':
        result += "%0A";
        break;
      default:
        result += c;
        break;
    }
  }
  result += '"';
  return result;
}

// A header value must stay on its line.
std::string withoutLineBreaks(const std::string& value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    if (c != '\r' && c != '\n') {
      result += c;
    }
  }
  return result;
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
  for (const auto& content : m_Contents) {
    target << "\r\n--" << m_Boundary << "\r\n";
    target << "Content-Disposition: " << withoutLineBreaks(content->getContentDisposition());
    const std::string name = content->getName();
    if (!name.empty()) {
      target << "; name=" << quotedParameter(name);
    }
    const std::string fileName = content->getFileName();
    if (!fileName.empty()) {
      target << "; filename=" << quotedParameter(fileName);
    }
    target << "\r\n";
    const std::string contentType = withoutLineBreaks(content->getContentType());
    if (!contentType.empty()) {
      target << "Content-Type: " << contentType << "\r\n";
    }
    target << "\r\n";
    content->writeTo(target);
  }
  target << "\r\n--" << m_Boundary << "--\r\n";
}

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
