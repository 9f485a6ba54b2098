// TfrmSearchDlg: the window of the quick-locate search. It stays on top of
// the entry form while the user presses Next repeatedly; each press searches
// on from the record the previous one found. The field list shows display
// labels; the names of the fields are kept in a list parallel to its items.
#pragma once

#include "platform/ui/Form.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vantor {

class TFDBGrid;
class TQXCheckBox;
class TQxRadioButton;
class TqxSearchDialog;

class TfrmSearchDlg : public TForm {
  Q_OBJECT

public:
  explicit TfrmSearchDlg(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TfrmSearchDlg() override;

  // --- components ---
  QLabel* lblText;
  QComboBox* cbbText;
  QGroupBox* grpOptions;
  TQXCheckBox* chkCase;
  TQXCheckBox* chkWholeWords;
  QGroupBox* grpDirection;
  TQxRadioButton* rbForward;
  TQxRadioButton* rbBackward;
  QGroupBox* grpFields;
  QComboBox* cbbFields;
  QGroupBox* grpOrigin;
  TQxRadioButton* rbCursor;
  TQxRadioButton* rbBeginning;
  QPushButton* btnNext;
  QPushButton* btnClose;

  // --- state ---
  // Field names, one per item of cbbFields.
  QStringList FieldNames;
  QPointer<TqxSearchDialog> SearchDialog;
  QPointer<TFDBGrid> Grid;

  // The field of the selected item ("" when none is selected).
  QString SelectedFieldName() const;
  // The row height of the field list.
  int FieldItemHeight() const;
  void SetFieldItemHeight(int height);

  // --- handlers ---
  void FormCreate(QObject* sender);
  void FormDestroy(QObject* sender);
  void FormShow(QObject* sender);
  void FormActivate();
  void btnNextClick();
  void btnCloseClick();
  void cbbFieldsChange();
  void rbBeginningClick();
  // Esc closes and Enter searches; either key is used up.
  void cbbTextKeyDown(TKeyCode& key, TShiftState shift);

protected:
  bool event(QEvent* e) override;

private:
  void CreateComponents();
  void CreateGroups();
  void TakeUserTexts();
  void CentreOnDesktop();
  void FormKeyDown(TKeyCode& key, TShiftState shift);
  bool SearchOnce(bool fromBeginning);

  int fieldItemHeight_ = 0;
};

}  // namespace vantor
