// A PostgreSQL server through Qt's PostgreSQL driver, for several application
// servers sharing one database. A cursor's result is held whole by the client
// library, so other statements can run on the connection while it is read.
#pragma once

#include "platform/provider/SqlBackend.h"

namespace vantor {

class TPostgresBackend : public TSqlBackend {
public:
  explicit TPostgresBackend(TSqlConnectParams params) : TSqlBackend(std::move(params)) {}

  QSqlQuery PrepareCursor(const QString& sql) override;
  QList<TSqlColumn> TableColumns(const QString& table) override;
  QString QuoteIdentifier(const QString& name) const override;

protected:
  QString DriverName() const override { return QStringLiteral("QPSQL"); }
  void SetUp(QSqlDatabase& db) const override;
  void AfterOpen() override;
  // Rules an apply checks across rows (no line returned beyond what it
  // brought in) hold only if two batches cannot both read the state before
  // the other's change: the second to commit fails instead, and is refused.
  QString BeginStatement() const override {
    return QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE");
  }
  QString DescribeTarget() const override;
};

}  // namespace vantor
