// The combo's label lives in the combo's parent, beside it, as captioned
// edits do; it follows the combo's moves, size, parent, visibility and
// enabled state through the combo's own events.
#include "cvpkg/QxBtnDBCombo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "cvpkg/F2WinReader.h"
#include "cvpkg/QxLookupList.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/EventGuard.h"
#include "platform/variant/Variants.h"
#include "ruvadu5/RuVadU5.h"

namespace vantor {

// The edit takes all spare width and the button keeps its own size. The button never takes focus,
// so focus goes through the edit, and the filter on the edit catches Alt+Down. The click runs
// OpenLookup under RunGuarded, so whatever OpenLookup raises is handled by the guard rather than
// leaving the slot.
TQxBtnDBCombo::TQxBtnDBCombo(QWidget* parent) : QWidget(parent) {
  edit_ = new TDBLineEdit(this);
  edit_->setObjectName(QStringLiteral("Edit"));
  button_ = new QToolButton(this);
  button_->setObjectName(QStringLiteral("F2Button"));
  button_->setAutoRaise(true);
  button_->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_, 1);
  layout->addWidget(button_);
  setFocusProxy(edit_);
  edit_->installEventFilter(this);
  connect(button_, &QToolButton::clicked, this, [this] { RunGuarded([this] { OpenLookup(); }); });
  resize(121, 21);
  // glyphIndex_ starts at 0, so the equality check in SetGlyphIndex never skips this call, and the
  // button gets picture 8, or the text "8" when there is no such picture.
  SetGlyphIndex(8);
}

// The label's parent is the combo's parent, not the combo, so Qt would not delete it along with
// the combo. The QPointer is null when that parent has already deleted it.
TQxBtnDBCombo::~TQxBtnDBCombo() {
  if (label_) delete label_.data();
}

// --- the field ------------------------------------------------------------------------

void TQxBtnDBCombo::SetDataSource(vantor::TDataSource* source) {
  // This returns early only for the same non-null source. Setting null again still rebinds, which
  // falls back to the edit's own binder.
  if (source_ == source && source) return;
  source_ = source;
  Rebind();
}

void TQxBtnDBCombo::SetDataField(const QString& field) {
  dataField_ = field;
  Rebind();
}

void TQxBtnDBCombo::Rebind() {
  // With no source and no binder on the edit, the edit is cleared to Null rather than keeping the
  // last field's value.
  TDataBinder* binder = source_ ? TDataBinder::Of(source_) : edit_->Binder();
  if (binder)
    binder->Bind(edit_, dataField_);
  else
    edit_->ShowFieldValue(Null(), QString());
}

void TQxBtnDBCombo::SetReadOnly(bool readOnly) {
  // Disabling the button also stops Alt+Down, since eventFilter checks that the button is enabled.
  readOnly_ = readOnly;
  edit_->setReadOnly(readOnly);
  button_->setEnabled(!readOnly);
}

QString TQxBtnDBCombo::Text() const { return edit_->text(); }
void TQxBtnDBCombo::SetText(const QString& text) { edit_->setText(text); }

// --- label, hints and glyph -----------------------------------------------------------

QString TQxBtnDBCombo::Caption() const { return label_ ? label_->text() : QString(); }

void TQxBtnDBCombo::SetCaption(const QString& caption) {
  // The label is made once, in whatever parent the combo has now. PlaceLabel moves it along when
  // the combo is reparented later.
  if (!label_) {
    label_ = new QLabel(parentWidget());
    label_->setObjectName(QStringLiteral("EditLabel"));
    label_->setBuddy(edit_);
  }
  label_->setText(caption);
  label_->adjustSize();
  // A combo without a parent yet has nowhere to put its label.
  label_->setVisible(parentWidget() && isVisibleTo(parentWidget()));
  PlaceLabel();
}

void TQxBtnDBCombo::SetLabelSpacing(int spacing) {
  if (spacing < 0) return;
  labelSpacing_ = spacing;
  PlaceLabel();
}

void TQxBtnDBCombo::PlaceLabel() {
  if (!label_) return;
  if (label_->parentWidget() != parentWidget()) {
    label_->setParent(parentWidget());
    label_->setVisible(parentWidget() && isVisibleTo(parentWidget()));
  }
  const QRect r = geometry();
  // The label sits to the left, vertically centred. Example: combo at (100, 50) with height 21,
  // label 40 by 15, spacing 4: the label goes to (56, 53).
  label_->move(r.left() - label_->width() - labelSpacing_, r.top() + (r.height() - label_->height()) / 2);
  label_->setEnabled(isEnabled());
}

void TQxBtnDBCombo::SetHint(const QString& hint) {
  setToolTip(hint);
  edit_->setToolTip(hint);
}

QString TQxBtnDBCombo::ButtonHint() const { return button_->toolTip(); }
void TQxBtnDBCombo::SetButtonHint(const QString& hint) { button_->setToolTip(hint); }

