// A program that uses the installed library the way a host application does.
#include <pemblor/CurlClient.h>
#include <pemblor/model/Mount_target_snapshot_intent_input.h>

#include <iostream>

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
  std::cout << "consumer ok\n";
  return 0;
}
