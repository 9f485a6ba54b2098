// TfrmShowStatus: the small modeless window that shows how far a long
// operation (an export, a conversion of query results) has got: a line of
// text and a gauge.
//
// The operation steps the gauge once per record, perhaps a hundred thousand
// times, without returning to the event loop in between. Painting the
// window on every step would cost far more than the work itself, so a step
// repaints only when the percentage shown changes or when RepaintInterval
// milliseconds have passed since the last repaint; in between the gauge
// just keeps its new position.
#pragma once

#include "forms/QXForm.h"
#include "platform/ui/Gauges.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QVariant>

namespace vantor {

class TfrmShowStatus : public TQXForm {
  Q_OBJECT

public:
  explicit TfrmShowStatus(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TfrmShowStatus() override;

  static constexpr int RepaintInterval = 50;

  QFrame* Bevel1 = nullptr;
  TGauge* StatusBar = nullptr;
  QLabel* Label1 = nullptr;

  // Not empty: ShowStatus converts the window's texts for the interface
  // once, as the owner asks.
  QVariant ConvertRequest;

  // The text becomes the caption and the label; a range (other than 0..0)
  // shows the gauge at its minimum, none hides it. Shows the window
  // without waiting and paints it at once.
  void ShowStatus(const QString& text, int minimum, int maximum);
  // One step of the gauge; at the maximum it stays there.
  void StepIt();
  void CloseStatus();

protected:
  // Milliseconds of a steady clock; the repaint rule reads the time here.
  virtual qint64 MillisecondsNow() const;

  void FormDestroy(QObject* sender);

private:
  void BuildComponents();
  void RepaintNow();

  QElapsedTimer clock_;
  qint64 lastRepaint_ = 0;
  int lastPercent_ = -1;
};

}  // namespace vantor
