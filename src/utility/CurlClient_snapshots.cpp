// Mount target snapshots: list, read, create (with its wait) and delete (with
// its wait).

#include "CurlClient.h"
#include "CurlClientInternal.h"
#include "model/Mount_target_snapshot.h"
#include "model/Mount_target_snapshot_details.h"
#include "model/Mount_target_snapshot_intent_input.h"
#include "model/Mount_target_snapshot_list_metadata.h"
#include "model/Mount_target_snapshot_metadata.h"

using io::swagger::client::model::Mount_target_snapshot;
using io::swagger::client::model::Mount_target_snapshot_details;
using io::swagger::client::model::Mount_target_snapshot_intent_input;
using io::swagger::client::model::Mount_target_snapshot_intent_response;
using io::swagger::client::model::Mount_target_snapshot_list_intent_response;
using io::swagger::client::model::Mount_target_snapshot_list_metadata;
using io::swagger::client::model::Mount_target_snapshot_metadata;
using pemblor::detail::contains;
using pemblor::detail::json_text;
using pemblor::detail::load_response;
using pemblor::detail::parse_reply;
using pemblor::detail::raise;
using pemblor::detail::state_of;

namespace {

// The delete wait looks for "NOT_FOUND" in the text of a failed read, and this text contains it.
// Rewording it would make a reply without a status count as a failed deletion.
const std::string kStatusNotFound = "GET_STATUS_NOT_FOUND";
const std::string kCreateFailed = "Failed to create snapshot";
const std::string kDeleteFailed = "Failed to delete snapshot";

// With one pause per read, 720 reads of 5000 ms come to 3,600,000 ms, an hour of waiting, plus the
// time of the requests themselves.
constexpr std::chrono::milliseconds kCreatePause{5000};
constexpr int kCreateMaxReads = 720;
// Deletion gets a much shorter limit: 60 reads at 500 ms are 30 seconds of pauses.
constexpr std::chrono::milliseconds kDeletePause{500};
constexpr int kDeleteMaxReads = 60;

// A uuid placed in the list filter must not be able to add conditions to it
// (or, empty, to match every mount target).
bool is_filter_uuid(const std::string& uuid) {
  if (uuid.empty()) return false;
  for (unsigned char c : uuid) {
    // Only these ASCII characters pass, whatever the locale. "ab-12" is accepted, "a;b" stops at
    // the semicolon and "a==b" at the first equals sign; bytes of a multi-byte UTF-8 character are
    // refused too.
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The code of a failed creation: 260 when a message of the last reply's
// status says the snapshot limit is reached, else 257.
PemblorError create_failure_code(
    const std::shared_ptr<Mount_target_snapshot_intent_response>& latest) {
  // The checks run in this order so that no null pointer is followed; without a status there is no
  // message to inspect and the general code applies.
  if (!latest || !latest->statusIsSet() || !latest->getStatus()) {
    return PemblorError::SNAPSHOT_CREATE_FAILED;
  }
  // Null entries are skipped, and the first matching message decides.
  for (const auto& message : latest->getStatus()->getMessageList()) {
    if (message && contains(message->getMessage(), "Max snapshots")) {
      return PemblorError::SNAPSHOT_CREATE_MAX_SNAPSHOTS;
    }
  }
  return PemblorError::SNAPSHOT_CREATE_FAILED;
}

}  // namespace

std::shared_ptr<Mount_target_snapshot_list_intent_response> CurlClient::get_mount_target_snapshot(
    boost::optional<unsigned int> offset, boost::optional<unsigned int> length,
    boost::optional<const std::string&> mount_target_uuid) {
  // An absent uuid skips this check and lists without a filter, while a given but empty one is
  // refused. The check comes before any request is sent.
  if (mount_target_uuid && !is_filter_uuid(*mount_target_uuid)) {
    std::string message = "Invalid uuid: \"" + *mount_target_uuid + "\"";
    PEMBLOR_LOG_ERROR(message);
    raise(PemblorError::INVALID_ARGUMENT, message);
  }
  std::string url = base_url + "/mount_target_snapshots/list";
  PEMBLOR_LOG_INFO("mount_target_snapshot list called with url: " + url);
  Mount_target_snapshot_list_metadata request;
  // The model's fields are signed 32-bit: the value is carried bit for bit.
  if (offset) request.setOffset(static_cast<int>(*offset));
  if (length) request.setLength(static_cast<int>(*length));
  // The uuid is joined in unescaped, giving for example "mount_target_uuid==ab-12", which is why
  // it had to pass the character check above.
  if (mount_target_uuid) request.setFilter("mount_target_uuid==" + *mount_target_uuid);
  std::string body = json_text(request.toJson());
  web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "POST"));
  auto response = std::make_shared<Mount_target_snapshot_list_intent_response>();
  PEMBLOR_LOG_INFO("mount_target_snapshot list returned : " + json_text(reply));
  response->fromJson(reply);
  return response;
}

