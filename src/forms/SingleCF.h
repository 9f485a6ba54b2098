// TfrmSingle: the entry form of programs that edit one table. Above the
// entry-form base it lays out a page control: the record's field pages, the
// user-defined-field page and a browse page with a grid of the fetched
// records. It saves and cancels, queries through the query-by-example form,
// acts on the host's run mode each time it is shown, moves between pages by
// keys, saves on Enter at the last control, and opens the calculator on the
// numeric keys of a number field.
//
// The browse tools around the grid (links, saved conditions, the colour
// filter, print and voucher menus, export, batch print, options,
// attachments, data import) hang on the virtual operations declared here;
// until a program or a later level fills them in, they report that the tool
// is missing instead of failing.
//
// The units: SingleCF.cpp (creation, components, life, show and run modes),
// SingleCFRecords.cpp (add, modify, save, cancel, delete, query, required
// fields), SingleCFRights.cpp (command enabling, state, pages and their
// rights), SingleCFKeys.cpp (page keys, Enter, the calculator),
// SingleCFUdf.cpp (user-defined fields), SingleCFBrowse.cpp (the grid and
// the browse-tool hooks).
#pragma once

#include "forms/BaseCF.h"
#include "query/QBEOwner.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class QFrame;
class QMenu;

namespace vantor {

class TdmSingle;
class TExtPageControl;
class TField;
class TQBEForm;
class TQxBtnDBEdit;
class TQxDBComboBox;
class TTabSheet;
class TUDFFields;

class TfrmSingle : public TfrmBase, public IQBEOwner {
  Q_OBJECT

public:
  explicit TfrmSingle(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TfrmSingle() override;

  // --- components ---
  TToolButton *btnOK, *btnCancel;
  QFrame* pnlHead;
  TExtPageControl* pgHead;
  TTabSheet *tbsHead1, *tbsUDF, *tbsBrowse;
  TFDBGrid* gdHead = nullptr;  // the event filter runs before the grid exists
  QList<TQxBtnDBEdit*> UdfEdits;     // edUDF01..edUDF12, edUDF51..edUDF62
  QList<TQxDBComboBox*> UdfCombos;   // cboUDF01..cboUDF12
  TMenuItem *miPreview, *miPrint, *miVoucherFormats, *N1, *miOK, *miCancel;
  TMenuItem *miExport, *miTable2Excel, *miTable2Excel2;
  TMenuItem *P1, *miBBPrint, *mmm, *miBBSelectAll, *miBBUnSelectAll;
  TMenuItem *miTools, *miCacl, *miOptions;
  TMenuItem *mnCondition, *pmColorCondition, *popOpenPickWin;

  // --- fields ---
  bool AttachmentsOn = false;
  QStringList AttachmentKeys;  // sorted
  QString DefaultFormatField;
  bool CloseAfterShow = false;
  QString KeyFieldValue;
  QString AttachmentKeyText;
  QPointer<QWidget> FirstModifyControl, FirstAddControl;
  QPointer<QWidget> LastControl;
  QStringList PageEndControls;
  QPointer<QWidget> PreviousPage;
  QString LinkFields;
  bool OverLink = false;
  bool OpenedWithParam = false;
  bool ColourManage = false;
  bool TitleSortOn = false;
  std::unique_ptr<TUDFFields> UdfRules;
  TToolButton *ColourButton, *CalcButton;

  // --- virtual operations added, in slot order ---
  virtual void ChangePage(QObject* sender);
  virtual TField* FindMainField(const QString& table, const QString& field);
  virtual void ShowAttachments();
  virtual bool HasAttachment();
  virtual void LoadAttachmentKeys();
  virtual void RequireComboFields();
  virtual void UpdateBatchMenu() {}
  virtual bool QueryUdfValue(const QString& rule, const QStringList& values, QString& text);
  virtual void ApplyUdfRule(TField* changed);
  virtual TField* FindQualifiedField(const QString& qualifiedName);
  virtual void ApplyColourFilter();
  virtual void SelectColourCondition(TMenuItem*) {}
  virtual void BeforeRunMode() {}
  virtual void AddWithValues(const QVariant& values);
  virtual void ModifyWithValues(const QVariant& values);
  virtual bool FollowLink(TFDBGrid*, TDataSet*) { return false; }
  virtual void RunSavedCondition(TMenuItem*) {}
  virtual bool GetPrintSetting(const QString& program, const QString& key, QVariant& out);
  virtual bool GetPrintDefaults(const QString& program, const QString& key, QVariant& out);
  virtual void BuildPrintFields() {}
  virtual void GetDefaultFormatKey(QString& key);
  virtual void FillVoucherMenu(TMenuItem*, bool) {}
  virtual void ImportData(const QString& xml);
  virtual void CreateColourRules(const QString&) {}
  virtual void GetNextDocumentNo(QString& out) { out.clear(); }

  // --- overrides ---
  void AfterShow() override;
  void AfterLogin() override;
  void AfterInit() override;
  void LoadClientConfig() override;
  void ApplyUserSettings() override;
  void BindUDFControls() override;
  void ApplyRights() override;
  void F2Lookup(TKeyCode& key, QWidget* control) override;
  bool DoAdd(bool keep) override;
  bool DoModify() override;
  bool DoDelete(bool confirm) override;
  bool DoQuery() override;
  bool DoSave() override;
  bool DoCancel(bool confirm) override;
  bool CanDiscard() override { return false; }
  bool CheckRequired(TDataSet* dataSet) override;
  void ShowState(int code) override;
  void AfterViews() override;
  bool OpenWithCondition(TClientDataSet* dataSet, const QString& condition, const QString& extra) override;
  // The reason the server gave for a refused row, before the form's own failure message.
  void ShowErrorBox(const QString& text) override;

  // --- operations ---
  TdmSingle* SingleModule() const;
  // The query-by-example form, made on first use.
  TQBEForm* QBEForm();
  // Pages p = 0..14 but the browse page enabled for editing by rights.
  void EnablePages(bool editing);
  // The key text of the current record: key values joined by "||".
  QString RecordKeyText() const;
  // Opens the calculator on the focused control and writes its answer back.
  void RunCalculator();
  bool IsBrowsePage(int index) const;
  int BrowsePageIndex() const;

  // --- IQBEOwner ---
  TBrokers* QBEBrokers() const override { return Brokers; }
  int QBESqlType() const override { return SqlType; }
  int QBEDateKind() const override { return DateKind; }
  QString QBEDateSeparator() const override { return DateSeparatorText; }
  QStringList GridComboItems(const QString& fieldName) const override;
  QString ControlType(const QString& fieldName, QString* checked, QString* unchecked) const override;
  void ReloadSchemeMenu() override {}
  void RenameSchemeMenuItem(const QString&, const QString&) override {}

  // --- published handlers ---
  void FormCreate(QObject* sender);
  void FormClose(QObject* sender, TCloseAction& action);
  void FormDestroy(QObject* sender);
  void FormKeyDown(QObject* sender, TKeyCode& key, TShiftState shift);
  void FormKeyPress(QObject* sender, QChar& key);
  void FormResize(QObject* sender);
  void FormShow(QObject* sender);
  void miOKClick(QObject* sender);
  void miCancelClick(QObject* sender);
  void pgHeadChanging(QObject* sender);
  void pgHeadChange(QObject* sender);
  void gdHeadDblClick(QObject* sender);
  void gdHeadKeyDown(QObject* sender, TKeyCode& key, TShiftState shift);
  void gdHeadColEnter(QObject* sender);
  void btnCalcClick(QObject* sender);
  void miCaclClick(QObject* sender);

protected:
  // Tells the user that a browse tool is not part of this form yet; the
  // form goes on as before.
  void ReportMissingTool(const QString& tool);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void CreateCommands();
  void CreatePages();
  void CreateUdfControls();
  void BindSingleHandlers();
  void InitQueryForm();
  void ActOnRunMode();
  void SetUdfHints();
  void LoadLinkFields();
  void DeleteAttachmentRows(const QString& keyText);
  void MovePage(int step);
  // The first control of the page in tab order that can take the focus.
  void FocusFirstControl(QWidget* page);
  void ActivatePage(int index);
  void OpenRecordPage();
  int PageCount() const;
  QWidget* FocusedControl() const;
  bool InPageEnd(QWidget* control) const;

  QPointer<TQBEForm> qbe_;
  // The controls of the key fields, found once: every state change sets them.
  QList<QPointer<QObject>> keyControls_;
  bool keyControlsFound_ = false;
  int changingFrom_ = -1;
  bool changingPage_ = false;
};

}  // namespace vantor
