// The program's window until the program unit registers its own form class:
// an empty window with the program's title that the shell can create, show,
// run modally and close like the real one. It keeps the login's context so
// the controller's login information answers sensibly.
#pragma once

#include "entry/ControlledForm.h"
#include "platform/ui/Form.h"

namespace vantor::standin {

class TfrmRtni01 : public TForm, public IControlledForm {
  Q_OBJECT
  // What the window hands back to the host; a shell's script sets it as the
  // user's choice would.
  Q_PROPERTY(QVariant ReturnValue READ FormReturnValue WRITE SetReturnValue)

public:
  explicit TfrmRtni01(QObject* owner = nullptr, QWidget* parent = nullptr);

  QString FormVersion() const override { return version_; }
  void SetFormModuleFileName(const QString& path) override { moduleFileName_ = path; }
  void SetFormWorkCenter(const QVariant& manager) override { workCenter_ = manager; }
  bool InitFormFromLogin(const QVariant& loginArray) override;
  void SetFormParamText(const QString& text) override { paramText_ = text; }
  void SetFormParamValue(const QVariant& value) override { paramValue_ = value; }
  quint16 FormHostRights() const override { return hostRights_; }
  void SetFormHostRights(quint16 rights) override { hostRights_ = rights; }
  void ApplyFormRights() override {}
  void SetFormRunMode(quint8 mode) override { runMode_ = mode; }
  void SetFormModeValue(const QVariant& value) override { modeValue_ = value; }
  QVariant FormReturnValue() const override { return returnValue_; }
  void SetReturnValue(const QVariant& value) { returnValue_ = value; }
  qint32 FormResultCode() const override { return resultCode_; }
  QVariantList FormLoginInfo() const override;

private:
  QString version_ = QStringLiteral("880624-0.00.01");
  QString moduleFileName_;
  QVariant workCenter_;
  QString userId_, companyId_;
  QString paramText_;
  QVariant paramValue_;
  quint16 hostRights_ = 0x1FF;
  quint8 runMode_ = 0;
  QVariant modeValue_;
  QVariant returnValue_;
  qint32 resultCode_ = 0;
};

}  // namespace vantor::standin
