// The caption label of the captioned edits and combo boxes, and what keeps
// it (and an edit's lookup button) with its control: the label and button
// sit on the control's parent, beside the control, and follow it when it
// moves, resizes, changes parent, is enabled or disabled, shown or hidden.
// The keeper watches the control through an event filter, so any control
// class can carry a caption without overriding its events.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

namespace vantor {

class TLabelPositionEnum {
  Q_GADGET
public:
  enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
  Q_ENUM(TLabelPosition)
};
using TLabelPosition = TLabelPositionEnum::TLabelPosition;

// The label a captioned control owns; it sizes itself to its caption.
class TBoundLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
  explicit TBoundLabel(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }
};

class TLabelKeeper : public QObject {
  Q_OBJECT
public:
  // Creates the label "EditLabel" on the control's parent.
  explicit TLabelKeeper(QWidget* control);
  // Frees the label and the button unless someone freed them already.
  ~TLabelKeeper() override;

  // Null once someone else has freed it.
  TBoundLabel* Label() const { return label_.data(); }
  QString Caption() const { return label_ ? label_->Caption() : QString(); }
  void SetCaption(const QString& caption);
  TLabelPosition LabelPosition() const { return position_; }
  void SetLabelPosition(TLabelPosition position);
  int LabelSpacing() const { return spacing_; }
  // Negative spacings are ignored.
  void SetLabelSpacing(int spacing);

  // Takes a button to keep square at the control's right, spacing pixels
  // away; the keeper owns it from now on.
  void SetButton(QWidget* button);
  QWidget* Button() const { return button_.data(); }
  int ButtonSpacing() const { return buttonSpacing_; }
  void SetButtonSpacing(int spacing);

  // Puts the label and the button in their places beside the control.
  void Place();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FollowParent(QWidget* part);
  void FollowState(QWidget* part);

  QWidget* control_;
  QPointer<TBoundLabel> label_;
  QPointer<QWidget> button_;
  TLabelPosition position_ = TLabelPositionEnum::lpLeft;
  int spacing_ = 4;
  int buttonSpacing_ = 2;
};

}  // namespace vantor
