// Labels docked to a control.
#include "controls/DBLabel.h"

#include "controls/F2Button.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogHost.h"

#include <QEvent>
#include <QMetaObject>
#include <QMetaProperty>

namespace vantor {

// Each lookup step that fails returns an empty string rather than throwing.
QString BoundFieldDisplayLabel(const QObject* control) {
  if (!control)
    return {};
  const QMetaObject* meta = control->metaObject();
  const int sourceIndex = meta->indexOfProperty("DataSource");
  const int fieldIndex = meta->indexOfProperty("DataField");
  if (sourceIndex < 0 || fieldIndex < 0)
    return {};
  const QMetaProperty sourceProperty = meta->property(sourceIndex);
  // Both properties must have the expected shapes: DataSource holds a QObject pointer and
  // DataField is a string. Any other shape counts as unbound.
  if (!sourceProperty.metaType().flags().testFlag(QMetaType::PointerToQObject) ||
      meta->property(fieldIndex).metaType().id() != QMetaType::QString)
    return {};
  // qobject_cast gives null when the object is not a TDataSource, and the dataset is then missing
  // too.
  auto* source = qobject_cast<TDataSource*>(sourceProperty.read(control).value<QObject*>());
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  if (!dataSet)
    return {};
  // A field name the dataset does not know gives a null field and so an empty label.
  TField* field = dataSet->FindField(meta->property(fieldIndex).read(control).toString());
  return field ? field->DisplayLabel() : QString();
}

// The default caption goes through SetCaption, so the label is sized to it from the start.
TDBLabel::TDBLabel(QWidget* parent) : QLabel(parent) { SetCaption(QStringLiteral("挂靠标签")); }

void TDBLabel::SetCaption(const QString& caption) {
  setText(caption);
  adjustSize();
}

void TDBLabel::SetAutoAlign(bool on) {
  autoAlign_ = on;
  Refresh();
}

void TDBLabel::SetAutoCaption(bool on) {
  autoCaption_ = on;
  Refresh();
}

void TDBLabel::SetGap(int gap) {
  // Gap is clamped to a byte's range: 300 becomes 255 and -3 becomes 0.
  gap_ = qBound(0, gap, 255);
  Refresh();
}

void TDBLabel::SetPos(TPos pos) {
  pos_ = pos;
  Refresh();
}

void TDBLabel::SetFocusControl(QWidget* control) {
  if (control == control_)
    return;
  if (control) {
    // A label without a parent has no form to search, so the duplicate check is skipped.
    const QWidget* form = parentWidget() ? LookupOwnerWindow(this) : nullptr;
    // findChildren also reaches labels nested deeper inside the form's child widgets.
    for (const TDBLabel* other : form ? form->findChildren<TDBLabel*>() : QList<TDBLabel*>())
      if (other != this && other->FocusControl() == control) {
        MessageDlg(kDuplicateDBLabel, mtError, {mbOK});
        return;
      }
  }
  // The event filter moves from the old control to the new one, so only the bound control's moves
  // and resizes reach eventFilter.
  if (control_)
    control_->removeEventFilter(this);
  control_ = control;
  // The buddy lets the label's mnemonic put the focus on the control.
  setBuddy(control);
  if (control_)
    control_->installEventFilter(this);
  Refresh();
}

void TDBLabel::Refresh() {
  RefreshCaption();
  Align();
}

// Any failure to reach the field leaves the caption as it is.
void TDBLabel::RefreshCaption() {
  if (!autoCaption_ || !control_)
    return;
  try {
    const QString label = BoundFieldDisplayLabel(control_);
    // An empty display label also keeps the current caption.
    if (!label.isEmpty())
      SetCaption(label);
  } catch (...) {
  }
}

void TDBLabel::Align() {
  if (!autoAlign_ || !control_)
    return;
  const QRect c = control_->geometry();
  const int w = width(), h = height();
  // This is the top for the left and right sides, centred vertically on the control. For example,
  // a control at y 40 and 21 high with a 15-high label gives 40 + 3 = 43.
  const int beside = h == c.height() ? c.y() : c.y() + (c.height() - h) / 2;
  switch (pos_) {
    // The top and left placements are kept at 0 or more, so the label never lands at a negative
    // coordinate on those sides.
    case psTop: move(c.x(), qMax(0, c.y() - h - gap_)); break;
    case psLeft: move(qMax(0, c.x() - w - gap_), qMax(0, beside)); break;
    case psRight: move(qMax(0, c.x() + c.width() + gap_), qMax(0, beside)); break;
    case psBottom: move(c.x(), c.y() + c.height() + gap_); break;
  }
}

// Forms here have no design mode, so the label follows its control's moves
// and sizes whenever it is aligned automatically.
bool TDBLabel::eventFilter(QObject* watched, QEvent* event) {
  // Refresh runs here, not just Align, so the caption is read again as well as the position.
  if (watched == control_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    Refresh();
  return QLabel::eventFilter(watched, event);
}

}  // namespace vantor
