#pragma once

#include <functional>

class QObject;
class QTimer;

namespace orvane {

// Many changes in a row, one update. request() starts a single-shot timer of no length unless it
// is already waiting, so every request made before the event loop next turns is answered by one
// call of `update`. The timer belongs to `owner`: no update reaches an owner that is gone.
class Coalesced {
 public:
  Coalesced(QObject* owner, std::function<void()> update);

  void request();
  bool pending() const;

 private:
  QTimer* timer_;
};

}  // namespace orvane
