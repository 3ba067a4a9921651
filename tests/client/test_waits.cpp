// The shared wait helpers of the operations, in virtual time: the state wait
// ("re-read every N ms until COMPLETE or ERROR, at most K times") and the
// deletion wait ("re-read until a read fails").

#include <gmock/gmock.h>

#include "ClientFixture.h"

using namespace std::chrono_literals;
using pemblor::test::ClientTest;

namespace {

class WaitTest : public ClientTest {
 protected:
  // Compares whole messages, so a line that merely contains the text is not counted. The list is
  // kept in a local variable because begin() and end() must belong to the same vector.
  long waiting_lines() const {
    auto messages = log_messages();
    return std::count(messages.begin(), messages.end(), "Waiting for state to move to COMPLETE");
  }
};

// States returned by successive re-reads; the last repeats.
std::function<std::string()> states(std::vector<std::string> sequence, int& reads) {
  // The sequence is copied into the closure, as the parameter ends with this call. The counter is
  // held by reference so that the test can read it, and must outlive the closure.
  return [sequence, &reads]() {
    // Stays on the last entry once the list is used up: with three states, reads 0, 1, 2 and 3
    // give entries 0, 1, 2 and 2. The list needs at least one entry.
    std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(reads), sequence.size() - 1);
    ++reads;
    return sequence[i];
  };
}

struct StateCase {
  const char* name;
  std::string initial;
  std::vector<std::string> rereads;
  std::string final_state;
  int reads;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class StateWaitTest : public WaitTest, public ::testing::WithParamInterface<StateCase> {};

// Each re-read has one pause and one log line before it, so the three counts must agree.
TEST_P(StateWaitTest, PausesBeforeEachReReadUntilAnEndState) {
  int reads = 0;
  // 720 re-reads at 5 seconds are a full hour, which passes at once in virtual time.
  std::string state = CurlClientTestAccess::wait_for_state(client(), GetParam().initial, 5000ms,
                                                           720, states(GetParam().rereads, reads));
  EXPECT_EQ(state, GetParam().final_state);
  EXPECT_EQ(reads, GetParam().reads);
  EXPECT_EQ(clock.pauses(), std::vector<std::chrono::milliseconds>(GetParam().reads, 5000ms));
  EXPECT_EQ(waiting_lines(), GetParam().reads);
}

// When the first state is already an end state nothing is read, so the "PENDING" offered there
// must not show up. Running out of reads is no error: the last state seen is returned.
INSTANTIATE_TEST_SUITE_P(
    Sequences, StateWaitTest,
    ::testing::Values(
        StateCase{"complete_at_once", "COMPLETE", {"PENDING"}, "COMPLETE", 0},
        StateCase{"error_at_once", "ERROR", {"PENDING"}, "ERROR", 0},
        StateCase{"no_status_then_complete", "", {"", "PENDING", "COMPLETE"}, "COMPLETE", 3},
        StateCase{"error_on_reread", "PENDING", {"ERROR"}, "ERROR", 1},
        StateCase{"reads_spent", "PENDING", {"RUNNING"}, "RUNNING", 720},
        StateCase{"case_matters", "complete", {"COMPLETE"}, "COMPLETE", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The second read fails, and its pause has already been made by then, hence two pauses. The
// exception keeps its own code.
TEST_F(WaitTest, StateWaitPassesReReadFailuresThrough) {
  int reads = 0;
  auto reread = [&reads]() -> std::string {
    if (++reads == 2)
      throw PemblorException("GET_STATUS_NOT_FOUND", PemblorError::SNAPSHOT_STATUS_NOT_FOUND);
    return "PENDING";
  };
  try {
    CurlClientTestAccess::wait_for_state(client(), "", 1000ms, 60, reread);
    FAIL() << "no exception";
  } catch (const PemblorException& e) {
    EXPECT_EQ(e.get_error_code(), PemblorError::SNAPSHOT_STATUS_NOT_FOUND);
  }
  EXPECT_EQ(clock.pauses(), std::vector<std::chrono::milliseconds>(2, 1000ms));
}

// Here the read comes first. Reads 1 and 2 succeed and are each followed by a pause; read 3 fails
// and ends the wait at once.
TEST_F(WaitTest, DeletionWaitReadsAtOnceAndPausesAfterEachSuccessfulRead) {
  int reads = 0;
  auto reread = [&reads]() {
    if (++reads == 3) throw PemblorException("\"NOT_FOUND\"", PemblorError::HTTP_ERROR_REPLY);
  };
  auto failure = CurlClientTestAccess::wait_for_read_failure(client(), 500ms, 60, reread);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "\"NOT_FOUND\"");
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(clock.pauses(), std::vector<std::chrono::milliseconds>(2, 500ms));
}

// A failure of any standard type counts as the end of the wait, not only the client's own
// exception.
TEST_F(WaitTest, DeletionWaitReportsAnyStandardExceptionText) {
  int reads = 0;
  auto reread = [&reads]() {
    ++reads;
    throw std::runtime_error("not a number");
  };
  auto failure = CurlClientTestAccess::wait_for_read_failure(client(), 500ms, 60, reread);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "not a number");
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(clock.pauses().empty());
}

// The last read is followed by a pause too, so 60 reads give 60 pauses. The empty result tells the
// caller that no read failed.
TEST_F(WaitTest, DeletionWaitWhoseReadsAllSucceedReportsNone) {
  int reads = 0;
  auto failure =
      CurlClientTestAccess::wait_for_read_failure(client(), 500ms, 60, [&reads]() { ++reads; });
  EXPECT_FALSE(failure);
  EXPECT_EQ(reads, 60);
  EXPECT_EQ(clock.pauses(), std::vector<std::chrono::milliseconds>(60, 500ms));
}

TEST_F(WaitTest, PathSegmentEncodesAndRefuses) {
  EXPECT_EQ(CurlClientTestAccess::path_segment(client(), "a b/c"), "a%20b%2Fc");
  EXPECT_EQ(CurlClientTestAccess::path_segment(client(), "uuid-0._~"), "uuid-0._~");
  try {
    // Dots need no percent-encoding, so ".." would pass through unchanged and act as a step up in
    // the path; it is refused instead.
    CurlClientTestAccess::path_segment(client(), "..");
    FAIL() << "no exception";
  } catch (const PemblorException& e) {
    EXPECT_EQ(e.get_error_code(), PemblorError::INVALID_ARGUMENT);
  }
}

}  // namespace
