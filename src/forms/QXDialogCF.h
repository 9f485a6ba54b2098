// TfrmQXDialog: the base of the modal dialogs a program form opens (the
// options dialog, for one). It takes over its owner's date settings, its
// broker and its caption, so a dialog formats dates and asks the host's
// services the way the program form does; it moves on with Enter as the
// program form does, and handles F2, F3 and F4 (and the matching lookup
// requests other windows post) by focusing the control they name, which a
// derived dialog replaces with a real lookup.
//
// Normally the owner is a program form. A dialog made with another owner,
// or none, still works: it keeps the default date settings, takes the
// caption of an owner window if there is one, and has no broker (Brokers()
// answers null), which derived dialogs must allow for.
#pragma once

#include "forms/QXForm.h"
#include "platform/ui/KeyCodes.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace vantor {

class TBrokers;

class TfrmQXDialog : public TQXForm {
  Q_OBJECT

public:
  explicit TfrmQXDialog(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TfrmQXDialog() override;

  // --- taken from the owner ---
  int DateKind = 1;
  QString DateSeparatorText;
  // The owner's broker; null without a program form as owner, or once the
  // owner has freed it.
  TBrokers* Brokers() const;

  // --- lookups: each focuses the control when it can take the focus ---
  virtual void F2Lookup(TKeyCode& key, QWidget* control);
  virtual void F3Lookup(TKeyCode& key, QWidget* control);
  virtual void F4Lookup(TKeyCode& key, QWidget* control);

  // --- handlers ---
  void FormCreate(QObject* sender);
  void FormKeyDown(QObject* sender, TKeyCode& key, TShiftState shift);
  void FormKeyPress(QObject* sender, QChar& key);
  void FormShow(QObject* sender);

protected:
  void LookupRequest(int message, QWidget* control) override;

private:
  void TakeOwnerContext();
  void ShowComboDisplayTexts();

  QPointer<TBrokers> brokers_;
};

}  // namespace vantor
