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

// Client of one Pemblor file service endpoint. Every request goes to the base
// URL "https://" + host + ":9440/api/pemblor/v3" plus the path an operation
// names below, with basic authentication, the headers "Content-Type:
// application/json" and "Accept: application/json", and the cookies the service
// set earlier on this client. Only https is used; the service's certificate and
// host name are always checked, against the system's trust store. Redirects are
// not followed.
//
// The client owns one libcurl handle, is not copyable and serves one call at a
// time. Constructing and destroying clients runs libcurl's process-wide set-up
// and clean-up, so it must not overlap with other libcurl use in the process.
// Every pause sleeps the calling thread.
//
// What every operation shares:
// - A uuid placed in a path is percent-encoded as one path segment; an empty
//   uuid, "." or ".." raises code 4 (INVALID_ARGUMENT) before anything is sent.
// - Failures of the transport pass through unchanged unless an operation says
//   otherwise: code 2 when a transfer kept failing until the retry limit was
//   spent, code 3 for an error reply (see perform_request).
// - Errors of the JSON library (web::json::json_exception: a reply that is not
//   JSON, or a value that does not fit its model) pass through unchanged unless
//   an operation says otherwise.
// - An absent `wait` flag means no wait. A wait re-reads the entity until its
//   "status"."state" is "COMPLETE" or "ERROR"; a create or update reply that
//   already holds one of them makes no re-read, and a reply without a status is
//   still in progress. A deletion wait re-reads at once and then after each
//   pause until a re-read fails or its re-reads are spent: a failure whose text
//   contains "NOT_FOUND" means the entity is gone.
// - Offsets and lengths are sent as the 32-bit signed numbers of the same bits
//   (4294967295 goes out as -1).
class PEMBLOR_API CurlClient {
 public:
  // Sends nothing. `user` and `password` are the basic authentication
  // credentials; the password is never logged. `host` is a host name, an IPv4
  // address or an IPv6 address in brackets; anything that would add a port, a
  // path or user information to the URL raises code 4 "Invalid host name".
  // `reserved` is accepted and not used. `retry_seconds` bounds, in whole
  // seconds, the repetition of a failed transfer (see perform_request).
  //
  // `log_level` 0 switches the log off: no file and no folder are created.
  // Otherwise messages of at least that level (2 "INFO", 4 "ERROR") go to the
  // file "zeq_curl_rest_sdk_" + local time ("%Y-%m-%d_%H-%M-%S") + ".log" in
  // `log_dir` (empty: the current directory; a missing folder is created, one
  // level, accessible to its owner only whatever the umask; an existing one is
  // used as it is). The file is created readable and writable by its owner
  // only, and appended to when a client of the same second made it already:
  // an existing file is used only when it is a regular file owned by the
  // process's effective user with no other name (one link). It is never
  // opened through a symbolic link; when it is not such a file, and when the
  // folder or the file cannot be created, the client works without a log. A
  // line that follows one cut short (a full disk, a file size limit) starts on
  // a line of its own. A line never waits on another process: the file is not
  // locked, so that check is not exact in rare cases (the README tells which).
  //
  // Raises code 2 "Failed to configure curl" when the handle cannot be given
  // its options. When libcurl gives no handle at all, the client logs "Curl
  // Initialization Failed" and is still made, and every request fails with code 2 once
  // the retry limit is spent.
  CurlClient(std::string& user, std::string& password, std::string& host, std::string reserved,
             std::int32_t log_level, std::string log_dir, std::uint32_t retry_seconds);
  // Releases the handle (and with it the cookies) and libcurl's process-wide
  // state; the log's last line is "Curl destructor called".
  ~CurlClient();

  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  // Sends one request with the method word `method` ("GET", "DELETE") and no
  // body to `url` and returns the reply text. A transfer that fails (no
  // connection, a certificate that does not verify, no connection within 30 s,
  // less than 1 byte/s for 120 s, a URL that is not https, ...) is tried again
  // after 1, 2, 4, 8, 16, then 30 s; once a pause ends with at least
  // `retry_seconds` gone since the first attempt, the last error is logged and
  // code 2 "Failed to perform curl request" raised. A reply with an HTTP status
  // below 400 is returned, whatever its body. From 400 on, code 3 is raised
  // with the "reason" of the first entry of the reply's "message_list", written
  // as JSON (in double quotes), followed by ". Message: " and its "message"
  // when there is one; a reply that does not hold them is named "HTTP status "
  // + the status.
  std::string perform_request(std::string url, std::string method);
  // As perform_request, sending `body` with the method word `method` ("POST",
  // "PUT"). The body and the reply are logged at INFO.
  std::string set_post_field_and_perform_request(std::string body, std::string url,
                                                 std::string method);

