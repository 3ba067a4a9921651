#ifndef PEMBLOR_PEMBLOREXCEPTION_H_
#define PEMBLOR_PEMBLOREXCEPTION_H_

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "model/pemblor_export.h"

// Numeric failure codes of the client. The numbers are part of the interface
// (hosts compare them); they are grouped by family.
enum class PemblorError : std::int32_t {
  // Transport and arguments
  NOT_SET = 0x1,              // a new exception before its code is set
  CURL_REQUEST_FAILED = 0x2,  // the transfer failed until the retry limit was spent
  HTTP_ERROR_REPLY = 0x3,     // the service answered with an HTTP error status
  INVALID_ARGUMENT = 0x4,     // an argument would change the request (host, uuid)

  // File server and mount target reads
  FILE_SERVER_STATUS_NOT_FOUND = 0x10,
  MOUNT_TARGET_STATUS_NOT_FOUND = 0x20,

  // Mount target snapshots
  SNAPSHOT_STATUS_NOT_FOUND = 0x100,
  SNAPSHOT_CREATE_FAILED = 0x101,
  SNAPSHOT_DELETE_TIMED_OUT = 0x102,
  SNAPSHOT_DELETE_FAILED = 0x103,
  SNAPSHOT_CREATE_MAX_SNAPSHOTS = 0x104,

  // Partner servers
  PARTNER_SERVER_STATUS_NOT_FOUND = 0x200,
  PARTNER_SERVER_CREATE_FAILED = 0x201,
  PARTNER_SERVER_READ_FAILED = 0x202,
  PARTNER_SERVER_UPDATE_FAILED = 0x203,
  PARTNER_SERVER_DELETE_TIMED_OUT = 0x204,
  PARTNER_SERVER_DELETE_FAILED = 0x205,

  // Notification policies
  NOTIFICATION_POLICY_READ_FAILED = 0x300,
  NOTIFICATION_POLICY_STATUS_NOT_FOUND = 0x301,
  NOTIFICATION_POLICY_CREATE_FAILED = 0x302,
  NOTIFICATION_POLICY_UPDATE_READ_FAILED = 0x303,
  NOTIFICATION_POLICY_UPDATE_FAILED = 0x304,
  NOTIFICATION_POLICY_DELETE_TIMED_OUT = 0x305,
  NOTIFICATION_POLICY_DELETE_FAILED = 0x306,
};

// The one exception type the client raises: a message and a PemblorError code.
class PEMBLOR_API PemblorException : public std::exception {
 public:
  explicit PemblorException(std::string message) : m_message(std::move(message)) {}
  PemblorException(std::string message, PemblorError code)
      : m_code(code), m_message(std::move(message)) {}
  ~PemblorException() override;

  const char* what() const noexcept override { return m_message.c_str(); }
  PemblorError get_error_code() const noexcept { return m_code; }
  void set_error_code(PemblorError code) noexcept { m_code = code; }

 private:
  PemblorError m_code = PemblorError::NOT_SET;
  std::string m_message;
};

#endif  // PEMBLOR_PEMBLOREXCEPTION_H_
