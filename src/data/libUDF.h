// User-defined fields whose value the server computes from other fields of
// the record (their related fields). A company keeps the definitions in the
// administration tables; each names the user-defined field, the key the
// server computes it by, and the related fields whose texts it is given.
//
// Two uses: the definitions without related fields give a new record its
// defaults (the single-table data module), and the definitions with related
// fields are hooked to those fields so that a change recomputes them (the
// single-table form keeps that hooked collection for its lifetime).
//
// A server that fails to compute a value is written to the alert log and
// answers nothing, so the field keeps its value and the record can still be
// saved. Rules that reach each other through their fields stop at the first
// rule already being computed instead of recursing.
#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DBEvents.h"

namespace vantor {

class IDataModuleOwner;
class TBrokers;
class TDataSet;
class TField;
class TUDFRelatedFields;
class TUDFFields;

// The change handler a field carries (what TField::OnChange holds).
using TFieldNotify = std::function<void(TField*)>;

class TUDFRelatedField {
public:
  explicit TUDFRelatedField(TUDFRelatedFields* collection) : collection_(collection) {}

  // The field's own OnChange, kept while the form's handler stands in it.
  TEventHandler OnChange;
  // The field the form resolved the name to; null when it has none.
  QPointer<TField> Field;
  QString FieldName;

  TUDFRelatedFields* Collection() const { return collection_; }
  int Index() const;
  // Runs the kept OnChange, when there is one.
  void CallSavedOnChange(TField* sender) const;

private:
  TUDFRelatedFields* collection_;
};

class TUDFRelatedFields {
public:
  TUDFRelatedFields() = default;
  TUDFRelatedFields(const TUDFRelatedFields&) = delete;
  TUDFRelatedFields& operator=(const TUDFRelatedFields&) = delete;

  TUDFRelatedField* Add();
  TUDFRelatedField* Items(int index) const { return items_.at(size_t(index)).get(); }
  int Count() const { return int(items_.size()); }
  int IndexOf(const TUDFRelatedField* item) const;
  // The first item bound to that field; null when none is.
  TUDFRelatedField* FindByField(const TField* field) const;

private:
  std::vector<std::unique_ptr<TUDFRelatedField>> items_;
};

class TUDFField {
public:
  explicit TUDFField(TUDFFields* collection) : collection_(collection) {}

  QString FieldName;  // the user-defined field (TL006)
  QString Key;        // what the server computes it by (TL013)
  TUDFRelatedFields& RelatedFields() { return related_; }
  const TUDFRelatedFields& RelatedFields() const { return related_; }
  TUDFFields* Collection() const { return collection_; }

private:
  TUDFFields* collection_;
  TUDFRelatedFields related_;
};

class TUDFFields {
public:
  TUDFFields() = default;
  // Puts the kept handlers back into the hooked fields that still exist.
  ~TUDFFields();
  TUDFFields(const TUDFFields&) = delete;
  TUDFFields& operator=(const TUDFFields&) = delete;

  TUDFField* Add();
  TUDFField* Items(int index) const { return items_.at(size_t(index)).get(); }
  int Count() const { return int(items_.size()); }

  // Saves each resolved related field's OnChange in its items and puts the
  // handler in its place. A field related to several definitions is hooked
  // once; every item of it keeps the field's own handler.
  void Hook(const TFieldNotify& handler);
  // Puts the kept handlers back.
  void Unhook();
  bool Hooked() const { return !hooked_.isEmpty(); }

  // What the form's change handler does for a changed field: the field's
  // own kept OnChange runs first; then, for a field of the main dataset,
  // every definition depending on it is computed by the server and written
  // into its field of the main dataset. The first value a field refuses
  // shows "000032" once for the whole change, including the changes it
  // sets off; a definition already being computed further up the chain is
  // not computed again.
  void ApplyRules(TField* changed, TDataSet* mainDataSet, TBrokers* brokers);

private:
  std::vector<std::unique_ptr<TUDFField>> items_;
  QList<QPointer<TField>> hooked_;
  // The change now running: definitions being computed, and whether its
  // failure has been reported.
  QSet<const TUDFField*> computing_;
  int depth_ = 0;
  bool reported_ = false;
};

// " SELECT TL006,TL013,TL012 ..." for one program and page; Mode "Y" keeps
// the definitions with related fields, "N" those without, others all.
QString UdfDefinitionQuery(const QString& programId, const QString& page, const QString& mode);

// The definitions of a program's page, each related name resolved through
// the form (a name it cannot resolve stays without field). An empty
// collection when the broker has no counter service or the server fails
// (the failure goes to the alert log). The caller owns the result.
std::unique_ptr<TUDFFields> LoadUdfDefinitions(TBrokers* brokers, IDataModuleOwner* form,
                                               const QString& programId, const QString& page,
                                               const QString& mode);
// The definitions with related fields, hooked to the form's handler.
std::unique_ptr<TUDFFields> HookRelatedFields(TBrokers* brokers, IDataModuleOwner* form,
                                              const QString& programId, const QString& page,
                                              const TFieldNotify& handler);

// The server's value for a definition key and the related values in order.
// False when the answer holds no value (empty, not an array, or the server
// failed, which is written to the alert log); value is then empty.
bool QueryUdfData(TBrokers* brokers, const QString& key, const QVariantList& values, QString& value);
// The same for a definition: each related item gives its field's text or,
// without a field, its name's value in overrides (NAME=VALUE lines; empty
// when absent).
bool QueryUdfValue(TBrokers* brokers, const TUDFField* definition, const QStringList& overrides, QString& value);

// The text the user sees when a user-defined field refuses its value.
QString UdfErrorText(const TField* field);

}  // namespace vantor
