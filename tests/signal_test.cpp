#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Signal.h"

namespace orvane {
namespace {

// An observer as the screens write one: the connection is a member, so it ends with the object.
struct Watcher {
  std::vector<std::string>& heard;
  std::string name;
  Signal::Connection connection;

  Watcher(Signal& signal, std::vector<std::string>& heard, std::string name) : heard(heard), name(std::move(name)) {
    connection = signal.connect([this](const std::string& property) { this->heard.push_back(this->name + ":" + property); });
  }
};

TEST(Signal, DestroyingTheOwnerDisconnectsItsSlot) {
  Signal signal;
  std::vector<std::string> heard;
  auto first = std::make_unique<Watcher>(signal, heard, "first");
  Watcher second(signal, heard, "second");
  signal.emit("a");
  first.reset();
  signal.emit("b");
  EXPECT_EQ(heard, (std::vector<std::string>{"first:a", "second:a", "second:b"}));
}

// The slot that ends another observer runs first (connected first); the ended one must not run
// on its destroyed owner, not even in the emit that ended it.
TEST(Signal, AnObserverDestroyedDuringAnEmitIsNotCalled) {
  Signal signal;
  std::vector<std::string> heard;
  std::unique_ptr<Watcher> victim;
  auto killer = signal.connect([&](const std::string&) { victim.reset(); });
  victim = std::make_unique<Watcher>(signal, heard, "victim");
  signal.emit("a");
  EXPECT_FALSE(victim);
  EXPECT_TRUE(heard.empty());
}

TEST(Signal, ASlotDisconnectingItselfFinishesThisCallAndHearsNoMore) {
  Signal signal;
  int calls = 0;
  Signal::Connection self;
  self = signal.connect([&](const std::string&) {
    ++calls;
    self.disconnect();
    ++calls;  // the slot's own state stays valid until it returns
  });
  signal.emit("a");
  signal.emit("b");
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(self.connected());
}

TEST(Signal, ASlotConnectedDuringAnEmitHearsTheNextOne) {
  Signal signal;
  std::vector<std::string> heard;
  std::optional<Signal::Connection> late;
  auto adder = signal.connect([&](const std::string&) {
    if (!late) late = signal.connect([&](const std::string& property) { heard.push_back(property); });
  });
  signal.emit("a");
  signal.emit("b");
  EXPECT_EQ(heard, (std::vector<std::string>{"b"}));
}

TEST(Signal, MovingAConnectionKeepsOneSlotAndAssigningEndsTheOldOne) {
  Signal signal;
  int a = 0, b = 0;
  Signal::Connection held = signal.connect([&](const std::string&) { ++a; });
  Signal::Connection moved = std::move(held);
  signal.emit("x");
  EXPECT_EQ(a, 1);
  moved = signal.connect([&](const std::string&) { ++b; });  // replaces the first slot
  signal.emit("x");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

TEST(Signal, AConnectionOutlivingItsSignalIsHarmless) {
  Signal::Connection connection;
  {
    Signal signal;
    connection = signal.connect([](const std::string&) {});
    EXPECT_TRUE(connection.connected());
  }
  EXPECT_FALSE(connection.connected());
  connection.disconnect();
}

// A slot's captures may hold a connection of the same signal; releasing them at disconnect must
// not take the signal's lock a second time.
TEST(Signal, EndingASlotThatHoldsAnotherConnectionReleasesBoth) {
  Signal signal;
  int heard = 0;
  auto inner = std::make_shared<Signal::Connection>(signal.connect([&](const std::string&) { ++heard; }));
  std::weak_ptr<Signal::Connection> innerAlive = inner;
  Signal::Connection outer = signal.connect([inner = std::move(inner)](const std::string&) {});
  outer.disconnect();
  EXPECT_TRUE(innerAlive.expired()) << "the slot's captures go when its connection ends";
  signal.emit("a");
  EXPECT_EQ(heard, 0);
}

// Waits for a flag another thread sets; the tests below never wait on a clock for an outcome.
void waitFor(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::yield();
}

// The worker is inside the slot when the main thread ends the connection: disconnect returns only
// after that call has returned, so the owner can be destroyed at once. The pause inside the slot
// only gives a disconnect that does not wait the time to return early and be caught.
TEST(SignalThreads, DisconnectWaitsForTheCallRunningOnAnotherThread) {
  SignalOf<> signal;
  struct Owner {
    std::atomic<bool> finished = false;
    int writes = 0;
  };
  auto owner = std::make_unique<Owner>();
  std::atomic<bool> entered = false, disconnecting = false;
  Connection connection = signal.connect([&, target = owner.get()] {
    entered = true;
    waitFor(disconnecting);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++target->writes;
    target->finished = true;
  });
  std::thread worker([&] { signal.emit(); });
  waitFor(entered);
  disconnecting = true;
  connection.disconnect();
  EXPECT_TRUE(owner->finished);
  EXPECT_FALSE(connection.connected());
  owner.reset();
  worker.join();
}

// Observers come and go on the main thread while workers emit without pause, as screens close
// while a scan saves. A call that ran after its disconnect returned would be counted, and under
// ThreadSanitizer would touch an owner already destroyed.
TEST(SignalThreads, NoSlotRunsAfterItsDisconnectReturnedWhileOthersEmit) {
  SignalOf<const std::string&> signal;
  std::atomic<bool> stop = false;
  std::atomic<int> late = 0;
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i)
    workers.emplace_back([&] {
      while (!stop) {
        signal.emit("saved");
        std::this_thread::yield();
      }
    });
  for (int round = 0; round < 100; ++round) {
    struct Owner {
      std::atomic<bool> ended = false;
      std::atomic<int> heard = 0;
    };
    auto owner = std::make_unique<Owner>();
    Connection connection = signal.connect([&, target = owner.get()](const std::string&) {
      ++target->heard;
      std::this_thread::yield();  // a call under way while the main thread disconnects
      if (target->ended) ++late;
    });
    while (owner->heard == 0) std::this_thread::yield();
    connection.disconnect();
    owner->ended = true;
    owner.reset();
  }
  stop = true;
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(late, 0);
}

// The slot ends its own connection on the worker it runs on while another worker may be running
// it too: it waits for that other call but not for itself, and no call starts afterwards.
TEST(SignalThreads, ASlotEndingItsOwnConnectionOnAWorkerNeitherDeadlocksNorRunsAgain) {
  SignalOf<> signal;
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> calls = 0, callsWhenEnded = -1;
    std::atomic<bool> ending = false;
    Connection self;
    self = signal.connect([&] {
      const int call = ++calls;
      if (call >= 5 && !ending.exchange(true)) {
        self.disconnect();
        callsWhenEnded = calls.load();
      }
    });
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
      workers.emplace_back([&] {
        for (int emit = 0; emit < 200; ++emit) signal.emit();
      });
    for (auto& worker : workers) worker.join();
    EXPECT_FALSE(self.connected());
    EXPECT_EQ(calls, callsWhenEnded) << "no call started after the slot ended itself";
  }
}

// Several threads emit while slots connect, emit and disconnect from inside other slots: every
// lasting slot hears every emit, and nothing deadlocks.
TEST(SignalThreads, EmitsFromSeveralThreadsReachEveryLastingSlot) {
  SignalOf<int> signal;
  constexpr int threads = 4, emitsEach = 500;
  std::atomic<long> sumA = 0, sumB = 0;
  Connection a = signal.connect([&](int value) { sumA += value; });
  Connection busy = signal.connect([&](int value) {
    Connection passing = signal.connect([](int) {});  // connects and ends inside the emit
    if (value % 50 == 0 && value > 0) signal.emit(0);  // an emit from inside a slot
  });
  Connection b = signal.connect([&](int value) { sumB += value; });
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      for (int i = 1; i <= emitsEach; ++i) signal.emit(i);
    });
  for (int churn = 0; churn < 200; ++churn) Connection brief = signal.connect([](int) {});
  for (auto& worker : workers) worker.join();
  const long expected = static_cast<long>(threads) * emitsEach * (emitsEach + 1) / 2;
  EXPECT_EQ(sumA, expected);
  EXPECT_EQ(sumB, expected);
}

}  // namespace
}  // namespace orvane
