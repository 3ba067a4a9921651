// Cost of the models' JSON conversions against the JSON library's own work on
// the same text, measured side by side in one run on two large bodies: a list
// of 20,000 mount targets and a 50,000-file difference page.
//
//   load:  parse + fromJson      against parse alone
//   write: toJson + serialize    against serialize of the same JSON value
//
// Floor and library runs alternate; each side's time is the median of its
// runs, and the ratio is the library's median over the floor's. A run times
// the named work only: what it made (parsed value, model, JSON value, text)
// is destroyed after its clock stops, and that time is shown on standard
// error beside the ratios.
//
// Usage: json_ratios [pairs]        (default 11 pairs)
//        json_ratios --once MEASURE floor|pemblor|none [times]
//            builds the bodies and runs one side of one measure (once by
//            default), for profiles and for instruction counts under
//            valgrind --tool=callgrind --toggle-collect='*runOnce*'.
//
// Output: one line per measure, tab-separated, after any other output:
//   RATIO  measure  floor_ms  pemblor_ms  ratio  goal

#include <pemblor/model/ModelBase.h>
#include <pemblor/model/Mount_target_list_intent_response.h>
#include <pemblor/model/Mount_target_snapshot_diff_tracking_output.h>

#include <cpprest/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace io::swagger::client::model;

namespace {

// ---- bodies -------------------------------------------------------------------

// Members in ascending key order and numbers as the JSON library writes them,
// so that writing the loaded model gives the body back byte for byte.

std::string pad(int value, int width) {
  std::string digits = std::to_string(value);
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(digits.size()))),
                     '0') +
         digits;
}

std::string uuid(int kind, int i) {
  return pad(kind, 8) + "-" + pad(i % 10000, 4) + "-4" + pad(i % 1000, 3) + "-a" +
         pad((i * 7) % 1000, 3) + "-" + pad(i, 12);
}

// A date-time text in the form the library writes: fractions of a second
// without trailing zeros, none when whole.
std::string dateTime(int i, int salt) {
  static const char* const kFractions[] = {"", ".1234567", ".5", ".0000001", ".25", ".987654"};
  const int day = 1 + (i + salt) % 28;
  const int month = 1 + (i / 28 + salt) % 12;
  const int seconds = (i * 37 + salt * 11) % 86400;
  return std::to_string(2019 + (i + salt) % 8) + "-" + pad(month, 2) + "-" + pad(day, 2) + "T" +
         pad(seconds / 3600, 2) + ":" + pad(seconds / 60 % 60, 2) + ":" + pad(seconds % 60, 2) +
         kFractions[(i + salt) % 6] + "Z";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string vmReferences(int i, int count) {
  std::string text = "[";
  for (int v = 0; v < count; ++v) {
    if (v) text += ",";
    text += R"({"kind":"file_server_vm","name":"fsvm-)" + std::to_string((i + v) % 4) +
            R"(","uuid":)" + quoted(uuid(2, (i + v) % 4)) + "}";
  }
  return text + "]";
}

// The spec's resources in full; the status's with what the service reports back.
std::string mountTargetResources(int i, bool full) {
  const std::string path = R"("share_path":"/shares/share-)" + pad(i, 5) + "\"";
  if (!full) {
    return R"({"owner_file_server_vm_reference_list":)" + vmReferences(i, 1) + "," + path + "}";
  }
  return R"({"authentication_type":"KERBEROS","capability_list":["ABE"],)"
         R"("owner_file_server_vm_reference_list":)" +
         vmReferences(i, 1) + R"(,"protocol_type_list":["SMB"],)" + path +
         R"(,"share_type":"DEFAULT"})";
}

