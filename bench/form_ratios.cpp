// Form data against the JSON path of the same model, timed side by side in one
// process: floor and library alternate, each sample a batch of operations,
// and every row reports the medians of the samples and the median of the
// per-pair ratios.
//
//   write: toMultipart + MultipartFormData::writeTo into a new
//          std::ostringstream                         vs  toJson().serialize()
//   read:  fromMultiPart of the written form data     vs  parse + fromJson
//          (each side frees what it made within the timed work)
//
// Output: a line about the bodies on standard error, and on standard output one
// row per measure:
//   RATIO<TAB>measure<TAB>floor_ms<TAB>pemblor_ms<TAB>ratio<TAB>goal
//
// `form_ratios <text>` runs only the measures whose name holds the text (the
// list is not built when the text names "one" entity).
// `form_ratios --count` runs each side of each measure a fixed number of times
// instead, in functions named floor_* and pemblor_*, for instruction counts
// (the list then holds 2,000 entities):
//   valgrind --tool=callgrind --toggle-collect='*floor_*' --toggle-collect='*pemblor_*' ...

#include <pemblor/model/ModelBase.h>
#include <pemblor/model/Mount_target_intent_response.h>
#include <pemblor/model/Mount_target_list_intent_response.h>
#include <pemblor/model/MultipartFormData.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RatioRun.h"

using namespace io::swagger::client::model;
using pemblor_bench::Measure;
using pemblor_bench::run;

namespace {

// One mount target as a single read answers it: metadata with date-times,
// categories and owner, spec and status with resources and their lists, a
// status message list.
std::string entityText(int i) {
  const std::string n = std::to_string(i);
  return R"({"api_version":"3.0",)"
         R"("metadata":{"categories":{"cost_center":"cc-)" +
         n +
         R"(","department":"engineering","site":"north"},)"
         R"("creation_time":"2024-03-01T10:00:00Z","kind":"mount_target",)"
         R"("last_update_time":"2024-03-02T11:30:05Z","name":"home-)" +
         n +
         R"(",)"
         R"("owner_reference":{"kind":"user","name":"admin","uuid":"7c9e6679-7425-40de-944b-e07fc1f90ae7"},)"
         R"("spec_hash":"00000000000000000000000000000000000000000000000000","spec_version":4,)"
         R"("uuid":"b3a5c1d2-0e4f-4a6b-8c7d-)" +
         std::string(12 - std::min<size_t>(12, n.size()), '0') + n +
         R"("},)"
         R"("spec":{"description":"home directories of the engineering team","name":"home-)" +
         n +
         R"(",)"
         R"("resources":{"authentication_type":"KERBEROS","capability_list":["ABE","CA"],)"
         R"("non_native_protocol_type_list":["NFS"],)"
         R"("owner_file_server_vm_reference_list":[)"
         R"({"kind":"file_server_vm","name":"fsvm-a","uuid":"5f0c9a2e-1b7d-4c3e-9a8f-6d2b1e0c7a41"},)"
         R"({"kind":"file_server_vm","name":"fsvm-b","uuid":"5f0c9a2e-1b7d-4c3e-9a8f-6d2b1e0c7a42"}],)"
         R"("protocol_type_list":["SMB"],"share_path":"/home-)" +
         n +
         R"(","share_type":"DEFAULT"}},)"
         R"("status":{"description":"home directories of the engineering team",)"
         R"("message_list":[{"details":{"node":"fsvm-a"},"message":"share is online","reason":"SHARE_ONLINE"}],)"
         R"("name":"home-)" +
         n +
         R"(","resources":{"authentication_type":"KERBEROS","capability_list":["ABE","CA"],)"
         R"("owner_file_server_vm_reference_list":[)"
         R"({"kind":"file_server_vm","name":"fsvm-a","uuid":"5f0c9a2e-1b7d-4c3e-9a8f-6d2b1e0c7a41"}],)"
         R"("protocol_type_list":["SMB"],"share_path":"/home-)" +
         n + R"(","share_type":"DEFAULT"},"state":"COMPLETE"}})";
}

std::string listText(int entities) {
  std::string text = R"({"api_version":"3.0","entities":[)";
  for (int i = 0; i < entities; ++i) {
    if (i) text += ",";
    text += entityText(i);
  }
  return text + R"(],"metadata":{"kind":"mount_target","length":)" + std::to_string(entities) +
         R"(,"offset":0,"total_matches":)" + std::to_string(entities) + "}}";
}

template <class T>
std::shared_ptr<T> load(const std::string& text) {
  auto model = std::make_shared<T>();
  web::json::value v = web::json::value::parse(text);
  model->fromJson(v);
  return model;
}

