// TSelectPanel: the condition-entry box of report and batch programs. For
// one criterion the user gives either a range (a start and an end value,
// each with a lookup button) or a list of single values (filled through a
// lookup button, with buttons to delete the selected values and to clear
// the list). Style decides which page shows; sp_UserChoice lets the user
// switch with the check box. On leaving the panel the range is put in order
// by the value type.
//
// The owner reads the values from the two edits' texts and the list items.
#pragma once

#include "controls/BtChkBox.h"
#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "platform/db/DBEvents.h"

#include <QGroupBox>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

namespace vantor {

// The panel's check box.
class TYenCheckBox : public TBitCheckBox {
  Q_OBJECT
public:
  explicit TYenCheckBox(QWidget* parent = nullptr) : TBitCheckBox(parent) {}
};

// A line edit that takes an edit mask in the component library's notation.
// Text is what the user sees with every position of the mask in place (an
// empty position as a blank), as the range comparison expects it.
class TYenMaskEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
  explicit TYenMaskEdit(QWidget* parent = nullptr);
  QString EditMask() const { return mask_; }
  void SetEditMask(const QString& mask);
  QString Text() const;
  void SetText(const QString& text) { setText(text); }
  // The Text of the edit while nothing is entered.
  QString EmptyText() const;
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }

private:
  QString mask_;
};

// The panel's list of chosen values: report style, one row per value,
// whole-row multiple selection, read-only. A line of Items holds a row's
// columns separated by tabs.
class TYenListView : public QTreeWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(QStringList ColumnCaptions READ ColumnCaptions WRITE SetColumnCaptions)
  Q_PROPERTY(bool ShowColumnHeader READ ShowColumnHeader WRITE SetShowColumnHeader)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
  explicit TYenListView(QWidget* parent = nullptr);
  QStringList Items() const;
  void SetItems(const QStringList& lines);
  QStringList ColumnCaptions() const;
  void SetColumnCaptions(const QStringList& captions);
  bool ShowColumnHeader() const { return !isHeaderHidden(); }
  void SetShowColumnHeader(bool show) { setHeaderHidden(!show); }
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }

  // A column header click: ascending by that column, the same column again
  // reverses the order.
  void ColumnClick(int column);
  void SortBy(int column, bool descending);
  int SortColumn() const { return sortColumn_; }
  bool SortDescending() const { return descending_; }
  // The order of two rows by a column: case-insensitive by the column's
  // text; ties by the caption (or, sorting by the caption, by column 1).
  static int CompareRows(const QStringList& a, const QStringList& b, int column);
  static QStringList RowTexts(const QTreeWidgetItem* item);

private:
  int sortColumn_ = -1;
  bool descending_ = false;
};

class TSelectPanel : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ title WRITE setTitle)
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(TSelectStyle Style READ Style WRITE SetStyle)
  Q_PROPERTY(bool UserChoice READ UserChoice WRITE SetUserChoice)
  Q_PROPERTY(QString HintWord READ HintWord WRITE SetHintWord)
  Q_PROPERTY(QStringList BeginWords READ BeginWords WRITE SetBeginWords)
  Q_PROPERTY(QStringList FinalWords READ FinalWords WRITE SetFinalWords)
  Q_PROPERTY(QStringList ChildHints READ ChildHints WRITE SetChildHints)
  Q_PROPERTY(TValueType ValueType READ ValueType WRITE SetValueType)
  Q_PROPERTY(TDateType DateType READ DateType WRITE SetDateType)
  Q_PROPERTY(QString DateSign READ DateSign WRITE SetDateSign)
  Q_PROPERTY(bool AutoChangeDateSite READ AutoChangeDateSite WRITE SetAutoChangeDateSite)
  Q_PROPERTY(bool UseDiscard READ UseDiscard WRITE SetUseDiscard)
  Q_PROPERTY(QString Discard READ Discard WRITE SetDiscard)
  Q_PROPERTY(bool CanOpenWin READ CanOpenWin WRITE SetCanOpenWin)
  Q_PROPERTY(int GlyphIndex READ GlyphIndex WRITE SetGlyphIndex)
  Q_PROPERTY(TCheckDuplicate CheckDuplicate READ CheckDuplicate WRITE SetCheckDuplicate)
  Q_PROPERTY(bool SortListBox READ SortListBox WRITE SetSortListBox)
  Q_PROPERTY(bool UseVertical READ UseVertical WRITE SetUseVertical)
  Q_PROPERTY(int OtherWidth READ OtherWidth WRITE SetOtherWidth)
  Q_PROPERTY(int OtherHeight READ OtherHeight WRITE SetOtherHeight)
  Q_PROPERTY(QStringList ColumnCaptions READ ColumnCaptions WRITE SetColumnCaptions)
  Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
  Q_PROPERTY(bool ShowColumnHeader READ ShowColumnHeader WRITE SetShowColumnHeader)
  Q_PROPERTY(bool ColumnsAutoSize READ ColumnsAutoSize WRITE SetColumnsAutoSize)
  Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)

