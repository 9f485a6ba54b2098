#include "controls/ChkList.h"

#include "platform/ui/EventGuard.h"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStyledItemDelegate>

namespace vantor {

namespace {

// Where a line keeps its TCheck.
constexpr int kCheckRole = Qt::UserRole + 1;
// The box starts 4 pixels into the line; the text starts 8 pixels past the box, or 8 pixels into
// the line when no marks are shown.
constexpr int kBoxLeft = 4;
constexpr int kTextGap = 8;

// A null item or a line without a TCheck gives null, and the qobject_cast also turns any other
// object in that role into null.
TCheck* CheckOf(const QListWidgetItem* item) {
  return item ? qobject_cast<TCheck*>(item->data(kCheckRole).value<QObject*>()) : nullptr;
}

void DrawBox(QPainter& p, const QRectF& box, qreal pen) {
  p.setBrush(Qt::NoBrush);
  // Insetting by half the pen keeps the stroke inside the box; with pen 2 the path moves 1 pixel
  // in on each side, so the stroke's outer edge meets the box.
  p.drawRect(box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
}

void DrawTick(QPainter& p, const QRectF& box, qreal pen) {
  QPainterPath tick;
  tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
  tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.74);
  tick.lineTo(box.left() + box.width() * 0.80, box.top() + box.height() * 0.28);
  p.setBrush(Qt::NoBrush);
  QPen thick = p.pen();
  // The tick is drawn at twice the frame's pen width.
  thick.setWidthF(pen * 2);
  p.setPen(thick);
  p.drawPath(tick);
}

// A broad-headed arrow filling the box, pointing up or down.
void DrawArrow(QPainter& p, const QRectF& box, bool up) {
  const qreal l = box.left(), t = box.top(), w = box.width(), h = box.height();
  QPolygonF arrow{{l + w * 0.5, t + h * 0.1}, {l + w * 0.9, t + h * 0.5},  {l + w * 0.64, t + h * 0.5},
                  {l + w * 0.64, t + h * 0.9}, {l + w * 0.36, t + h * 0.9}, {l + w * 0.36, t + h * 0.5},
                  {l + w * 0.1, t + h * 0.5}};
  if (!up)
    for (QPointF& pt : arrow) pt.setY(t + t + h - pt.y());
  p.setBrush(p.pen().color());
  p.drawPolygon(arrow);
}

void DrawMark(QPainter& p, TFCheckListBox::TCheckMark mark, const QRect& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The pen grows with the box: a 24-high box gets pen 2, and boxes under 12 high keep 1.
  const qreal pen = qMax<qreal>(1.0, box.height() / 12.0);
  p.setPen(QPen(color, pen));
  // Every mark is drawn in the box shrunk by 10% on each side.
  const QRectF inner = QRectF(box).adjusted(box.width() * 0.1, box.height() * 0.1, -box.width() * 0.1,
                                            -box.height() * 0.1);
  switch (mark) {
    case TFCheckListBox::cmTickedBox: DrawBox(p, inner, pen); DrawTick(p, inner, pen); break;
    case TFCheckListBox::cmEmptyBox: DrawBox(p, inner, pen); break;
    case TFCheckListBox::cmUpArrow: DrawArrow(p, inner, true); break;
    case TFCheckListBox::cmDownArrow: DrawArrow(p, inner, false); break;
  }
  p.restore();
}

}  // namespace

class TFCheckListBox::TDelegate : public QStyledItemDelegate {
public:
  explicit TDelegate(TFCheckListBox* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // Every line is the list's itemHeight_ high, which matches setUniformItemSizes.
    return QSize(option.rect.width(), list_->itemHeight_);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect line = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    p->fillRect(line, ColorToQColor(selected ? list_->barColor_ : list_->color_, list_->palette()));
    const QColor highlightText = ColorToQColor(clHighlightText, list_->palette());
    int textLeft = line.left() + kTextGap;
    if (list_->checkStyle_ > 0) {
      // GetChecked creates the line's TCheck when it has none, so painting gives each shown line
      // one.
      const bool checked = list_->GetChecked(index.row());
      const TColor markColor = list_->MarkColorOf(checked);
      const QRect box = list_->CheckRect(index.row());
      DrawMark(*p, list_->MarkOf(checked), box,
               selected && markColor == clBlack ? highlightText : ColorToQColor(markColor, list_->palette()));
      textLeft = box.right() + 1 + kTextGap;
    }
    p->setFont(list_->font());
    p->setPen(selected ? highlightText : ColorToQColor(clWindowText, list_->palette()));
    const QRect text(textLeft, line.top(), line.right() - textLeft, line.height());
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
  }

private:
  TFCheckListBox* list_;
};

TFCheckListBox::TFCheckListBox(QWidget* parent) : QListWidget(parent) {
  QFont f(QStringLiteral("宋体"));
  f.setPointSize(11);
  setFont(f);
  setUniformItemSizes(true);
  setItemDelegate(new TDelegate(this));
  // A line's TCheck goes with the line.
  connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
    // Rows still exist at rowsAboutToBeRemoved, so their TCheck objects can be read and deleted
    // before the items go.
    for (int row = first; row <= last; ++row) delete CheckOf(item(row));
  });
  connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    // A reset, such as the clear() in SetItems, deletes every line's TCheck before the items
    // vanish.
    for (int row = 0; row < count(); ++row) delete CheckOf(item(row));
  });
}

