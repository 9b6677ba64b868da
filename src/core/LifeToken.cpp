#include "core/LifeToken.h"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

#include "core/MainQueue.h"

namespace orvane {

struct LifeToken::State {
  std::atomic<bool> alive{true};
  std::stop_source stop;
};

namespace {

struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
  std::stop_source stop;
};

// Every thread a token started and nobody has joined yet.
class Workers {
 public:
  // The main queue is made first so that it outlasts this list at the process's end: a thread
  // joined then may still post to it.
  Workers() { (void)MainQueue::isMainThread(); }
  ~Workers() { joinAll(); }

  void start(std::function<void()> work, std::stop_source stop) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::list<Worker> done;
    {
      std::lock_guard guard(lock_);
      done = takeLocked([](const Worker& worker) { return worker.finished->load(); });
      workers_.push_back({std::thread([work = std::move(work), finished] {
                            work();
                            *finished = true;
                          }),
                          finished, std::move(stop)});
    }
    for (Worker& worker : done) worker.thread.join();
  }

  void joinAll() {
    for (;;) {
      std::list<Worker> all;
      {
        std::lock_guard guard(lock_);
        all.swap(workers_);
      }
      if (all.empty()) return;
      for (Worker& worker : all) worker.stop.request_stop();
      for (Worker& worker : all) worker.thread.join();
    }
  }

  // Joins the threads whose token has ended (the token's end asks its work to stop); those of a
  // living token go on.
  void joinEnded() {
    std::list<Worker> ended;
    {
      std::lock_guard guard(lock_);
      ended = takeLocked([](const Worker& worker) { return worker.finished->load() || worker.stop.stop_requested(); });
    }
    for (Worker& worker : ended) worker.thread.join();
  }

 private:
  // Moves the workers `which` picks out of the list, for joining once the lock is let go.
  template <class Which>
  std::list<Worker> takeLocked(Which which) {
    std::list<Worker> taken;
    for (auto it = workers_.begin(); it != workers_.end();) {
      auto next = std::next(it);
      if (which(*it)) taken.splice(taken.end(), workers_, it);
      it = next;
    }
    return taken;
  }

  std::mutex lock_;
  std::list<Worker> workers_;
};

Workers& workers() {
  static Workers list;
  return list;
}

}  // namespace

void LifeToken::Handle::post(std::function<void()> task) const {
  MainQueue::post([state = state_, task = std::move(task)] {
    if (state->alive) task();
  });
}

std::stop_token LifeToken::Handle::stopToken() const { return state_->stop.get_token(); }

LifeToken::LifeToken(Starter starter) : state_(std::make_shared<State>()), starter_(std::move(starter)) {}

LifeToken::~LifeToken() {
  state_->alive = false;
  state_->stop.request_stop();
}

void LifeToken::start(std::function<void(const Handle& life)> work) {
  auto job = [work = std::move(work), life = handle()] { work(life); };
  if (starter_) starter_(std::move(job));
  else workers().start(std::move(job), state_->stop);
}

void joinBackgroundWork() { workers().joinAll(); }

void joinEndedWork() { workers().joinEnded(); }

}  // namespace orvane
