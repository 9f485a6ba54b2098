// What the controller needs of the program's form beyond a plain form: the
// form class named by frmRadicalClass must also implement this interface.
// Keeping it this narrow lets the controller be exercised with a small form
// of a test's own, and keeps the controller from reaching into the form's
// internals (its broker, its data module) directly.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace vantor {

class IControlledForm {
public:
  virtual ~IControlledForm() = default;

  // The program's version string.
  virtual QString FormVersion() const = 0;
  // The full path of the library the form was loaded from.
  virtual void SetFormModuleFileName(const QString& path) = 0;
  // Hands the shell's work-centre manager to the form's broker.
  virtual void SetFormWorkCenter(const QVariant& manager) = 0;
  // Initialises the form from the login array; false when it could not.
  virtual bool InitFormFromLogin(const QVariant& loginArray) = 0;

  virtual void SetFormParamText(const QString& text) = 0;
  virtual void SetFormParamValue(const QVariant& value) = 0;

  // The host rights, element i as bit i (elements 0..8).
  virtual quint16 FormHostRights() const = 0;
  virtual void SetFormHostRights(quint16 rights) = 0;
  // Makes the commands follow the rights at once.
  virtual void ApplyFormRights() = 0;
  virtual void SetFormRunMode(quint8 mode) = 0;
  virtual void SetFormModeValue(const QVariant& value) = 0;

  // What the form hands back to the host.
  virtual QVariant FormReturnValue() const = 0;
  virtual qint32 FormResultCode() const = 0;

  // [user, company, program ID, program title] of the form's broker.
  virtual QVariantList FormLoginInfo() const = 0;
};

}  // namespace vantor
