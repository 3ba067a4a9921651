#include "IHttpBody.h"

namespace io {
namespace swagger {
namespace client {
namespace model {

IHttpBody::~IHttpBody() = default;

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
