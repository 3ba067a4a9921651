// Notification policies: list, read, delete (with its wait), create and
// update (with their state wait).

#include <iostream>

#include "CurlClient.h"
#include "CurlClientInternal.h"
#include "model/File_extension.h"
#include "model/Mount_target_reference.h"
#include "model/Notification_policy.h"
#include "model/Notification_policy_details.h"
#include "model/Notification_policy_intent_input.h"
#include "model/Notification_policy_list_metadata.h"
#include "model/Notification_policy_metadata.h"
#include "model/Partner_server_reference.h"

using io::swagger::client::model::File_extension;
using io::swagger::client::model::Mount_target_reference;
using io::swagger::client::model::Notification_policy;
using io::swagger::client::model::Notification_policy_details;
using io::swagger::client::model::Notification_policy_intent_input;
using io::swagger::client::model::Notification_policy_intent_response;
using io::swagger::client::model::Notification_policy_list_intent_response;
using io::swagger::client::model::Notification_policy_list_metadata;
using io::swagger::client::model::Notification_policy_metadata;
using io::swagger::client::model::Partner_server_reference;
using pemblor::detail::contains;
using pemblor::detail::json_text;
using pemblor::detail::load_response;
using pemblor::detail::parse_reply;
using pemblor::detail::raise;
using pemblor::detail::state_of;

namespace {

using ReferencePairs = std::vector<std::pair<std::string, std::string>>;

// Lists, reads, creates, updates and deletes notification policies. The read of a single policy
// carries the rest: update edits what it returns, and each wait polls through it. Its exceptions
// therefore steer the other methods, which search the failure text for "NOT_FOUND" to tell a
// missing policy from other trouble, so that wording must survive any change to the messages.
// Create, update and delete return once the service has replied, unless the caller asks to wait
// for the outcome.
const std::string kStatusNotFound = "GET_STATUS_NOT_FOUND";
const std::string kReadFailed = "Get notification_policies failed with exception ";
const std::string kCreateFailed = "Failed to create notification policy";
const std::string kUpdateFailed = "Failed to update notification policy";
const std::string kDeleteFailed = "Failed to delete policy";
const std::string kUuidIncorrect = "Specified policy_uuid is incorrect";
const std::string kInvalidRequest = "Invalid Request";

// Pause and read limit for the waits after create and update: 60 pauses of 1000 ms come to about a
// minute, with the time of the reads on top. The delete wait below has half the pause, so about 30
// seconds.
constexpr std::chrono::milliseconds kStatePause{1000};
constexpr int kStateMaxReads = 60;
constexpr std::chrono::milliseconds kDeletePause{500};
constexpr int kDeleteMaxReads = 60;

// One reference per (kind, uuid) pair, in order; "name" is never set.
template <class Reference>
std::vector<std::shared_ptr<Reference>> references(const ReferencePairs& pairs) {
  // Works for any model with setKind and setUuid. Repeated pairs are kept, and no pairs give an
  // empty list, not a null one.
  std::vector<std::shared_ptr<Reference>> list;
  list.reserve(pairs.size());
  for (const auto& pair : pairs) {
    auto reference = std::make_shared<Reference>();
    reference->setKind(pair.first);
    reference->setUuid(pair.second);
    list.push_back(std::move(reference));
  }
  return list;
}

// Wraps each type string in the model object the policy expects. Order, duplicates and spelling
// are kept as given, with no change of case or of a leading dot.
std::vector<std::shared_ptr<File_extension>> file_extensions(
    const std::vector<std::string>& types) {
  std::vector<std::shared_ptr<File_extension>> list;
  list.reserve(types.size());
  for (const auto& type : types) {
    auto extension = std::make_shared<File_extension>();
    extension->setFileType(type);
    list.push_back(std::move(extension));
  }
  return list;
}

// Names the watched mount targets: the given ones, or all of them when none
// is given. A policy never names both a list and all mount targets, nor
// neither; a previous "all_mount_targets" true is turned off by a list.
void set_mount_targets(Notification_policy_details& details, const ReferencePairs& mount_targets) {
  // Set even when empty, so that on an update the list read from the service is always replaced.
  // For example, a policy watching all targets that is given one pair ends with a list of one and
  // the flag turned from true to false.
  details.setMountTargetReferenceList(references<Mount_target_reference>(mount_targets));
  if (mount_targets.empty()) {
    details.setAllMountTargets(true);
  } else if (details.allMountTargetsIsSet() && details.isAllMountTargets()) {
    details.setAllMountTargets(false);
  }
}

}  // namespace

