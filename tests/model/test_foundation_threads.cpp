// Read-only use of one finished form-data body from several threads: the
// const lookups and getting a part's data may run at once, as for the
// standard library's own types. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/HttpContent.h"
#include "model/ModelBase.h"
#include "model/MultipartFormData.h"

using io::swagger::client::model::HttpContent;
using io::swagger::client::model::ModelBase;
using io::swagger::client::model::MultipartFormData;

namespace {

constexpr int kThreads = 4;
constexpr int kParts = 200;

std::string nameOf(int i) { return "part." + std::to_string(i); }

// A body of the conversions' parts, none of them looked up yet.
std::shared_ptr<MultipartFormData> freshBody() {
  auto body = std::make_shared<MultipartFormData>("BND");
  for (int i = 0; i < kParts; ++i) {
    body->add(ModelBase::toHttpContent(nameOf(i), "value " + std::to_string(i), ""));
  }
  return body;
}

// Runs `work(thread)` on kThreads threads that start together.
template <class Work>
void together(Work work) {
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      work(t);
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace

TEST(BodyThreads, FirstLookupsFromSeveralThreadsFindEveryPart) {
  for (int round = 0; round < 20; ++round) {
    const std::shared_ptr<const MultipartFormData> body = freshBody();
    std::atomic<int> missing{0};
    together([&](int t) {
      for (int k = 0; k < kParts; ++k) {
        const int i = (k + t * kParts / kThreads) % kParts;  // each thread starts elsewhere
        const bool has =
            t % 2 ? body->hasContent(nameOf(i)) : body->getContent(nameOf(i)) != nullptr;
        if (!has || !body->hasContentWithPrefix("part.")) ++missing;
      }
      if (body->hasContent("none")) ++missing;
      // Copying is read-only use of the body too; the copy finds every part.
      if (t == 0) {
        const MultipartFormData copy(*body);
        for (int i = 0; i < kParts; ++i) missing += copy.hasContent(nameOf(i)) ? 0 : 1;
      }
    });
    ASSERT_EQ(missing.load(), 0) << "round " << round;
  }
}

TEST(BodyThreads, DataOfOnePartFromSeveralThreadsIsOneStream) {
  const auto body = freshBody();
  std::vector<std::shared_ptr<HttpContent>> parts;
  for (int i = 0; i < kParts; ++i) parts.push_back(body->getContent(nameOf(i)));
  std::vector<std::vector<std::shared_ptr<std::istream>>> seen(kThreads);
  std::vector<std::string> texts(kParts);
  together([&](int t) {
    for (int i = 0; i < kParts; ++i) {
      seen[t].push_back(parts[i]->getData());
      // One thread also reads each part, while the others make its stream.
      if (t == 0) texts[i] = ModelBase::stringFromHttpContent(parts[i]);
    }
  });
  for (int i = 0; i < kParts; ++i) {
    ASSERT_NE(seen[0][i], nullptr);
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][i], seen[0][i]) << nameOf(i);
    EXPECT_EQ(texts[i], "value " + std::to_string(i));
    EXPECT_EQ(ModelBase::stringFromHttpContent(parts[i]), texts[i]);
  }
}
