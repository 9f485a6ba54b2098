// The gauge: the range kept in order and the progress kept inside it, the
// percentage done (also for ranges near the ends of int), and the bar
// painted in its two colours up to the progress.
#include "platform/ui/Gauges.h"

#include <QImage>
#include <gtest/gtest.h>
#include <climits>

namespace vantor::test {
namespace {

TEST(GaugeTest, RangeAndProgressStayInOrder) {
  const struct {
    int minValue, maxValue, progress;
    int expMin, expMax, expProgress;
  } cases[] = {
      {0, 100, 50, 0, 100, 50},     //
      {0, 100, 150, 0, 100, 100},   // beyond the maximum: at the maximum
      {10, 20, 3, 10, 20, 10},      // below the minimum: at the minimum
      {30, 20, 25, 30, 30, 30},     // a minimum above the maximum takes the maximum along
      {-50, -10, -30, -50, -10, -30},
  };
  for (const auto& c : cases) {
    TGauge gauge;
    gauge.SetRange(c.minValue, c.maxValue);
    gauge.SetProgress(c.progress);
    EXPECT_EQ(gauge.MinValue(), c.expMin) << c.minValue << ".." << c.maxValue;
    EXPECT_EQ(gauge.MaxValue(), c.expMax) << c.minValue << ".." << c.maxValue;
    EXPECT_EQ(gauge.Progress(), c.expProgress) << c.minValue << ".." << c.maxValue;
  }
  // One end at a time, as stored settings assign them.
  TGauge gauge;
  gauge.SetProgress(80);
  gauge.SetMaxValue(40);
  EXPECT_EQ(gauge.Progress(), 40);
  gauge.SetMinValue(60);
  EXPECT_EQ(gauge.MaxValue(), 60);
  EXPECT_EQ(gauge.Progress(), 60);
}

TEST(GaugeTest, PercentDone) {
  const struct {
    int minValue, maxValue, progress, percent;
  } cases[] = {
      {0, 100, 0, 0},       {0, 100, 99, 99},         {0, 100, 100, 100}, {0, 3, 1, 33},
      {0, 3, 2, 66},        {10, 20, 15, 50},         {5, 5, 5, 0},       // an empty range is 0% done
      {INT_MIN, INT_MAX, 0, 50}, {0, INT_MAX, INT_MAX, 100}, {-100000, 0, -1, 99},
  };
  for (const auto& c : cases) {
    TGauge gauge;
    gauge.SetRange(c.minValue, c.maxValue);
    gauge.SetProgress(c.progress);
    EXPECT_EQ(gauge.PercentDone(), c.percent) << c.minValue << ".." << c.maxValue << " at " << c.progress;
  }
}

TEST(GaugeTest, AddProgressStopsAtTheEndsWithoutWrapping) {
  TGauge gauge;
  gauge.SetRange(0, INT_MAX);
  gauge.SetProgress(INT_MAX - 1);
  gauge.AddProgress(5);
  EXPECT_EQ(gauge.Progress(), INT_MAX);
  gauge.SetRange(INT_MIN, 0);
  gauge.SetProgress(INT_MIN + 1);
  gauge.AddProgress(-5);
  EXPECT_EQ(gauge.Progress(), INT_MIN);
}

TEST(GaugeTest, PaintsTheDonePartInTheBarColour) {
  TGauge gauge;
  gauge.resize(202, 21);
  gauge.SetShowText(false);
  gauge.SetForeColor(Qt::blue);
  gauge.SetBackColor(Qt::white);
  gauge.SetRange(0, 4);
  const struct {
    int progress;
    int doneUpTo;  // inner pixels 1..doneUpTo are blue, the rest white
  } cases[] = {{0, 0}, {1, 50}, {2, 100}, {4, 200}};
  for (const auto& c : cases) {
    gauge.SetProgress(c.progress);
    const QImage image = gauge.grab().toImage();
    for (int x : {1, 25, 49, 50, 51, 99, 100, 101, 150, 200}) {
      const QColor expected = x <= c.doneUpTo ? QColor(Qt::blue) : QColor(Qt::white);
      EXPECT_EQ(image.pixelColor(x, 10), expected) << "progress " << c.progress << " x " << x;
    }
  }
}

}  // namespace
}  // namespace vantor::test
