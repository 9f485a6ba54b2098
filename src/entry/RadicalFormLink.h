// Makes a program form class drivable by the controller: the class that the
// library's main block registers in frmRadicalClass is
// TControlledForm<TfrmSomething>. The form keeps its own class name (the
// binding adds no meta-object of its own), so stored files, the dialog host's
// scripts and the translation packages still see the program form's name.
#pragma once

#include "data/Brokers.h"
#include "entry/ControlledForm.h"
#include "forms/RadicalCF.h"

#include <concepts>

namespace vantor {

template <class F>
  requires std::derived_from<F, TfrmRadical>
class TControlledForm : public F, public IControlledForm {
public:
  using F::F;

  QString FormVersion() const override { return this->Version; }
  void SetFormModuleFileName(const QString& path) override { this->SetModuleFileName(path); }
  void SetFormWorkCenter(const QVariant& manager) override { this->Brokers->WorkCenter = manager; }
  bool InitFormFromLogin(const QVariant& loginArray) override { return this->InitForm(loginArray); }
  void SetFormParamText(const QString& text) override { this->ParamText = text; }
  void SetFormParamValue(const QVariant& value) override { this->ParamValue = value; }
  quint16 FormHostRights() const override { return this->HostRights; }
  void SetFormHostRights(quint16 rights) override { this->HostRights = rights; }
  void ApplyFormRights() override { this->ApplyRights(); }
  void SetFormRunMode(quint8 mode) override { this->RunMode = mode; }
  void SetFormModeValue(const QVariant& value) override { this->ModeValue = value; }
  QVariant FormReturnValue() const override { return this->ReturnValue; }
  qint32 FormResultCode() const override { return this->ResultCode; }
  QVariantList FormLoginInfo() const override {
    const TBrokers* b = this->Brokers;
    return {b->UserID, b->CompanyID, b->ProgramID, b->ProgramName};
  }
};

}  // namespace vantor
