/*
 * Implements the probe form and probe host. The form hooks its show, hide, close and destroy
 * events to append to the shared static log, and it records each login array it is initialised
 * with. Its login info is built from the last array it received. The host registers
 * DependencyVersion only when given a version, and counts each call to it.
 */
#include "ControllerFixture.h"

namespace vantor::test {

namespace {
void Write(const QString& line) {
  // Writes nothing when no test has set a log.
  if (TProbeForm::Log) TProbeForm::Log->append(line);
}
}  // namespace

TProbeForm::TProbeForm(QObject* owner, QWidget* parent) : TForm(owner, parent) {
  setObjectName(QStringLiteral("frmProbe"));
  OnShow.Set(QStringLiteral("FormShow"), [](QObject*) { Write(QStringLiteral("form show")); });
  OnHide.Set(QStringLiteral("FormHide"), [](QObject*) { Write(QStringLiteral("form hide")); });
  OnClose.Set(QStringLiteral("FormClose"), [this](QObject*, TCloseAction& action) {
    Write(QStringLiteral("form close"));
    // The action is read from OwnCloseAction when the close happens, so a test can change it
    // between closes.
    action = OwnCloseAction;
  });
  OnDestroy.Set(QStringLiteral("FormDestroy"), [this](QObject*) {
    Write(QStringLiteral("form destroy"));
    // Too late: the controller has taken the values already.
    ReturnValue = QStringLiteral("changed while destroyed");
    // The destroy handler overwrites the values on purpose, so tests can show the controller read
    // them earlier.
    ResultCode = -99;
  });
}

bool TProbeForm::InitFormFromLogin(const QVariant& loginArray) {
  InitCalls.append(loginArray);
  Write(QStringLiteral("form init"));
  return initResult_;
}

QVariantList TProbeForm::FormLoginInfo() const {
  // value() yields an invalid QVariant for a missing index, so a short or absent login still gives
  // four elements.
  const QVariantList login = InitCalls.isEmpty() ? QVariantList() : InitCalls.last().toList();
  return {login.value(0), login.value(1), QStringLiteral("RTNI01"), QStringLiteral("委外验退")};
}

TProbeHost::TProbeHost(std::optional<int> version) {
  // Without a version no method is registered, so the host lacks DependencyVersion altogether.
  if (version)
    Method(QStringLiteral("DependencyVersion"), [this, v = *version](QVariantList&) {
      ++Calls;
      return QVariant(v);
    });
}

QVariant ProbeHostObject(std::optional<int> version) {
  return VarFromDispatch(TDispatchRef(new TProbeHost(version)));
}

// The code is printed in lowercase hex, so 255 becomes "notify 0xff".
QString NoticeText(int code) { return QStringLiteral("notify 0x%1").arg(code, 0, 16); }

}  // namespace vantor::test
