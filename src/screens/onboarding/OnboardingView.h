#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "app/AccessSettings.h"
#include "app/ScreenTable.h"

class QLabel;
class QPushButton;
class QTimer;

namespace orvane::screens {

struct OnboardingOptions {
  std::function<std::optional<AccessProblem>()> probe;  // the access probe when empty
  int recheckMilliseconds = 1500;
};

// The welcome sheet: what Orvane is for and, while it can't read the user's Trash folder, which
// folder is in the way, what is wrong with it and the command that mends it, re-checked every
// 1.5 s while it is shown so that it turns to its granted state by itself.
// Leaving it with either button records that the user has been through it.
class OnboardingView : public QWidget {
 public:
  OnboardingView(std::function<void()> dismiss, OnboardingOptions options = {}, QWidget* parent = nullptr);

  bool granted() const { return !problem_; }
  void recheck();  // runs the probe and shows what it says
  void finish();   // sets the onboarded key, then dismisses

  QLabel* heading() const { return heading_; }
  QWidget* guidance() const { return guidance_; }
  QPushButton* skipButton() const { return skip_; }
  QPushButton* doneButton() const { return done_; }
  QLabel* problemLabel() const { return problemText_; }
  QLabel* commandLabel() const { return command_; }
  QPushButton* openFolderButton() const { return openFolder_; }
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
  std::function<std::optional<AccessProblem>()> probe_;
  std::optional<AccessProblem> problem_;
  QTimer* timer_;
  QLabel* symbol_ = nullptr;
  QLabel* heading_ = nullptr;
  QWidget* guidance_ = nullptr;
  QLabel* problemText_ = nullptr;
  QLabel* commandIntro_ = nullptr;
  QLabel* command_ = nullptr;
  QPushButton* openFolder_ = nullptr;
  QPushButton* skip_ = nullptr;
  QPushButton* done_ = nullptr;
};

QWidget* makeOnboarding(const ScreenContext& context, QWidget* parent);

}  // namespace orvane::screens