TFCheckListBox::~TFCheckListBox() = default;

QStringList TFCheckListBox::Items() const {
  QStringList lines;
  lines.reserve(count());
  for (int row = 0; row < count(); ++row) lines << item(row)->text();
  return lines;
}

void TFCheckListBox::SetItems(const QStringList& lines) {
  clear();
  addItems(lines);
}

void TFCheckListBox::SetBarColor(int color) {
  barColor_ = color;
  viewport()->update();
}

void TFCheckListBox::SetBoxSize(int size) {
  // Clamped to 0..itemHeight_; 30 with a line height of 20 gives 20.
  boxSize_ = qBound(0, size, itemHeight_);
  viewport()->update();
}

void TFCheckListBox::SetCheckStyle(int style) {
  checkStyle_ = style;
  viewport()->update();
}

void TFCheckListBox::SetItemHeight(int height) {
  itemHeight_ = qMax(1, height);
  // The box shrinks with a lower line height but does not grow back when the height rises again.
  boxSize_ = qMin(boxSize_, itemHeight_);
  // The delegate's size hint changed: let the view lay the lines out again.
  setItemDelegate(itemDelegate());
  doItemsLayout();
}

void TFCheckListBox::SetColor(int color) {
  color_ = color;
  viewport()->update();
}

// Only tests for a TCheck and never creates one, unlike Objects.
bool TFCheckListBox::HasObject(int index) const { return CheckOf(item(index)) != nullptr; }

// Creates the TCheck on first access with the list as its parent; null comes back only for a row
// with no item.
TCheck* TFCheckListBox::Objects(int index) {
  QListWidgetItem* line = item(index);
  if (!line) return nullptr;
  TCheck* check = CheckOf(line);
  if (!check) {
    check = new TCheck(this);
    line->setData(kCheckRole, QVariant::fromValue<QObject*>(check));
  }
  return check;
}

bool TFCheckListBox::GetChecked(int index) {
  const TCheck* check = Objects(index);
  // A row with no item reads as unchecked.
  return check && check->Checked;
}

void TFCheckListBox::SetChecked(int index, bool checked) {
  if (TCheck* check = Objects(index)) {
    check->Checked = checked;
    // Repaints only that line; a row with no item changes nothing.
    viewport()->update(visualItemRect(item(index)));
  }
}

void TFCheckListBox::ToggleCheck(int index) { SetChecked(index, !GetChecked(index)); }

QRect TFCheckListBox::CheckRect(int index) const {
  const QRect line = visualItemRect(item(index));
  // The box is centred vertically in its line: a 20-high line with a 12-pixel box puts it 4 pixels
  // below the line's top.
  return QRect(line.left() + kBoxLeft, line.top() + (line.height() - boxSize_) / 2, boxSize_, boxSize_);
}

// The styles swap the marks and their colours in pairs: odd styles show the
// first mark of the pair when checked, even ones the second.
TFCheckListBox::TCheckMark TFCheckListBox::MarkOf(bool checked) const {
  // Styles 1 and 2 use boxes, 3 and up arrows; when checked, style 1 shows a ticked box, 2 an
  // empty box, 3 an up arrow and 4 a down arrow.
  const bool pairOfArrows = checkStyle_ >= 3;
  const bool first = (checkStyle_ % 2 == 1) == checked;
  if (pairOfArrows) return first ? cmUpArrow : cmDownArrow;
  return first ? cmTickedBox : cmEmptyBox;
}

TColor TFCheckListBox::MarkColorOf(bool checked) const {
  // The first mark of a pair is red and the second black, whatever the style.
  const bool first = (checkStyle_ % 2 == 1) == checked;
  return first ? clRed : clBlack;
}

void TFCheckListBox::Flip(int index) {
  ToggleCheck(index);
  // OnCheck runs after the toggle, so its handler reads the new state.
  if (OnCheck.Assigned()) OnCheck.Handler()(this, index);
}

void TFCheckListBox::mousePressEvent(QMouseEvent* event) {
  // Only a press inside the box flips the line, and only while marks are shown; the press still
  // reaches the base class, so the selection moves as well.
  if (event->button() == Qt::LeftButton && checkStyle_ > 0) {
    const QPoint at = event->position().toPoint();
    const int row = indexAt(at).row();
    if (row >= 0 && CheckRect(row).contains(at)) RunGuarded([this, row] { Flip(row); });
  }
  QListWidget::mousePressEvent(event);
}

void TFCheckListBox::keyPressEvent(QKeyEvent* event) {
  // Space flips the current row and is consumed, so the base class does not also act on it.
  if (event->key() == Qt::Key_Space && currentRow() >= 0) {
    const int row = currentRow();
    RunGuarded([this, row] { Flip(row); });
    return;
  }
  QListWidget::keyPressEvent(event);
}

}  // namespace vantor