std::shared_ptr<Notification_policy_list_intent_response> CurlClient::get_notification_policy(
    boost::optional<unsigned int> offset, boost::optional<unsigned int> length) {
  std::string url = base_url + "/notification_policies/list";
  PEMBLOR_LOG_INFO("Get notification_policies called with url: " + url);
  Notification_policy_list_metadata request;
  // The model's fields are signed 32-bit: the value is carried bit for bit.
  if (offset) request.setOffset(static_cast<int>(*offset));
  // Large values wrap to negative ones: 3000000000 is stored as -1294967296. An absent value
  // leaves its field unset.
  if (length) request.setLength(static_cast<int>(*length));
  std::string body = json_text(request.toJson());
  web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "POST"));
  auto response = load_response<Notification_policy_list_intent_response>(reply);
  PEMBLOR_LOG_INFO("Get notification_policies response:\n " + json_text(reply));
  return response;
}

std::shared_ptr<Notification_policy_intent_response> CurlClient::get_notification_policy(
    std::string uuid) {
  std::string url = base_url + "/notification_policies/" + path_segment(uuid);
  PEMBLOR_LOG_INFO("Get notification_policies called with url: " + url);
  auto response = std::make_shared<Notification_policy_intent_response>();
  // Every failure of the request or of reading its reply reaches the callers
  // under this family's read code.
  try {
    web::json::value reply = parse_reply(perform_request(url, "GET"));
    PEMBLOR_LOG_INFO("Get notification_policies response:\n " + json_text(reply));
    response->fromJson(reply);
  } catch (const std::exception& failure) {
    // Only the text of the original failure survives; its type and code are replaced by the read
    // code. Delete and update depend on that text being passed on unchanged.
    std::string text = failure.what();
    PEMBLOR_LOG_ERROR(kReadFailed + text);
    raise(PemblorError::NOTIFICATION_POLICY_READ_FAILED, text);
  }
  // Stands outside the try block so that its own error code is not caught and turned into the
  // general read code.
  if (!response->statusIsSet()) {
    PEMBLOR_LOG_ERROR(kReadFailed + kStatusNotFound);
    raise(PemblorError::NOTIFICATION_POLICY_STATUS_NOT_FOUND, kStatusNotFound);
  }
  return response;
}

// Ends by returning true or by raising an error; it never returns false. Without the wait, true
// means only that the request went through without an exception, not that the policy is gone.
bool CurlClient::delete_notification_policy(const std::string& uuid, boost::optional<bool> wait) {
  std::string url = base_url + "/notification_policies/" + path_segment(uuid);
  PEMBLOR_LOG_INFO("Delete notification_policies called with url: " + url);
  perform_request(url, "DELETE");
  if (!wait.value_or(false)) return true;

  PEMBLOR_LOG_INFO("Wait for snapshot to be done");
  // The wait is over when a read fails, so the result is the text of that failure, or nothing if
  // the policy could still be read each time. The lambda has to let exceptions out for this to
  // work.
  auto failure = wait_for_read_failure(kDeletePause, kDeleteMaxReads, [&]() {
    auto response = get_notification_policy(uuid);
    PEMBLOR_LOG_INFO("Get policy response: " + json_text(response->toJson()));
    PEMBLOR_LOG_INFO("Waiting for policy to get deleted");
  });
  // Still readable after the last read: reported under a time-out code, apart from the failure
  // code at the end of the method.
  if (!failure) {
    PEMBLOR_LOG_ERROR(kDeleteFailed);
    raise(PemblorError::NOTIFICATION_POLICY_DELETE_TIMED_OUT, kDeleteFailed);
  }
  // Logged before the text is judged, so a successful delete leaves this error line too.
  PEMBLOR_LOG_ERROR("Delete notification_policies failed with exception: " + *failure);
  // Only this wording proves that the policy is gone. Any other read failure says nothing about it
  // and is raised as a failed delete.
  if (contains(*failure, "NOT_FOUND")) {
    PEMBLOR_LOG_INFO("policy successfully deleted");
    return true;
  }
  PEMBLOR_LOG_INFO(kDeleteFailed);
  raise(PemblorError::NOTIFICATION_POLICY_DELETE_FAILED, kDeleteFailed);
}

