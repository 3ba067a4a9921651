#ifndef PEMBLOR_CURLCLIENT_H_
#define PEMBLOR_CURLCLIENT_H_

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <boost/optional.hpp>

#include "PemblorException.h"
#include "model/File_server_intent_response.h"
#include "model/Mount_target_intent_response.h"
#include "model/Mount_target_list_intent_response.h"
#include "model/Mount_target_snapshot_diff_output.h"
#include "model/Mount_target_snapshot_diff_tracking_output.h"
#include "model/Mount_target_snapshot_intent_response.h"
#include "model/Mount_target_snapshot_list_intent_response.h"
#include "model/Notification_policy_intent_response.h"
#include "model/Notification_policy_list_intent_response.h"
#include "model/Partner_server.h"
#include "model/Partner_server_intent_response.h"
#include "model/Partner_server_list_intent_response.h"
#include "model/pemblor_export.h"

// Client of one Pemblor file service endpoint ("https://" + host +
// ":9440/api/pemblor/v3"). It owns one libcurl handle (credentials, cookies,
// JSON headers, verified TLS) and sends every request through one path with a
// time-limited retry; error replies and failures are raised as
// PemblorException. Not copyable; serves one call at a time. Constructing and
// destroying clients runs libcurl's process-wide set-up and clean-up, so it
// must not overlap with other libcurl use in the process.
class PEMBLOR_API CurlClient {
 public:
  // `reserved` is accepted and not used. `log_level` 0 switches the log off;
  // otherwise lines of at least that level (2 INFO, 4 ERROR) go to a new file
  // in `log_dir` (created when missing; empty means the current directory).
  // `retry_seconds` bounds, in whole seconds, the repetition of a failed
  // transfer. Raises code 4 when `host` is not a plain host name or address.
  CurlClient(std::string& user, std::string& password, std::string& host, std::string reserved,
             std::int32_t log_level, std::string log_dir, std::uint32_t retry_seconds);
  ~CurlClient();

  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  // Transport: one request without a body ("GET", "DELETE") or with one
  // ("POST", "PUT"); returns the reply text. Code 2 when the transfer kept
  // failing, code 3 for a reply with an HTTP status of 400 or above.
  std::string perform_request(std::string url, std::string method);
  std::string set_post_field_and_perform_request(std::string body, std::string url,
                                                 std::string method);

  // Bytes downloaded by the last transfer; 0 without a handle.
  double get_download_size();

  // Writes one log line when `level` reaches the configured threshold.
  void Log(std::int32_t level, std::string level_word, std::string file, std::int32_t line,
           std::string message);

  // File server and mount targets.
  std::shared_ptr<io::swagger::client::model::File_server_intent_response> get_file_server();
  std::shared_ptr<io::swagger::client::model::Mount_target_list_intent_response> get_mount_target(
      boost::optional<unsigned int> offset, boost::optional<unsigned int> length);
  std::shared_ptr<io::swagger::client::model::Mount_target_intent_response> get_mount_target(
      std::string uuid);

  // Mount target snapshots.
  std::shared_ptr<io::swagger::client::model::Mount_target_snapshot_list_intent_response>
  get_mount_target_snapshot(boost::optional<unsigned int> offset,
                            boost::optional<unsigned int> length,
                            boost::optional<const std::string&> mount_target_uuid);
  std::shared_ptr<io::swagger::client::model::Mount_target_snapshot_intent_response>
  get_mount_target_snapshot(std::string uuid);
  std::string create_mount_target_snapshot(const std::string& mount_target_uuid,
                                           const std::string& snap_name,
                                           const std::string& snap_description,
                                           boost::optional<bool> wait);
  bool delete_mount_target_snapshot(const std::string& uuid, boost::optional<bool> wait);

  // Snapshot differences.
  std::shared_ptr<io::swagger::client::model::Mount_target_snapshot_diff_output>
  create_mount_target_snapshot_incremental_diff(const std::string& snap1_uuid,
                                                const std::string& snap2_uuid,
                                                boost::optional<const std::string&> snap1_name,
                                                boost::optional<const std::string&> snap2_name);
  std::shared_ptr<io::swagger::client::model::Mount_target_snapshot_diff_output>
  create_mount_target_snapshot_full_diff(const std::string& snap_uuid,
                                         boost::optional<const std::string&> snap_name);
  io::swagger::client::model::Mount_target_snapshot_diff_tracking_output
  get_mount_target_snapshot_diff_page(const std::string& diff_uuid,
                                      boost::optional<std::string> next_page_token,
                                      boost::optional<std::string> max_entries);

  // Partner servers. An access list holds (address, access type) pairs.
  std::shared_ptr<io::swagger::client::model::Partner_server_list_intent_response>
  get_partner_server(boost::optional<unsigned int> offset, boost::optional<unsigned int> length);
  std::shared_ptr<io::swagger::client::model::Partner_server_intent_response> get_partner_server(
      std::string uuid);
  bool delete_partner_server(const std::string& uuid, boost::optional<bool> wait);
  bool update_partner_server(
      std::string server_uuid, const std::string& usage_type, const std::string& vendor_name,
      boost::optional<const std::string&> server_type, boost::optional<const std::string&> name,
      boost::optional<const std::string&> description, boost::optional<bool> wait,
      boost::optional<const std::string&> extra_text,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv4_acl,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv6_acl,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> fqdn_acl);
  std::string create_partner_server(
      const std::string& server_name, const std::string& usage_type, const std::string& vendor_name,
      const std::string& description, boost::optional<const std::string&> server_type,
      boost::optional<const std::string> ip, boost::optional<const int> port,
      boost::optional<bool> wait, boost::optional<const std::string&> extra_text,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv4_acl,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv6_acl,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> fqdn_acl,
      boost::optional<bool> reuse);

