// A program that uses the installed library the way a host application does.
#include <pemblor/CurlClient.h>
#include <pemblor/LogTime.h>
#include <pemblor/model/Mount_target_snapshot_intent_input.h>
#include <pemblor/version.h>

#include <cstring>
#include <iostream>
#include <string>

int main() {
  io::swagger::client::model::Mount_target_snapshot_intent_input input;
  // The JSON library's U() macro is there for the host's own code.
  input.setApiVersion(U("3.0"));
  if (input.toJson().serialize() != R"({"api_version":"3.0","metadata":null,"spec":null})")
    return 1;
  try {
    throw PemblorException("across the library boundary");
  } catch (const PemblorException& e) {
    if (e.get_error_code() != PemblorError::NOT_SET) return 2;
  }
  // The free functions of the client are there for the host as well.
  std::string received = "a";
  char block[] = "bcd";
  if (write_function(block, 1, 3, &received) != 3 || received != "abcd") return 3;
  if (string_t_to_string(string_to_string_t("text")) != "text") return 4;
  char stamp[zeq_log::kTimeBufferSize];
  zeq_log::get_current_time(stamp);
  if (std::strlen(stamp) != 19 || stamp[4] != '-' || stamp[10] != '_') return 5;
  std::cout << "consumer ok, pemblor " << PEMBLOR_VERSION_MAJOR << '.' << PEMBLOR_VERSION_MINOR
            << '.' << PEMBLOR_VERSION_PATCH << '\n';
  return 0;
}
