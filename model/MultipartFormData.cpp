#include "MultipartFormData.h"

#include <cstring>
#include <sstream>
#include <typeinfo>
#include <utility>

#include <boost/random/mersenne_twister.hpp>
#include <boost/uuid/uuid_generators.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "detail_bytes.h"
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

bool contains(const std::string& value, char c) {
  return std::memchr(value.data(), c, value.size()) != nullptr;
}

// A parameter value goes between quotation marks: a quotation mark or a line
// break in it would end the value or the header early, so those are encoded.
void appendQuoted(std::string& out, const std::string& value) {
  out += '"';
  if (!contains(value, '"') && !contains(value, '\r') && !contains(value, '\n')) {
    out.append(value);
  } else {
    for (char c : value) {
      if (c == '"') {
        out.append("%22");
      } else if (c == '\r') {
        out.append("%0D");
      } else if (c == '\n') {
        out.append("%0A");
      } else {
        out += c;
      }
    }
  }
  out += '"';
}

// A header value must stay on its line.
void appendWithoutLineBreaks(std::string& out, const std::string& value) {
  if (!contains(value, '\r') && !contains(value, '\n')) {
    out.append(value);
    return;
  }
  for (char c : value) {
    if (c != '\r' && c != '\n') out += c;
  }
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

  // Whether no value holds a character that needs care.
  bool isPlain() const {
    return detail::isPlainHeaderValue(*dispositionRef, false) &&
           detail::isPlainHeaderValue(*nameRef, true) &&
           detail::isPlainHeaderValue(*fileNameRef, true) &&
           detail::isPlainHeaderValue(*contentTypeRef, false);
  }

  // The header of a part whose values are plain, in one go.
  void plainHeader(const std::string& opening, std::string& header) const {
    static const char kName[] = "; name=\"";
    static const char kFileName[] = "; filename=\"";
    static const char kType[] = "Content-Type: ";
    const std::string& name = *nameRef;
    const std::string& fileName = *fileNameRef;
    const std::string& type = *contentTypeRef;
    const size_t size = opening.size() + dispositionRef->size() +
                        (name.empty() ? 0 : sizeof kName - 1 + name.size() + 1) +
                        (fileName.empty() ? 0 : sizeof kFileName - 1 + fileName.size() + 1) + 2 +
                        (type.empty() ? 0 : sizeof kType - 1 + type.size() + 2) + 2;
    header.resize(size);
    char* at = &header[0];
    auto put = [&at](const char* bytes, size_t count) {
      std::memcpy(at, bytes, count);
      at += count;
    };
    put(opening.data(), opening.size());
    put(dispositionRef->data(), dispositionRef->size());
    if (!name.empty()) {
      put(kName, sizeof kName - 1);
      put(name.data(), name.size());
      put("\"", 1);
    }
    if (!fileName.empty()) {
      put(kFileName, sizeof kFileName - 1);
      put(fileName.data(), fileName.size());
      put("\"", 1);
    }
    put("\r\n", 2);
    if (!type.empty()) {
      put(kType, sizeof kType - 1);
      put(type.data(), type.size());
      put("\r\n", 2);
    }
    put("\r\n", 2);
  }
};