std::string mountTargetEntity(int i) {
  const std::string name = quoted("share-" + pad(i, 5));
  return R"({"api_version":"3.0","metadata":{"categories":{"environment":"production"},)"
         R"("creation_time":)" +
         quoted(dateTime(i, 1)) + R"(,"kind":"mount_target","last_update_time":)" +
         quoted(dateTime(i, 2)) + R"(,"name":)" + name +
         R"(,"owner_reference":{"kind":"user","uuid":)" + quoted(uuid(3, 1)) +
         R"(},"spec_hash":"5f0c33)" + pad(i % 100, 2) + R"(","spec_version":)" +
         std::to_string(i % 7) + R"(,"uuid":)" + quoted(uuid(1, i)) +
         R"(},"spec":{"description":"Home directories","name":)" + name + R"(,"resources":)" +
         mountTargetResources(i, true) +
         R"(},"status":{"message_list":[{"message":"Available","reason":"AVAILABLE"}],"name":)" +
         name + R"(,"resources":)" + mountTargetResources(i, false) + R"(,"state":"COMPLETE"}})";
}

std::string mountTargetList(int count) {
  std::string text = R"({"api_version":"3.0","entities":[)";
  for (int i = 0; i < count; ++i) {
    if (i) text += ",";
    text += mountTargetEntity(i);
  }
  return text + R"(],"metadata":{"filter":"","kind":"mount_target","length":)" +
         std::to_string(count) + R"(,"offset":0,"total_matches":)" + std::to_string(count) + "}}";
}

std::string objectInfo(int i) {
  static const char* const kOperations[] = {"CREATE", "MODIFY", "RENAME", "DELETE"};
  const std::string dir = "/share-" + pad(i % 200, 3) + "/p" + std::to_string(i % 97) + "/";
  std::string text =
      R"({"access_timestamp":)" + quoted(dateTime(i, 3)) + R"(,"change_timestamp":)" +
      quoted(dateTime(i, 4)) + R"(,"creation_timestamp":)" + quoted(dateTime(i, 5)) +
      R"(,"inode_number":)" + std::to_string(4294967296LL + i) + R"(,"modification_timestamp":)" +
      quoted(dateTime(i, 6)) + R"(,"object_type":)" + (i % 10 ? R"("FILE")" : R"("DIRECTORY")");
  if (i % 4 == 2) text += R"(,"old_path":)" + quoted(dir + "draft-" + pad(i, 6) + ".docx");
  return text + R"(,"operation_type":")" + kOperations[i % 4] + R"(","path":)" +
         quoted(dir + "report-" + pad(i, 6) + ".docx") + R"(,"size":)" +
         std::to_string(5000LL * (i % 100000) + 17) + "}";
}

std::string diffPage(int count) {
  std::string text = R"({"is_last_page":false,"next_page_token":"page-2-of-7","object_list":[)";
  for (int i = 0; i < count; ++i) {
    if (i) text += ",";
    text += objectInfo(i);
  }
  return text + R"(],"should_retry_page":false})";
}

// ---- measures -------------------------------------------------------------------

// A run returns everything it made, so that the clock stops before any of it
// is destroyed.
using Run = std::function<std::shared_ptr<void>()>;

struct Measure {
  std::string name;
  double goal;
  Run floor;
  Run pemblor;
};

template <class Model>
struct Loaded {
  web::json::value value;
  Model model;
};

struct Written {
  web::json::value value;
  std::string text;
};

