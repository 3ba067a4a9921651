#include "detail_text_part.h"

#include <sstream>
#include <typeinfo>
#include <utility>

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

namespace {

// A read-only stream buffer over a string, for copying the text to a target
// with the same stream-buffer insertion that a part's stream has always used.
class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
  size_t position() const { return static_cast<size_t>(gptr() - eback()); }
};

}  // namespace

TextPart::TextPart(const std::string& name, std::string text, const std::string& contentType)
    : m_text(std::move(text)) {
  m_Name = name;
  m_ContentDisposition = "form-data";
  m_ContentType = contentType;
}

TextPart::~TextPart() = default;

TextPart* TextPart::of(HttpContent* content) {
  return content && typeid(*content) == typeid(TextPart) ? static_cast<TextPart*>(content)
                                                         : nullptr;
}

std::shared_ptr<std::istream> TextPart::getData() {
  if (!m_hasStream) {
    auto stream = std::make_shared<std::stringstream>(std::move(m_text),
                                                      std::ios_base::in | std::ios_base::out);
    m_text = std::string();
    if (m_readPosition > 0) {
      stream->seekg(static_cast<std::streamoff>(m_readPosition), std::ios_base::beg);
    }
    m_Data = std::move(stream);
    m_hasStream = true;
  }
  return m_Data;
}

void TextPart::setData(std::shared_ptr<std::istream> value) {
  m_Data = std::move(value);
  m_text = std::string();
  m_hasStream = true;
}

void TextPart::writeTo(std::ostream& stream) {
  if (m_hasStream) {
    HttpContent::writeTo(stream);
    return;
  }
  // Like a stream read from its start: the copy stops where the target stops
  // taking bytes, and the read position stays there.
  m_readPosition = 0;
  if (m_text.empty()) {
    return;
  }
  TextBuffer buffer(m_text);
  try {
    stream << &buffer;
  } catch (...) {
    m_readPosition = buffer.position();
    throw;
  }
  m_readPosition = buffer.position();
}

const std::string* TextPart::readText() {
  if (m_hasStream) {
    return nullptr;
  }
  m_readPosition = m_text.size();
  return &m_text;
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
