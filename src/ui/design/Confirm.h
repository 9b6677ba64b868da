#pragma once

#include <functional>
#include <string>

#include <QString>

class QMessageBox;
class QWidget;

namespace orvane {

// A question before a removal: the title, the explanation (what happens to what is chosen, and
// whether it can be undone), a destructive button and Cancel (the default, also Escape).
// Window-modal over `parent`, opened without blocking; exactly one of the callbacks runs when it
// closes, unless `parent` goes first, which takes the question with it.
struct Confirmation {
  QString title;
  QString message;
  QString destructive;  // the destructive button's label
};

QMessageBox* confirm(QWidget* parent, const Confirmation& confirmation, std::function<void()> confirmed,
                     std::function<void()> cancelled = nullptr);

}  // namespace orvane
