// A small program form and a host object for driving the controller: the form
// records its own event handlers and what the controller hands it into one
// log shared with the controller's notifications, so a test reads the order
// of everything in one list.
#pragma once

#include "entry/ControlledForm.h"
#include "entry/DLLMTCtrller.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/ui/Form.h"

#include <QStringList>
#include <QVariant>
#include <optional>

namespace vantor::test {

class TProbeForm : public TForm, public IControlledForm {
  Q_OBJECT

public:
  explicit TProbeForm(QObject* owner = nullptr, QWidget* parent = nullptr);

  QString FormVersion() const override { return QStringLiteral("880624-0.00.01"); }
  void SetFormModuleFileName(const QString& path) override { ModuleFileName = path; }
  void SetFormWorkCenter(const QVariant& manager) override { WorkCenter = manager; }
  bool InitFormFromLogin(const QVariant& loginArray) override;
  void SetFormParamText(const QString& text) override { ParamText = text; }
  void SetFormParamValue(const QVariant& value) override { ParamValue = value; }
  quint16 FormHostRights() const override { return HostRights; }
  void SetFormHostRights(quint16 rights) override { HostRights = rights; }
  void ApplyFormRights() override { ++ApplyRightsCalls; }
  void SetFormRunMode(quint8 mode) override { RunMode = mode; }
  void SetFormModeValue(const QVariant& value) override { ModeValue = value; }
  QVariant FormReturnValue() const override { return ReturnValue; }
  qint32 FormResultCode() const override { return ResultCode; }
  QVariantList FormLoginInfo() const override;

  // What InitFormFromLogin answers for the forms made from now on.
  static inline bool NextInitResult = true;
  // Where every form and the test's notification handler write.
  static inline QStringList* Log = nullptr;

  QString ModuleFileName;
  QVariant WorkCenter;
  QVariantList InitCalls;
  QString ParamText = QStringLiteral("(none)");
  QVariant ParamValue = QStringLiteral("(none)");
  quint16 HostRights = 0x1FF;
  int ApplyRightsCalls = 0;
  quint8 RunMode = 0;
  QVariant ModeValue = QStringLiteral("(none)");
  QVariant ReturnValue;
  qint32 ResultCode = 0;
  // What the form's own close handler decides.
  TCloseAction OwnCloseAction = caHide;

private:
  bool initResult_ = NextInitResult;
};

// The shell's work-centre manager as far as the controller asks it.
class TProbeHost : public TDispatchObject {
public:
  // No answer: the host lacks the member.
  explicit TProbeHost(std::optional<int> version);
  int Calls = 0;
};

QVariant ProbeHostObject(std::optional<int> version);

QString NoticeText(int code);

}  // namespace vantor::test