std::string CurlClient::create_notification_policy(
    const std::string& name, const std::vector<std::string>& protocol_types,
    const std::vector<std::string>& file_operations, const ReferencePairs& mount_targets,
    const ReferencePairs& partner_servers, const std::string& file_extension_list_mode,
    const std::vector<std::string>& file_extension_types, const std::string& description,
    boost::optional<bool> wait) {
  std::string url = base_url + "/notification_policies";
  PEMBLOR_LOG_INFO("Create notification_policies called with url: " + url);

  auto details = std::make_shared<Notification_policy_details>();
  // The details are new, so the flag for all mount targets becomes true when no pair is given and
  // otherwise stays unset.
  set_mount_targets(*details, mount_targets);
  details->setPartnerServerReferenceList(references<Partner_server_reference>(partner_servers));
  details->setProtocolTypeList(protocol_types);
  details->setFileOperationList(file_operations);
  details->setFileExtensionList(file_extensions(file_extension_types));
  details->setFileExtensionListMode(file_extension_list_mode);
  auto spec = std::make_shared<Notification_policy>();
  spec->setName(name);
  spec->setDescription(description);
  spec->setResources(details);
  auto metadata = std::make_shared<Notification_policy_metadata>();
  metadata->setKind("notification_policy");
  // A new policy starts at spec version 0, whereas update sends back the metadata it has read.
  metadata->setSpecVersion(0);
  Notification_policy_intent_input request;
  request.setApiVersion("3.0");
  request.setMetadata(metadata);
  request.setSpec(spec);

  std::string body = json_text(request.toJson());
  std::cout << "Notification policy request" << body << std::endl;
  PEMBLOR_LOG_INFO("Create notification_policies request: " + body);
  web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "POST"));
  PEMBLOR_LOG_INFO("Create notification_policies response:\n " + json_text(reply));
  auto latest = load_response<Notification_policy_intent_response>(reply);

  // Missing metadata gives an empty string, so one check covers both a missing and an empty uuid.
  std::string uuid = latest->getMetadata() ? latest->getMetadata()->getUuid() : std::string();
  // Without a uuid the new policy can be neither returned nor waited for.
  if (uuid.empty()) {
    PEMBLOR_LOG_ERROR(kCreateFailed);
    raise(PemblorError::NOTIFICATION_POLICY_CREATE_FAILED, kCreateFailed);
  }
  if (!wait.value_or(false)) return uuid;

  // The first state comes from the reply to the POST, later ones from fresh reads. The lambda
  // captures by reference and replaces the latest response on each read.
  std::string state = wait_for_state(state_of(latest), kStatePause, kStateMaxReads, [&]() {
    latest = get_notification_policy(uuid);
    PEMBLOR_LOG_INFO("Get policy response: " + json_text(latest->toJson()));
    return state_of(latest);
  });
  // Any other state, whether an error or one still pending when the reads run out, ends in the
  // same failure, and its message does not give the uuid.
  if (state == pemblor::detail::kStateComplete) return uuid;

  // The policy, if the service made one, is left in place.
  PEMBLOR_LOG_ERROR(kCreateFailed);
  raise(PemblorError::NOTIFICATION_POLICY_CREATE_FAILED, kCreateFailed);
}