template <class Model>
std::vector<Measure> measuresOf(const std::string& body, const std::string& text) {
  auto model = std::make_shared<Model>();
  {
    web::json::value v = web::json::value::parse(text);
    model->fromJson(v);
  }
  auto value = std::make_shared<web::json::value>(model->toJson());
  if (value->serialize() != text) {
    std::fprintf(stderr, "json_ratios: the %s body does not write back as read\n", body.c_str());
    std::exit(1);
  }
  std::vector<Measure> out;
  out.push_back({"load_" + body, 1.35,
                 [text]() -> std::shared_ptr<void> {
                   return std::make_shared<web::json::value>(web::json::value::parse(text));
                 },
                 [text]() -> std::shared_ptr<void> {
                   auto loaded = std::make_shared<Loaded<Model>>();
                   loaded->value = web::json::value::parse(text);
                   loaded->model.fromJson(loaded->value);
                   return loaded;
                 }});
  out.push_back({"write_" + body, 2.0,
                 [value]() -> std::shared_ptr<void> {
                   return std::make_shared<std::string>(value->serialize());
                 },
                 [model]() -> std::shared_ptr<void> {
                   auto written = std::make_shared<Written>();
                   written->value = model->toJson();
                   written->text = written->value.serialize();
                   return written;
                 }});
  return out;
}

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Timing {
  double run;      // the measured work
  double destroy;  // destroying what it made, not part of the measure
};

Timing time(const Run& run) {
  const auto start = Clock::now();
  std::shared_ptr<void> made = run();
  const double ms = millisSince(start);
  const auto destroyStart = Clock::now();
  made.reset();
  return {ms, millisSince(destroyStart)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Named so that callgrind can count its instructions alone.
__attribute__((noinline)) std::shared_ptr<void> runOnce(const Run& run) { return run(); }

}  // namespace

int main(int argc, char** argv) {
  const std::string mountTargets = mountTargetList(20000);
  const std::string page = diffPage(50000);
  std::fprintf(stderr, "bodies: mount targets %.1f MB, difference page %.1f MB\n",
               mountTargets.size() / 1e6, page.size() / 1e6);

  std::vector<Measure> measures =
      measuresOf<Mount_target_list_intent_response>("mount_targets", mountTargets);
  for (auto& m : measuresOf<Mount_target_snapshot_diff_tracking_output>("diff_page", page)) {
    measures.push_back(std::move(m));
  }

  if (argc >= 4 && std::strcmp(argv[1], "--once") == 0) {
    const int times = argc > 4 ? std::atoi(argv[4]) : 1;
    for (const auto& m : measures) {
      if (m.name != argv[2]) continue;
      const std::string side = argv[3];
      for (int i = 0; i < times; ++i) {
        if (side == "floor") runOnce(m.floor);
        if (side == "pemblor") runOnce(m.pemblor);
      }
      return 0;
    }
    std::fprintf(stderr, "json_ratios: no measure named %s\n", argv[2]);
    return 2;
  }

  const int pairs = argc > 1 ? std::max(9, std::atoi(argv[1])) : 11;
  std::vector<std::string> rows;
  for (const auto& m : measures) {
    time(m.floor);  // warm up: first touches of the heap and the caches
    time(m.pemblor);
    std::vector<double> floor, pemblor, floorDestroy, pemblorDestroy;
    const auto record = [](const Timing& t, std::vector<double>& runs,
                           std::vector<double>& destroys) {
      runs.push_back(t.run);
      destroys.push_back(t.destroy);
    };
    for (int i = 0; i < pairs; ++i) {
      // Alternate which side runs first, so that neither always follows the other.
      if (i % 2) {
        record(time(m.pemblor), pemblor, pemblorDestroy);
        record(time(m.floor), floor, floorDestroy);
      } else {
        record(time(m.floor), floor, floorDestroy);
        record(time(m.pemblor), pemblor, pemblorDestroy);
      }
    }
    const double f = median(floor), p = median(pemblor);
    std::fprintf(stderr,
                 "%s: destroying what a run made, untimed: floor %.1f ms, pemblor %.1f ms\n",
                 m.name.c_str(), median(floorDestroy), median(pemblorDestroy));
    char row[256];
    std::snprintf(row, sizeof row, "RATIO\t%s\t%.1f\t%.1f\t%.2f\t%.2f", m.name.c_str(), f, p, p / f,
                  m.goal);
    rows.emplace_back(row);
  }
  for (const auto& row : rows) std::printf("%s\n", row.c_str());
  return 0;
}
