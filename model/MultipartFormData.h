#ifndef PEMBLOR_MODEL_MULTIPARTFORMDATA_H_
#define PEMBLOR_MODEL_MULTIPARTFORMDATA_H_

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "HttpContent.h"
#include "IHttpBody.h"
#include "pemblor_export.h"

namespace io {
namespace swagger {
namespace client {
namespace model {

// A multipart form-data body: parts in the order added, an index by part name
// (the part added last under a name wins) and a boundary fixed at construction.
// As for the standard library's types, the const members may be called from
// several threads at once; adding parts, writing, or reading models back from
// it (fromMultiPart, which reads the parts' data streams) needs the body alone.
class PEMBLOR_API MultipartFormData : public IHttpBody {
 public:
  // The boundary is the text of a new random (version 4) UUID.
  MultipartFormData();
  // The boundary is used as given.
  explicit MultipartFormData(const std::string& boundary);
  MultipartFormData(const MultipartFormData& other);
  MultipartFormData(MultipartFormData&& other) noexcept;
  MultipartFormData& operator=(const MultipartFormData& other);
  MultipartFormData& operator=(MultipartFormData&& other) noexcept;
  ~MultipartFormData() override;

  void writeTo(std::ostream& target) override;
  // An empty pointer is ignored.
  virtual void add(std::shared_ptr<HttpContent> content);
  virtual std::string getBoundary();
  // The part last added under that name, or an empty pointer.
  virtual std::shared_ptr<HttpContent> getContent(const std::string& name) const;
  virtual bool hasContent(const std::string& name) const;

  // True when any part's name starts with the prefix.
  bool hasContentWithPrefix(const std::string& prefix) const;

 protected:
  std::vector<std::shared_ptr<HttpContent>> m_Contents;
  std::string m_Boundary;
  // Filled as parts are added, except that a body of exactly this type leaves
  // the parts of the model conversions out until a lookup needs them: the
  // first lookup after such adds fills it, under m_IndexLock, so lookups from
  // several threads never fill it twice or read it half filled.
  mutable std::map<std::string, std::shared_ptr<HttpContent>> m_ContentLookup;

 private:
  // Puts the parts from m_Contents[m_Indexed] on into the index, in order.
  void indexPending() const;
  // Before the parts are moved to another body: m_Indexed becomes what that
  // body takes over, every part when this body's index is a derived body's
  // own, else the parts indexed once the waiting ones are.
  void prepareHandOver() noexcept;
  // How many parts of m_Contents the index holds. A lookup reads it first:
  // once it equals the number of parts, the index is only read.
  mutable std::atomic<std::size_t> m_Indexed{0};
  mutable std::mutex m_IndexLock;
};

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
