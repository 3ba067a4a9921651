#ifndef PEMBLOR_MODEL_IHTTPBODY_H_
#define PEMBLOR_MODEL_IHTTPBODY_H_

#include <ostream>

#include "pemblor_export.h"

namespace io {
namespace swagger {
namespace client {
namespace model {

// A request body that writes itself to an output stream.
class PEMBLOR_API IHttpBody {
 public:
  IHttpBody() = default;
  virtual ~IHttpBody();

  virtual void writeTo(std::ostream& stream) = 0;
};

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
