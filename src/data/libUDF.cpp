// User-defined fields computed by the server: loading, hooking, computing.
#include "data/libUDF.h"

#include "data/Brokers.h"
#include "data/DataModuleOwner.h"
#include "language/LanguageController.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/os/Format.h"
#include "platform/os/SysUtils.h"
#include "platform/variant/Variants.h"
#include "support/LibVCLs.h"

namespace vantor {

namespace {

// Prefix of every alert-log entry written here; each call site appends its own suffix ("-161",
// "-214") so entries can be told apart.
const QString kLogName = QStringLiteral("Class libUDF");

// Only a one-dimensional array becomes a list; a scalar, null or matrix answer gives an empty
// list, so loops over a bad answer run zero times.
QVariantList ListOf(const QVariant& v) {
  return VarIsArray(v) && !VarIsMatrix(v) ? v.toList() : QVariantList();
}

// Counts a change and the changes it sets off as one, also when one raises.
class TDepthScope {
public:
  // The counter rises on entry and falls in the destructor, so it comes back down even when a
  // handler throws; a depth of 1 marks the outermost change.
  explicit TDepthScope(int& depth) : depth_(depth) { ++depth_; }
  ~TDepthScope() { --depth_; }
  TDepthScope(const TDepthScope&) = delete;
  TDepthScope& operator=(const TDepthScope&) = delete;

private:
  int& depth_;
};

}  // namespace

// --- the collections ------------------------------------------------------------------

int TUDFRelatedField::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

// The kept function is stored type-erased; only a TFieldNotify is called, and a handler of any
// other type is skipped without error.
void TUDFRelatedField::CallSavedOnChange(TField* sender) const {
  if (!OnChange.Assigned()) return;
  if (const auto* fn = std::any_cast<TFieldNotify>(&OnChange.Function)) (*fn)(sender);
}

TUDFRelatedField* TUDFRelatedFields::Add() {
  items_.push_back(std::make_unique<TUDFRelatedField>(this));
  return items_.back().get();
}

int TUDFRelatedFields::IndexOf(const TUDFRelatedField* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return int(i);
  return -1;
}

// The null check matters: unresolved items hold a null Field, and without it a null argument would
// match the first of them.
TUDFRelatedField* TUDFRelatedFields::FindByField(const TField* field) const {
  if (!field) return nullptr;
  for (const auto& item : items_)
    if (item->Field == field) return item.get();
  return nullptr;
}

TUDFFields::~TUDFFields() { Unhook(); }

TUDFField* TUDFFields::Add() {
  items_.push_back(std::make_unique<TUDFField>(this));
  return items_.back().get();
}

void TUDFFields::Hook(const TFieldNotify& handler) {
  // A field related to several definitions keeps its own handler in every
  // item; taking the second copy after the first hook would keep the form's
  // handler instead, and calling it would call itself.
  QHash<const TField*, TEventHandler> own;
  for (const auto& definition : items_) {
    TUDFRelatedFields& related = definition->RelatedFields();
    for (int i = 0; i < related.Count(); ++i) {
      TUDFRelatedField* item = related.Items(i);
      TField* field = item->Field;
      if (!field) continue;
      if (!own.contains(field)) {
        own.insert(field, field->OnChange.Save());
        field->OnChange.Set(QStringLiteral("ApplyUdfRule"), handler);
        // Each field is recorded once, so Unhook restores it once, even when several definitions
        // relate to it.
        hooked_ << field;
      }
      // Every item of the field gets the same saved handler, including the first, which is why
      // Unhook and ApplyRules may stop at the first item found.
      item->OnChange = own.value(field);
    }
  }
}

void TUDFFields::Unhook() {
  // A QPointer becomes null when its field is destroyed, so fields that are gone are skipped
  // rather than touched.
  for (const QPointer<TField>& field : std::as_const(hooked_)) {
    if (!field) continue;
    for (const auto& definition : items_)
      if (TUDFRelatedField* item = definition->RelatedFields().FindByField(field)) {
        field->OnChange.Restore(item->OnChange);
        break;
      }
  }
  // Clearing makes Hooked() false and a second Unhook, such as the destructor's after an explicit
  // call, does nothing.
  hooked_.clear();
}

// Runs in two stages: the changed field's own kept handler, then, only for fields of the main
// dataset, the server recomputation of every definition that lists the field.
void TUDFFields::ApplyRules(TField* changed, TDataSet* mainDataSet, TBrokers* brokers) {
  if (!changed) return;
  for (const auto& definition : items_)
    if (const TUDFRelatedField* item = definition->RelatedFields().FindByField(changed)) {
      // Stopping at the first match runs a field's own handler once, even if several definitions
      // list it.
      item->CallSavedOnChange(changed);
      break;
    }
  if (!mainDataSet || changed->DataSet() != mainDataSet || items_.empty()) return;

  const TDepthScope depth(depth_);
  // Nested calls come from SetFieldText below, which fires the hooked handler of the target field;
  // they run at depth 2 or more and share the outermost change's flag.
  if (depth_ == 1) reported_ = false;
  for (const auto& holder : items_) {
    const TUDFField* definition = holder.get();
    // Example: A depends on X and writes Y, B depends on Y and writes X; changing X computes A,
    // writing Y computes B, writing X finds A in computing_ and stops.
    if (!definition->RelatedFields().FindByField(changed) || computing_.contains(definition)) continue;
    computing_.insert(definition);
    // The guard removes the definition on every way out of the iteration: continue, normal end or
    // exception.
    struct TLeave {
      QSet<const TUDFField*>& set;
      const TUDFField* item;
      ~TLeave() { set.remove(item); }
    } leave{computing_, definition};

    QString value;
    if (!QueryUdfValue(brokers, definition, {}, value)) continue;
    TField* target = mainDataSet->FindField(definition->FieldName);
    if (!target) continue;
    try {
      SetFieldText(target, value, true);
    } catch (const std::exception&) {
      // Only the first refused value of the whole change shows the message; later failures are
      // silently skipped.
      if (reported_) continue;
      reported_ = true;
      if (brokers) brokers->ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000032"), {UdfErrorText(target)});
    }
  }
}

// --- loading ------------------------------------------------------------------------------

QString UdfDefinitionQuery(const QString& programId, const QString& page, const QString& mode) {
  // The mode filters on TL012, the related-field list: "Y" keeps rows that have one, "N" rows that
  // have none.
  QString condition;
  if (mode == QLatin1String("Y"))
    condition = QStringLiteral(" TL012 <> '' ");
  else if (mode == QLatin1String("N"))
    condition = QStringLiteral(" TL012 = '' ");
  else
    condition = QStringLiteral(" 1=1 ");
  return QStringLiteral(" SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON TK001 = TL001 "
                        "AND TL010 = 'Y'  WHERE ") +
         condition + QStringLiteral(" AND TK003 = 'Y' AND TL005 = ") + QuotedStr(page) +
         QStringLiteral(" AND TL003 = ") + QuotedStr(programId) + QStringLiteral(" ORDER BY TL011 ");
}

std::unique_ptr<TUDFFields> LoadUdfDefinitions(TBrokers* brokers, IDataModuleOwner* form,
                                               const QString& programId, const QString& page,
                                               const QString& mode) {
  auto fields = std::make_unique<TUDFFields>();
  if (!brokers) return fields;
  QVariant answer;
  try {
    answer = brokers->GetCounter(QStringLiteral("SimpleSql"),
                                 QVariantList{UdfDefinitionQuery(programId, page, mode),
                                              QStringLiteral("TL006,TL013,TL012"), brokers->DatabaseName,
                                              QStringLiteral("N")});
  } catch (const EAbort&) {
    // An abort is passed on to the caller; any other failure is logged and yields an empty
    // collection instead of an exception.
    throw;
  } catch (const std::exception& e) {
    WriteAlertLog(kLogName + QStringLiteral("-161"),
                  QStringLiteral("%1 %2: %3").arg(programId, page, ExceptionMessage(e)), QStringLiteral("D"));
    return fields;
  }
  // Each row is expected as [TL006, TL013, TL012]; rows that are not arrays or are empty are
  // skipped.
  for (const QVariant& rowValue : ListOf(answer)) {
    const QVariantList row = ListOf(rowValue);
    if (row.isEmpty()) continue;
    TUDFField* definition = fields->Add();
    definition->FieldName = VarToStr(row.value(0));
    definition->Key = VarToStr(row.value(1));
    // Definitions without related fields carry an empty list: no item.
    for (const QString& part : VarToStr(row.value(2)).split(QLatin1Char(';'))) {
      const QString name = part.trimmed();
      if (name.isEmpty()) continue;
      TUDFRelatedField* item = definition->RelatedFields().Add();
      item->FieldName = name;
      // A name the form cannot resolve keeps a null Field; QueryUdfValue then takes its value from
      // overrides.
      item->Field = form ? form->ResolveField(name) : nullptr;
    }
  }
  return fields;
}

std::unique_ptr<TUDFFields> HookRelatedFields(TBrokers* brokers, IDataModuleOwner* form,
                                              const QString& programId, const QString& page,
                                              const TFieldNotify& handler) {
  std::unique_ptr<TUDFFields> fields = LoadUdfDefinitions(brokers, form, programId, page, QStringLiteral("Y"));
  fields->Hook(handler);
  return fields;
}

// --- computing ------------------------------------------------------------------------------

bool QueryUdfData(TBrokers* brokers, const QString& key, const QVariantList& values, QString& value) {
  // Cleared first so that every false return leaves value empty.
  value.clear();
  if (!brokers) return false;
  QVariant answer;
  try {
    answer = brokers->GetCounter(QStringLiteral("QueryUDFData"),
                                 QVariantList{key, QString(), brokers->DatabaseName, QStringLiteral("N"),
                                              QVariant(values)});
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // The record must stay savable: the value is left as it is.
    WriteAlertLog(kLogName + QStringLiteral("-214"), QStringLiteral("QueryUDFData %1: %2").arg(key, ExceptionMessage(e)),
                  QStringLiteral("D"));
    return false;
  }
  const QVariantList rows = ListOf(answer);
  // The value is the first column of the first row; an empty or non-array first row counts as no
  // answer.
  if (rows.isEmpty() || !VarIsArray(rows.first())) return false;
  const QVariantList first = ListOf(rows.first());
  if (first.isEmpty()) return false;
  value = VarToStr(first.first());
  return true;
}

// Values follow the related items' order. Example: item "qty" unresolved, overrides "QTY=5":
// prefix "qty=" matches case-insensitively, giving "5"; no matching line gives "".
bool QueryUdfValue(TBrokers* brokers, const TUDFField* definition, const QStringList& overrides, QString& value) {
  value.clear();
  if (!definition) return false;
  QVariantList values;
  const TUDFRelatedFields& related = definition->RelatedFields();
  for (int i = 0; i < related.Count(); ++i) {
    const TUDFRelatedField* item = related.Items(i);
    if (item->Field) {
      values << item->Field->Text();
      continue;
    }
    QString given;
    const QString prefix = item->FieldName + QLatin1Char('=');
    for (const QString& line : overrides)
      if (line.startsWith(prefix, Qt::CaseInsensitive)) {
        given = line.mid(prefix.size());
        break;
      }
    values << given;
  }
  return QueryUdfData(brokers, definition->Key, values, value);
}

QString UdfErrorText(const TField* field) {
  // The fallback text holds a %s placeholder that Format fills with the field's display label, or
  // with an empty string for a null field.
  const QString text = GetLangMessage(dtClient, QStringLiteral("TfrmSingle"), QStringLiteral("sUDFError"),
                                      QStringLiteral("自定义栏位(%s)赋值错误，可能是类型不匹配！！"));
  return Format(text, {field ? field->DisplayLabel() : QString()});
}

}  // namespace vantor
