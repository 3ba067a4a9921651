#ifndef PEMBLOR_MODEL_OBJECT_H_
#define PEMBLOR_MODEL_OBJECT_H_

#include <memory>
#include <string>

#include <cpprest/json.h>

#include "ModelBase.h"
#include "MultipartFormData.h"
#include "pemblor_export.h"

namespace io {
namespace swagger {
namespace client {
namespace model {

// Free-form model holding one JSON object.
class PEMBLOR_API Object : public ModelBase {
 public:
  Object();
  ~Object() override;

  void validate() override;

  web::json::value toJson() const override;
  // Takes a copy of a JSON object; any other kind of value is ignored.
  void fromJson(web::json::value& json) override;

  // One "application/json" part named by the prefix and "object".
  void toMultipart(std::shared_ptr<MultipartFormData> multipart,
                   const std::string& namePrefix) const override;
  void fromMultiPart(std::shared_ptr<MultipartFormData> multipart,
                     const std::string& namePrefix) override;

  web::json::value getValue(const std::string& key) const;
  void setValue(const std::string& key, const web::json::value& value);

 private:
  web::json::value m_object;
};

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
