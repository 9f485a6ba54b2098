// TQBEForm: the dialog in which the user states which records the entry
// form fetches. The general page builds the WHERE text from a grid of
// comparisons; the advanced page collects condition lines in a memo the
// user may edit, and a list of sort fields. Named query schemes are kept
// per user and program on the application server (through the data
// module's cdsSaveCondition and the scheme calls) and can be saved,
// replaced, renamed, deleted and reopened here.
//
// The form reaches the entry form only through IQBEOwner; the data module
// is the owner of the dataset the form is bound to.
#pragma once

#include "forms/QXForm.h"
#include "query/QxQBEConditions.h"
#include "query/QxQBERecordInfo.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantor {

class IQBEOwner;
class TClientDataSet;
class TdmRadical;
class TExtPageControl;
class TQxComboBox;
class TStringAlignGrid;
class TTabSheet;

// The parts of a saved scheme text.
struct TQBEScheme {
  QString RowLimit;
  QList<TQBEGridRow> Rows;          // page 0
  QString Memo;                     // pages 1 and 2
  QList<TQBESortItem> Sort;
  bool Body = false;
  QString BodyMemo;
};
QString EncodeGridScheme(const QString& rowLimit, const QList<TQBEGridRow>& rows);
QString EncodeMemoScheme(const TQBEScheme& scheme);
// Raises EConvertError when the text is not a scheme of that page.
TQBEScheme DecodeScheme(int page, const QString& text);

class TQBEForm : public TQXForm {
  Q_OBJECT

public:
  explicit TQBEForm(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TQBEForm() override;

  // --- components ---
  QFrame* Panel2;
  TQxComboBox* cbTopRow;
  QFrame* pnlCondition;
  QLabel* lblCondition;
  QToolBar* ToolBar1;
  QToolButton *btnInsert, *btnOpen, *btnDelete, *ToolButton1;
  QTreeWidget* lstCondition;
  QMenu* mnList;
  QAction *N7, *N8, *N9, *N10;
  QSplitter* Splitter1;
  TExtPageControl* ExtPageControl1;
  TTabSheet *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet30;
  TStringAlignGrid* sg1;
  QPlainTextEdit* moMsgLNG;
  QComboBox *cboField, *CbOperator, *cboValue;
  QCheckBox* ckbValue;
  QGroupBox* rgLogic;
  QRadioButton *rgLogicAnd, *rgLogicOr;
  QPushButton *BbAssign, *BBClear;
  QPlainTextEdit* Memo1;
  QCheckBox* chkBody;
  QLabel* Label1;
  QListWidget *ListBox1, *ListBox2;
  QPushButton *SpeedButton1, *SpeedButton2;
  QPlainTextEdit* Memo2;
  QFrame* Panel1;
  QPushButton *BBOK, *BBCancel;

  // --- state ---
  QPointer<TClientDataSet> QueryDataSet;
  QString TableName;
  QString KeyFields;
  QString FieldExpressions;
  QStringList FieldNames;
  TRecordInfoList FieldInfos;
  QString LastWhere;
  QString LastOrderBy;
  int LabelWidth = 14;
  QString LastFieldCaption;
  bool FirstActivation = true;
  bool LabelsTranslated = false;

  // --- operations of the entry form ---
  void InitQuery(TClientDataSet* dataSet, const QString& tableName, bool hideRowLimit,
                 const QString& columnExpressions, const QString& keyFields);
  bool Execute(QString& where, QString& orderBy);
  void SetRowLimit(int limit);
  int GetRowLimit() const;
  void GetLastWhere(QString& where) const { where = LastWhere; }
  bool LoadScheme(int page, const QString& text);
  void GetSchemeCondition(QString& where, QString& orderBy);
  // Builds LastWhere and LastOrderBy from the active page; false (and the
  // user told why) when a grid cell was refused.
  bool DoCondition();

  // --- schemes ---
  void ReloadSchemes();
  void btnInsertClick();
  void btnOpenClick();
  void btnDeleteClick();
  // The rename of the selected item; false when refused (old name kept).
  bool lstConditionEdited(QTreeWidgetItem* item, const QString& newCaption);
  QString SchemeText() const;
  // The scheme list's four views, found by name from the view button.
  Q_INVOKABLE void ViewIconExecute() { SetListStyle(0); }
  Q_INVOKABLE void ViewSmallIconExecute() { SetListStyle(1); }
  Q_INVOKABLE void ViewListExecute() { SetListStyle(2); }
  Q_INVOKABLE void ViewReportExecute() { SetListStyle(3); }
  int ListStyle() const { return listStyle_; }

  // --- general page ---
  void PrepareGrid();
  void FillKeyRows();
  int DataRowCount() const;
  TQBEGridRow GridRow(int row) const;
  // The field-change set-up of a row whose field cell changed.
  void FieldChanged(int row);
  bool RemoveBlankRows();
  // Where Enter or Down on the last row may add a row; -1 when it may not.
  int NewRowPosition() const;
  // The grid's keys: true when the key was used.
  bool GridKey(int key, Qt::KeyboardModifiers modifiers);
  // Whether leaving the value cell of the row is allowed (message shown).
  bool CheckValueCell(int row);
  QString BuildGridWhere(bool* refused = nullptr);

  // --- advanced page ---
  void FillFieldLists();
  void cboFieldChange();
  void BbAssignClick();
  void CopySortItems();
  void RemoveSortItem();
  QString BuildSortText() const;

  // The message line n of moMsgLNG.
  QString MsgLine(int n) const;
  IQBEOwner* QBEOwner() const;
  TdmRadical* DataModule() const;

private:
  void CreateComponents();
  void CreateSchemeArea(QWidget* parent);
  void CreateGridPage();
  void TranslateGrid();
  void CreateAdvancedPage();
  void CreateHiddenPages();
  void FormCreate(QObject* sender);
  void FormActivate();
  void SetListStyle(int style);
  TQBERenderContext RenderContext() const;
  QString DateMask() const;
  QString YMMask() const;
  QString ToDB(const QString& text) const;
  QString FromDB(const QString& text) const;
  void ShowError(const QString& text);
  QList<TQBESortItem> SortItems() const;
  QString LocateScheme(const QString& name, int* page);
  QString CallScheme(const char* member, const QVariantList& args);
  QList<TQBEOperator> operators_;
  int listStyle_ = 0;
};

}  // namespace vantor
