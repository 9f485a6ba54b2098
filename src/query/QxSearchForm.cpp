/*
 * Builds the search window's widgets at fixed positions and wires its buttons, keys, field list
 * and origin buttons to handlers. Showing the window puts in the user texts and font, sizes the
 * field rows to that font, centres the window and then hands it to the owning TqxSearchDialog for
 * its own setup. A press on Next reads the options from the controls and runs GridSearch on Grid
 * for the field chosen in cbbFields, whose name comes from FieldNames at the same index.
 * SearchDialog and Grid must be set before Next is pressed, and FieldNames must stay parallel to
 * the items of cbbFields.
 */
#include "query/QxSearchForm.h"

#include "controls/FDBGrid.h"
#include "controls/QXCheckBox.h"
#include "controls/QxRadioButton.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/KeyCodes.h"
#include "query/QxSearch.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

namespace vantor {

namespace {

// The field list draws its own rows, all of one height.
class TFixedRowDelegate : public QStyledItemDelegate {
public:
  // The delegate keeps the form and asks it for the height on every sizeHint call, so a later
  // SetFieldItemHeight takes effect as soon as the view lays out its items again.
  TFixedRowDelegate(const TfrmSearchDlg* form, QObject* parent)
      : QStyledItemDelegate(parent), form_(form) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A height of zero, the value before the window is first shown, keeps the height the style
    // asks for.
    if (form_->FieldItemHeight() > 0) size.setHeight(form_->FieldItemHeight());
    return size;
  }

private:
  const TfrmSearchDlg* form_;
};

// The parent takes ownership of the new widget in the usual Qt way, so none of the components is
// deleted by hand.
template <class T>
T* Make(QWidget* parent, const char* name, const QRect& geometry) {
  auto* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title,
                     const QRect& geometry) {
  auto* group = Make<QGroupBox>(parent, name, geometry);
  group->setTitle(title);
  return group;
}

}  // namespace

TfrmSearchDlg::TfrmSearchDlg(QObject* owner, QWidget* parent) : TForm(owner, parent) {
  setObjectName(QStringLiteral("frmSearchDlg"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  SetCaption(QStringLiteral("Find text"));
  // The size matches the fixed geometries given in CreateComponents and CreateGroups.
  setFixedSize(339, 216);
  SetKeyPreview(true);
  CreateComponents();
  // The handlers are set after CreateComponents because every one of them reaches the widgets it
  // creates.
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) { FormCreate(sender); });
  OnDestroy.Set(QStringLiteral("FormDestroy"), [this](QObject* sender) { FormDestroy(sender); });
  OnShow.Set(QStringLiteral("FormShow"), [this](QObject* sender) { FormShow(sender); });
  OnKeyDown.Set(QStringLiteral("FormKeyDown"),
                [this](QObject*, TKeyCode& key, TShiftState shift) { FormKeyDown(key, shift); });
}

TfrmSearchDlg::~TfrmSearchDlg() { BeforeDestruction(); }

void TfrmSearchDlg::CreateComponents() {
  lblText = Make<QLabel>(this, "lblText", QRect(8, 12, 76, 16));
  lblText->setText(QStringLiteral("&Text to find"));
  cbbText = Make<QComboBox>(this, "cbbText", QRect(88, 8, 158, 22));
  cbbText->setEditable(true);
  // With NoInsert, text typed into the box is not added to its list by the combo itself.
  cbbText->setInsertPolicy(QComboBox::NoInsert);
  lblText->setBuddy(cbbText);

  btnNext = Make<QPushButton>(this, "btnNext", QRect(254, 8, 77, 25));
  btnNext->setText(QStringLiteral("&Next"));
  btnNext->setDefault(true);
  connect(btnNext, &QPushButton::clicked, this, Guarded([this](bool) { btnNextClick(); }));
  btnClose = Make<QPushButton>(this, "btnClose", QRect(254, 38, 77, 25));
  btnClose->setText(QStringLiteral("Cl&ose"));
  // Without this, focus on Close could make it the default button and take Enter away from Next.
  btnClose->setAutoDefault(false);
  connect(btnClose, &QPushButton::clicked, this, Guarded([this](bool) { btnCloseClick(); }));

  CreateGroups();
  // The delegate is parented to the combo, so it is deleted together with the list.
  cbbFields->setItemDelegate(new TFixedRowDelegate(this, cbbFields));
  connect(cbbFields, &QComboBox::currentIndexChanged, this,
          Guarded([this](int) { cbbFieldsChange(); }));
  rbBeginning->OnClick.Set(QStringLiteral("rbBeginningClick"),
                           [this](QObject*) { rbBeginningClick(); });
  setTabOrder(cbbText, grpOptions);
}

