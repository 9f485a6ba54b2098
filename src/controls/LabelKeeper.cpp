// Keeping a caption label and a button with their control.
#include "controls/LabelKeeper.h"

#include <QEvent>
#include <QWidget>

namespace vantor {

TBoundLabel::TBoundLabel(QWidget* parent) : QLabel(parent) { setObjectName(QStringLiteral("EditLabel")); }

void TBoundLabel::SetCaption(const QString& caption) {
  setText(caption);
  adjustSize();
}

TLabelKeeper::TLabelKeeper(QWidget* control) : QObject(nullptr), control_(control) {
  label_ = new TBoundLabel(nullptr);
  label_->setBuddy(control);
  label_->adjustSize();
  FollowParent(label_);
  control_->installEventFilter(this);
}

TLabelKeeper::~TLabelKeeper() {
  control_->removeEventFilter(this);
  delete label_.data();
  delete button_.data();
}

void TLabelKeeper::SetCaption(const QString& caption) {
  if (!label_)
    return;
  label_->SetCaption(caption);
  Place();
}

void TLabelKeeper::SetLabelPosition(TLabelPosition position) {
  position_ = position;
  Place();
}

void TLabelKeeper::SetLabelSpacing(int spacing) {
  if (spacing < 0)
    return;
  spacing_ = spacing;
  Place();
}

void TLabelKeeper::SetButton(QWidget* button) {
  delete button_.data();
  button_ = button;
  if (button_)
    FollowParent(button_);
  Place();
}

void TLabelKeeper::SetButtonSpacing(int spacing) {
  buttonSpacing_ = spacing;
  Place();
}

void TLabelKeeper::Place() {
  const QRect c = control_->geometry();
  if (label_) {
    const int w = label_->width(), h = label_->height();
    switch (position_) {
      case TLabelPositionEnum::lpAbove: label_->move(c.x(), c.y() - h - spacing_); break;
      case TLabelPositionEnum::lpBelow: label_->move(c.x(), c.y() + c.height() + spacing_); break;
      case TLabelPositionEnum::lpLeft: label_->move(c.x() - w - spacing_, c.y() + (c.height() - h) / 2); break;
      case TLabelPositionEnum::lpRight:
        label_->move(c.x() + c.width() + spacing_, c.y() + (c.height() - h) / 2);
        break;
    }
  }
  if (button_)
    button_->setGeometry(c.x() + c.width() + buttonSpacing_, c.y(), c.height(), c.height());
}

// A part sits on the control's parent; without a parent it stays hidden, as
// a widget without a parent would otherwise show as a window of its own.
void TLabelKeeper::FollowParent(QWidget* part) {
  QWidget* parent = control_->parentWidget();
  if (part->parentWidget() != parent)
    part->setParent(parent);
  FollowState(part);
}

// The control's own flags, not the effective state: a part on a hidden or
// disabled parent is hidden or disabled with it anyway.
void TLabelKeeper::FollowState(QWidget* part) {
  part->setEnabled(!control_->testAttribute(Qt::WA_ForceDisabled));
  part->setVisible(part->parentWidget() && !control_->isHidden());
}

bool TLabelKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched != control_)
    return false;
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      Place();
      break;
    case QEvent::ParentChange:
      for (QWidget* part : {static_cast<QWidget*>(label_.data()), button_.data()})
        if (part) FollowParent(part);
      Place();
      break;
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Show:
    case QEvent::Hide:
      for (QWidget* part : {static_cast<QWidget*>(label_.data()), button_.data()})
        if (part) FollowState(part);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace vantor
