// The entry form of the entry-form tests: a TfrmBase over the returns table
// of the real application server (provider pvdMain), with a save that posts
// and applies the record the way the single-table level does, and a record of
// the keys that reach the form's own key handler.
#pragma once

#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "forms/BaseCF.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/remote/SocketConnection.h"

#include <QLineEdit>
#include <QList>

namespace vantor::test {

// The returns module: it opens the returns once connected, as a program's does.
class TdmReturns : public TdmBase {
public:
  using TdmBase::TdmBase;
  void AfterConnect() override { OpenMainData(); }
};

class TfrmBaseProbe : public TfrmBase {
  Q_OBJECT

public:
  explicit TfrmBaseProbe(QObject* owner = nullptr, QWidget* parent = nullptr) : TfrmBase(owner, parent) {
    edTJ007 = new QLineEdit(this);
    edTJ007->setObjectName(QStringLiteral("edTJ007"));
    edTJ007->setGeometry(100, 80, 200, 22);
    OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) {
      auto* dm = new TdmReturns(this, this);
      dm->MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
      dm->cdsMain->SetProviderName(QStringLiteral("pvdMain"));
      DataModule = dm;
      TfrmBase::FormCreate(sender);
    });
    // The form's own key handler, after the menu's shortcuts had their turn.
    const TEventHandler shell = OnKeyDown.Save();
    OnKeyDown.Set(QStringLiteral("FormKeyDown"), [this, shell](QObject* sender, TKeyCode& key, TShiftState shift) {
      KeysSeen.append(key);
      TFormKeyEvent saved{QStringLiteral("OnKeyDown")};
      saved.Restore(shell);
      saved(sender, key, shift);
    });
    resize(640, 300);
  }

  // Posts the pending record and applies it; a refused apply leaves the
  // record in the change log and marks the change, as the single-table level
  // does.
  bool DoSave() override {
    ++Saves;
    TClientDataSet* main = MainDataSet();
    if (!main) return false;
    if (main->State() == dsEdit || main->State() == dsInsert) main->Post();
    if (!BaseModule()->ApplyDataSet(main)) {
      ChangeFlag = true;
      return false;
    }
    SetEditState(esBrowse);
    return true;
  }
  // A program's F2: the base decides first whether anything may open.
  void F2Lookup(TKeyCode& key, QWidget* control) override {
    TfrmBase::F2Lookup(key, control);
    if (key == 0) return;
    LookupsOpened.append(control);
  }
  bool DoQuery() override {
    ++Queries;
    return true;
  }
  TClientDataSet* Main() const { return MainDataSet(); }

  QLineEdit* edTJ007;
  QList<TKeyCode> KeysSeen;
  QList<QWidget*> LookupsOpened;
  int Saves = 0;
  int Queries = 0;
};

}  // namespace vantor::test
