// WCPROBEC.so: a program module for the work centre's tests. It obeys the
// controller contract with a plain window and records every call the work
// centre makes, so a test can see what a started program was given. Its
// CreateForm fails on purpose for two companies: "FAILFORM" answers -1,
// "THROWFORM" raises, as a module whose initialisation breaks would.
#include <QStringList>
#include <QWidget>
#include <stdexcept>

#include "entry/DLLBaseCtrller.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/variant/Variants.h"

namespace {

QStringList& Calls() {
  static QStringList calls;
  return calls;
}

QString Text(const QVariant& v) {
  if (vantor::VarIsEmpty(v)) return QStringLiteral("<unassigned>");
  if (vantor::VarIsArray(v)) {
    QStringList parts;
    for (const QVariant& e : v.toList()) parts << Text(e);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
  }
  return v.toString();
}

class TProbeController : public vantor::TDLLBaseController {
public:
  ~TProbeController() override { FreeForm(0); }
  void GetVersion(QString& version) override { version = QStringLiteral("probe"); }
  bool GetVisible() override { return form_ && form_->isVisible(); }
  void SetVisible(bool flag) override {
    Calls() << QStringLiteral("SetVisible %1").arg(flag);
    if (form_) form_->setVisible(flag);
  }
  quintptr GetHandle() override { return form_ ? quintptr(form_->winId()) : 0; }
  int CreateForm(const QVariant& loginArray) override {
    Calls() << QStringLiteral("CreateForm ") + Text(loginArray);
    const QString company = loginArray.toList().value(1).toString();
    if (company == QLatin1String("THROWFORM")) throw std::runtime_error("probe form broke");
    if (company == QLatin1String("FAILFORM")) return -1;
    Calls() << QStringLiteral("DependencyVersion ") +
                   Text(vantor::DispCall(HostObject, QStringLiteral("DependencyVersion")));
    form_ = new QWidget;
    form_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form_, &QObject::destroyed, [this](QObject* f) {
      form_ = nullptr;
      DoFormDestroy(f);
    });
    DoFormCreated();
    return 0;
  }
  int SetParams(const QVariant& start) override {
    Calls() << QStringLiteral("SetParams ") + Text(start);
    return form_ ? 0 : -1;
  }
  int SetRunMode(int mode, quint32 rights, const QVariant& value) override {
    Calls() << QStringLiteral("SetRunMode %1 %2 %3").arg(mode).arg(rights).arg(Text(value));
    return form_ ? 0 : -1;
  }
  void ShowFormModal(QVariant&) override {}
  void FreeForm(quint32) override { delete form_; }
  int GetLoginInfo(QVariant&) override { return -1; }
  bool IsFormFreed() override { return !form_; }

private:
  QWidget* form_ = nullptr;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) vantor::TDLLBaseController* GetController() {
  return new TProbeController;
}

// What the work centre asked of the probe's controllers since the last read.
extern "C" __attribute__((visibility("default"))) QStringList* WcProbeCalls() { return &Calls(); }
