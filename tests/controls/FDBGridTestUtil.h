// Shared pieces of the data grid tests: a client dataset of suppliers with
// money, Boolean and mapped columns fetched from the in-memory application
// server, a grid bound to it, and helpers to read what the grid painted.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSharedPointer>
#include <memory>

#include "controls/FDBGrid.h"
#include "platform/db/DB.h"
#include "platform/db/wwClientDataSet.h"
#include "util/DbTestUtil.h"

namespace vantor::test {

// ID (key), NAME "供应商 <id>", AMOUNT (id * 37) mod 100 + 0.25, DONE on
// even IDs, KIND 2 on odd IDs and 1 on even ones.
inline TMemoryTable SupplierTable(int rows) {
  TMemoryTable t;
  TPacketFieldDef id;
  id.Name = QStringLiteral("ID");
  id.DataType = ftInteger;
  id.InKey = true;
  TPacketFieldDef name;
  name.Name = QStringLiteral("NAME");
  name.DataType = ftString;
  name.Size = 20;
  TPacketFieldDef amount;
  amount.Name = QStringLiteral("AMOUNT");
  amount.DataType = ftFloat;
  TPacketFieldDef done;
  done.Name = QStringLiteral("DONE");
  done.DataType = ftBoolean;
  TPacketFieldDef kind;
  kind.Name = QStringLiteral("KIND");
  kind.DataType = ftInteger;
  t.Fields = {id, name, amount, done, kind};
  for (int i = 1; i <= rows; ++i)
    t.Rows << QVariantList{i, QStringLiteral("供应商 %1").arg(i), double((i * 37) % 100) + 0.25, i % 2 == 0,
                           i % 2 == 1 ? 2 : 1};
  return t;
}

class TGridFixture : public ::testing::Test {
protected:
  void Open(int rows, int packetRecords = -1) {
    if (grid) grid->SetDataSource(nullptr);
    source.SetDataSet(nullptr);
    server->AddProvider(QStringLiteral("pvdSuppliers"), SupplierTable(rows));
    cds = std::make_unique<TwwClientDataSet>();
    cds->setObjectName(QStringLiteral("cdsMain"));
    cds->SetAppServer(AppServerVariant(server));
    cds->SetProviderName(QStringLiteral("pvdSuppliers"));
    cds->SetPacketRecords(packetRecords);
    cds->Open();
    source.SetDataSet(cds.get());
    if (!grid) {
      grid = std::make_unique<TFDBGrid>();
      grid->resize(520, 300);
      grid->show();
    }
    grid->SetDataSource(&source);
    grid->SetReadOnly(false);
    grid->SetAllowInsert(true);
    QApplication::processEvents();
  }
  void TearDown() override {
    if (grid) grid->SetDataSource(nullptr);
    grid.reset();
  }
  TField* F(const char* name) const { return cds->FieldByName(QString::fromLatin1(name)); }
  int F_Column(const char* name) const { return grid->GridModel()->ColumnOf(QString::fromLatin1(name)); }
  // A cell in viewport coordinates.
  QRect CellRect(int row, int column) const { return grid->visualRect(grid->GridModel()->index(row, column)); }
  // A viewport point in the coordinates of the grid's grab.
  QPoint ViewportPoint(int x, int y) const { return grid->viewport()->mapTo(grid.get(), QPoint(x, y)); }
  // The AMOUNT of every row in the current order, the cursor kept.
  QList<double> Amounts() const {
    QList<double> out;
    for (int r = 0; r < cds->RecordCount(); ++r) {
      TDataSet::TReadScope scope(cds.get(), r);
      out << F("AMOUNT")->AsFloat();
    }
    return out;
  }
  // Whether `part` appears in `shot` with its top left at `at`, pixel for
  // pixel (transparent pixels of the part are not compared).
  static bool ContainsImage(const QImage& shot, const QPoint& at, const QImage& part) {
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x) {
        const QColor want = part.pixelColor(x, y);
        if (want.alpha() == 0) continue;
        if (shot.pixelColor(at.x() + x, at.y() + y).rgb() != want.rgb()) return false;
      }
    return true;
  }
  // A property at the end of a path of object properties ("A.B.C").
  static QVariant ReadPath(QObject* object, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('.'));
    for (int i = 0; object && i + 1 < parts.size(); ++i) object = object->property(parts[i].toLatin1()).value<QObject*>();
    if (!object) return {};
    const QString last = parts.last();
    if (last == QLatin1String("Left")) return qobject_cast<QWidget*>(object)->x();
    if (last == QLatin1String("Top")) return qobject_cast<QWidget*>(object)->y();
    if (last == QLatin1String("Width")) return qobject_cast<QWidget*>(object)->width();
    if (last == QLatin1String("Height")) return qobject_cast<QWidget*>(object)->height();
    if (last == QLatin1String("Visible")) return !qobject_cast<QWidget*>(object)->isHidden();
    if (last == QLatin1String("Enabled")) return qobject_cast<QWidget*>(object)->isEnabled();
    QVariant v = object->property(last.toLatin1());
    if (v.metaType().flags() & QMetaType::IsEnumeration) return v.toInt();
    return v;
  }

  QSharedPointer<TMemoryAppServer> server{new TMemoryAppServer};
  std::unique_ptr<TwwClientDataSet> cds;
  TDataSource source;
  std::unique_ptr<TFDBGrid> grid;
};

}  // namespace vantor::test
