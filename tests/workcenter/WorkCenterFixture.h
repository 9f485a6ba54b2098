// The work centre's tests run against the real application server in this
// process: a throwaway suite folder (its client ini names 127.0.0.1) with
// the demo company database DEMO made by mkdemo, plus a few rows of their
// own: supplier WC01, item WCI1 (个, 箱 of 10), and rights on the test
// program WCPROBE (ADMIN may run it, group G02 may not, group G01 has no
// row) and on BROKEN (ADMIN may run it; its module file is not a library).
#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include "data/TestFormSide.h"
#include "util/TempSuite.h"
#include "workcenter/WorkCenterManager.h"

namespace vantor {
class TBrokers;
class TDataSet;
class TField;
}  // namespace vantor

namespace vantor::test {

// A program form whose user holds every right; fields resolve in Main.
struct TModuleFormSide : TTestFormSide {
  TModuleFormSide() {
    AllRights = true;
    Handle = 0;
    Product = 1;
  }
  TField* ResolveField(const QString& name) override;
  TDataSet* Main = nullptr;
};

class WorkCenterTest : public ::testing::Test {
protected:
  WorkCenterTest();
  void SetUp() override;

  // A manager with its own in-process server objects, logged in as user.
  QSharedPointer<TWorkCenterManager> Manager(const QString& user = QStringLiteral("ADMIN"),
                                             const QString& language = QStringLiteral("CHS"),
                                             const QString& database = QStringLiteral("DEMO"));
  // The broker of the returns program logged in as user on DEMO through a
  // fresh manager, its services attached and the system parameters read.
  void LogIn(TBrokers& brokers, QSharedPointer<TWorkCenterManager>& manager,
             const QString& user = QStringLiteral("ADMIN"));
  // A first value of a direct query of DEMO.db.
  QVariant Scalar(const QString& sql);
  // Everything written to the suite's alert log under the work centre's name today.
  QString AlertLogText() const;

  TTempSuite suite_;
};

}  // namespace vantor::test
