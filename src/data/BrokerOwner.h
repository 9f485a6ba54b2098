// What a broker needs of the form that owns it. The form levels implement it;
// the broker sees nothing else of a form, so it can be driven without one.
#pragma once

#include <QString>
#include <QVariant>

class QWidget;

namespace vantor {

class TCodeConverter;

class IBrokerOwner {
public:
  virtual ~IBrokerOwner() = default;

  // The window message boxes belong to (null: none), its handle and caption.
  virtual QWidget* DialogOwner() = 0;
  virtual qint64 WindowHandle() const = 0;
  virtual QString Caption() const = 0;

  // The converter of the form's texts (null: nothing is converted, code
  // pages as on a simplified-Chinese system).
  virtual const TCodeConverter* Converter() const = 0;

  // The step of the lookup protocol now running: 0 a key was pressed, 1 the
  // lookup combo asks for its open parameters, 2 it hands back a choice.
  virtual int F2Phase() const = 0;
  virtual void SetF2OpenParams(const QVariant& params) = 0;
  virtual QVariant F2ReturnValue() const = 0;

  // Whether the user's rights on the program hold an element (0..63).
  virtual bool HasRight(int element) const = 0;
  // The product kind the validator is told before each check.
  virtual int ProductKind() const = 0;

  // Called after every coded message the broker showed.
  virtual void AfterMessage() {}
};

}  // namespace vantor