std::shared_ptr<MultipartFormData> formOf(const ModelBase& model) {
  auto body = std::make_shared<MultipartFormData>("2b0f6b2c-4f1e-4d7a-9c3b-8e5d1a6f0c27");
  model.toMultipart(body, "");
  return body;
}

// Keeps a result alive so that the work is not optimised away.
volatile size_t g_sink = 0;

// The JSON path's text, as the client makes a request body: toJson and
// serialize into a string. The form data goes into a new std::ostringstream,
// as a host writes a body with writeTo.
void jsonWrite(const ModelBase& model) { g_sink += model.toJson().serialize().size(); }

void formWrite(const ModelBase& model) {
  auto body = std::make_shared<MultipartFormData>("2b0f6b2c-4f1e-4d7a-9c3b-8e5d1a6f0c27");
  model.toMultipart(body, "");
  std::ostringstream out;
  body->writeTo(out);
  g_sink += static_cast<size_t>(out.tellp());
}

template <class T>
void jsonRead(const std::string& text) {
  web::json::value v = web::json::value::parse(text);
  auto model = std::make_shared<T>();
  model->fromJson(v);
  g_sink += model->getApiVersion().size();
}

template <class T>
void formRead(const std::shared_ptr<MultipartFormData>& body) {
  auto model = std::make_shared<T>();
  model->fromMultiPart(body, "");
  g_sink += model->getApiVersion().size();
}

// The two sides of each measure, one function each (not inlined, not merged
// with a twin), so that instruction counts can be taken per side.
#if defined(__clang__)
#define SIDE __attribute__((noinline))
#else
#define SIDE __attribute__((noipa))
#endif
using One = Mount_target_intent_response;
using List = Mount_target_list_intent_response;
SIDE void floor_write_one(const ModelBase& m) { jsonWrite(m); }
SIDE void pemblor_write_one(const ModelBase& m) { formWrite(m); }
SIDE void floor_read_one(const std::string& text) { jsonRead<One>(text); }
SIDE void pemblor_read_one(const std::shared_ptr<MultipartFormData>& b) { formRead<One>(b); }
SIDE void floor_write_list(const ModelBase& m) { jsonWrite(m); }
SIDE void pemblor_write_list(const ModelBase& m) { formWrite(m); }
SIDE void floor_read_list(const std::string& text) { jsonRead<List>(text); }
SIDE void pemblor_read_list(const std::shared_ptr<MultipartFormData>& b) { formRead<List>(b); }

}  // namespace

int main(int argc, char** argv) {
  const bool count = argc > 1 && std::strcmp(argv[1], "--count") == 0;
  const std::string only = argc > 1 && !count ? argv[1] : "";
  const int pairs = 11;

  const std::string oneText = entityText(7);
  const auto one = load<One>(oneText);
  const auto oneForm = formOf(*one);
  std::ostringstream oneBody;
  oneForm->writeTo(oneBody);
  std::fprintf(stderr, "one entity: %zu bytes of JSON, %zu bytes of form data\n", oneText.size(),
               oneBody.str().size());

  std::vector<Measure> measures = {
      {"form write: one mount target entity (x2000)", 1.5, 2000, [&] { floor_write_one(*one); },
       [&] { pemblor_write_one(*one); }},
      {"form read: one mount target entity (x2000)", 1.2, 2000, [&] { floor_read_one(oneText); },
       [&] { pemblor_read_one(oneForm); }},
  };
  const auto runAll = [&](const std::vector<Measure>& group) {
    for (const auto& m : group) {
      if (count) {
        // Fixed work for instruction counts: the one-entity sides 1000 times,
        // the sides of the list once.
        const int times = m.batch > 1 ? 1000 : 1;
        for (int i = 0; i < times; ++i) m.floorOp();
        for (int i = 0; i < times; ++i) m.pemblorOp();
      } else if (m.name.find(only) != std::string::npos) {
        run(m, pairs);
      }
    }
  };
  // The one-entity measures run before the list exists: a large heap changes
  // what small allocations cost.
  runAll(measures);

  // Under valgrind a smaller list keeps the run short (cost grows linearly).
  const int listSize = count ? 2000 : 20000;
  if (!count && only.find("one") != std::string::npos) return 0;
  const std::string bigText = listText(listSize);
  const auto big = load<List>(bigText);
  const auto bigForm = formOf(*big);
  if (!count)
    std::fprintf(stderr, "list: %d entities, %zu bytes of JSON\n", listSize, bigText.size());
  runAll({{"form write: 20,000 mount target list", 1.5, 1, [&] { floor_write_list(*big); },
           [&] { pemblor_write_list(*big); }},
          {"form read: 20,000 mount target list", 1.2, 1, [&] { floor_read_list(bigText); },
           [&] { pemblor_read_list(bigForm); }}});
  return 0;
}
