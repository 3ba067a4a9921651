// Writes to standard output what the model conversions give for a set of
// inputs, so that two builds (the JSON library reached inside or through its
// public interface only, or two versions of the sources) can be compared byte
// for byte.
//
//   dump_conversions [--every-class] [--kept-order] [--json] PATH... [--form PATH...]
//
// A PATH is a file or a folder of files (taken in name order). Inputs are the
// fuzz seeds' (tests/fuzz/corpus): the first byte picks the model class as the
// fuzz targets do, or with --every-class each input is read by every class.
// With --kept-order parsed objects keep their members in the order of the
// text (web::json::keep_object_element_order) instead of being sorted.
// After --json (the default) the rest is JSON text; after --form it lists the
// parts of a form-data body, "name<TAB>content type<TAB>data" separated by
// NUL bytes. For each input and class it writes the class name, the JSON text
// of the model read (toJson().serialize() after fromJson, or fromMultiPart),
// the form-data body that model writes (toMultipart with a fixed boundary,
// writeTo), and the JSON text and form-data body of a fresh instance that read
// that body back (fromMultiPart). A step that raises writes what it raised.
// Every text is written with its length first.

#include <cpprest/json.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "FuzzModels.h"
#include "model/ModelBase.h"
#include "model/MultipartFormData.h"

using io::swagger::client::model::ModelBase;
using io::swagger::client::model::MultipartFormData;

namespace {

const char kBoundary[] = "dump-3f0c2a9e-boundary";

void put(const std::string& label, const std::string& text) {
  std::cout << label << ' ' << text.size() << '\n' << text << '\n';
}

void raised(const std::string& step, const std::exception& e) {
  put(step + " raised " + typeid(e).name(), e.what());
}

std::string formOf(const std::shared_ptr<ModelBase>& model, const std::string& prefix) {
  auto body = std::make_shared<MultipartFormData>(kBoundary);
  model->toMultipart(body, prefix);
  std::ostringstream out;
  body->writeTo(out);
  return out.str();
}

std::shared_ptr<MultipartFormData> bodyFrom(const std::string& input) {
  auto body = std::make_shared<MultipartFormData>(kBoundary);
  pemblor::fuzz::add_listed_parts(*body, input);
  return body;
}

// The model as JSON and as form data, and a fresh instance that read the form
// data back, under the prefix.
void writeModel(const pemblor::fuzz::ModelEntry& entry, const std::shared_ptr<ModelBase>& model,
                const std::string& prefix) {
  std::cout << "prefix \"" << prefix << "\"\n";
  try {
    put("json", model->toJson().serialize());
  } catch (const std::exception& e) {
    raised("toJson", e);
  }
  std::string form;
  try {
    form = formOf(model, prefix);
    put("form", form);
  } catch (const std::exception& e) {
    raised("toMultipart", e);
    return;
  }
  auto again = entry.make();
  try {
    auto body = std::make_shared<MultipartFormData>(kBoundary);
    model->toMultipart(body, prefix);
    again->fromMultiPart(body, prefix);
  } catch (const std::exception& e) {
    raised("fromMultiPart", e);
  }
  try {
    put("json again", again->toJson().serialize());
    put("form again", formOf(again, prefix));
  } catch (const std::exception& e) {
    raised("writing again", e);
  }
}

void dumpJson(const pemblor::fuzz::ModelEntry& entry, const std::string& text) {
  web::json::value value;
  try {
    value = web::json::value::parse(text);
  } catch (const std::exception& e) {
    raised("parse", e);
    return;
  }
  auto model = entry.make();
  try {
    model->fromJson(value);
  } catch (const std::exception& e) {
    raised("fromJson", e);
  }
  // What reading left of the parsed value (a required member that was
  // missing is added as null).
  put("value after", value.serialize());
  writeModel(entry, model, "");
  writeModel(entry, model, "p");
}

void dumpForm(const pemblor::fuzz::ModelEntry& entry, const std::string& input) {
  auto model = entry.make();
  try {
    model->fromMultiPart(bodyFrom(input), "");
  } catch (const std::exception& e) {
    raised("fromMultiPart", e);
  }
  writeModel(entry, model, "");
}

std::vector<std::filesystem::path> filesOf(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  bool everyClass = false;
  bool form = false;
  size_t inputs = 0, conversions = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--every-class") {
      everyClass = true;
      continue;
    }
    if (arg == "--kept-order") {
      web::json::keep_object_element_order(true);
      continue;
    }
    if (arg == "--json" || arg == "--form") {
      form = arg == "--form";
      continue;
    }
    for (const auto& file : filesOf(arg)) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "dump_conversions: cannot read %s\n", file.c_str());
        return 2;
      }
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      if (bytes.empty()) continue;
      ++inputs;
      const std::string rest = bytes.substr(1);
      std::vector<const pemblor::fuzz::ModelEntry*> entries;
      if (everyClass) {
        for (const auto& entry : pemblor::fuzz::models()) entries.push_back(&entry);
      } else {
        entries.push_back(&pemblor::fuzz::model_for(static_cast<unsigned char>(bytes[0])));
      }
      for (const auto* entry : entries) {
        ++conversions;
        std::cout << "== " << (form ? "form " : "json ") << file.filename().string() << ' '
                  << entry->name << '\n';
        if (form) {
          dumpForm(*entry, rest);
        } else {
          dumpJson(*entry, rest);
        }
      }
    }
  }
  std::cout.flush();
  std::fprintf(stderr, "dump_conversions: %zu inputs, %zu class conversions\n", inputs,
               conversions);
  return std::cout ? 0 : 1;
}