void TfrmSearchDlg::CreateGroups() {
  grpOptions = MakeGroup(this, "grpOptions", QStringLiteral("Options"), QRect(8, 38, 138, 62));
  chkCase = Make<TQXCheckBox>(grpOptions, "chkCase", QRect(8, 18, 126, 17));
  chkCase->SetCaption(QStringLiteral("&Case sentitive"));
  chkWholeWords = Make<TQXCheckBox>(grpOptions, "chkWholeWords", QRect(8, 38, 126, 17));
  chkWholeWords->SetCaption(QStringLiteral("&Whole words only"));

  grpDirection =
      MakeGroup(this, "grpDirection", QStringLiteral("Direction"), QRect(152, 38, 94, 62));
  rbForward = Make<TQxRadioButton>(grpDirection, "rbForward", QRect(8, 18, 82, 17));
  rbForward->SetCaption(QStringLiteral("Forwar&d"));
  rbBackward = Make<TQxRadioButton>(grpDirection, "rbBackward", QRect(8, 38, 82, 17));
  rbBackward->SetCaption(QStringLiteral("&Backward"));
  // The window opens searching forward from the cursor.
  rbForward->SetChecked(true);

  grpFields = MakeGroup(this, "grpFields", QStringLiteral("&Search Field"), QRect(8, 104, 238, 50));
  cbbFields = Make<QComboBox>(grpFields, "cbbFields", QRect(8, 20, 222, 22));

  grpOrigin = MakeGroup(this, "grpOrigin", QStringLiteral("Origin"), QRect(8, 158, 323, 50));
  rbCursor = Make<TQxRadioButton>(grpOrigin, "rbCursor", QRect(8, 22, 150, 17));
  rbCursor->SetCaption(QStringLiteral("&From cursor"));
  rbBeginning = Make<TQxRadioButton>(grpOrigin, "rbBeginning", QRect(164, 22, 150, 17));
  rbBeginning->SetCaption(QStringLiteral("From b&eginning"));
  rbCursor->SetChecked(true);
}

QString TfrmSearchDlg::SelectedFieldName() const {
  // QList::value gives an empty string for index -1 (nothing selected) and for any index past the
  // end of FieldNames.
  return FieldNames.value(cbbFields->currentIndex());
}

int TfrmSearchDlg::FieldItemHeight() const { return fieldItemHeight_; }

void TfrmSearchDlg::SetFieldItemHeight(int height) {
  fieldItemHeight_ = height;
  // The view has to lay out its items again before it asks the delegate for the new row height.
  cbbFields->view()->doItemsLayout();
}

void TfrmSearchDlg::FormCreate(QObject*) { FieldNames.clear(); }

void TfrmSearchDlg::FormDestroy(QObject*) { FieldNames.clear(); }

void TfrmSearchDlg::TakeUserTexts() {
  TQxUserIntl* intl = SearchDialog ? SearchDialog->UserIntl.data() : nullptr;
  // Without a UserIntl, the English captions set in CreateComponents stay.
  if (!intl) return;
  setFont(intl->DialogFont());
  const TQxUserDialogInfo& info = *intl->UserDialogInfo();
  btnClose->setText(info.BtnClose);
  btnNext->setText(info.BtnNext);
  chkCase->SetCaption(info.ChkCaseSentitive);
  chkWholeWords->SetCaption(info.ChkWholeWords);
  grpDirection->setTitle(info.GrpDirection);
  grpFields->setTitle(info.GrpFields);
  grpOptions->setTitle(info.GrpOptions);
  grpOrigin->setTitle(info.GrpOrigin);
  lblText->setText(info.LblSearchText);
  rbBackward->SetCaption(info.RbBackward);
  rbForward->SetCaption(info.RbForward);
  rbCursor->SetCaption(info.RbFromCursor);
  rbBeginning->SetCaption(info.RbFromBeginning);
}

