// The form side of the data tests, without a window: what the broker and
// the data module ask of their owner form, answered from fields a test sets.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "data/BrokerOwner.h"
#include "data/DataModuleOwner.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"

namespace vantor::test {

class TTestFormSide : public IBrokerOwner, public IDataModuleOwner {
public:
  QWidget* DialogOwner() override { return nullptr; }
  qint64 WindowHandle() const override { return Handle; }
  QString Caption() const override { return QStringLiteral("委外验退[DEMO]"); }
  const TCodeConverter* Converter() const override { return Conv; }
  int F2Phase() const override { return Phase; }
  void SetF2OpenParams(const QVariant& params) override { OpenParams = params; }
  QVariant F2ReturnValue() const override { return ReturnValue; }
  bool HasRight(int element) const override { return AllRights || Rights.contains(element); }
  int ProductKind() const override { return Product; }
  void AfterMessage() override { ++Messages; }
  quint8 EditState() const override { return State; }
  bool CheckRequired(TDataSet* /*dataSet*/) override {
    ++RequiredChecks;
    return RequiredAnswer;
  }
  void AfterScrollRights(TDataSet* /*dataSet*/) override {
    ++ScrollRightsCalls;
    if (ScrollRightsFail) throw EDatabaseError(QStringLiteral("rights unavailable"));
  }

  const TCodeConverter* Conv = nullptr;
  qint64 Handle = 4711;
  int Phase = 0;
  QVariant OpenParams, ReturnValue;
  QList<int> Rights;
  bool AllRights = false;
  int Product = 2;
  int Messages = 0;
  quint8 State = 0;
  bool RequiredAnswer = true;
  int RequiredChecks = 0;
  bool ScrollRightsFail = false;
  int ScrollRightsCalls = 0;
};

// An automation object whose members a test writes.
class TScriptObject : public TDispatchObject {
public:
  using TDispatchObject::Method;
  using TDispatchObject::Property;
};

}  // namespace vantor::test
