#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/CleanupList.h"
#include "core/Discard.h"
#include "core/LensModel.h"
#include "core/LifeToken.h"
#include "core/MainQueue.h"
#include "fixtures/Fixtures.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

struct LifeTokenTest : ::testing::Test {
  void SetUp() override { MainQueue::setMode(MainQueue::Mode::queued); }
  void TearDown() override {
    joinBackgroundWork();
    MainQueue::drain();
  }
};

// A gate a worker waits at until the test opens it.
struct Gate {
  std::mutex lock;
  std::condition_variable wake;
  bool open = false;

  void wait() {
    std::unique_lock guard(lock);
    wake.wait(guard, [&] { return open; });
  }
  void release() {
    std::lock_guard guard(lock);
    open = true;
    wake.notify_all();
  }
};

}  // namespace

TEST_F(LifeTokenTest, DeliversOnTheMainThreadOnlyWhileTheTokenLives) {
  struct Case {
    const char* name;
    bool endBeforeResult;
  };
  for (const Case& c : {Case{"token lives", false}, Case{"token ended first", true}}) {
    auto gate = std::make_shared<Gate>();
    std::optional<int> delivered;
    bool onMain = false;
    auto token = std::make_unique<LifeToken>();
    auto work = [gate] {
      gate->wait();
      return 42;
    };
    token->run(work, [&](int value) {
      delivered = value;
      onMain = MainQueue::isMainThread();
    });
    if (c.endBeforeResult) token.reset();
    gate->release();
    joinBackgroundWork();
    MainQueue::drain();
    EXPECT_EQ(delivered.has_value(), !c.endBeforeResult) << c.name;
    if (delivered) {
      EXPECT_EQ(*delivered, 42);
      EXPECT_TRUE(onMain);
    }
  }
}

TEST_F(LifeTokenTest, TheTokensEndStopsWorkThatListensAndTheRestRunsToItsEnd) {
  std::promise<void> started;
  std::atomic<bool> stopped = false;
  std::atomic<bool> finished = false;
  auto gate = std::make_shared<Gate>();
  {
    LifeToken token;
    token.start([&](const LifeToken::Handle& life) {
      std::stop_token stop = life.stopToken();
      std::mutex lock;
      std::condition_variable_any wake;
      std::unique_lock guard(lock);
      started.set_value();
      stopped = wake.wait(guard, stop, [] { return false; }) || stop.stop_requested();
    });
    // A removal ignores the stop: it is waited for, not cut short.
    token.start([gate, &finished](const LifeToken::Handle&) {
      gate->wait();
      finished = true;
    });
    started.get_future().wait();
  }
  gate->release();
  joinBackgroundWork();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(finished);
}

// Tests change the process's environment between objects: what an ended owner left running is
// waited for, what a living one runs goes on undisturbed and unstopped.
TEST_F(LifeTokenTest, JoiningEndedWorkWaitsForTheEndedOwnersAndLeavesTheLivingOnesRunning) {
  auto endedGate = std::make_shared<Gate>();
  auto livingGate = std::make_shared<Gate>();
  std::atomic<bool> endedFinished = false, livingStopped = false;
  std::promise<void> livingDone;
  LifeToken living;
  living.start([livingGate, &livingStopped, &livingDone](const LifeToken::Handle& life) {
    livingGate->wait();
    livingStopped = life.stopToken().stop_requested();
    livingDone.set_value();
  });
  {
    LifeToken ended;
    ended.start([endedGate, &endedFinished](const LifeToken::Handle&) {
      endedGate->wait();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      endedFinished = true;
    });
  }
  endedGate->release();
  joinEndedWork();
  EXPECT_TRUE(endedFinished) << "returned before the ended owner's work had finished";
  livingGate->release();
  livingDone.get_future().wait();
  EXPECT_FALSE(livingStopped) << "the living owner's work was asked to stop";
}

TEST_F(LifeTokenTest, AStarterHoldsTheWorkBackAndItStillReportsThroughTheToken) {
  std::deque<std::function<void()>> held;
  int delivered = 0;
  {
    LifeToken token([&](std::function<void()> work) { held.push_back(std::move(work)); });
    token.run([] {}, [&] { ++delivered; });
    token.run([] {}, [&] { ++delivered; });
    ASSERT_EQ(held.size(), 2u);
    held.front()();
    held.pop_front();
    MainQueue::drain();
    EXPECT_EQ(delivered, 1);
  }
  held.front()();  // after the token's end
  MainQueue::drain();
  EXPECT_EQ(delivered, 1);
}

// The models no longer outlive their windows on purpose: one that goes while its work runs is
// neither touched by the results nor keeps a thread alive.
TEST_F(LifeTokenTest, AModelGoneBeforeItsWorkEndsDropsTheResult) {
  auto gate = std::make_shared<Gate>();
  bool then = false;
  auto pane = std::make_unique<CleanupList>(
      [gate] {
        gate->wait();
        return ProviderResult{};
      },
      std::nullopt);
  pane->load([&] { then = true; });
  pane.reset();
  gate->release();
  joinBackgroundWork();
  MainQueue::drain();
  EXPECT_FALSE(then);
}

TEST_F(LifeTokenTest, ALensModelGoneMidScanLetsItsThreadsEnd) {
  TempDir folder("orvane-lens-life");
  for (int i = 0; i < 50; ++i) writeFile(folder / ("f" + std::to_string(i)), "x");
  auto model = std::make_unique<LensModel>();
  model->scan(folder.path());
  // Nothing is drained, so no result ever ends the progress ticks: the model's end must, or the
  // join below never returns.
  model.reset();
  joinBackgroundWork();
}

// What a holder lets go of is freed on another thread only where it is worth one: many items, and
// nobody else holding them; a few are freed at once, and what another holder keeps stays.
TEST_F(LifeTokenTest, DiscardFreesLargeHoldingsOffTheCallingThread) {
  struct Case {
    std::size_t count;
    bool sharedElsewhere;
    bool freedHere, freedElsewhere;
  };
  const Case cases[] = {
      {discardedOffThread, false, false, true},
      {discardedOffThread - 1, false, true, false},
      {discardedOffThread, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.sharedElsewhere ? " shared" : ""));
    const auto here = std::this_thread::get_id();
    std::optional<std::thread::id> freedOn;
    auto held = std::shared_ptr<const int>(new int(0), [&](const int* value) {
      freedOn = std::this_thread::get_id();
      delete value;
    });
    std::shared_ptr<const int> other = c.sharedElsewhere ? held : nullptr;
    discard(std::move(held), c.count);
    joinBackgroundWork();
    EXPECT_EQ(freedOn == here, c.freedHere);
    EXPECT_EQ(freedOn && *freedOn != here, c.freedElsewhere);
    EXPECT_EQ(!freedOn, c.sharedElsewhere) << "another holder keeps it";
  }
}
