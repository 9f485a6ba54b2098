// TdmSingle: the data module of single-table entry programs, one main
// dataset edited record by record. On top of TdmBase it carries values over
// from the record just saved into the next new one, applies the preset
// values a caller hands in, gives new records the defaults of user-defined
// fields computed by the server, lets the last key field be numbered by the
// server (AutoKey), adds the "MultiSelected" column of the grid's
// multi-selection, sorts on a title click (ascending, descending,
// ascending), checks the base-data rights before a record is modified,
// reports refused rows of an apply, and looks up each record's colour.
//
// Field lists and combo items are matched by whole names and values: a
// field "TJ01" is not in a list holding "TJ010", and a stored value "1" is
// not the item whose value is "10".
#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>

#include "data/BaseCD.h"
#include "data/NameValues.h"
#include "platform/db/DataPacket.h"

class QWidget;

namespace vantor {

class TClientDataSet;
class TUDFFields;

class TdmSingle : public TdmBase {
  Q_OBJECT

public:
  explicit TdmSingle(QObject* owner = nullptr, IDataModuleOwner* form = nullptr);
  ~TdmSingle() override;

  // --- fields ---
  bool AutoKey = false;
  // name = field carried into a new record, value = its last text + " "
  // (a lone blank: nothing to carry).
  TNameValues KeptValues;
  QPointer<TField> SortField;
  QPointer<TField> MultiSelectedField;
  int KeyFieldCount = 0;
  // Two rows: field names, then values (a matrix with any bounds, or a
  // list of two lists).
  QVariant PresetValues;
  QString DefaultIndexFields;
  bool MultiSelectVisible = false;
  QString AutoKeyField;

  // --- overrides ---
  void InitNewRecord() override;
  void SetKeyFields(const QString& text) override;
  bool CanModify() override;
  bool ApplyDataSet(TClientDataSet* dataSet) override;

  // --- added operations, in slot order ---
  virtual void SetAutoKey(bool enabled);
  virtual void ApplyPresetValues();
  virtual QString GetAutoKeyField() const { return AutoKeyField; }
  virtual bool ExportToXlsFile(TDataSet* dataSet, QWidget* form, bool flag);
  virtual void BeforeApplyInsert() {}
  virtual bool ExportToExcel(TDataSet* dataSet, QWidget* form, bool flag);
  virtual bool ExportToExcelFile(TDataSet* dataSet, QWidget* form, bool flag);
  virtual void FetchAll(TDataSet* dataSet);
  // The decimals of the first decimal list (counts 0..10) naming the field.
  virtual int GetListedDecimals(const QString& fieldName, int defaultDecimals);
  // The display text of a stored value edited through a combo box of the
  // form: the text of the item whose stored value it is; else the value.
  virtual void GetComboDisplayText(TDataSet* dataSet, QString& text, const QString& value,
                                   const QString& fieldName);
  virtual void ApplyLocalCurrencyFormats();

  // --- carried-over values ---
  void SetKeptFields(const QString& list);
  void SaveKeptValues();
  void RestoreKeptValues();
  void ClearKeptValues();

  void SortByField(const QString& fieldName);
  void SetMultiSelectVisible(bool show);
  // Defaults of a new record from definitions without related fields.
  void FillUdfDefaults(TDataSet* dataSet, const TUDFFields* definitions);
  void RefreshRecordColour();

  // --- published handlers ---
  void DataModuleCreate();
  void DataModuleDestroy();
  void cdsMainReconcileError(TClientDataSet* dataSet, const TReconcileError& error, TUpdateKind updateKind,
                             TReconcileAction& action);
  void cdsMainBeforeOpen(TDataSet* dataSet);
  void cdsMainAfterScroll(TDataSet* dataSet);

  // Whether a title click may sort by the field.
  static bool IsSortableField(const TField* field);

protected:
  QString LogName() const;
  // Preset fields applied before the others, whatever order the caller
  // gave: those whose rules the other fields' rules depend on.
  virtual QStringList PresetLeadingFields() const { return {}; }
  // The interface's code page ("936" without a converter).
  QString DisplayCodePage() const;

private:
  void CreateMultiSelectedField();
  // The defaults' definitions (those without related fields), read once.
  std::unique_ptr<TUDFFields> udfDefaults_;
  // The grid sees a changed row count: one row forward and back with the
  // data source's events quiet.
  void NudgeGrid();
};

}  // namespace vantor
