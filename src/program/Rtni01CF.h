// TfrmRtni01: the window of the subcontract inspection returns. On the
// single-table entry form it lays out a return's fields on the first page,
// makes the program's data module, opens the lookups behind F2 (supplier,
// source line by source kind, date, phrase), checks the returned
// quantities against what is still open before saving, has the server
// settle the source line on insert, modify and delete, and prints the
// current return through the report program.
//
// The units: Rtni01CF.cpp (creation, controls and their layout, the
// settings), Rtni01CFRecords.cpp (lookups, add, modify, save, delete, print
// and the Enter key).
#pragma once

#include "forms/SingleCF.h"
#include "program/Rtni01CD.h"

class QPlainTextEdit;

namespace vantor {

class TQxBtnDBCombo;
class TQxBtnDBEdit;
class TQxDBComboBox;
class TQxDBEdit;

class TfrmRtni01 : public TfrmSingle, public IRtni01Owner {
  Q_OBJECT
  // What the window hands back to a modal caller; published so that a
  // caller's script (and the customisation document) reaches it by name.
  Q_PROPERTY(QVariant ReturnValue MEMBER ReturnValue)

public:
  static constexpr const char* kVersion = "880624-0.00.01";

  explicit TfrmRtni01(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TfrmRtni01() override;

  // --- components of the first page, in tab order ---
  TQxDBComboBox* cboTJ009;
  TQxBtnDBCombo* edTJ001;
  TQxDBEdit* txtTJ001C;
  TQxDBEdit *edTJ101C, *edTJ102C;
  TQxBtnDBCombo* edTJ002;
  TQxDBEdit *edTJ003, *edTJ004, *edTJ103C;
  TQxBtnDBEdit* edTJ005;
  TQxDBEdit *edTJ009C, *edTJ006, *edTJ104C;
  TQxBtnDBEdit* edTJ007;
  TQxDBEdit *edTJ105C, *edTJ106C, *edTJ008, *edTJ107C, *edTJ108C;
  QPlainTextEdit* Memo1;
  TQxDBComboBox* cboTJ009G;

  // --- fields ---
  bool UnitConvertOnValue = false;

  // --- virtual operation added ---
  virtual bool BuildPrintRequest(QVariant& request, QVariant& options);

  // --- overrides ---
  TDataModuleClass DataModuleClass() const override;
  void F2Lookup(TKeyCode& key, QWidget* control) override;
  void AfterInit() override;
  void LoadClientConfig() override;
  bool DoAdd(bool keep) override;
  bool DoModify() override;
  bool DoDelete(bool confirm) override;
  bool DoPrint() override;
  bool DoSave() override;
  bool CheckRequired(TDataSet* dataSet) override;
  // The source kind is closed with the key fields in modify state.
  void ShowState(int code) override;
  // The source-kind captions follow the record shown, not only a change of
  // its kind: an arrival return browsed after a receipt names its arrival.
  void AfterScrollRights(TDataSet* dataSet) override;

  // --- IRtni01Owner ---
  bool UnitConvertOn() const override { return UnitConvertOnValue; }
  void SetUnitConvertOn(bool on) override { UnitConvertOnValue = on; }
  void SourceKindChanged(bool receipt) override;
  void PackageEntryChanged(bool readOnly) override;

  // --- published handlers ---
  void FormCreate(QObject* sender);
  void FormKeyPress(QObject* sender, QChar& key);

  TdmRtni01* ReturnModule() const;

private:
  void CreateControls();
  void ApplyPackageLayout();
  // The captions of the record's source kind.
  void ShowSourceKind();
  // " TI001 = '…' AND TI002 = '…' AND TI003 = '…'": the source line.
  QString SourceLineCondition() const;
  void SettleSourceLine(const QString& rule);
  void ReportPrintFailure(int answer);
};

}  // namespace vantor
