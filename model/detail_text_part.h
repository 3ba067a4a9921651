#ifndef PEMBLOR_MODEL_DETAIL_TEXT_PART_H_
#define PEMBLOR_MODEL_DETAIL_TEXT_PART_H_

// The form-data part that the model conversions make. It holds its text itself
// and makes the data stream (a std::stringstream, as a part has always had)
// only when someone asks for it, so that writing a body and reading values
// back costs no stream per part. Until then it remembers the read position
// the stream would have, so that a stream made later starts where the earlier
// readers and writers left it. Getting the data may happen from several
// threads at once, as for any part: the stream is made once, from a copy of
// the text, which readers that started before may still be using.
// Internal: not installed.

#include <atomic>
#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>

#include "HttpContent.h"

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

class TextPart final : public HttpContent {
 public:
  TextPart(const std::string& name, std::string text, const std::string& contentType);
  ~TextPart() override;
  TextPart(const TextPart&) = delete;
  TextPart& operator=(const TextPart&) = delete;

  // A new name is kept beside the one the part was made with, which stays.
  std::string getName() override;
  void setName(const std::string& value) override;
  // The two content types of the conversions are shared, not copied.
  std::string getContentType() override;
  void setContentType(const std::string& value) override;

  std::shared_ptr<std::istream> getData() override;
  void setData(std::shared_ptr<std::istream> value) override;
  void writeTo(std::ostream& stream) override;

  // The part's text while it has no stream, and null once it has one. Reading
  // the text this way moves the would-be read position to its end, as reading
  // the stream to its end does. The text stays valid while the part lives
  // unless its data is replaced (setData).
  const std::string* readText();

  // Header values, without copies.
  const std::string& contentDisposition() const { return m_ContentDisposition; }
  const std::string& name() const { return m_renamed ? m_newName : m_Name; }
  // The name the part was made with, and whether it has been given another.
  const std::string& madeName() const { return m_Name; }
  bool renamed() const { return m_renamed; }
  const std::string& fileName() const { return m_FileName; }
  const std::string& contentType() const { return *m_type; }

  // The part behind a pointer when it is a TextPart, else null.
  static TextPart* of(HttpContent* content) {
    return content && typeid(*content) == typeid(TextPart) ? static_cast<TextPart*>(content)
                                                           : nullptr;
  }

 private:
  void makeStream();

  const std::string* m_type;
  std::string m_newName;
  bool m_renamed = false;
  std::string m_text;
  // Moved by readers and writers, which may be on other threads than one
  // that makes the stream; set once the stream exists (m_Data).
  std::atomic<size_t> m_readPosition{0};
  std::atomic<bool> m_hasStream{false};
};

// Whether a write to the target can go straight to its stream buffer: a good
// stream without a tied stream, field width, unit buffering or exceptions, on
// which the stream's own insertions do nothing but call the buffer.
bool isPlainTarget(const std::ostream& target);
// Does to a plain target what inserting the bytes as a string does.
void insertBytes(std::ostream& target, const char* data, size_t size);

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
