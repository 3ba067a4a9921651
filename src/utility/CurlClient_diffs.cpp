// Snapshot differences: incremental and full difference requests, and the
// page by page fetch of their result.

#include "CurlClient.h"
#include "CurlClientInternal.h"
#include "UrlEncode.h"
#include "model/Mount_target_snapshot_diff_input.h"
#include "model/Mount_target_snapshot_reference.h"

using io::swagger::client::model::Mount_target_snapshot_diff_input;
using io::swagger::client::model::Mount_target_snapshot_diff_output;
using io::swagger::client::model::Mount_target_snapshot_diff_tracking_output;
using io::swagger::client::model::Mount_target_snapshot_reference;
using pemblor::detail::json_text;
using pemblor::detail::parse_reply;
using pemblor::detail::percent_encode;

namespace {

// Starts snapshot comparisons on the service and reads back their result. Both create methods POST
// the same input model to the same URL, and only the presence of a base snapshot makes the request
// incremental instead of full. They return the decoded reply to that POST, while the differences
// are fetched afterwards, one page per call, under the uuid of the diff. The page tokens are the
// caller's to carry, since nothing is remembered between calls.
std::shared_ptr<Mount_target_snapshot_reference> snapshot_reference(
    const std::string& uuid, boost::optional<const std::string&> name) {
  auto reference = std::make_shared<Mount_target_snapshot_reference>();
  reference->setKind("mount_target_snapshot");
  reference->setUuid(uuid);
  // Set only when the caller gave a name; a name given as an empty string is still set.
  if (name) reference->setName(*name);
  return reference;
}

}  // namespace

std::shared_ptr<Mount_target_snapshot_diff_output>
CurlClient::create_mount_target_snapshot_incremental_diff(
    const std::string& snap1_uuid, const std::string& snap2_uuid,
    boost::optional<const std::string&> snap1_name,
    boost::optional<const std::string&> snap2_name) {
  std::string url = base_url + "/mount_target_snapshot_diffs";
  PEMBLOR_LOG_INFO("Create mount_target_snapshot_incremental_diffs called with url: " + url);
  PEMBLOR_LOG_INFO(
      "Create mount_target_snapshot_incremental_diffs called with values: "
      "snap1_uuid: " +
      snap1_uuid + ", snap2_uuid" + snap2_uuid);
  Mount_target_snapshot_diff_input request;
  // The first snapshot is the base and the second the current one, so swapping the arguments asks
  // for the opposite comparison.
  request.setBaseMountTargetSnapshotReference(snapshot_reference(snap1_uuid, snap1_name));
  request.setCurrentMountTargetSnapshotReference(snapshot_reference(snap2_uuid, snap2_name));
  std::string body = json_text(request.toJson());
  web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "POST"));
  auto response = std::make_shared<Mount_target_snapshot_diff_output>();
  response->fromJson(reply);
  PEMBLOR_LOG_INFO("Create mount_target_snapshot_incremental_diffs response:\n " +
                   json_text(reply));
  return response;
}

std::shared_ptr<Mount_target_snapshot_diff_output>
CurlClient::create_mount_target_snapshot_full_diff(const std::string& snap_uuid,
                                                   boost::optional<const std::string&> snap_name) {
  std::string url = base_url + "/mount_target_snapshot_diffs";
  PEMBLOR_LOG_INFO("Create mount_target_snapshot_full_diffs called with url: " + url);
  PEMBLOR_LOG_INFO("Create mount_target_snapshot_full_diffs called with values: snap_uuid: " +
                   snap_uuid);
  Mount_target_snapshot_diff_input request;
  // The base reference is left unset on purpose: that alone tells this request from an incremental
  // one, which goes to the same URL.
  request.setCurrentMountTargetSnapshotReference(snapshot_reference(snap_uuid, snap_name));
  std::string body = json_text(request.toJson());
  web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "POST"));
  auto response = std::make_shared<Mount_target_snapshot_diff_output>();
  response->fromJson(reply);
  PEMBLOR_LOG_INFO("Create mount_target_snapshot_full_diffs called response:\n " +
                   json_text(reply));
  return response;
}

Mount_target_snapshot_diff_tracking_output CurlClient::get_mount_target_snapshot_diff_page(
    const std::string& diff_uuid, boost::optional<std::string> next_page_token,
    boost::optional<std::string> max_entries) {
  std::string url = base_url + "/mount_target_snapshot_diffs/" + path_segment(diff_uuid);
  // The first parameter present takes '?' and a following one '&'. Token "a" with 50 entries gives
  // "?next_page_token=a&max_entries=50", 50 entries alone give "?max_entries=50", and with neither
  // the URL stays bare.
  char separator = '?';
  if (next_page_token) {
    // The std::string is needed: a char added to a plain literal would move the pointer instead of
    // joining text. The token is encoded because a '&' or '=' inside it would otherwise split the
    // query.
    url += separator + std::string("next_page_token=") + percent_encode(*next_page_token);
    separator = '&';
  }
  if (max_entries) url += separator + std::string("max_entries=") + percent_encode(*max_entries);
  PEMBLOR_LOG_INFO("Get mount_target_snapshot_diff_page called with url: " + url);
  web::json::value reply = parse_reply(perform_request(url, "GET"));
  Mount_target_snapshot_diff_tracking_output page;
  page.fromJson(reply);
  return page;
}
