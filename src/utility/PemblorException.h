#ifndef PEMBLOR_PEMBLOREXCEPTION_H_
#define PEMBLOR_PEMBLOREXCEPTION_H_

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "model/pemblor_export.h"

// Numeric failure codes of the client. The numbers are part of the interface
// (hosts compare them); they are grouped by family. A code raised inside an
// operation passes unchanged through the operations that call it, unless the
// caller's documentation in CurlClient.h says it turns it into its own.
enum class PemblorError : std::int32_t {
  // Transport and arguments

  // A new exception before its code is set; never raised.
  NOT_SET = 0x1,
  // "Failed to perform curl request": a transfer still failed when the retry
  // limit was spent. "Failed to configure curl": the handle could not be set
  // up.
  CURL_REQUEST_FAILED = 0x2,
  // The service answered with an HTTP status of 400 or above; the message is
  // the reply's decoded reason and message, or "HTTP status N".
  HTTP_ERROR_REPLY = 0x3,
  // An argument that would change the request: a host that is not only a
  // host, a uuid that is not one path segment or not fit for a filter.
  INVALID_ARGUMENT = 0x4,

  // File server and mount target reads ("GET_STATUS_NOT_FOUND")

  // get_file_server: the reply has no "status".
  FILE_SERVER_STATUS_NOT_FOUND = 0x10,
  // get_mount_target by uuid: the reply has no "status".
  MOUNT_TARGET_STATUS_NOT_FOUND = 0x20,

  // Mount target snapshots

  // get_mount_target_snapshot by uuid: the reply has no "status"
  // ("GET_STATUS_NOT_FOUND").
  SNAPSHOT_STATUS_NOT_FOUND = 0x100,
  // create_mount_target_snapshot: the reply has no uuid, or the wait ended in
  // a state other than "COMPLETE" ("Failed to create snapshot").
  SNAPSHOT_CREATE_FAILED = 0x101,
  // delete_mount_target_snapshot: the snapshot could still be read when the
  // wait's re-reads were spent ("Failed to delete snapshot").
  SNAPSHOT_DELETE_TIMED_OUT = 0x102,
  // delete_mount_target_snapshot: a re-read failed with a text without
  // "NOT_FOUND" ("Failed to delete snapshot").
  SNAPSHOT_DELETE_FAILED = 0x103,
  // create_mount_target_snapshot: as SNAPSHOT_CREATE_FAILED after a wait, and
  // a message of the last status contains "Max snapshots".
  SNAPSHOT_CREATE_MAX_SNAPSHOTS = 0x104,

  // Partner servers

  // get_partner_server by uuid: the reply has no "status"
  // ("GET_STATUS_NOT_FOUND").
  PARTNER_SERVER_STATUS_NOT_FOUND = 0x200,
  // create_partner_server: no uuid in the reply, a wait that did not reach
  // "COMPLETE" without reuse, or the attempts spent ("Failed to create partner
  // server"); or the update of a server found by name did not succeed
  // ("Partner server found. Failed to update partner server").
  PARTNER_SERVER_CREATE_FAILED = 0x201,
  // update_partner_server: reading the current server failed ("Specified
  // server_uuid is incorrect" when its text held "NOT_FOUND", else "Invalid
  // Request").
  PARTNER_SERVER_READ_FAILED = 0x202,
  // update_partner_server: the wait did not reach "COMPLETE", or a requested
  // client access entry is missing from the status ("Failed to update partner
  // server").
  PARTNER_SERVER_UPDATE_FAILED = 0x203,
  // delete_partner_server: the server could still be read when the wait's
  // re-reads were spent ("Failed to delete server").
  PARTNER_SERVER_DELETE_TIMED_OUT = 0x204,
  // delete_partner_server: a re-read failed with a text without "NOT_FOUND"
  // ("Failed to delete server").
  PARTNER_SERVER_DELETE_FAILED = 0x205,

  // Notification policies

  // get_notification_policy by uuid: the request or the reading of its reply
  // failed; the message is the failure's own text.
  NOTIFICATION_POLICY_READ_FAILED = 0x300,
  // get_notification_policy by uuid: the reply has no "status"
  // ("GET_STATUS_NOT_FOUND").
  NOTIFICATION_POLICY_STATUS_NOT_FOUND = 0x301,
  // create_notification_policy: the reply has no uuid, or the wait ended in a
  // state other than "COMPLETE" ("Failed to create notification policy").
  NOTIFICATION_POLICY_CREATE_FAILED = 0x302,
  // update_notification_policy: reading the current policy failed ("Specified
  // policy_uuid is incorrect" when its text held "NOT_FOUND", else "Invalid
  // Request"), or it has no spec ("Invalid Request").
  NOTIFICATION_POLICY_UPDATE_READ_FAILED = 0x303,
  // update_notification_policy: the wait ended in a state other than
  // "COMPLETE" ("Failed to update notification policy").
  NOTIFICATION_POLICY_UPDATE_FAILED = 0x304,
  // delete_notification_policy: the policy could still be read when the
  // wait's re-reads were spent ("Failed to delete policy").
  NOTIFICATION_POLICY_DELETE_TIMED_OUT = 0x305,
  // delete_notification_policy: a re-read failed with a text without
  // "NOT_FOUND" ("Failed to delete policy").
  NOTIFICATION_POLICY_DELETE_FAILED = 0x306,
};

// The one exception type the client raises: a message and a PemblorError code.
// Copies carry both.
class PEMBLOR_API PemblorException : public std::exception {
 public:
  // Holds `message` with the code NOT_SET (1) until one is set.
  explicit PemblorException(std::string message) : m_message(std::move(message)) {}
  // Holds `message` and `code`.
  PemblorException(std::string message, PemblorError code)
      : m_code(code), m_message(std::move(message)) {}
  ~PemblorException() override;

  // The message, exactly as given; never fails.
  const char* what() const noexcept override { return m_message.c_str(); }
  // The code; compare it with the PemblorError numbers above.
  PemblorError get_error_code() const noexcept { return m_code; }
  // Replaces the code.
  void set_error_code(PemblorError code) noexcept { m_code = code; }

 private:
  PemblorError m_code = PemblorError::NOT_SET;
  std::string m_message;
};

#endif  // PEMBLOR_PEMBLOREXCEPTION_H_