bool CurlClient::update_notification_policy(
    std::string policy_uuid, const std::vector<std::string>& protocol_types,
    const std::vector<std::string>& file_operations, const ReferencePairs& mount_targets,
    const ReferencePairs& partner_servers,
    boost::optional<const std::string&> file_extension_list_mode,
    boost::optional<const std::vector<std::string>&> file_extension_types,
    boost::optional<const std::string&> name, boost::optional<const std::string&> description,
    boost::optional<bool> wait) {
  std::string url = base_url + "/notification_policies/" + path_segment(policy_uuid);
  PEMBLOR_LOG_INFO("Update notification_policies called with url : " + url);

  // The body is the current policy itself (metadata and spec as read), edited.
  Notification_policy_intent_input request;
  try {
    auto current = get_notification_policy(policy_uuid);
    request.setApiVersion(current->getApiVersion());
    request.setMetadata(current->getMetadata());
    // A policy read without a spec is not refused here but by the check for missing details below,
    // before anything is sent.
    if (current->specIsSet()) request.setSpec(current->getSpec());
  } catch (const std::exception& failure) {
    std::string text = failure.what();
    PEMBLOR_LOG_ERROR("Update notification_policies failed with exception: " + text);
    // Both choices are named constants, so the reference stays valid; a temporary string in one
    // branch would force a copy.
    const std::string& message = contains(text, "NOT_FOUND") ? kUuidIncorrect : kInvalidRequest;
    PEMBLOR_LOG_ERROR(message);
    raise(PemblorError::NOTIFICATION_POLICY_UPDATE_READ_FAILED, message);
  }
  auto spec = request.getSpec();
  // The edits below go through these shared pointers into the spec that the request holds and are
  // never set back, so replacing them with deep copies would lose every edit.
  auto details = spec ? spec->getResources() : nullptr;
  if (!details) {
    PEMBLOR_LOG_ERROR(kInvalidRequest);
    raise(PemblorError::NOTIFICATION_POLICY_UPDATE_READ_FAILED, kInvalidRequest);
  }

  // Absent optional arguments keep the policy's present values. One that is given but empty still
  // overwrites: an empty description clears the old one.
  if (name) spec->setName(*name);
  if (description) spec->setDescription(*description);
  if (file_extension_list_mode) details->setFileExtensionListMode(*file_extension_list_mode);
  if (file_extension_types) details->setFileExtensionList(file_extensions(*file_extension_types));
  // From here on the arguments replace the old values unconditionally. A caller who only wants a
  // new name must still pass the current lists: an empty list of mount targets would widen the
  // policy to all of them.
  details->setProtocolTypeList(protocol_types);
  details->setFileOperationList(file_operations);
  set_mount_targets(*details, mount_targets);
  details->setPartnerServerReferenceList(references<Partner_server_reference>(partner_servers));

  std::string body = json_text(request.toJson());
  web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "PUT"));
  PEMBLOR_LOG_INFO("Update notification_policies response:\n " + json_text(reply));
  auto latest = load_response<Notification_policy_intent_response>(reply);
  // Without the wait, true means that the reply to the PUT could be read, not that the change has
  // been completed.
  if (!wait.value_or(false)) return true;

  std::string state = wait_for_state(state_of(latest), kStatePause, kStateMaxReads, [&]() {
    latest = get_notification_policy(policy_uuid);
    PEMBLOR_LOG_INFO("Get policy response: " + json_text(latest->toJson()));
    return state_of(latest);
  });
  // Any state but complete is a failure, including one still pending after the last read. The
  // earlier policy is not restored.
  if (state == pemblor::detail::kStateComplete) return true;

  PEMBLOR_LOG_ERROR(kUpdateFailed);
  raise(PemblorError::NOTIFICATION_POLICY_UPDATE_FAILED, kUpdateFailed);
}
