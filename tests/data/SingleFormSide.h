// What the single-table data tests share: a form side that resolves field
// names, finds components, records error boxes and answers the grid and
// colour questions from fields a test sets; and a counter service whose
// named procedures a test writes, recording every call.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "data/TestFormSide.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor::test {

class TSingleFormSide : public TTestFormSide {
public:
  bool TitleSortOn() const override { return TitleSort; }
  void ApplyUserDefaults() override {
    ++UserDefaultsCalls;
    if (UserDefaults) UserDefaults();
  }
  TField* ResolveField(const QString& name) override {
    for (TDataSet* ds : Datasets)
      if (ds)
        if (TField* f = ds->FindField(name)) return f;
    return nullptr;
  }
  QObject* FindFormComponent(const QString& name) override {
    for (QObject* o : Components)
      if (o && o->objectName().compare(name, Qt::CaseInsensitive) == 0) return o;
    return nullptr;
  }
  void ShowErrorBox(const QString& text) override { ErrorBoxes << text; }
  bool IsRowSelected(TDataSet* dataSet) const override {
    TField* id = dataSet ? dataSet->FindField(SelectionKey) : nullptr;
    return id && SelectedKeys.contains(id->AsString());
  }
  void MultiSelectedFieldCreated(TField* field) override { CreatedField = field; }
  bool ColourRulesActive() const override { return ColourRules; }
  void ReloadColourRows() override { ++ColourReloads; }

  QList<QPointer<TDataSet>> Datasets;
  QList<QPointer<QObject>> Components;
  bool TitleSort = true;
  int UserDefaultsCalls = 0;
  std::function<void()> UserDefaults;
  QStringList ErrorBoxes;
  QString SelectionKey = QStringLiteral("ID");
  QStringList SelectedKeys;
  QPointer<TField> CreatedField;
  bool ColourRules = false;
  int ColourReloads = 0;
};

// The counter service: each named procedure answers from a function of its
// parameters; an unknown name raises as the server does.
class TCounterService : public TScriptObject {
public:
  using TProcedure = std::function<QVariant(const QVariantList& params)>;
  struct TCall {
    QString Name;
    QVariantList Params;
  };

  TCounterService() {
    Method(QStringLiteral("GETCOUNTER"), [this](QVariantList& a) {
      const QString name = VarToStr(a.value(0));
      const QVariantList params = a.value(1).toList();
      Calls << TCall{name, params};
      const auto it = Procedures.constFind(name.toUpper());
      if (it == Procedures.constEnd())
        throw EOleError(QStringLiteral("no procedure named %1").arg(name));
      return (*it)(params);
    });
  }
  // Procedures by upper-cased name.
  QHash<QString, TProcedure> Procedures;
  QList<TCall> Calls;
  int CallsOf(const QString& name) const {
    int n = 0;
    for (const TCall& c : Calls) n += c.Name.compare(name, Qt::CaseInsensitive) == 0;
    return n;
  }
};

}  // namespace vantor::test
