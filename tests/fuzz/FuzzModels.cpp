#include "FuzzModels.h"

#include <cstdio>
#include <cstdlib>

// Every model header and PEMBLOR_FUZZ_MODELS(X), made at configure time.
#include "fuzz_models.inc"

namespace pemblor::fuzz {

namespace {

template <class T>
std::shared_ptr<io::swagger::client::model::ModelBase> make() {
  return std::make_shared<T>();
}

}  // namespace

const std::vector<ModelEntry>& models() {
  using namespace io::swagger::client::model;
#define PEMBLOR_FUZZ_ENTRY(name) {#name, &make<name>},
  static const std::vector<ModelEntry> table = {PEMBLOR_FUZZ_MODELS(PEMBLOR_FUZZ_ENTRY)};
#undef PEMBLOR_FUZZ_ENTRY
  return table;
}

const ModelEntry& model_for(unsigned char selector) {
  const auto& table = models();
  return table[selector % table.size()];
}

void fail(const std::string& what, const std::string& model,
          const std::vector<std::string>& texts) {
  std::fprintf(stderr, "==fuzz== %s (%s)\n", what.c_str(), model.c_str());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::fprintf(stderr, "==fuzz== text %zu (%zu bytes):\n%s\n", i + 1, texts[i].size(),
                 texts[i].c_str());
  }
  std::fflush(stderr);
  std::abort();
}

}  // namespace pemblor::fuzz