// Besides serving callers, this is the read that the waits of creation and deletion repeat, so a
// change in how it fails also changes how they end.
std::shared_ptr<Mount_target_snapshot_intent_response> CurlClient::get_mount_target_snapshot(
    std::string uuid) {
  std::string url = base_url + "/mount_target_snapshots/" + path_segment(uuid);
  PEMBLOR_LOG_INFO("Get mount_target_snapshot called with url: " + url);
  web::json::value reply = parse_reply(perform_request(url, "GET"));
  auto response = std::make_shared<Mount_target_snapshot_intent_response>();
  PEMBLOR_LOG_INFO("Get mount_target_snapshot returned: " + json_text(reply));
  response->fromJson(reply);
  if (!response->statusIsSet()) {
    PEMBLOR_LOG_ERROR("Get Mount_target_snapshot failed with exception : " + kStatusNotFound);
    raise(PemblorError::SNAPSHOT_STATUS_NOT_FOUND, kStatusNotFound);
  }
  return response;
}

std::string CurlClient::create_mount_target_snapshot(const std::string& mount_target_uuid,
                                                     const std::string& snap_name,
                                                     const std::string& snap_description,
                                                     boost::optional<bool> wait) {
  std::string url = base_url + "/mount_target_snapshots";
  PEMBLOR_LOG_INFO("Create mount_target_snapshot called with url : " + url);
  PEMBLOR_LOG_INFO(
      "Create Mount_target_snapshot called with values : mount_target_uuid: " + mount_target_uuid +
      ", snap_name: " + snap_name + ", snap_description: " + snap_description);

  // The request is assembled from the inside out: details into the spec, then spec and metadata
  // into the input that is serialized.
  auto details = std::make_shared<Mount_target_snapshot_details>();
  details->setMountTargetUuid(mount_target_uuid);
  auto spec = std::make_shared<Mount_target_snapshot>();
  spec->setName(snap_name);
  spec->setDescription(snap_description);
  spec->setResources(details);
  auto metadata = std::make_shared<Mount_target_snapshot_metadata>();
  metadata->setKind("mount_target_snapshot");
  Mount_target_snapshot_intent_input request;
  request.setApiVersion("3.0");
  request.setMetadata(metadata);
  request.setSpec(spec);

  std::string body = json_text(request.toJson());
  web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "POST"));
  auto latest = load_response<Mount_target_snapshot_intent_response>(reply);
  PEMBLOR_LOG_INFO("Create Mount_target_snapshot response" + json_text(latest->toJson()));

  // A reply without metadata gives an empty uuid here and so ends in the same failure as a reply
  // whose uuid is empty.
  std::string uuid = latest->getMetadata() ? latest->getMetadata()->getUuid() : std::string();
  // Without a uuid the new snapshot can be neither returned nor waited for.
  if (uuid.empty()) {
    PEMBLOR_LOG_ERROR(kCreateFailed + "\n");
    raise(PemblorError::SNAPSHOT_CREATE_FAILED, kCreateFailed);
  }
  // An absent flag counts as false: the uuid is returned at once, without looking at the state the
  // service reported.
  if (!wait.value_or(false)) return uuid;

  // The wait starts from the state in the creation reply. The lambda captures `latest` by
  // reference, so each read replaces it, and after the wait the failure code is chosen from the
  // messages of the newest reply, not the first.
  std::string state = wait_for_state(state_of(latest), kCreatePause, kCreateMaxReads, [&]() {
    latest = get_mount_target_snapshot(uuid);
    PEMBLOR_LOG_INFO("Get snapshot response : " + json_text(latest->toJson()));
    return state_of(latest);
  });
  // Any other final state is a failure, including one that is still unfinished when the reads are
  // spent.
  if (state == pemblor::detail::kStateComplete) return uuid;

  // The snapshot, if the service made one, is left in place.
  PEMBLOR_LOG_ERROR(kCreateFailed + "\n");
  raise(create_failure_code(latest), kCreateFailed);
}

bool CurlClient::delete_mount_target_snapshot(const std::string& uuid, boost::optional<bool> wait) {
  std::string url = base_url + "/mount_target_snapshots/" + path_segment(uuid);
  PEMBLOR_LOG_INFO("Delete mount_target_snapshot called with url: " + url);
  perform_request(url, "DELETE");
  if (!wait.value_or(false)) return true;

  // Success is inverted here: a read that works means the snapshot still exists, and the wait is
  // over when a read fails. The result holds that failure's text, or nothing if no read failed.
  auto failure = wait_for_read_failure(kDeletePause, kDeleteMaxReads, [&]() {
    auto response = get_mount_target_snapshot(uuid);
    PEMBLOR_LOG_INFO("Delete mount_target_snapshot response:\n " + json_text(response->toJson()));
    PEMBLOR_LOG_INFO("Waiting for snapshot to get deleted\n");
  });
  if (!failure) {
    PEMBLOR_LOG_ERROR(kDeleteFailed + "\n");
    raise(PemblorError::SNAPSHOT_DELETE_TIMED_OUT, kDeleteFailed);
  }
  // This error line is written on the successful path as well, because a failed read is how the
  // deletion shows itself.
  PEMBLOR_LOG_ERROR("Delete mount_target_snapshot failed with exception : " + *failure);
  // "GET_STATUS_NOT_FOUND" matches and returns true; a text such as "Failed to perform curl
  // request" does not, and ends in SNAPSHOT_DELETE_FAILED, since it proves nothing about the
  // snapshot.
  if (contains(*failure, "NOT_FOUND")) {
    PEMBLOR_LOG_INFO("Snapshot successfully deleted");
    return true;
  }
  PEMBLOR_LOG_ERROR(kDeleteFailed);
  raise(PemblorError::SNAPSHOT_DELETE_FAILED, kDeleteFailed);
}
