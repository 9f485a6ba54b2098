// TdmRtni01: the data module of the subcontract inspection returns. A
// return names the supplier, one source line (a line of a subcontract
// receipt, TJ009 "1", or of a subcontract arrival, any other kind), the
// return date, the quantity and package quantity returned and a remark.
// Entering the source line fills the line's item, quantities and units and
// the quantities still open for return on the return date; every quantity
// typed afterwards is checked against them, and a quantity is converted
// into packages (and back) for items sold by fixed weight.
//
// The earlier key fields clear the later ones: TJ009 clears TJ002, TJ002
// clears TJ003, TJ003 clears TJ004. A rule that refuses shows the server's
// coded message and ends in the silent abort.
//
// The source-line key sent to the server is always [TJ005, TJ002, TJ003,
// TJ004]: the open quantities depend on the return date, because returns
// dated earlier have taken their share.
//
// Source-line lookups and quantities are in Rtni01CDSource.cpp, the checks
// before saving and the print request in Rtni01CDChecks.cpp.
#pragma once

#include <QString>
#include <QVariant>

#include "data/SingleCD.h"

namespace vantor {

// What the return module needs of its own form beyond IDataModuleOwner. The
// form implements it beside that interface; a form without it leaves the
// conversion switch off and the captions and controls alone.
class IRtni01Owner {
public:
  virtual ~IRtni01Owner() = default;

  // The unit-conversion switch: true once adding or modifying has started.
  virtual bool UnitConvertOn() const = 0;
  virtual void SetUnitConvertOn(bool on) = 0;
  // The source kind changed: the captions of TJ002, TJ104C, TJ105C and
  // TJ107C switch between the receipt and the arrival lines of the form's
  // caption list.
  virtual void SourceKindChanged(bool receipt) = 0;
  // TJ008's edit control follows the field: no tab stop and the button-face
  // colour when read-only, a tab stop and the window colour otherwise.
  virtual void PackageEntryChanged(bool readOnly) = 0;
};

class TdmRtni01 : public TdmSingle {
  Q_OBJECT

public:
  explicit TdmRtni01(QObject* owner = nullptr, IDataModuleOwner* form = nullptr);
  ~TdmRtni01() override;

  // True while cdsMainTJ004Validate fills the record from the source line:
  // the proposed quantities are then not checked against the open ones.
  QVariant FillingSourceLine = false;

  // --- overrides ---
  void InitNewRecord() override;

  // --- published handlers ---
  // Binds this module's handler of that name, else an inherited one, to the
  // event it serves; false for a name that is no handler.
  bool BindHandler(TField* field, const QString& handlerName);
  static QStringList HandlerNames();

  void cdsMainTJ001SetText(TField* field, const QString& text);
  void cdsMainTJ001Validate(TField* field);
  void cdsMainTJ002Validate(TField* field);
  void cdsMainTJ003Validate(TField* field);
  void cdsMainTJ004Validate(TField* field);
  void cdsMainTJ005Validate(TField* field);
  void cdsMainTJ006Validate(TField* field);
  void cdsMainTJ008Validate(TField* field);
  void cdsMainTJ009Validate(TField* field);
  void cdsMainAfterScroll(TDataSet* dataSet);

  // TJ008 is read-only exactly when the source line has no package unit.
  void UpdatePackageEntry();

  // --- source line ---
  // Whether the current record's source is a receipt line (TJ009 "1").
  bool IsReceiptSource() const;
  // The source table and lookup kind: "MOCTI" "09" or "MOCCD" "02".
  QString SourceTable() const;
  QString SourceKind() const;
  // [TJ005, TJ002, TJ003, TJ004] as texts.
  QVariantList SourceKey() const;
  // Asks the server again what is open on the source line at the return
  // date and puts it into TJ006C and TJ008C; the quantities themselves are
  // left alone. False when the line is not found or the answer ends before
  // the open quantities (nothing changes then).
  bool RefreshOpenQuantities();

  // --- before saving ---
  // The record rules checked before a post, after the framework's own: in
  // add state the source line must exist and no return of the same line
  // and date may exist. False after the refusing message.
  bool CheckBeforeSave();
  // The quantities against the open ones ("100033", "100397"), numbers
  // within 1e-10 counting as equal. False after the refusing message.
  bool CheckReturnQuantities();

  // --- printing ---
  // The report program's request for the current record: request [user,
  // company, report program, window handle], options [preview, [TJ002,
  // TJ003, TJ004, TJ005]]. A value in autoKeyValue stands in for the
  // server-numbered key field while a record is being added.
  bool BuildPrintRequest(const QString& reportProgram, qint64 windowHandle, bool preview, QVariant& request,
                         QVariant& options, const QVariant& autoKeyValue = QVariant()) const;

protected:
  // A host's source line is found among the lines of its kind and its open
  // quantity depends on the return date: kind and date go first.
  QStringList PresetLeadingFields() const override { return {QStringLiteral("TJ009"), QStringLiteral("TJ005")}; }
  IRtni01Owner* ReturnForm() const;
  TField* Field(const char* name) const;
  QString Text(const char* name) const;
  // SetFieldText, which runs the target's own validation.
  void Set(const char* name, const QString& text);
  bool SourceKeyComplete() const;
  // The display labels of the fields joined by "+", then one blank.
  QString JoinedLabels(std::initializer_list<const char*> names) const;
  bool PackagesEnabled() const;
  // Whether the user can change TJ008: package entry is on and the source
  // line has a package unit.
  bool PackageEntryOpen() const;

private:
  void CreatePersistentFields();
  // What the server tells of the source line at the return date.
  enum class TOpenAnswer { NotFound, TooShort, Taken };
  // Asks for the source line at the return date and, when the answer
  // reaches them, puts its open quantities into TJ006C and TJ008C.
  TOpenAnswer ReadOpenQuantities();
  // The question the source line's open quantities answer: table, kind and
  // [TJ005, TJ002, TJ003, TJ004].
  QVariantList SourceQuestion() const { return {SourceTable(), SourceKind(), SourceKey()}; }
  // The question whose answer TJ006C and TJ008C hold for this record; asked
  // again only when the line or the date changed.
  QVariantList answered_;
  // "UnitConvert" of a quantity into the other unit, written into target
  // with the conversion switch off meanwhile.
  void ConvertUnits(const char* quantity, const char* fromUnit, const char* toUnit, const char* target);
};

}  // namespace vantor