  // Bytes downloaded by the last transfer, as libcurl counts them; 0 before the
  // first transfer and without a handle.
  double get_download_size();

  // Writes one line, "<local time> <base name of file>:<line> <thread id>
  // <level_word> <message>", when the log is open and `level` is at least the
  // client's log level. Never raises: nothing of the log decides an operation's
  // outcome.
  void Log(std::int32_t level, std::string level_word, std::string file, std::int32_t line,
           std::string message);

  // File server and mount targets.

  // GET /file_servers: the file server that the endpoint serves. Raises code 16
  // "GET_STATUS_NOT_FOUND" when the reply has no "status".
  std::shared_ptr<io::swagger::client::model::File_server_intent_response> get_file_server();
  // POST /mount_targets/list with the bounds given ({"length":N,"offset":M},
  // "{}" with neither): one page of mount targets, as the service sent it.
  std::shared_ptr<io::swagger::client::model::Mount_target_list_intent_response> get_mount_target(
      boost::optional<unsigned int> offset, boost::optional<unsigned int> length);
  // GET /mount_targets/{uuid}: one mount target. Raises code 32
  // "GET_STATUS_NOT_FOUND" when the reply has no "status".
  std::shared_ptr<io::swagger::client::model::Mount_target_intent_response> get_mount_target(
      std::string uuid);

  // Mount target snapshots.

  // POST /mount_target_snapshots/list with the bounds given and, with
  // `mount_target_uuid`, the filter "mount_target_uuid==" + that uuid: one page
  // of snapshots. A mount target uuid that is empty or holds anything but
  // letters, digits, "-", "_" and "." raises code 4 before anything is sent.
  std::shared_ptr<io::swagger::client::model::Mount_target_snapshot_list_intent_response>
  get_mount_target_snapshot(boost::optional<unsigned int> offset,
                            boost::optional<unsigned int> length,
                            boost::optional<const std::string&> mount_target_uuid);
  // GET /mount_target_snapshots/{uuid}: one snapshot; also the re-read of the
  // snapshot waits. Raises code 256 "GET_STATUS_NOT_FOUND" when the reply has
  // no "status".
  std::shared_ptr<io::swagger::client::model::Mount_target_snapshot_intent_response>
  get_mount_target_snapshot(std::string uuid);
  // POST /mount_target_snapshots: a snapshot of the mount target with the name
  // and description given; returns the new snapshot's uuid (the reply's
  // "metadata"."uuid"; a reply without one raises code 257). With `wait`,
  // re-reads the snapshot (get_mount_target_snapshot) every 5 s, at most 720
  // times (about an hour), and raises code 257 "Failed to create snapshot"
  // unless it reaches "COMPLETE", or 260 when a message of the last status
  // contains "Max snapshots". Failures of a re-read (256, 2, 3, JSON errors)
  // pass through unchanged. A snapshot whose wait failed is left in place.
  std::string create_mount_target_snapshot(const std::string& mount_target_uuid,
                                           const std::string& snap_name,
                                           const std::string& snap_description,
                                           boost::optional<bool> wait);
  // DELETE /mount_target_snapshots/{uuid}; the reply is not read. With `wait`,
  // re-reads the snapshot at once and after each pause of 500 ms, at most 60
  // times: a re-read that fails with "NOT_FOUND" in its text means done; one
  // that fails otherwise (JSON errors included) raises code 259, and a snapshot
  // still there after 60 re-reads code 258, both "Failed to delete snapshot".
  // Returns true.
  bool delete_mount_target_snapshot(const std::string& uuid, boost::optional<bool> wait);