public:
  enum TSelectStyle { sp_Range, sp_Discrete, sp_UserChoice };
  Q_ENUM(TSelectStyle)
  enum TValueType { vt_String, vt_Number, vt_Date, vt_Time, vt_Float, vt_OtherMask };
  Q_ENUM(TValueType)
  enum TDateType { dt_NoneCare, dt_YYYYMMDD, dt_MMDDYYYY, dt_DDMMYYYY, dt_YYMMDD, dt_YYYMMDD };
  Q_ENUM(TDateType)
  enum TCheckDuplicate { cd_None, cd_CheckCase, cd_CaseInsensitive };
  Q_ENUM(TCheckDuplicate)

  explicit TSelectPanel(QWidget* parent = nullptr);
  ~TSelectPanel() override;

  TSelectStyle Style() const { return style_; }
  // May be refused by OnStyleChanging.
  void SetStyle(TSelectStyle style);
  bool UserChoice() const { return userChoice_; }
  void SetUserChoice(bool range);
  QString HintWord() const { return hintWord_; }
  void SetHintWord(const QString& word);
  QStringList BeginWords() const { return beginWords_; }
  void SetBeginWords(const QStringList& words);
  QStringList FinalWords() const { return finalWords_; }
  void SetFinalWords(const QStringList& words);
  QStringList ChildHints() const { return childHints_; }
  void SetChildHints(const QStringList& hints);
  TValueType ValueType() const { return valueType_; }
  void SetValueType(TValueType type) { valueType_ = type; }
  TDateType DateType() const { return dateType_; }
  void SetDateType(TDateType type) { dateType_ = type; }
  QString DateSign() const { return dateSign_; }
  void SetDateSign(const QString& sign) { dateSign_ = sign; }
  bool AutoChangeDateSite() const { return autoChangeDateSite_; }
  void SetAutoChangeDateSite(bool on) { autoChangeDateSite_ = on; }
  bool UseDiscard() const { return useDiscard_; }
  void SetUseDiscard(bool on) { useDiscard_ = on; }
  QString Discard() const { return discard_; }
  void SetDiscard(const QString& value) { discard_ = value; }
  bool CanOpenWin() const { return canOpenWin_; }
  void SetCanOpenWin(bool on);
  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int index);
  TCheckDuplicate CheckDuplicate() const { return checkDuplicate_; }
  void SetCheckDuplicate(TCheckDuplicate check) { checkDuplicate_ = check; }
  bool SortListBox() const { return sortListBox_; }
  void SetSortListBox(bool on);
  bool UseVertical() const { return useVertical_; }
  void SetUseVertical(bool on);
  int OtherWidth() const { return otherWidth_; }
  void SetOtherWidth(int w) { otherWidth_ = w; }
  int OtherHeight() const { return otherHeight_; }
  void SetOtherHeight(int h) { otherHeight_ = h; }
  QStringList ColumnCaptions() const { return list_->ColumnCaptions(); }
  void SetColumnCaptions(const QStringList& captions) { list_->SetColumnCaptions(captions); }
  int Columns() const { return list_->columnCount(); }
  void SetColumns(int count) { list_->setColumnCount(qMax(1, count)); }
  bool ShowColumnHeader() const { return list_->ShowColumnHeader(); }
  void SetShowColumnHeader(bool show) { list_->SetShowColumnHeader(show); }
  bool ColumnsAutoSize() const { return columnsAutoSize_; }
  void SetColumnsAutoSize(bool on);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool on) { hideSelection_ = on; }
  QStringList Items() const { return list_->Items(); }
  void SetItems(const QStringList& lines);

  // Adds a value to the list unless CheckDuplicate finds it there already;
  // false when it was left out.
  bool AddValue(const QString& line);

  // The sub-controls, for the owner to read and fill.
  TYenCheckBox* CheckBox() const { return checkBox_; }
  TYenMaskEdit* StartEdit() const { return startEdit_; }
  TYenMaskEdit* EndEdit() const { return endEdit_; }
  TYenListView* ListView() const { return list_; }
  QWidget* RangePage() const { return rangePage_; }
  QWidget* ListPage() const { return listPage_; }
  TF2Button* StartButton() const { return startButton_; }
  TF2Button* EndButton() const { return endButton_; }
  TF2Button* ListButton() const { return listButton_; }
  TGSpeedButton* DeleteButton() const { return deleteButton_; }
  TGSpeedButton* ClearButton() const { return clearButton_; }

  // Leaving the panel: the range put in order, then OnExit.
  void DoExit();
  // True when the range's start lies after its end, by the value type.
  bool StartAfterEnd(const QString& start, const QString& end) const;
  void DeleteSelected();
  void ClearList();

  TEvent<void(QObject* sender, QWidget* control)> OnOpenWinClick{QStringLiteral("OnOpenWinClick")};
  TEvent<void(QObject* sender)> OnClearClick{QStringLiteral("OnClearClick")};
  TEvent<void(QObject* sender, bool& allow)> OnDeleteClick{QStringLiteral("OnDeleteClick")};
  TEvent<void(QObject* sender)> OnTypeClick{QStringLiteral("OnTypeClick")};
  TEvent<void(QObject* sender, TSelectStyle oldStyle, bool& allow, TSelectStyle newStyle)> OnStyleChanging{
      QStringLiteral("OnStyleChanging")};
  TEvent<void(QObject* sender, TSelectStyle oldStyle, TSelectStyle newStyle)> OnStyleChange{
      QStringLiteral("OnStyleChange")};
  TEvent<void(QObject* sender)> OnExit{QStringLiteral("OnExit")};
  // A row of the list became selected or lost its selection.
  TEvent<void(QObject* sender, QTreeWidgetItem* item, bool selected)> OnItemSelect{QStringLiteral("OnItemSelect")};

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void BuildRangePage();
  void BuildListPage();
  void LayOut(TSelectStyle style);
  void LayOutRange();
  void LayOutList();
  void CheckBoxClicked();
  void OpenWin(QWidget* control);
  void ApplyHints();
  void FocusChanged(QWidget* old, QWidget* now);
  void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  bool SkipsEmpty(const QString& text, const TYenMaskEdit* edit) const;

  TSelectStyle style_ = sp_Range;
  bool userChoice_ = true;
  QString hintWord_;
  QStringList beginWords_, finalWords_, childHints_;
  TValueType valueType_ = vt_String;
  TDateType dateType_ = dt_NoneCare;
  QString dateSign_ = QStringLiteral("/");
  bool autoChangeDateSite_ = true;
  bool useDiscard_ = false;
  QString discard_;
  bool canOpenWin_ = true;
  int glyphIndex_ = 8;
  TCheckDuplicate checkDuplicate_ = cd_None;
  bool sortListBox_ = false;
  bool useVertical_ = false;
  int otherWidth_ = 200;
  int otherHeight_ = 105;
  bool columnsAutoSize_ = false;
  bool hideSelection_ = true;

  TYenCheckBox* checkBox_;
  QWidget* rangePage_;
  QWidget* listPage_;
  QLabel* beginLabel_;
  QLabel* finalLabel_;
  TYenMaskEdit* startEdit_;
  TYenMaskEdit* endEdit_;
  TF2Button* startButton_;
  TF2Button* endButton_;
  TF2Button* listButton_;
  TGSpeedButton* deleteButton_;
  TGSpeedButton* clearButton_;
  TYenListView* list_;
};

// Reads a date text in the layout of a date type with its separator; false
// when the text is no date of that layout.
bool ReadPanelDate(const QString& text, TSelectPanel::TDateType type, const QString& sign, QDate* date);

}  // namespace vantor