  // Notification policies. Mount targets and partner servers are given as
  // (kind, uuid) pairs.
  std::shared_ptr<io::swagger::client::model::Notification_policy_list_intent_response>
  get_notification_policy(boost::optional<unsigned int> offset,
                          boost::optional<unsigned int> length);
  std::shared_ptr<io::swagger::client::model::Notification_policy_intent_response>
  get_notification_policy(std::string uuid);
  bool delete_notification_policy(const std::string& uuid, boost::optional<bool> wait);
  std::string create_notification_policy(
      const std::string& name, const std::vector<std::string>& protocol_types,
      const std::vector<std::string>& file_operations,
      const std::vector<std::pair<std::string, std::string>>& mount_targets,
      const std::vector<std::pair<std::string, std::string>>& partner_servers,
      const std::string& file_extension_list_mode, const std::vector<std::string>& file_extensions,
      const std::string& description, boost::optional<bool> wait);
  bool update_notification_policy(
      std::string policy_uuid, const std::vector<std::string>& protocol_types,
      const std::vector<std::string>& file_operations,
      const std::vector<std::pair<std::string, std::string>>& mount_targets,
      const std::vector<std::pair<std::string, std::string>>& partner_servers,
      boost::optional<const std::string&> file_extension_list_mode,
      boost::optional<const std::vector<std::string>&> file_extensions,
      boost::optional<const std::string&> name, boost::optional<const std::string&> description,
      boost::optional<bool> wait);

 private:
  friend struct CurlClientTestAccess;  // tests reach the wait helpers directly

  struct EasyHandleDeleter {
    void operator()(CURL* handle) const;
  };
  struct HeaderListDeleter {
    void operator()(curl_slist* list) const;
  };
  // Pairs curl_global_init with curl_global_cleanup, also when the
  // constructor fails half-way.
  struct GlobalInit {
    GlobalInit();
    ~GlobalInit();
    GlobalInit(const GlobalInit&) = delete;
    GlobalInit& operator=(const GlobalInit&) = delete;
  };

  // The open log file; closed when the client ends, also when its
  // constructor fails half-way.
  struct LogFile {
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    int fd = -1;
  };

  void open_log(const std::string& log_dir);
  // Whether a line of `level` is written: the log is on, open, and `level`
  // reaches the threshold.
  bool log_enabled(std::int32_t level) const;
  void configure_handle(const std::string& user, const std::string& password);
  std::string perform(const std::string& url, const std::string& method, const std::string* body);
  CURLcode attempt(const std::string& url, const std::string& method, const std::string* body,
                   std::string& reply);
  void forget_body();
  [[noreturn]] void raise_error_reply(const std::string& reply, long status);

  // Helpers of the operations.

  // Checks that `uuid` stays one path segment (not empty, "." or "..": code 4
  // after an ERROR line) and returns it percent-encoded.
  std::string path_segment(const std::string& uuid);

  // Pauses the calling thread through the client's clock.
  void pause_for(std::chrono::milliseconds duration);

  // Waits for a create or update to finish. Starting from `state` (the state
  // of the create or update reply), while it is neither "COMPLETE" nor
  // "ERROR" and fewer than `max_reads` re-reads were made: logs "Waiting for
  // state to move to COMPLETE", pauses `pause`, and calls `reread`, which
  // reads the entity (logging what it wants) and returns its new state.
  // Returns the last state. Failures of `reread` pass through.
  std::string wait_for_state(std::string state, std::chrono::milliseconds pause, int max_reads,
                             const std::function<std::string()>& reread);

  // Waits for a deletion to take effect. Calls `reread` at once and, after
  // each call that returns normally, pauses `pause`; at most `max_reads`
  // calls. Returns the what() text of the first std::exception a call raised
  // (the caller decides whether it means "NOT_FOUND"), or none when every
  // call succeeded (the entity is still there).
  boost::optional<std::string> wait_for_read_failure(std::chrono::milliseconds pause, int max_reads,
                                                     const std::function<void()>& reread);

  LogFile log_file;
  std::unique_ptr<GlobalInit> global_init;
  std::unique_ptr<CURL, EasyHandleDeleter> curl_handle;
  std::string base_url;
  std::unique_ptr<curl_slist, HeaderListDeleter> header_list;
  std::int32_t log_level;
  std::uint32_t retry_seconds;
};

// Builds the spec of a partner server from plain arguments. `extra_text` is
// accepted and not used.
PEMBLOR_API std::shared_ptr<io::swagger::client::model::Partner_server> create_partner_server_spec(
    const std::string& usage_type, const std::string& vendor_name,
    boost::optional<const std::string&> name, boost::optional<const std::string&> description,
    boost::optional<const std::string&> server_type, boost::optional<const std::string> ip,
    boost::optional<const int> port, boost::optional<const std::string&> extra_text,
    boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv4_acl,
    boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv6_acl,
    boost::optional<const std::vector<std::pair<std::string, std::string>>&> fqdn_acl);

// The client's libcurl write callback: appends `size` * `count` bytes from
// `data` to `target` and returns that number (0 when the text cannot grow,
// which ends the transfer).
PEMBLOR_API std::size_t write_function(void* data, std::size_t size, std::size_t count,
                                       std::string* target);

// Between std::string and the JSON library's string type, which is the same
// 8-bit string on this platform: each returns a copy.
PEMBLOR_API utility::string_t string_to_string_t(std::string text);
PEMBLOR_API std::string string_t_to_string(utility::string_t text);

#endif  // PEMBLOR_CURLCLIENT_H_