  // Snapshot differences. A snapshot reference carries "kind"
  // "mount_target_snapshot", the uuid and, when given, the name.

  // POST /mount_target_snapshot_diffs with the base (snap1) and current (snap2)
  // snapshot references: asks for the files that differ between the two.
  // Returns the reply, whose "uuid_list" names the result to fetch with
  // get_mount_target_snapshot_diff_page.
  std::shared_ptr<io::swagger::client::model::Mount_target_snapshot_diff_output>
  create_mount_target_snapshot_incremental_diff(const std::string& snap1_uuid,
                                                const std::string& snap2_uuid,
                                                boost::optional<const std::string&> snap1_name,
                                                boost::optional<const std::string&> snap2_name);
  // POST /mount_target_snapshot_diffs with the current snapshot reference only:
  // asks for every file of the snapshot. Returns the reply as above.
  std::shared_ptr<io::swagger::client::model::Mount_target_snapshot_diff_output>
  create_mount_target_snapshot_full_diff(const std::string& snap_uuid,
                                         boost::optional<const std::string&> snap_name);
  // GET /mount_target_snapshot_diffs/{diff_uuid}, with the query
  // "?next_page_token=T&max_entries=N" of the values given (each
  // percent-encoded; `max_entries` is sent as written): one page of a
  // difference result. The page's "next_page_token" is the token of the next
  // fetch; "is_last_page" and "should_retry_page" are for the caller.
  io::swagger::client::model::Mount_target_snapshot_diff_tracking_output
  get_mount_target_snapshot_diff_page(const std::string& diff_uuid,
                                      boost::optional<std::string> next_page_token,
                                      boost::optional<std::string> max_entries);

  // Partner servers: the backup servers that the service reports to. An access
  // list holds (address, access type) pairs; an empty access type is not sent.
  // The IPv4, IPv6 and domain name lists fill the "ip", "ipv6" and "fqdn" of
  // the entries' host address, in that order.

