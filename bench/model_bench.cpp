// Throughput of the work a backup run repeats most: reading and writing
// difference pages, Base64 of file parts, and writing form-data bodies.

#include <pemblor/model/ModelBase.h>
#include <pemblor/model/Mount_target_snapshot_diff_tracking_output.h>
#include <pemblor/model/MultipartFormData.h>
#include <pemblor/model/Object_info.h>

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

using namespace io::swagger::client::model;

namespace {

// Builds a page of `entries` objects that differ only in path and inode number: for 2 entries,
// file0.dat with 1000000 and file1.dat with 1000001. Zero entries give an empty list, still valid
// JSON.
std::string diffPage(int entries) {
  std::string text = R"({"is_last_page":false,"next_page_token":"t","object_list":[)";
  for (int i = 0; i < entries; ++i) {
    if (i) text += ",";
    text += R"({"path":"/share/dir/file)" + std::to_string(i) +
            R"(.dat","operation_type":"MODIFIED","object_type":"FILE","size":5000000000,)"
            R"("inode_number":)" +
            std::to_string(1000000 + i) + R"(,"modification_timestamp":"2026-12-21T10:00:00Z"})";
  }
  return text + "]}";
}

// The text is made before the loop, so a pass times the parse, fromJson and the destruction of
// both the value and the page.
void ParseDiffPage(benchmark::State& state) {
  const std::string text = diffPage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    web::json::value v = web::json::value::parse(text);
    Mount_target_snapshot_diff_tracking_output page;
    page.fromJson(v);
    benchmark::DoNotOptimize(page.getObjectList().size());
  }
  // Items are page entries, so the reported rates are entries and JSON bytes per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(ParseDiffPage)->Arg(100)->Arg(1000);

// The page is loaded once up front; a pass times only toJson and serialize.
void WriteDiffPage(benchmark::State& state) {
  web::json::value v = web::json::value::parse(diffPage(static_cast<int>(state.range(0))));
  Mount_target_snapshot_diff_tracking_output page;
  page.fromJson(v);
  for (auto _ : state) benchmark::DoNotOptimize(page.toJson().serialize());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WriteDiffPage)->Arg(1000);

void Base64RoundTrip(benchmark::State& state) {
  std::string bytes(static_cast<size_t>(state.range(0)), '\0');
  // 31 is odd, so the low byte of i * 31 takes all 256 values before it repeats: 0, 31, 62, and at
  // i = 9, 279 - 256 = 23.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  for (auto _ : state) {
    const std::string text = ModelBase::toBase64(bytes);
    benchmark::DoNotOptimize(ModelBase::fromBase64(text));
  }
  // Counts the raw bytes once per pass, though a pass both encodes and decodes them.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Base64RoundTrip)->Arg(1 << 20);

void WriteFormData(benchmark::State& state) {
  web::json::value v = web::json::value::parse(diffPage(static_cast<int>(state.range(0))));
  Mount_target_snapshot_diff_tracking_output page;
  page.fromJson(v);
  for (auto _ : state) {
    // A new body for each pass, so that no parts carry over from the pass before.
    auto body = std::make_shared<MultipartFormData>("boundary");
    page.toMultipart(body, "");
    std::ostringstream out;
    body->writeTo(out);
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(WriteFormData)->Arg(1000);

}  // namespace
