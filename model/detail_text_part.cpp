#include "detail_text_part.h"

#include <mutex>
#include <sstream>
#include <typeinfo>
#include <utility>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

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

// Does to a plain target what inserting a stream buffer over the text does:
// the bytes the target takes are copied, none taken sets failbit. Returns how
// many were taken.
size_t insertText(std::ostream& target, const std::string& text) {
  std::streambuf* out = target.rdbuf();
  std::streamsize taken = 0;
  try {
    if (text.size() > 1) {
      taken = out->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    } else if (!std::char_traits<char>::eq_int_type(out->sputc(text[0]),
                                                    std::char_traits<char>::eof())) {
      taken = 1;
    }
#if defined(__GLIBCXX__)
  } catch (abi::__forced_unwind&) {
    target.setstate(std::ios_base::badbit);
    throw;
#endif
  } catch (...) {
    target.setstate(std::ios_base::failbit);
    return 0;
  }
  if (taken == 0) {
    target.setstate(std::ios_base::failbit);
  }
  return static_cast<size_t>(taken);
}

}  // namespace

bool isPlainTarget(const std::ostream& target) {
  return target.rdstate() == std::ios_base::goodbit && !target.tie() && target.width() == 0 &&
         !(target.flags() & std::ios_base::unitbuf) &&
         target.exceptions() == std::ios_base::goodbit;
}

void insertBytes(std::ostream& target, const char* data, size_t size) {
  try {
    if (target.rdbuf()->sputn(data, static_cast<std::streamsize>(size)) !=
        static_cast<std::streamsize>(size)) {
      target.setstate(std::ios_base::badbit);
    }
#if defined(__GLIBCXX__)
  } catch (abi::__forced_unwind&) {
    target.setstate(std::ios_base::badbit);
    throw;
#endif
  } catch (...) {
    target.setstate(std::ios_base::badbit);
  }
}

TextPart::TextPart(const std::string& name, std::string text, const std::string& contentType)
    : m_text(std::move(text)) {
  m_Name = name;
  m_ContentDisposition = "form-data";
  static const std::string none;
  static const std::string json("application/json");
  if (contentType.empty()) {
    m_type = &none;
  } else if (contentType == json) {
    m_type = &json;
  } else {
    m_ContentType = contentType;
    m_type = &m_ContentType;
  }
}

std::string TextPart::getContentType() { return *m_type; }

void TextPart::setContentType(const std::string& value) {
  m_ContentType = value;
  m_type = &m_ContentType;
}

TextPart::~TextPart() = default;

std::string TextPart::getName() { return name(); }

void TextPart::setName(const std::string& value) {
  m_newName = value;
  m_renamed = true;
}

std::shared_ptr<std::istream> TextPart::getData() {
  if (!m_hasStream.load(std::memory_order_acquire)) makeStream();
  return m_Data;
}

void TextPart::makeStream() {
  // Few parts are ever asked for a stream: one lock serves them all.
  static std::mutex making;
  std::lock_guard<std::mutex> lock(making);
  if (m_hasStream.load(std::memory_order_relaxed)) return;
  auto stream = std::make_shared<std::stringstream>(m_text, std::ios_base::in | std::ios_base::out);
  const size_t position = m_readPosition.load(std::memory_order_relaxed);
  if (position > 0) {
    stream->seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
  }
  m_Data = std::move(stream);
  m_hasStream.store(true, std::memory_order_release);
}

void TextPart::setData(std::shared_ptr<std::istream> value) {
  m_Data = std::move(value);
  m_text = std::string();
  m_hasStream.store(true, std::memory_order_release);
}

void TextPart::writeTo(std::ostream& stream) {
  if (m_hasStream.load(std::memory_order_acquire)) {
    HttpContent::writeTo(stream);
    return;
  }
  // Like a stream read from its start: the copy stops where the target stops
  // taking bytes, and the read position stays there.
  m_readPosition.store(0, std::memory_order_relaxed);
  if (m_text.empty()) {
    return;
  }
  if (isPlainTarget(stream)) {
    m_readPosition.store(insertText(stream, m_text), std::memory_order_relaxed);
    return;
  }
  TextBuffer buffer(m_text);
  try {
    stream << &buffer;
  } catch (...) {
    m_readPosition.store(buffer.position(), std::memory_order_relaxed);
    throw;
  }
  m_readPosition.store(buffer.position(), std::memory_order_relaxed);
}

const std::string* TextPart::readText() {
  if (m_hasStream.load(std::memory_order_acquire)) {
    return nullptr;
  }
  m_readPosition.store(m_text.size(), std::memory_order_relaxed);
  return &m_text;
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
