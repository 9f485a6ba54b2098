/*
 * Sets up a fixed-size dialog whose constructor wires its create, key-down, key-press and show
 * events to its own handlers. On create it takes the broker and date settings from its owner when
 * the owner is a program form, runs the one-time conversion, and copies the owner window's title
 * as its caption. Key preview lets the form see keys first: F2, F3 and F4 go to lookup handlers
 * that here only focus the active control, and Enter moves focus to the next control except inside
 * memos and grids. Lookup requests that arrive as messages reuse the same F2 to F4 handlers. When
 * UI or data conversion is on, showing the form trims converted data-bound combo boxes to their
 * display text.
 */
#include "forms/QXDialogCF.h"

#include "data/Brokers.h"
#include "forms/RadicalCF.h"
#include "language/CodeConverter.h"
#include "platform/ui/LookupRequest.h"
#include "platform/ui/wwDBComboBox.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantor {

namespace {

// Memos take Enter as a line break and grids as the end of a cell edit, so
// the dialog leaves Enter to them.
bool KeepsEnter(const QWidget* control) {
  // Walks up only to the control's own window, so a memo in an owner window does not count.
  for (const QWidget* w = control; w; w = w->parentWidget()) {
    if (qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QAbstractItemView*>(w))
      return true;
    if (w->isWindow()) break;
  }
  return false;
}

void FocusIfPossible(QWidget* control) {
  // Focus moves only to a visible, enabled control that accepts focus.
  if (control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
    control->setFocus(Qt::OtherFocusReason);
}

}  // namespace

TfrmQXDialog::TfrmQXDialog(QObject* owner, QWidget* parent) : TQXForm(owner, parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(394, 322);
  // Key preview lets FormKeyDown and FormKeyPress see keys before the focused control.
  SetKeyPreview(true);
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) { FormCreate(sender); });
  OnKeyDown.Set(QStringLiteral("FormKeyDown"),
                [this](QObject* sender, TKeyCode& key, TShiftState shift) { FormKeyDown(sender, key, shift); });
  OnKeyPress.Set(QStringLiteral("FormKeyPress"), [this](QObject* sender, QChar& key) { FormKeyPress(sender, key); });
  OnShow.Set(QStringLiteral("FormShow"), [this](QObject* sender) { FormShow(sender); });
}

TfrmQXDialog::~TfrmQXDialog() { BeforeDestruction(); }

void TfrmQXDialog::FormCreate(QObject* sender) {
  TQXForm::FormCreate(sender);
  TakeOwnerContext();
  ConvertOnce();
  if (auto* window = qobject_cast<QWidget*>(Owner())) SetCaption(window->windowTitle());
}

// Only a program form has a broker and date settings to hand on; any other
// owner (or none) leaves the defaults and no broker.
void TfrmQXDialog::TakeOwnerContext() {
  if (auto* program = qobject_cast<TfrmRadical*>(Owner())) {
    brokers_ = program->Brokers;
    DateKind = program->DateKind;
    DateSeparatorText = program->DateSeparatorText;
  }
}

// Stays null unless the owner was a program form at create time.
TBrokers* TfrmQXDialog::Brokers() const { return brokers_.data(); }

void TfrmQXDialog::FormKeyDown(QObject*, TKeyCode& key, TShiftState) {
  switch (key) {
    case VK_F2: F2Lookup(key, ActiveControl()); break;
    case VK_F3: F3Lookup(key, ActiveControl()); break;
    case VK_F4: F4Lookup(key, ActiveControl()); break;
    default: break;
  }
}

void TfrmQXDialog::FormKeyPress(QObject*, QChar& key) {
  if (key != QChar(u'\r')) return;
  if (KeepsEnter(ActiveControl())) return;
  // The key is cleared so the control never receives Enter, then focus moves on.
  key = QChar();
  focusNextChild();
}

void TfrmQXDialog::FormShow(QObject* sender) {
  TQXForm::FormShow(sender);
  if (UIConvertMode() != 0 || DBConvertMode() != 0) ShowComboDisplayTexts();
}

// Converted combo boxes would otherwise show their chosen line whole,
// value and all; the line keeps its place, so the stored value stays.
void TfrmQXDialog::ShowComboDisplayTexts() {
  for (TwwDBComboBox* combo : findChildren<TwwDBComboBox*>()) {
    const int index = combo->currentIndex();
    // Combos without a DataField or without a valid current line are skipped. A line such as
    // "Open<tab>O" becomes "Open".
    if (combo->DataField().isEmpty() || index < 0 || index >= combo->count()) continue;
    const QString text = combo->itemText(index);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) combo->setItemText(index, text.left(tab));
  }
}

// In this dialog a lookup only focuses the control.
void TfrmQXDialog::F2Lookup(TKeyCode&, QWidget* control) { FocusIfPossible(control); }
void TfrmQXDialog::F3Lookup(TKeyCode&, QWidget* control) { FocusIfPossible(control); }
void TfrmQXDialog::F4Lookup(TKeyCode&, QWidget* control) { FocusIfPossible(control); }

void TfrmQXDialog::LookupRequest(int message, QWidget* control) {
  // Message codes map to the same handlers with a fresh key; other messages go to the inherited
  // handler.
  TKeyCode key = 0;
  switch (message) {
    case WM_LOOKUP_F2: key = VK_F2; F2Lookup(key, control); break;
    case WM_LOOKUP_F3: key = VK_F3; F3Lookup(key, control); break;
    case WM_LOOKUP_F4: key = VK_F4; F4Lookup(key, control); break;
    default: TQXForm::LookupRequest(message, control); break;
  }
}

}  // namespace vantor
