#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <thread>

#include "core/ScanCache.h"

#include "app/Appearance.h"
#include "support/QtApp.h"
#include "ui/Coalesced.h"
#include "ui/ScanCacheWatch.h"
#include "ui/ShownTicker.h"
#include "ui/design/ActionFooter.h"
#include "ui/design/Confirm.h"
#include "ui/design/EmptyState.h"
#include "ui/design/Fonts.h"
#include "ui/design/IconTile.h"
#include "ui/design/ListRows.h"
#include "ui/design/Metrics.h"
#include "ui/design/ScreenHeader.h"
#include "ui/design/SkeletonRows.h"
#include "ui/design/StorageBar.h"

using namespace orvane;

TEST(StorageBar, WidthsAreSharesWithAThreePointFloor) {
  struct Case {
    std::vector<ByteCount> bytes;
    ByteCount total;
    qreal width;
    std::vector<qreal> expected;
  };
  const Case cases[] = {
      {{500, 250}, 1000, 200, {100, 50}},
      {{1}, 1'000'000'000'000, 300, {3}},       // a sliver stays visible
      {{0, -5}, 1000, 300, {0, 0}},             // empty or negative segments take no width
      {{500}, 0, 300, {150'000}},               // total 0 divides by 1 and overruns the bar
      {{600, 600}, 1000, 100, {60, 60}},        // together more than the bar: cut off when drawn
  };
  for (const Case& c : cases) EXPECT_EQ(StorageBar::widths(c.bytes, c.total, c.width), c.expected);
}

// A "select all" row's text takes what it needs; the hint at the end shows whole where the row has
// room for it and, in a narrower row, leaves out its last pieces whole, never one cut short.
TEST(ListRows, TheSelectAllHintShowsInWholePieces) {
  const QString whole = ListRows::selectHint();
  const QStringList pieces = whole.split(" · ");
  ASSERT_EQ(pieces.size(), 3);
  const QFontMetrics caption(font(TextStyle::caption));
  const QFontMetrics callout(font(TextStyle::callout));
  for (const QString& text : {QString("Select all"), QString("12 of 345 selected")}) {
    const QRect roomy(0, 0, 1000, 32);
    ListRows::SelectAllRow row = ListRows::selectAllRow(roomy, text);
    EXPECT_EQ(row.label.width(), callout.horizontalAdvance(text)) << text.toStdString();
    EXPECT_EQ(row.hintText, whole);
    EXPECT_EQ(row.hint.right() + 1, roomy.right() + 1 - Metrics::listRowEdge);
    // Rows one pixel too narrow for each length the hint can take.
    for (int kept = 3; kept >= 1; --kept) {
      const QString fitting = QStringList(pieces.mid(0, kept)).join(" · ");
      const int width = roomy.width() - row.hint.width() + caption.horizontalAdvance(fitting);
      EXPECT_EQ(ListRows::selectAllRow(QRect(0, 0, width, 32), text).hintText, fitting) << kept;
      EXPECT_EQ(ListRows::selectAllRow(QRect(0, 0, width - 1, 32), text).hintText,
                QStringList(pieces.mid(0, kept - 1)).join(" · "))
          << kept;
    }
    EXPECT_FALSE(row.label.intersects(row.hint));
  }
}

TEST(SkeletonRows, LengthsVaryWithoutRandomness) {
  const SkeletonRows::Lengths expected[] = {{14, 30}, {21, 41}, {28, 52}, {17, 39},
                                            {24, 50}, {31, 37}, {20, 48}, {27, 35}};
  for (int row = 0; row < 8; ++row) EXPECT_EQ(SkeletonRows::lengths(row), expected[row]) << row;
  EXPECT_EQ(SkeletonRows(0).sizeHint().height(), 16);
}

TEST(IconTile, TheSymbolIsHalfTheTileWhateverItsSize) {
  for (auto [size, glyph] : {std::pair{26, 13}, {30, 15}, {44, 22}}) {
    EXPECT_EQ(IconTile::glyphSize(size), glyph);
    IconTile tile("folder", size);
    EXPECT_EQ(tile.size(), QSize(size, size));
    EXPECT_EQ(tile.property("symbol").toString(), "folder");
  }
}

TEST(ActionFooter, TheSummaryAndButtonFollowTheSelection) {
  EXPECT_EQ(ActionFooter::summary(1234, 5'000'000'000).toStdString(), "1,234 selected · 5 GB");
  struct Case {
    int count;
    bool disabled;
    bool summary, enabled;
  };
  const Case cases[] = {{0, false, false, false}, {1, false, true, true}, {3, true, true, false}, {0, true, false, false}};
  for (const Case& c : cases) {
    int pressed = 0;
    ActionFooter footer({.selectedCount = c.count,
                         .selectedBytes = 1000,
                         .actionTitle = "Clean",
                         .disabled = c.disabled,
                         .action = [&] { ++pressed; }});
    EXPECT_EQ(!footer.summaryLabel()->isHidden(), c.summary) << c.count << c.disabled;
    EXPECT_EQ(footer.button()->isEnabled(), c.enabled) << c.count << c.disabled;
    footer.button()->click();
    EXPECT_EQ(pressed, c.enabled ? 1 : 0);
  }
}

TEST(EmptyState, AButtonOnlyWithBothTitleAndAction) {
  int pressed = 0;
  EmptyState both("trash", "Empty", "Nothing here", QString("Scan"), [&] { ++pressed; });
  ASSERT_NE(both.button(), nullptr);
  both.button()->click();
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(EmptyState("trash", "Empty", "Nothing", QString("Scan"), nullptr).button(), nullptr);
  EXPECT_EQ(EmptyState("trash", "Empty", "Nothing", std::nullopt, [] {}).button(), nullptr);
}

TEST(ScreenHeader, KeepsItsHeightWhetherBusyOrNot) {
  ScreenHeader header({.value = "12 GB", .caption = "in 40 items"});
  header.resize(600, header.sizeHint().height());
  const int idle = header.sizeHint().height();
  header.setBusy(true);
  EXPECT_TRUE(header.busy());
  EXPECT_EQ(header.sizeHint().height(), idle);
}

// Fusion paints scroll bars, frames and sliders from the bevel roles too: in the dark palette
// every one of them is dark, not the light defaults a fresh palette starts with.
TEST(Appearance, EveryRoleFusionPaintsWithTakesTheAppearancesTone) {
  const QPalette::ColorRole roles[] = {QPalette::Window, QPalette::Base,     QPalette::Button, QPalette::Light,
                                       QPalette::Midlight, QPalette::Mid, QPalette::Dark,     QPalette::AlternateBase};
  const QPalette dark = palette(Appearance::dark);
  for (QPalette::ColorRole role : roles)
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      EXPECT_LT(dark.color(group, role).lightness(), 128) << role << " in group " << group;
  const QPalette light = palette(Appearance::light);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Light})
    EXPECT_GT(light.color(role).lightness(), 200) << role;
}

// The question reads as a box, not a column: the closing sentence of a removal takes two lines
// at most, and a short message keeps its one line.
TEST(Confirm, TheMessageGetsAReadingWidth) {
  struct Case {
    QString message;
    int lines;
  };
  const Case cases[] = {
      {"This can't be undone, but everything listed here can be rebuilt, reinstalled or re-downloaded.", 2},
      {"Nothing else.", 1},
  };
  for (const Case& c : cases) {
    QWidget window;
    window.resize(1180, 780);
    window.show();
    QMessageBox* box = confirm(&window, {.title = "Delete 3 items (1.2 GB)?", .message = c.message, .destructive = "Delete"},
                               nullptr);
    ASSERT_TRUE(orvane::testing::waitForLayout(box));
    auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(label, nullptr);
    const QRect wrapped = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 1 << 20),
                                                            Qt::TextWordWrap, c.message);
    EXPECT_EQ(wrapped.height() / label->fontMetrics().lineSpacing(), c.lines) << c.message.toStdString();
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << c.message.toStdString();
    box->close();
  }
}