  // POST /partner_servers/list with the bounds given: one page of partner
  // servers, as the service sent it.
  std::shared_ptr<io::swagger::client::model::Partner_server_list_intent_response>
  get_partner_server(boost::optional<unsigned int> offset, boost::optional<unsigned int> length);
  // GET /partner_servers/{uuid}: one partner server; also the current read of
  // an update and the re-read of every partner server wait. Raises code 512
  // "GET_STATUS_NOT_FOUND" when the reply has no "status".
  std::shared_ptr<io::swagger::client::model::Partner_server_intent_response> get_partner_server(
      std::string uuid);
  // DELETE /partner_servers/{uuid}; the reply is not read. With `wait`,
  // re-reads the server at once and after each pause of 500 ms, at most 60
  // times: a re-read that fails with "NOT_FOUND" in its text means done; one
  // that fails otherwise (JSON errors included) raises code 517, and a server
  // still there after 60 re-reads code 516, both "Failed to delete server".
  // Returns true.
  bool delete_partner_server(const std::string& uuid, boost::optional<bool> wait);
  // Replaces the spec of a partner server. Reads it first (GET
  // /partner_servers/{uuid}); any failure of that read raises code 514,
  // "Specified server_uuid is incorrect" when its text contains "NOT_FOUND",
  // else "Invalid Request", and nothing is sent. Then PUT
  // /partner_servers/{uuid} with the "api_version" and "metadata" as read and a
  // spec built by create_partner_server_spec from the arguments (never an
  // address). With `wait`, re-reads the server every second, at most 60 times,
  // and raises code 515 "Failed to update partner server", after a pause of 500
  // ms, when it does not reach "COMPLETE" or when access lists were given and
  // the backup server info of the final status lacks a requested address (in
  // the field of its list's kind). Failures of a re-read (512, 2, 3, JSON
  // errors) pass through unchanged. `extra_text` is not used. Returns true.
  bool update_partner_server(
      std::string server_uuid, const std::string& usage_type, const std::string& vendor_name,
      boost::optional<const std::string&> server_type, boost::optional<const std::string&> name,
      boost::optional<const std::string&> description, boost::optional<bool> wait,
      boost::optional<const std::string&> extra_text,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv4_acl,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv6_acl,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> fqdn_acl);
  // Registers a partner server and returns its uuid, in at most 60 attempts.
  // With `reuse`, an attempt first looks for a server named `server_name` (POST
  // /partner_servers/list, page by page: "{}", then {"offset":N}; it stops at a
  // page that brings no server not seen before and never asks for more pages
  // than the first page's "total_matches" allows). The first such server with a
  // uuid is updated instead (update_partner_server with wait and without
  // address, tried again a second later while it fails with code 3 or 515, at
  // most 60 times) and its uuid returned; updates that end otherwise (JSON
  // errors included) or are spent raise code 513 "Partner server found. Failed
  // to update partner server".
  //
  // Otherwise POST /partner_servers with "api_version" "3.0", metadata of kind
  // "partner_server" at spec version 0 and the spec of
  // create_partner_server_spec (with `ip` and `port`); a reply without uuid
  // raises code 513. With `wait`, re-reads the new server every second, at most
  // 60 times; unless it reaches "COMPLETE", raises code 513 "Failed to create
  // partner server" or, with `reuse`, makes the next attempt a second later. A
  // server whose wait failed is left in place. Failures of the lookup, the POST
  // and the re-reads pass through unchanged. `extra_text` is not used.
  std::string create_partner_server(
      const std::string& server_name, const std::string& usage_type, const std::string& vendor_name,
      const std::string& description, boost::optional<const std::string&> server_type,
      boost::optional<const std::string> ip, boost::optional<const int> port,
      boost::optional<bool> wait, boost::optional<const std::string&> extra_text,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv4_acl,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> ipv6_acl,
      boost::optional<const std::vector<std::pair<std::string, std::string>>&> fqdn_acl,
      boost::optional<bool> reuse);

  // Notification policies: which file operations, over which protocols, on
  // which mount targets (or on all of them) the service reports to which
  // partner servers. Mount targets and partner servers are given as (kind,
  // uuid) pairs, sent as references in that order; protocols, file operations,
  // the extension list mode and the kinds are passed unchecked.

