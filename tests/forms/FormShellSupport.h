// The program form of the form-shell tests: a TfrmRadical whose data module
// reads the returns of the real application server, and whose F2 routine
// asks the broker for the supplier lookup the way a program's does, keeping
// what it saw so a test can tell which step of the lookup protocol ran.
#pragma once

#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "forms/RadicalCF.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SocketConnection.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QVariant>

namespace vantor::test {

struct TLookupCall {
  TKeyCode Key = 0;
  QPointer<QWidget> Control;
  int Phase = -1;
  QVariant Answer;  // what the broker answered the routine
};

class TfrmShellProbe : public TfrmRadical {
  Q_OBJECT

public:
  explicit TfrmShellProbe(QObject* owner = nullptr, QWidget* parent = nullptr) : TfrmRadical(owner, parent) {
    edCode = new QLineEdit(this);
    edCode->setObjectName(QStringLiteral("edCode"));
    edCode->setGeometry(100, 20, 120, 22);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setGeometry(100, 50, 200, 22);
    OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) {
      // The program form makes its data module before the shell's creation work.
      DataModule = DataModuleClass()(this, this);
      DataModule->MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
      TfrmRadical::FormCreate(sender);
    });
    resize(360, 120);
  }

  void F2Lookup(TKeyCode& key, QWidget* control) override {
    TLookupCall call{key, control, F2Phase(), {}};
    if (AbortInPhase == F2Phase()) {
      Calls.append(call);
      Abort();
    }
    QVariant result;
    TLookupOptions options;
    options.Params = QVariantList{QStringLiteral("WC01")};
    call.Answer = Brokers->LookupData(QStringLiteral("PURMA"), QStringLiteral("01"), result, options);
    Calls.append(call);
    TfrmRadical::F2Lookup(key, control);
  }
  void F3Lookup(TKeyCode& key, QWidget* control) override { Calls.append({key, control, F2Phase(), {}}); }
  void F4Lookup(TKeyCode& key, QWidget* control) override { Calls.append({key, control, F2Phase(), {}}); }
  void F11Lookup(TKeyCode& key, QWidget* control) override { Calls.append({key, control, F2Phase(), {}}); }

  int AbortInPhase = -1;
  QList<TLookupCall> Calls;
  QLineEdit* edCode;
  QLineEdit* edName;
};

}  // namespace vantor::test
