// TGauge: the component library's horizontal progress bar. It fills the part
// MinValue..Progress of its range with ForeColor over BackColor and writes
// the percentage done in the middle.
//
// Setting Progress only marks the bar for painting; it never paints on the
// spot. A loop that steps the bar many thousand times therefore costs a
// number assignment per step, and whoever runs the loop decides when the
// window is worth repainting (see PercentDone).
#pragma once

#include <QColor>
#include <QWidget>

namespace vantor {

class TGauge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
  Q_PROPERTY(int Progress READ Progress WRITE SetProgress)
  Q_PROPERTY(QColor ForeColor READ ForeColor WRITE SetForeColor)
  Q_PROPERTY(QColor BackColor READ BackColor WRITE SetBackColor)
  Q_PROPERTY(bool ShowText READ ShowText WRITE SetShowText)

public:
  explicit TGauge(QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  int Progress() const { return progress_; }
  // A minimum above the maximum moves the maximum up with it (and the
  // reverse), and the progress is kept inside the range, so the bar never
  // draws outside itself.
  void SetMinValue(int value);
  void SetMaxValue(int value);
  void SetRange(int minValue, int maxValue);
  void SetProgress(int value);
  void AddProgress(int delta);

  QColor ForeColor() const { return foreColor_; }
  void SetForeColor(const QColor& color);
  QColor BackColor() const { return backColor_; }
  void SetBackColor(const QColor& color);
  bool ShowText() const { return showText_; }
  void SetShowText(bool on);

  // Whole percent of the range done, 0..100; 0 for an empty range.
  int PercentDone() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void Changed();

  int min_ = 0;
  int max_ = 100;
  int progress_ = 0;
  QColor foreColor_ = Qt::black;
  QColor backColor_ = Qt::white;
  bool showText_ = true;
};

}  // namespace vantor
