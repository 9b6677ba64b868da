#pragma once

#include <functional>

#include <QWidget>

#include "app/ScreenTable.h"

class QLabel;
class QPushButton;
class QTimer;

namespace orvane::screens {

struct OnboardingOptions {
  std::function<bool()> probe;  // the access probe when empty
  int recheckMilliseconds = 1500;
};

// The welcome sheet: what Orvane is for, why it needs to read the user's files and how to allow
// it, re-checked every 1.5 s while it is shown so that it turns to its granted state by itself.
// Leaving it with either button records that the user has been through it.
class OnboardingView : public QWidget {
 public:
  OnboardingView(std::function<void()> dismiss, OnboardingOptions options = {}, QWidget* parent = nullptr);

  bool granted() const { return granted_; }
  void recheck();  // runs the probe and shows what it says
  void finish();   // sets the onboarded key, then dismisses

  QLabel* heading() const { return heading_; }
  QWidget* guidance() const { return guidance_; }
  QPushButton* skipButton() const { return skip_; }
  QPushButton* doneButton() const { return done_; }
  QTimer* recheckTimer() const { return timer_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildAccessBox();
  QWidget* buildGuidance(QWidget* parent);
  QWidget* buildButtons();
  void showState();

  std::function<void()> dismiss_;
  std::function<bool()> probe_;
  bool granted_;
  QTimer* timer_;
  QLabel* symbol_ = nullptr;
  QLabel* heading_ = nullptr;
  QWidget* guidance_ = nullptr;
  QPushButton* skip_ = nullptr;
  QPushButton* done_ = nullptr;
};

// Onboarding texts name the permission as this system calls it.
QString accessHeading(bool granted);

QWidget* makeOnboarding(const ScreenContext& context, QWidget* parent);

}  // namespace orvane::screens
