#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

class QPushButton;

namespace orvane {

// The message of an empty screen: a large symbol, a title, an explanation and, when both a title
// and an action are given, a prominent button.
class EmptyState : public QWidget {
 public:
  EmptyState(const std::string& symbol, const QString& title, const QString& message,
             std::optional<QString> actionTitle, std::function<void()> action, QWidget* parent = nullptr);

  QPushButton* button() const { return button_; }  // null when there is none

 private:
  QPushButton* button_ = nullptr;
};

}  // namespace orvane
