// TfrmBase: the base of every data-entry window. Above the program form
// shell it adds the record commands (add, query, modify, delete, print,
// navigation, refresh) on a tool bar and a main menu, the edit state
// (browse, modify, add) shown in the status bar, the enabling of every
// command from the user's rights, the host's rights, the dataset's state and
// the extra-power list, per-record rights by creator and user group,
// required fields, quick locate in a grid, per-user settings, grid views and
// the question asked before a form with a pending change closes.
//
// It does not know the program's table: saving and querying belong to the
// single-table level, which implements DoSave and creates the query form.
// The form reaches that query form only through IQueryForm, so a form
// without one still works and says what is missing.
//
// The units: BaseCF.cpp (creation, components, life), BaseCFCommands.cpp
// (the record commands and the close question), BaseCFRights.cpp (rights,
// field access, state), BaseCFKeys.cpp (keys and lookups), BaseCFSettings.cpp
// (settings document, required fields, views, user settings, colour rows,
// quick locate, documents).
#pragma once

#include "forms/RadicalCF.h"
#include "platform/ui/KeyRouter.h"

#include <QPointer>
#include <QString>
#include <array>
#include <memory>

namespace vantor {

class TClientDataSet;
class TdmBase;
class TDataSet;
class TFDBGrid;
class TMainMenu;
class TMenuItem;
class TMT_Doc;
class TQxUserIntl;
class TqxSearchDialog;
class TfrmSearchDlg;
class TStatusBar;
class TToolBar;
class TToolButton;

// What the entry form asks of its query-by-example form. The single-table
// level makes the form and hands it over; the base only reads the last
// condition from it.
class IQueryForm {
public:
  virtual ~IQueryForm() = default;
  // The condition of the last query the user ran ("" for none).
  virtual QString GetLastWhere() const = 0;
  virtual QString LastOrderBy() const = 0;
  // The query form as an object, so that the entry form can free it.
  virtual QObject* QueryObject() = 0;
};

// The edit states of EditState.
enum TEditState : quint8 { esBrowse = 0, esModify = 1, esAdd = 2 };

class TfrmBase : public TfrmRadical {
  Q_OBJECT

public:
  explicit TfrmBase(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TfrmBase() override;

  // --- components ---
  TStatusBar* Status;
  TToolBar* ToolBar1;
  TToolButton *btnAdd, *btnQuery, *btnEdit, *btnDelete, *btnPrint, *ToolButton1;
  TToolButton *btnFirst, *btnPrior, *btnNext, *btnLast, *btnReFresh, *ToolButton6;
  TMainMenu* MainMenu;
  TMenuItem *MenuItem1, *miAdd, *miQuery, *miEdit, *miDelete, *miViewItem, *shit;
  TMenuItem *miFirst, *miPrior, *miNext, *miLast, *N9, *NG;
  TMenuItem *MenuItem11, *miToolBar, *miManager, *mnSp, *mnSearch;
  TMenuItem *MenuItem16, *miExit;
  TqxSearchDialog* qxSearchDialog1;
  TQxUserIntl* QxUserIntl1;
  TKeyRouter* KeyRouter;

  // --- fields ---
  QString RequiredFields;
  QString RightFieldsB;
  QString RightFieldsA;
  QString Sys024FieldsA, Sys024FieldsB;
  // EditState: 0 browse, 1 modify, 2 add. The data module reads it through
  // IDataModuleOwner::EditState.
  quint8 EditStateValue = esBrowse;
  bool ValueMode = false;
  QString DocumentFields;
  bool UseItemTable = false;
  bool ChangeFlag = false;
  bool FocusPageOne = true;
  bool KeepOnAdd = true;
  QString FormGuid;
  QString LastCondition, LastExtra;
  // The query form and whether this form frees it on close.
  IQueryForm* QueryForm = nullptr;
  bool OwnsQueryForm = false;
  bool CanAdd = false, CanQuery = false, CanModify = false, CanDelete = false;
  bool CanPrint = false;
  // The rights of elements 32, 34, 33, 35, 43, 44, 40, 41, 45 in that order:
  // stored with the others, consulted by no command of this level.
  std::array<bool, 9> OtherRightFlags{};
  bool PreviewPrint = false;

  // --- virtual operations ---
  virtual bool DoAdd(bool keep);
  virtual bool DoModify();
  virtual bool DoDelete(bool confirm);
  virtual bool DoQuery() { return true; }
  virtual bool DoPrint() { return true; }
  virtual bool DoSave() = 0;
  virtual bool DoCancel(bool confirm);
  virtual bool DoExit();
  virtual bool ViewDocument();
  virtual void LoadRightFlags();
  virtual void ApplyQuery();
  virtual bool CanDiscard() { return false; }
  bool CheckRequired(TDataSet* dataSet) override;
  virtual void ShowState(int code);
  void AfterScrollRights(TDataSet* dataSet) override;
  virtual void SaveViews();
  virtual void LoadViews();
  virtual void AfterViews() {}
  virtual void TransformCondition(const QString& text, QString& out) { out = text; }
  virtual bool OpenColourData(const QString& condition, const QString& extra);
  virtual bool RefreshColourRow();
  virtual void AfterColourOpen() {}
  // Opens the dataset again with the condition. False when the server
  // refused it or could not be reached: the user has been told and the rows
  // already there stay.
  virtual bool OpenWithCondition(TClientDataSet* dataSet, const QString& condition, const QString& extra);

  // --- overrides of the shell ---
  void F2Lookup(TKeyCode& key, QWidget* control) override;
  void F3Lookup(TKeyCode& key, QWidget* control) override;
  void F4Lookup(TKeyCode& key, QWidget* control) override;
  void F11Lookup(TKeyCode& key, QWidget* control) override;
  void AfterShow() override;
  void AfterCreate() override {}
  void AfterInit() override;
  void AfterLogin() override;
  void LoadClientConfig() override;
  void ApplyUserSettings() override;
  void ApplyRights() override;
  void GetHelpTopic(const QString& prefix, QString& topic) const override;
  quint8 EditState() const override { return EditStateValue; }

  // --- operations for descendants ---
  void SetEditState(quint8 state);
  void ApplyFieldAccess(const QString& fieldList, const QString& mode);
  bool CheckRequiredFields(TDataSet* dataSet, const QString& fieldList);
  void MergeRequiredFields(const QString& list);
  void AddRequiredFields(const QString& list);
  TMT_Doc* GetSettings();
  void LoadGridSettings(QObject* grid);
  bool GetUserSetting(const QString& section, const QString& key, bool defaultValue);
  QString GetFormGuid();
  bool UpdateUdf(const QString& name, const QString& name2, const QVariant& value, const QVariant& values);
  bool CommitUdf();
  void FillFromCharacterWindow(QWidget* control, const QString& fieldList, bool allowReadOnly);
  // The data module as the base module, null when the form has none.
  TdmBase* BaseModule() const;
  // The status bar's state word of a code (1 browse, 2 modify, 3 add).
  QString StateText(int code) const;

  // --- published handlers ---
  void miAddClick(QObject* sender);
  void miQueryClick(QObject* sender);
  void miEditClick(QObject* sender);
  void miDeleteClick(QObject* sender);
  void miFirstClick(QObject* sender);
  void miPriorClick(QObject* sender);
  void miNextClick(QObject* sender);
  void miLastClick(QObject* sender);
  void miExitClick(QObject* sender);
  void miToolBarClick(QObject* sender);
  void miManagerClick(QObject* sender);
  void miViewItemClick(QObject* sender);
  void NGClick(QObject* sender);
  void MenuItem11Click(QObject* sender);
  void mnSearchClick(QObject* sender);
  void FormActivate(QObject*) {}
  void FormCreate(QObject* sender);
  void FormKeyDown(QObject* sender, TKeyCode& key, TShiftState shift);
  void FormClose(QObject* sender, TCloseAction& action);
  void FormShow(QObject* sender);
  void FormCloseQuery(QObject* sender, bool& canClose);
  void qxSearchDialog1InitDialog(QObject* sender, TfrmSearchDlg* form);
  void qxSearchDialog1SelectField(QObject* sender, TfrmSearchDlg* form, const QString& fieldName,
                                  const QString& displayLabel);
  void qxSearchDialog1BeforeSearch(QObject* sender, TfrmSearchDlg* form);
  void qxSearchDialog1AfterSearch(QObject* sender, TfrmSearchDlg* form, bool& found);
  void DateFieldDBComboDlgExit(QObject* sender);

protected:
  // Whether the dataset holds a record being edited or inserted.
  static bool InEditing(const TDataSet* dataSet);
  // A named menu item of the form, appended to menu when there is one.
  TMenuItem* AddMenuItem(TMenuItem* menu, const char* name, const QString& caption, TShortCut shortCut = scNone);
  // Menu shortcuts first: an enabled item takes its key before the form's
  // key handler sees it.
  void KeyDown(TKeyCode& key, TShiftState shift) override;
  // The main dataset of the base module, null without one.
  TClientDataSet* MainDataSet() const;

private:
  void CreateToolBar();
  void CreateMenus();
  void CreateStatusBar();
  void CreateSearchDialog();
  void BindHandlers();
  void ApplyExtraPower();
  void ShowRecordCounter(TDataSet* dataSet);
  void PrefixBlankHints();
  void SetFieldAccessOnControls(const QString& fieldName, bool readOnly);
  QWidget* ControlOfField(TDataSet* dataSet, const QString& fieldName) const;
  TFDBGrid* FocusedGrid() const;
  void RunQuickLocate(TFDBGrid* grid);

  std::unique_ptr<TMT_Doc> settings_;
  QPointer<TFDBGrid> searchGrid_;
};

}  // namespace vantor
