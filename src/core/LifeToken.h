#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace orvane {

// The one way background work comes back to the object that started it. The object holds a
// token; work started through the token runs off the main thread and returns on the main thread
// (MainQueue) only while the token lives. The token's end drops what has not been delivered yet
// and asks the work still running to stop (work that can stop reads the stop token). No thread is
// ever detached: each is joined once it has finished, and joinBackgroundWork() joins the rest.
class LifeToken {
  struct State;

 public:
  // What running work holds of the token. It outlives the token, and once the token has ended
  // it posts nothing and its stop token reads as stopped.
  class Handle {
   public:
    // Runs `task` on the main thread if the token still lives then; from any thread.
    void post(std::function<void()> task) const;
    std::stop_token stopToken() const;

   private:
    friend class LifeToken;
    explicit Handle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  // How work is started off the main thread: on a thread of its own unless a test holds it back.
  using Starter = std::function<void(std::function<void()> work)>;

  explicit LifeToken(Starter starter = {});
  ~LifeToken();
  LifeToken(const LifeToken&) = delete;
  LifeToken& operator=(const LifeToken&) = delete;

  // Runs `work` off the main thread; it reports through the handle it is given.
  void start(std::function<void(const Handle& life)> work);

  // Runs `work` off the main thread (given the stop token when it takes one), then `deliver` on
  // the main thread with what it returned, while the token lives.
  template <class Work, class Deliver>
  void run(Work work, Deliver deliver) {
    start([work = std::move(work), deliver = std::move(deliver)](const Handle& life) mutable {
      auto call = [&] {
        if constexpr (std::is_invocable_v<Work&, std::stop_token>) return work(life.stopToken());
        else return work();
      };
      if constexpr (std::is_void_v<decltype(call())>) {
        call();
        life.post(std::move(deliver));
      } else {
        life.post([deliver = std::move(deliver), result = call()]() mutable { deliver(std::move(result)); });
      }
    });
  }

  // Runs `task` on the main thread later, while the token lives.
  void post(std::function<void()> task) const { handle().post(std::move(task)); }
  Handle handle() const { return Handle(state_); }

 private:
  std::shared_ptr<State> state_;
  Starter starter_;
};

// Asks every thread started through a token to stop and waits for all of them. The application
// calls it once its windows are gone and before its event loop is torn down.
void joinBackgroundWork();

// Waits for the threads whose token has ended to finish, leaving those of living tokens running.
void joinEndedWork();

}  // namespace orvane