// What keeps relative times true runs only while its widget is shown, and tells them again at once
// when the widget shows again after being hidden.
TEST(ShownTicker, TicksWhileShownOnly) {
  QWidget widget;
  int ticks = 0;
  auto* ticker = new ShownTicker(&widget, [&] { ++ticks; }, std::chrono::milliseconds(5));
  EXPECT_FALSE(ticker->running()) << "never shown";
  widget.show();
  EXPECT_TRUE(ticker->running());
  EXPECT_EQ(ticks, 1) << "told at once as it shows";
  ASSERT_TRUE(orvane::testing::processEventsUntil([&] { return ticks >= 3; }));
  widget.hide();
  EXPECT_FALSE(ticker->running());
  const int hidden = ticks;
  orvane::testing::runQueuedEvents();
  EXPECT_EQ(ticks, hidden);
  widget.show();
  EXPECT_EQ(ticks, hidden + 1);
}

TEST(Coalesced, RequestsBeforeTheLoopTurnsMakeOneUpdateAndNoneAfterTheOwnerGoes) {
  int updates = 0;
  auto owner = std::make_unique<QObject>();
  Coalesced soon(owner.get(), [&] { ++updates; });
  soon.request();
  soon.request();
  soon.request();
  EXPECT_EQ(updates, 0) << "an update waits for the event loop";
  ASSERT_TRUE(orvane::testing::processEventsUntil([&] { return !soon.pending(); }));
  EXPECT_EQ(updates, 1);

  soon.request();  // a later change is a new update
  ASSERT_TRUE(orvane::testing::processEventsUntil([&] { return !soon.pending(); }));
  EXPECT_EQ(updates, 2);

  Coalesced orphan(owner.get(), [&] { ++updates; });
  orphan.request();
  owner.reset();
  // The turn of the loop in which the update would have run.
  orvane::testing::runQueuedEvents();
  EXPECT_EQ(updates, 2);
}

// Saves of the scan cache and removals announced on a worker reach the window's thread the way
// every background result does, through the main queue: once what was posted has run they have
// been delivered, and none arrives after its receiver is gone.
TEST(ScanCacheWatch, DeliversThroughTheMainQueueAndNotAfterTheReceiverGoes) {
  auto owner = std::make_unique<QObject>();
  int saves = 0, removals = 0;
  auto cacheWatch = watchScanCache(owner.get(), [&] { ++saves; });
  auto removalsWatch = watchRemovals(owner.get(), [&](const Removals::Change&) { ++removals; });
  auto fromAWorker = [] {
    std::thread([] {
      ScanCache::save("watched", 1, 1);
      Removals::announce({.gone = {"/nowhere/gone"}, .changed = {}});
    }).join();
  };
  fromAWorker();
  ASSERT_TRUE(orvane::testing::waitForPostedWork());
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(removals, 1);
  fromAWorker();
  owner.reset();
  ASSERT_TRUE(orvane::testing::waitForPostedWork());
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(removals, 1);
}