  // POST /notification_policies/list with the bounds given: one page of
  // policies, as the service sent it.
  std::shared_ptr<io::swagger::client::model::Notification_policy_list_intent_response>
  get_notification_policy(boost::optional<unsigned int> offset,
                          boost::optional<unsigned int> length);
  // GET /notification_policies/{uuid}: one policy; also the current read of an
  // update and the re-read of every policy wait. Every failure of the request
  // or of reading its reply (codes 2 and 3, JSON errors) is raised as code 768
  // with the same text; a reply without "status" raises code 769
  // "GET_STATUS_NOT_FOUND".
  std::shared_ptr<io::swagger::client::model::Notification_policy_intent_response>
  get_notification_policy(std::string uuid);
  // DELETE /notification_policies/{uuid}; the reply is not read. With `wait`,
  // re-reads the policy at once and after each pause of 500 ms, at most 60
  // times: a re-read that fails with "NOT_FOUND" in its text means done; one
  // that fails otherwise raises code 774, and a policy still there after 60
  // re-reads code 773, both "Failed to delete policy". Returns true.
  bool delete_notification_policy(const std::string& uuid, boost::optional<bool> wait);
  // POST /notification_policies: a policy with "api_version" "3.0", metadata of
  // kind "notification_policy" at spec version 0, and a spec with the name,
  // description, lists and mode given ("all_mount_targets" true when no mount
  // target is given; the extension list only when extensions are given). Writes
  // "Notification policy request" followed by the request's JSON text as one
  // line to standard output first, whatever the log level. Returns the new
  // policy's uuid; a reply without one raises code 770. With `wait`, re-reads
  // the policy every second, at most 60 times, and raises code 770 "Failed to
  // create notification policy" unless it reaches "COMPLETE"; failures of a
  // re-read (768, 769) pass through unchanged. A policy whose wait failed is
  // left in place.
  std::string create_notification_policy(
      const std::string& name, const std::vector<std::string>& protocol_types,
      const std::vector<std::string>& file_operations,
      const std::vector<std::pair<std::string, std::string>>& mount_targets,
      const std::vector<std::pair<std::string, std::string>>& partner_servers,
      const std::string& file_extension_list_mode, const std::vector<std::string>& file_extensions,
      const std::string& description, boost::optional<bool> wait);
  // Edits a policy. Reads it first (GET /notification_policies/{uuid}); a
  // failed read raises code 771, "Specified policy_uuid is incorrect" when its
  // text contains "NOT_FOUND", else "Invalid Request", and a policy read
  // without spec resources raises 771 "Invalid Request"; nothing is sent then.
  // Then PUT /notification_policies/{uuid} with the policy as read (version,
  // metadata, spec), in which the name, description, extension list mode and
  // extensions change when given, and the protocols, file operations, mount
  // targets and partner servers always take the values given (no mount target:
  // "all_mount_targets" true; mount targets: their list, and
  // "all_mount_targets" no longer true). With `wait`, re-reads the policy every
  // second, at most 60 times, and raises code 772 "Failed to update
  // notification policy" unless it reaches "COMPLETE"; failures of a re-read
  // (768, 769) pass through unchanged. Returns true.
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
  // Pairs curl_global_init with curl_global_cleanup, also when the constructor
  // fails half-way.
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
    // Writes one line (log_enabled said so).
    void write_line(const std::string& text);
    int fd = -1;
    // Where this client's last write ended (-1: not known, in a file another
    // client made) and whether the file ends there inside a line that was cut
    // short. While the file's size is `end`, nobody wrote since.
    bool inside = false;
    std::int64_t end = -1;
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

  // Waits for a create or update to finish. Starting from `state` (the state of
  // the create or update reply), while it is neither "COMPLETE" nor "ERROR" and
  // fewer than `max_reads` re-reads were made: logs "Waiting for state to move
  // to COMPLETE", pauses `pause`, and calls `reread`, which reads the entity
  // (logging what it wants) and returns its new state. Returns the last state.
  // Failures of `reread` pass through.
  std::string wait_for_state(std::string state, std::chrono::milliseconds pause, int max_reads,
                             const std::function<std::string()>& reread);

  // Waits for a deletion to take effect. Calls `reread` at once and, after each
  // call that returns normally, pauses `pause`; at most `max_reads` calls.
  // Returns the what() text of the first std::exception a call raised (the
  // caller decides whether it means "NOT_FOUND"), or none when every call
  // succeeded (the entity is still there).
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

// Builds the spec of a partner server from plain arguments, as the partner
// server creation and update send it: "name" and "description" when given;
// "resources" with "usage_type" and "vendor_name"; "server_info" when
// `server_type`, `ip` or `port` is given, its "address" ("ip", "port") when
// `ip` or `port` is; "backup_server_info" when an access list is given (even an
// empty one), with one client access entry per pair of the IPv4, then the IPv6,
// then the domain name list. Sends nothing and raises nothing of its own.
// `extra_text` is accepted and not used.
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
