#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "platform/Types.h"

namespace orvane {

// A capsule 14 points high: the segments from the leading edge, 2 points apart, on the free-space
// track. Every non-empty segment is at least 3 points wide; what does not fit is cut off.
class StorageBar : public QWidget {
 public:
  struct Segment {
    std::string label;  // its identity: the segments of one bar have distinct labels
    ByteCount bytes = 0;
    QColor color;
  };

  StorageBar(std::vector<Segment> segments, ByteCount total, QWidget* parent = nullptr);

  static constexpr qreal gap = 2, minimumWidth = 3;
  // Each segment's width in a bar `barWidth` wide: its share of the total (a total below 1
  // counts as 1), at least 3 points when it holds anything, nothing when it holds nothing.
  static std::vector<qreal> widths(const std::vector<ByteCount>& bytes, ByteCount total, qreal barWidth);

  const std::vector<Segment>& segments() const { return segments_; }
  ByteCount total() const { return total_; }
  // A screen whose figures change redraws the same bar with new values.
  void setSegments(std::vector<Segment> segments, ByteCount total);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Segment> segments_;
  ByteCount total_;
};

}  // namespace orvane