void TQxBtnDBCombo::SetGlyphIndex(int index) {
  // Index 0, an index above GetMaxBmpID, or a failed load clears the glyph and shows the number as
  // the button's text.
  if (index == glyphIndex_) return;
  glyphIndex_ = index;
  QPixmap picture;
  if (index > 0 && index <= GetMaxBmpID() && LoadBmp(picture, index)) {
    button_->setText(QString());
    SetGlyph(picture);
  } else {
    SetGlyph(QPixmap());
    button_->setText(QString::number(index));
  }
}

void TQxBtnDBCombo::SetGlyph(const QPixmap& glyph) {
  glyph_ = glyph;
  ShowGlyph();
}

int TQxBtnDBCombo::NumGlyphs() const {
  // This counts the squares in the strip, for example 2 for a 32 by 16 pixmap. A zero height gives
  // 0 instead of dividing by zero.
  return glyph_.isNull() || glyph_.height() == 0 ? 0 : glyph_.width() / glyph_.height();
}

void TQxBtnDBCombo::ShowGlyph() {
  if (glyph_.isNull()) {
    button_->setIcon(QIcon());
    return;
  }
  const int h = glyph_.height();
  QIcon icon;
  icon.addPixmap(glyph_.copy(0, 0, h, h), QIcon::Normal);
  // Only the first two squares are used. Any further ones are ignored.
  if (NumGlyphs() >= 2) icon.addPixmap(glyph_.copy(h, 0, h, h), QIcon::Disabled);
  button_->setIcon(icon);
  button_->setIconSize(QSize(h, h));
}

// --- the lookup -----------------------------------------------------------------------

QVariant TQxBtnDBCombo::LookupServer() const {
  // An object handed over through SetAppServer wins over the connection, even when both are set.
  if (VarIsDispatch(appServer_)) return appServer_;
  if (!remoteServer_)
    throw EDatabaseError(QStringLiteral("%1: no lookup connection is assigned").arg(objectName()));
  QVariant server = remoteServer_->property("AppServer");
  // The connection is switched on only when it has a Connected property and that property is
  // false. A connection without the property is never touched, and an empty AppServer then fails
  // below.
  if (!VarIsDispatch(server) && remoteServer_->property("Connected").isValid() &&
      !remoteServer_->property("Connected").toBool()) {
    remoteServer_->setProperty("Connected", true);
    server = remoteServer_->property("AppServer");
  }
  if (!VarIsDispatch(server))
    throw EDatabaseError(QStringLiteral("%1: the lookup connection holds no server").arg(objectName()));
  return server;
}

bool TQxBtnDBCombo::OpenLookup() {
  TInteraParam param;
  if (OnGetBaseClassParam) OnGetBaseClassParam(this, &param);
  // A missing request returns false quietly, before the provider name is checked, so an owner
  // without a lookup gets no error.
  if (!VarIsArray(param.OpenParams)) return false;
  if (providerName_.trimmed().isEmpty())
    throw EDatabaseError(QStringLiteral("%1: no lookup provider is named").arg(objectName()));
  const TF2WinAnswer answer = ReadF2Win(LookupServer(), providerName_, param.OpenParams, topRows_);
  // The warning comes before the list and only when its text is set. A cut list with an empty
  // TopRowsWarning opens silently.
  if (answer.Cut && !topRowsWarning_.isEmpty()) {
    TMessageRequest warning =
        TMessageRequest::Standard(param.ProgramText(topRowsWarning_), mtWarning, {mbOK});
    warning.Owner = window();
    MessageDlg(warning);
  }
  TQxLookupList list(answer, param, window());
  // With fast input, the list opens already filtered by what the user typed in the edit.
  if (param.FastInput) list.SetFilter(Text());
  if (ShowModal(&list, QStringLiteral("TQxLookupList")) != mrOk) return false;
  const QList<QVariantList> chosen = list.Chosen();
  if (chosen.isEmpty()) return false;
  TInteraReturn result;
  QVariantList rows;
  // Each row is wrapped as its own QVariant, so Value is a list of lists, which
  // TInteraReturn::RowCount counts.
  for (const QVariantList& row : chosen)
    rows.append(QVariant(row));
  result.Value = rows;
  result.Columns = answer.Columns;
  if (OnSetReturn) OnSetReturn(this, &result);
  return true;
}

// --- following the combo --------------------------------------------------------------

bool TQxBtnDBCombo::event(QEvent* e) {
  // The base class handles the event first, and its answer is returned unchanged. The label only
  // follows afterwards.
  const bool handled = QWidget::event(e);
  switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::EnabledChange:
      PlaceLabel();
      break;
    case QEvent::Show:
    case QEvent::Hide:
      // The label's visibility is touched only while it has a parent. A label without a parent
      // stays hidden.
      if (label_ && label_->parentWidget()) label_->setVisible(e->type() == QEvent::Show);
      break;
    default:
      break;
  }
  return handled;
}

bool TQxBtnDBCombo::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edit_ && e->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(e);
    // Exactly Alt is required, so Alt+Shift+Down passes through. The key press is consumed so the
    // edit never sees it.
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier && button_->isEnabled()) {
      RunGuarded([this] { OpenLookup(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace vantor