void TfrmSearchDlg::CentreOnDesktop() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = frameGeometry();
  // The window is centred on the usable area of the primary screen; with no screen it stays where
  // it is.
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void TfrmSearchDlg::FormShow(QObject*) {
  TakeUserTexts();
  // The height is measured after TakeUserTexts so that it follows the dialog font; for example, a
  // font 13 pixels high gives rows 15 pixels high.
  SetFieldItemHeight(QFontMetrics(cbbFields->font()).height() + 2);
  CentreOnDesktop();
  // DoInitDialog runs last, so its handlers see the user texts already in place and can still
  // change them.
  if (SearchDialog) SearchDialog->DoInitDialog(this);
}

void TfrmSearchDlg::FormActivate() {
  if (cbbText->isVisible() && cbbText->isEnabled()) cbbText->setFocus();
}

bool TfrmSearchDlg::event(QEvent* e) {
  // Every activation of the window, not only the first, puts focus back into the text box.
  if (e->type() == QEvent::WindowActivate) RunGuarded([this] { FormActivate(); });
  return TForm::event(e);
}

void TfrmSearchDlg::FormKeyDown(TKeyCode& key, TShiftState shift) {
  QWidget* focused = ActiveControl();
  // The editable combo's line edit is a child of cbbText, so keys typed into it are handled here
  // as well.
  if (focused && (focused == cbbText || cbbText->isAncestorOf(focused))) {
    cbbTextKeyDown(key, shift);
    return;
  }
  // Elsewhere the buttons act as the default and the cancel button.
  if (key == VK_ESCAPE) {
    // Setting the key to zero uses it up, so it goes no further.
    key = 0;
    btnClose->click();
  } else if (key == VK_RETURN && !qobject_cast<QAbstractButton*>(focused)) {
    key = 0;
    btnNext->click();
  }
}

void TfrmSearchDlg::cbbTextKeyDown(TKeyCode& key, TShiftState) {
  if (key == VK_ESCAPE) {
    key = 0;
    btnClose->click();
  } else if (key == VK_RETURN) {
    key = 0;
    btnNext->click();
  }
}

void TfrmSearchDlg::btnCloseClick() { Close(); }

void TfrmSearchDlg::cbbFieldsChange() {
  if (!SearchDialog) return;
  SearchDialog->OnSelectField(SearchDialog.data(), this, SelectedFieldName(),
                              cbbFields->currentText());
}

void TfrmSearchDlg::rbBeginningClick() {
  // A click that leaves From beginning unchecked falls back to From cursor.
  if (!rbBeginning->Checked()) rbCursor->SetChecked(true);
}

bool TfrmSearchDlg::SearchOnce(bool fromBeginning) {
  TGridSearchOptions options;
  options.FromBeginning = fromBeginning;
  options.Backward = rbBackward->Checked();
  options.WholeWords = chkWholeWords->isChecked();
  options.CaseSensitive = chkCase->isChecked();
  return GridSearch(Grid, SelectedFieldName(), cbbText->currentText(), options);
}

void TfrmSearchDlg::btnNextClick() {
  if (!SearchDialog) return;
  TqxSearchDialog* dialog = SearchDialog;
  dialog->BeforeSearch(dialog, this);
  const QString text = cbbText->currentText();
  // The blank check depends on ShowMessages; without it, an empty text is searched as well and
  // matches only an empty value.
  if (dialog->ShowMessages && text.isEmpty()) {
    MessageDlg(dialog->Messages().SearchedTextBlank, mtError, {mbOK});
    cbbText->setFocus();
    return;
  }
  // When there is no active dataset, CheckDataSet raises ESearchError here, before any search
  // runs.
  dialog->CheckDataSet();
  // A search from the beginning runs once, and the origin then switches back to the cursor, so the
  // next press continues after the record found. On a hit it returns without firing AfterSearch;
  // on a miss the dataset stands where it stood, and a second search from the cursor follows.
  if (rbBeginning->Checked()) {
    const bool found = SearchOnce(true);
    rbCursor->SetChecked(true);
    if (found) return;
  }
  bool found = SearchOnce(false);
  // found is passed by reference, so an AfterSearch handler can change whether the not-found
  // message is shown.
  dialog->AfterSearch(dialog, this, found);
  if (!found && dialog->ShowMessages) {
    QString message = dialog->Messages().SearchedTextNotFound;
    // Every "%s" in the format is replaced with the searched text.
    message.replace(QStringLiteral("%s"), text);
    MessageDlg(message, mtInformation, {mbOK});
  }
}

}  // namespace vantor
