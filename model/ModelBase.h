#ifndef PEMBLOR_MODEL_MODELBASE_H_
#define PEMBLOR_MODEL_MODELBASE_H_

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <cpprest/asyncrt_utils.h>
#include <cpprest/json.h>

#include "HttpContent.h"
#include "MultipartFormData.h"
#include "pemblor_export.h"

namespace io {
namespace swagger {
namespace client {
namespace model {

// Root of every model class. Holds no data; the statics convert one value at a
// time between C++ values, JSON values, form-data parts and Base64 text.
class PEMBLOR_API ModelBase {
 public:
  ModelBase() = default;
  virtual ~ModelBase();

  virtual void validate() = 0;

  virtual web::json::value toJson() const = 0;
  virtual void fromJson(web::json::value& json) = 0;

  virtual void toMultipart(std::shared_ptr<MultipartFormData> multipart,
                           const std::string& namePrefix) const = 0;
  // Reads the fields from the body's parts. It reads the parts' data streams,
  // which have one read position each, so it needs the body alone, as writing
  // it does: two threads must not read models from one body at once.
  virtual void fromMultiPart(std::shared_ptr<MultipartFormData> multipart,
                             const std::string& namePrefix) = 0;

  // To JSON.
  static web::json::value toJson(const std::string& value);
  static web::json::value toJson(const utility::datetime& value);
  static web::json::value toJson(int32_t value);
  static web::json::value toJson(int64_t value);
  static web::json::value toJson(double value);
  static web::json::value toJson(bool value);
  // Null for an empty pointer, else the model's own toJson().
  static web::json::value toJson(std::shared_ptr<ModelBase> value);
  // The JSON object of a file part, its data as Base64 text.
  static web::json::value toJson(std::shared_ptr<HttpContent> value);
  // Only the std::string instance exists: null for an empty list, else an array.
  template <class T>
  static web::json::value toJson(const std::vector<T>& value);

  // From JSON. Wrong kinds raise web::json::json_exception, except for strings;
  // so do integers outside their type. A date-time that could not be written
  // again reads as the default one.
  static std::string stringFromJson(web::json::value& value);
  static int32_t int32_tFromJson(web::json::value& value);
  static int64_t int64_tFromJson(web::json::value& value);
  static float floatFromJson(web::json::value& value);
  static double doubleFromJson(web::json::value& value);
  static bool boolFromJson(web::json::value& value);
  static utility::datetime dateFromJson(web::json::value& value);
  static std::shared_ptr<HttpContent> fileFromJson(web::json::value& value);

  // To a form-data part holding the value's text.
  static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                    const std::string& value,
                                                    const std::string& contentType);
  static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                    const utility::datetime& value,
                                                    const std::string& contentType);
  static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                    const web::json::value& value,
                                                    const std::string& contentType);
  static std::shared_ptr<HttpContent> toHttpContent(const std::string& name, int32_t value,
                                                    const std::string& contentType);
  static std::shared_ptr<HttpContent> toHttpContent(const std::string& name, int64_t value,
                                                    const std::string& contentType);
  static std::shared_ptr<HttpContent> toHttpContent(const std::string& name, double value,
                                                    const std::string& contentType);
  // A copy of the part under a new name; the data stream is shared.
  static std::shared_ptr<HttpContent> toHttpContent(const std::string& name,
                                                    std::shared_ptr<HttpContent> value);

  // From a form-data part. A missing part or data stream reads as empty text.
  // Numbers read leniently (text that is no number gives 0), but an integer
  // outside its type raises web::json::json_exception; date-times as in JSON.
  static std::string stringFromHttpContent(std::shared_ptr<HttpContent> value);
  static int32_t int32_tFromHttpContent(std::shared_ptr<HttpContent> value);
  static int64_t int64_tFromHttpContent(std::shared_ptr<HttpContent> value);
  static float floatFromHttpContent(std::shared_ptr<HttpContent> value);
  static double doubleFromHttpContent(std::shared_ptr<HttpContent> value);
  static bool boolFromHttpContent(std::shared_ptr<HttpContent> value);
  static utility::datetime dateFromHttpContent(std::shared_ptr<HttpContent> value);
  static web::json::value valueFromHttpContent(std::shared_ptr<HttpContent> value);

  // Base64 (standard alphabet, padded, no line breaks).
  static std::string toBase64(std::string value);
  static std::string toBase64(std::shared_ptr<std::istream> value);
  static std::shared_ptr<std::istream> fromBase64(const std::string& encoded);
};

template <>
web::json::value ModelBase::toJson<std::string>(const std::vector<std::string>& value);

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
