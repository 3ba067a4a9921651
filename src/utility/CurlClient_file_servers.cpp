// File server and mount target reads.

#include "CurlClient.h"
#include "CurlClientInternal.h"
#include "model/Mount_target_list_metadata.h"

using io::swagger::client::model::File_server_intent_response;
using io::swagger::client::model::Mount_target_intent_response;
using io::swagger::client::model::Mount_target_list_intent_response;
using io::swagger::client::model::Mount_target_list_metadata;
using pemblor::detail::json_text;
using pemblor::detail::load_response;
using pemblor::detail::parse_reply;

namespace {
// Reads the file server and the mount targets: each method builds its URL from base_url, sends the
// request and fills a response model from the JSON reply. The two reads of a single entity raise
// an error with this text when the reply has no status, each under its own code, so their callers
// can count on a status being set. The list read makes no such check.
const std::string kStatusNotFound = "GET_STATUS_NOT_FOUND";
}

std::shared_ptr<File_server_intent_response> CurlClient::get_file_server() {
  std::string url = base_url + "/file_servers";
  PEMBLOR_LOG_INFO("Get file server called with url : " + url);
  web::json::value reply = parse_reply(perform_request(url, "GET"));
  // The model is filled before the reply is logged, so if filling it throws, this method leaves no
  // copy of the reply in the log.
  auto response = load_response<File_server_intent_response>(reply);
  PEMBLOR_LOG_INFO("Get file server response:\n " + json_text(reply));
  if (!response->statusIsSet()) {
    PEMBLOR_LOG_ERROR("Get file server failed with exception : " + kStatusNotFound);
    pemblor::detail::raise(PemblorError::FILE_SERVER_STATUS_NOT_FOUND, kStatusNotFound);
  }
  return response;
}

std::shared_ptr<Mount_target_list_intent_response> CurlClient::get_mount_target(
    boost::optional<unsigned int> offset, boost::optional<unsigned int> length) {
  std::string url = base_url + "/mount_targets/list";
  PEMBLOR_LOG_INFO("mount_targets list called with url: " + url);
  Mount_target_list_metadata request;
  // The model's fields are signed 32-bit: the value is carried bit for bit.
  if (offset) request.setOffset(static_cast<int>(*offset));
  // A value above 2147483647 turns negative here: 4294967295 is stored as -1. An absent value
  // leaves its field unset.
  if (length) request.setLength(static_cast<int>(*length));
  std::string body = json_text(request.toJson());
  web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "POST"));
  auto response = std::make_shared<Mount_target_list_intent_response>();
  // Logged before the model is filled, so a reply the model cannot take is still in the log.
  PEMBLOR_LOG_INFO("mount_targets list returned: " + json_text(reply));
  response->fromJson(reply);
  return response;
}

std::shared_ptr<Mount_target_intent_response> CurlClient::get_mount_target(std::string uuid) {
  std::string url = base_url + "/mount_targets/" + path_segment(uuid);
  PEMBLOR_LOG_INFO("Get Mount Target called with url: " + url);
  web::json::value reply = parse_reply(perform_request(url, "GET"));
  auto response = std::make_shared<Mount_target_intent_response>();
  PEMBLOR_LOG_INFO("Get Mount Target response : " + json_text(reply));
  response->fromJson(reply);
  // Checked only after the reply is logged, so the log shows the body that was refused.
  if (!response->statusIsSet()) {
    PEMBLOR_LOG_ERROR("Mount_target_intent_response failed with exception : " + kStatusNotFound);
    pemblor::detail::raise(PemblorError::MOUNT_TARGET_STATUS_NOT_FOUND, kStatusNotFound);
  }
  return response;
}
