// TDBLabel: a caption label docked to any control. With AutoCaption it
// shows the display label of the field the control is bound to (a control
// that publishes DataSource and DataField); with AutoAlign it keeps itself
// beside the control at Gap pixels, on the side Pos names, also when the
// control moves or resizes.
//
// A control has at most one docked label: binding a second one on the same
// form is refused with an error box.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

namespace vantor {

class TDBLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool AutoAlign READ AutoAlign WRITE SetAutoAlign)
  Q_PROPERTY(bool AutoCaption READ AutoCaption WRITE SetAutoCaption)
  Q_PROPERTY(QWidget* FocusControl READ FocusControl WRITE SetFocusControl)
  Q_PROPERTY(int Gap READ Gap WRITE SetGap)
  Q_PROPERTY(TPos Pos READ Pos WRITE SetPos)

public:
  enum TPos { psTop, psLeft, psRight, psBottom };
  Q_ENUM(TPos)

  explicit TDBLabel(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  // The label sizes itself to its caption.
  void SetCaption(const QString& caption);
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }
  bool AutoAlign() const { return autoAlign_; }
  void SetAutoAlign(bool on);
  bool AutoCaption() const { return autoCaption_; }
  void SetAutoCaption(bool on);
  QWidget* FocusControl() const { return control_.data(); }
  // Refused, with an error box, when another docked label of the form is
  // bound to the control already.
  void SetFocusControl(QWidget* control);
  // A byte: values are kept within 0..255.
  int Gap() const { return gap_; }
  void SetGap(int gap);
  TPos Pos() const { return pos_; }
  void SetPos(TPos pos);

  // The caption from the control's field (AutoCaption), then the place
  // beside the control (AutoAlign).
  void Refresh();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void RefreshCaption();
  void Align();

  bool autoAlign_ = true;
  bool autoCaption_ = true;
  int gap_ = 4;
  TPos pos_ = psLeft;
  QPointer<QWidget> control_;
};

inline const QString kDuplicateDBLabel = QStringLiteral("不能同时有两个 DBLabel 指到同一个 Control.");

// The display label of the field a control is bound to through its
// published DataSource and DataField; empty when it names no field of an
// open or closed dataset.
QString BoundFieldDisplayLabel(const QObject* control);

}  // namespace vantor
