#ifndef PEMBLOR_MODEL_HTTPCONTENT_H_
#define PEMBLOR_MODEL_HTTPCONTENT_H_

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "pemblor_export.h"

namespace io {
namespace swagger {
namespace client {
namespace model {

// One part of a form-data body: its header values and a stream with its data.
// The data stream is shared with every copy of the part.
class PEMBLOR_API HttpContent {
 public:
  HttpContent();
  virtual ~HttpContent();

  virtual std::string getContentDisposition();
  virtual void setContentDisposition(const std::string& value);

  virtual std::string getName();
  virtual void setName(const std::string& value);

  virtual std::string getFileName();
  virtual void setFileName(const std::string& value);

  virtual std::string getContentType();
  virtual void setContentType(const std::string& value);

  virtual std::shared_ptr<std::istream> getData();
  virtual void setData(std::shared_ptr<std::istream> value);

  // Copies the whole data stream, from its start, to the target. Without
  // data (no stream, a stream without stream buffer, or empty data) nothing
  // is written and the target stays usable.
  virtual void writeTo(std::ostream& stream);

 protected:
  std::string m_ContentDisposition;
  std::string m_Name;
  std::string m_FileName;
  std::string m_ContentType;
  std::shared_ptr<std::istream> m_Data;
};

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
