// TF2Button: the lookup button that sits beside any control and asks the
// form to open its lookup (the F2 window) for that control, as the F2 key
// does. With AutoAlign the button keeps itself square, as high as the
// control and Gap pixels to its right, also when the control moves.
//
// A control has at most one lookup button: binding a second one on the same
// form is refused with an error box.
#pragma once

#include "controls/GSpdBtn.h"

#include <QPointer>
#include <QWidget>

namespace vantor {

// The window that receives a control's lookup requests: the form it belongs
// to, else its top-level window.
QWidget* LookupOwnerWindow(QWidget* control);

// Focuses the control (when it can take the focus) and, if it then has it,
// posts the F2 lookup request for it to its form. Nothing for a missing or
// disabled control. True when the request was posted.
bool RequestLookup(QWidget* control);

class TF2Button : public TGSpeedButton {
  Q_OBJECT
  Q_PROPERTY(bool AutoAlign READ AutoAlign WRITE SetAutoAlign)
  Q_PROPERTY(QWidget* F2Control READ F2Control WRITE SetF2Control)
  Q_PROPERTY(int Gap READ Gap WRITE SetGap)

public:
  explicit TF2Button(QWidget* parent = nullptr);

  bool AutoAlign() const { return autoAlign_; }
  void SetAutoAlign(bool on);
  QWidget* F2Control() const { return control_.data(); }
  // Refused, with an error box, when another lookup button of the form is
  // bound to the control already.
  void SetF2Control(QWidget* control);
  // A byte: values are kept within 0..255.
  int Gap() const { return gap_; }
  void SetGap(int gap);

  // Places the button beside its control (when bound and AutoAlign is on).
  void Align();

protected:
  void Click() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool autoAlign_ = true;
  int gap_ = 2;
  QPointer<QWidget> control_;
};

inline const QString kDuplicateF2Button = QStringLiteral("不能同时有两个 F2Button 指到同一个 Edit.");

}  // namespace vantor
