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
#include "model/MultipartFormData.h"

namespace pemblor::fuzz {

struct ModelEntry {
  const char* name;
  std::shared_ptr<io::swagger::client::model::ModelBase> (*make)();
};

// Sorted by name.
const std::vector<ModelEntry>& models();

// The entry chosen by one selector byte.
const ModelEntry& model_for(unsigned char selector);

// True when two JSON texts hold the same value. The round trips read a text
// the JSON library wrote and compare what is written next; two effects of the
// JSON library itself change that text although nothing changed the value, so
// they do not count as a difference:
//  - a number zero written "-0" (the library reads -0e6 or -1e-400 as -0,
//    writes it "-0", and reads "-0" as the integer 0, written "0");
//  - the order of the members of one name within an object (the library sorts
//    an object's members by name with an unstable sort, so once there are
//    more than 16 members of one name, each parse may put them in another
//    order).
// Texts that are equal are the same; otherwise both are parsed and compared
// by a canonical form that sorts each object's members by name and then by
// the canonical form of their value, and in which "-0" is the integer 0 it
// reads as. Every other number and every string keeps the text the library
// writes for it, so for texts the library wrote any other difference, or a
// text that does not parse, still counts.
bool same_json(const std::string& a, const std::string& b);

// Adds to `body` the parts that `listing` names: records separated by NUL
// bytes, each "name<TAB>content type<TAB>data" (a missing field is empty),
// made as the conversions make parts.
void add_listed_parts(io::swagger::client::model::MultipartFormData& body,
                      const std::string& listing);

// Writes `what`, the model's name and the texts to standard error and aborts:
// libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const std::string& what, const std::string& model,
                       const std::vector<std::string>& texts);

}  // namespace pemblor::fuzz