// Every piece of the body starts with "\r\n--". Written at once, as one
// insertion; a field width set on the target pads that opening "\r\n--" alone,
// as the insertion of it did when the pieces were written one by one.
void writePiece(std::ostream& target, const std::string& piece) {
  if (detail::isPlainTarget(target)) {
    detail::insertBytes(target, piece.data(), piece.size());
    return;
  }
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

// A copy or a move takes a complete index: the source's waiting parts are
// indexed first, as the destination may be a derived body, which reads the
// index itself. A derived source's index is its own and is taken as it
// stands, whatever parts it holds beside it.
MultipartFormData::MultipartFormData(const MultipartFormData& other)
    : IHttpBody(other),
      m_Contents((other.indexPending(), other.m_Contents)),
      m_Boundary(other.m_Boundary),
      m_ContentLookup(other.m_ContentLookup),
      m_Indexed(m_Contents.size()) {}

MultipartFormData::MultipartFormData(MultipartFormData&& other) noexcept
    : IHttpBody(std::move(other)),
      m_Contents((other.prepareHandOver(), std::move(other.m_Contents))),
      m_Boundary(std::move(other.m_Boundary)),
      m_ContentLookup(std::move(other.m_ContentLookup)),
      m_Indexed(other.m_Indexed.exchange(0, std::memory_order_relaxed)) {
  other.m_Contents.clear();
  other.m_ContentLookup.clear();
}

MultipartFormData& MultipartFormData::operator=(const MultipartFormData& other) {
  if (this != &other) {
    other.indexPending();
    IHttpBody::operator=(other);
    m_Contents = other.m_Contents;
    m_Boundary = other.m_Boundary;
    m_ContentLookup = other.m_ContentLookup;
    m_Indexed.store(m_Contents.size(), std::memory_order_relaxed);
  }
  return *this;
}

MultipartFormData& MultipartFormData::operator=(MultipartFormData&& other) noexcept {
  if (this != &other) {
    other.prepareHandOver();
    IHttpBody::operator=(std::move(other));
    m_Contents = std::move(other.m_Contents);
    m_Boundary = std::move(other.m_Boundary);
    m_ContentLookup = std::move(other.m_ContentLookup);
    m_Indexed.store(other.m_Indexed.exchange(0, std::memory_order_relaxed),
                    std::memory_order_relaxed);
    other.m_Contents.clear();
    other.m_ContentLookup.clear();
  }
  return *this;
}

MultipartFormData::~MultipartFormData() = default;

void MultipartFormData::prepareHandOver() noexcept {
  if (typeid(*this) != typeid(MultipartFormData)) {
    m_Indexed.store(m_Contents.size(), std::memory_order_relaxed);
    return;
  }
  try {
    indexPending();
  } catch (...) {
    // Out of memory: the parts go on waiting, and a plain body taking them
    // indexes them at its first lookup.
  }
}

void MultipartFormData::add(std::shared_ptr<HttpContent> content) {
  if (!content) {
    return;
  }
  if (m_Contents.capacity() == 0) {
    m_Contents.reserve(16);  // a model's parts, without growing step by step
  }
  const detail::TextPart* part = detail::TextPart::of(content.get());
  // Writing a body needs no index: a conversion's part, whose name stays what
  // it was made with, waits until a lookup comes (only here, where no derived
  // class can see the index).
  if (part && !part->renamed() && typeid(*this) == typeid(MultipartFormData)) {
    m_Contents.push_back(std::move(content));
    return;
  }
  indexPending();
  m_Contents.push_back(content);
  if (part) {
    m_ContentLookup[part->name()] = std::move(content);
  } else {
    m_ContentLookup[content->getName()] = std::move(content);
  }
  m_Indexed.store(m_Contents.size(), std::memory_order_relaxed);
}

void MultipartFormData::indexPending() const {
  // Adding needs the body alone, so the number of parts holds still here.
  const size_t parts = m_Contents.size();
  if (m_Indexed.load(std::memory_order_acquire) == parts ||
      typeid(*this) != typeid(MultipartFormData)) {
    return;
  }
  std::lock_guard<std::mutex> lock(m_IndexLock);
  // A waiting part is a conversion's part under the name it was added with;
  // a later one of a name replaces an earlier one, as adding them did. Any
  // other part is indexed under its name.
  for (size_t i = m_Indexed.load(std::memory_order_relaxed); i < parts; ++i) {
    if (const detail::TextPart* part = detail::TextPart::of(m_Contents[i].get())) {
      m_ContentLookup[part->madeName()] = m_Contents[i];
    } else {
      m_ContentLookup[m_Contents[i]->getName()] = m_Contents[i];
    }
  }
  m_Indexed.store(parts, std::memory_order_release);
}

std::string MultipartFormData::getBoundary() { return m_Boundary; }

std::shared_ptr<HttpContent> MultipartFormData::getContent(const std::string& name) const {
  indexPending();
  auto it = m_ContentLookup.find(name);
  if (it == m_ContentLookup.end()) {
    return nullptr;
  }
  return it->second;
}

bool MultipartFormData::hasContent(const std::string& name) const {
  indexPending();
  return m_ContentLookup.find(name) != m_ContentLookup.end();
}

bool MultipartFormData::hasContentWithPrefix(const std::string& prefix) const {
  indexPending();
  // The index is sorted, so the first name not less than the prefix is the
  // only candidate that can start with it.
  auto it = m_ContentLookup.lower_bound(prefix);
  return it != m_ContentLookup.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

void MultipartFormData::writeTo(std::ostream& target) {
  const std::string opening = "\r\n--" + m_Boundary + "\r\nContent-Disposition: ";
  std::string header;
  for (const auto& content : m_Contents) {
    const HeaderValues values(*content);
    if (values.isPlain()) {
      values.plainHeader(opening, header);
      writePiece(target, header);
      content->writeTo(target);
      continue;
    }
    header.assign(opening);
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
    if (!values.contentTypeRef->empty()) {
      const size_t typeAt = header.size();
      header.append("Content-Type: ");
      appendWithoutLineBreaks(header, *values.contentTypeRef);
      if (header.size() == typeAt + 14) {
        header.resize(typeAt);  // it held line breaks only
      } else {
        header.append("\r\n");
      }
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
