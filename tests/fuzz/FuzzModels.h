// Every model class of the library, by name, for the fuzz targets that pick
// a class from their input. The list is made at configure time from the
// generated headers in model/ (plus the hand-written Object), so a class added
// to the schema joins the targets without an edit here.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/ModelBase.h"

namespace pemblor::fuzz {

struct ModelEntry {
  const char* name;
  std::shared_ptr<io::swagger::client::model::ModelBase> (*make)();
};

// Sorted by name.
const std::vector<ModelEntry>& models();

// The entry chosen by one selector byte.
const ModelEntry& model_for(unsigned char selector);

// Writes `what`, the model's name and the texts to standard error and aborts:
// libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const std::string& what, const std::string& model,
                       const std::vector<std::string>& texts);

}  // namespace pemblor::fuzz
