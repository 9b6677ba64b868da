#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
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

}  // namespace
}  // namespace orvane
