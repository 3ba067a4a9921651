#include "HttpContent.h"

#include <utility>

namespace io {
namespace swagger {
namespace client {
namespace model {

HttpContent::HttpContent() = default;

HttpContent::~HttpContent() = default;

std::string HttpContent::getContentDisposition() { return m_ContentDisposition; }

void HttpContent::setContentDisposition(const std::string& value) { m_ContentDisposition = value; }

std::string HttpContent::getName() { return m_Name; }

void HttpContent::setName(const std::string& value) { m_Name = value; }

std::string HttpContent::getFileName() { return m_FileName; }

void HttpContent::setFileName(const std::string& value) { m_FileName = value; }

std::string HttpContent::getContentType() { return m_ContentType; }

void HttpContent::setContentType(const std::string& value) { m_ContentType = value; }

std::shared_ptr<std::istream> HttpContent::getData() { return m_Data; }

void HttpContent::setData(std::shared_ptr<std::istream> value) { m_Data = std::move(value); }

void HttpContent::writeTo(std::ostream& stream) {
  // A stream without a stream buffer has no data that can be read.
  if (!m_Data || !m_Data->rdbuf()) {
    return;
  }
  // A stream read to its end before has eofbit set; clear it so the seek works.
  m_Data->clear();
  m_Data->seekg(0, std::ios_base::beg);
  // Inserting an empty stream buffer would set failbit on the target.
  if (m_Data->rdbuf()->sgetc() == std::char_traits<char>::eof()) {
    return;
  }
  stream << m_Data->rdbuf();
}

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
