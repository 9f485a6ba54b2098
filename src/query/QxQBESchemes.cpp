// Saved query schemes: their text, the scheme list and the server calls
// that save, replace, rename and delete them.
#include "query/QxQBE.h"

#include "controls/ExtPage.h"
#include "controls/QxStringGrid.h"
#include "controls/ZkmEdit.h"
#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "language/CodeConverter.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/CodePages.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/EventGuard.h"
#include "platform/variant/Variants.h"
#include "query/DocuConditionCF.h"
#include "query/QBEOwner.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantor {

namespace {

// Separators of the scheme text. kLimitEnd ends the row limit, kRowEnd ends a grid row or the text
// of a sort item, kPartEnd ends a part of the memo layout, and kItemEnd ends a sort item.
const QChar kLimitEnd(0x07), kRowEnd(0x08), kPartEnd(0x03), kItemEnd(0x09);
const QString kCrLf = QStringLiteral("\r\n");
// The longest scheme name in bytes, counted after ToDB in the code page passed at the rename
// check, so a 21-byte name is refused.
constexpr int kMaxNameBytes = 20;

// Turns every line break into CR LF: "a\r\nb\nc" first becomes "a\nb\nc", then "a\r\nb\r\nc".
// Without the first step, an existing CR LF would become CR CR LF.
QString WithCrLf(QString text) {
  text.replace(kCrLf, QStringLiteral("\n"));
  return text.replace(QLatin1Char('\n'), kCrLf);
}

}  // namespace

// The grid layout is the limit, then kLimitEnd, then per row the field, operator, value and
// connector joined by CR LF and ended by kRowEnd, e.g.
// "100"+kLimitEnd+"F\r\n=\r\n5\r\nAND"+kRowEnd. A row whose field and value are both blank is
// dropped even if it has an operator.
QString EncodeGridScheme(const QString& rowLimit, const QList<TQBEGridRow>& rows) {
  QString text = rowLimit + kLimitEnd;
  for (const TQBEGridRow& r : rows) {
    if (r.Field.trimmed().isEmpty() && r.Value.trimmed().isEmpty()) continue;
    text += QStringList{r.Field, r.Operator, r.Value, r.Connector}.join(kCrLf) + kRowEnd;
  }
  return text;
}

// The memo layout after the limit is the memo, kPartEnd, the sort items, kPartEnd, a body flag '0'
// or '1', kPartEnd, then the body memo; DecodeScheme needs all four parts.
QString EncodeMemoScheme(const TQBEScheme& s) {
  QString text = s.RowLimit + kLimitEnd + WithCrLf(s.Memo) + kPartEnd;
  for (const TQBESortItem& item : s.Sort)
    text += item.Text + kRowEnd + (item.Descending ? QLatin1Char('1') : QLatin1Char('0')) + kItemEnd;
  text += kPartEnd;
  text += (s.Body ? QLatin1Char('1') : QLatin1Char('0'));
  text += kPartEnd + WithCrLf(s.BodyMemo);
  return text;
}

// Page 0 is read as grid rows and any other page as the memo layout. Throws EConvertError when the
// limit separator is missing, when fewer than four parts follow it, or when a sort item has no
// direction.
TQBEScheme DecodeScheme(int page, const QString& text) {
  const int limitEnd = text.indexOf(kLimitEnd);
  if (limitEnd < 0) throw EConvertError(QStringLiteral("The scheme text has no row limit"));
  TQBEScheme s;
  s.RowLimit = text.left(limitEnd);
  const QString rest = text.mid(limitEnd + 1);
  if (page == 0) {
    // Empty and blank-only rows are skipped. Trimming the whole row also strips blanks before the
    // field and after the connector, and lines that are missing come back empty from value().
    for (const QString& part : rest.split(kRowEnd, Qt::SkipEmptyParts)) {
      const QString trimmed = part.trimmed();
      if (trimmed.isEmpty()) continue;
      const QStringList lines = trimmed.split(kCrLf);
      s.Rows.append({lines.value(0), lines.value(1), lines.value(2), lines.value(3)});
    }
    return s;
  }
  const QStringList parts = rest.split(kPartEnd);
  if (parts.size() < 4) throw EConvertError(QStringLiteral("The scheme text of page %1 is incomplete").arg(page));
  s.Memo = parts[0];
  // An item's own text holds a TAB, so items are read mark by mark rather
  // than split at the TAB that ends them.
  const QString& sort = parts[1];
  // Each item is its text, kRowEnd, a direction character, then kItemEnd. For
  // "Name"+kRowEnd+"1"+kItemEnd the mark is at 4, the direction at 5, and the next item starts at
  // 7.
  for (int at = 0; at < sort.size();) {
    const int mark = sort.indexOf(kRowEnd, at);
    if (mark < 0 || mark + 2 >= sort.size() + 1 || sort.mid(mark + 2, 1) != QString(kItemEnd))
      throw EConvertError(QStringLiteral("A sort item of the scheme has no direction"));
    s.Sort.append({sort.mid(at, mark - at), sort.at(mark + 1) == QLatin1Char('1')});
    at = mark + 3;
  }
  s.Body = parts[2] == QLatin1String("1");
  // Joining everything from the fourth part back together keeps any kPartEnd that the body memo
  // itself contains.
  s.BodyMemo = parts.mid(3).join(kPartEnd);
  return s;
}

void TQBEForm::CreateSchemeArea(QWidget* parent) {
  pnlCondition = new QFrame(parent);
  pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
  pnlCondition->setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(pnlCondition);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  lblCondition = new QLabel(QStringLiteral(" 查询方案"), pnlCondition);
  lblCondition->setObjectName(QStringLiteral("lblCondition"));
  layout->addWidget(lblCondition);
  ToolBar1 = new QToolBar(pnlCondition);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Three captioned buttons and the view button share the 160 pixels.
  ToolBar1->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; margin: 0px; }"));
  ToolBar1->setContentsMargins(0, 0, 0, 0);
  const auto button = [this](const char* name, const QString& text) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setAutoRaise(true);
    ToolBar1->addWidget(b);
    return b;
  };
  btnInsert = button("btnInsert", QStringLiteral("保存(&N)"));
  btnOpen = button("btnOpen", QStringLiteral("开启(&O)"));
  btnDelete = button("btnDelete", QStringLiteral("删除(&D)"));
  ToolButton1 = button("ToolButton1", QStringLiteral("▾"));
  mnList = new QMenu(this);
  mnList->setObjectName(QStringLiteral("mnList"));
  auto* group = new QActionGroup(mnList);
  // The action group makes the four style actions exclusive. Each one calls SetListStyle with its
  // own index, 0 to 3 in the order N7 to N10.
  const auto entry = [&](QAction*& action, const char* name, const QString& text, int style) {
    action = mnList->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, style] { SetListStyle(style); });
  };
  entry(N7, "N7", QStringLiteral("大型图标(&G)"), 0);
  entry(N8, "N8", QStringLiteral("小型图标(&M)"), 1);
  entry(N9, "N9", QStringLiteral("清单(&L)"), 2);
  entry(N10, "N10", QStringLiteral("详细信息(&D)"), 3);
  N7->setChecked(true);
  ToolButton1->setMenu(mnList);
  ToolButton1->setPopupMode(QToolButton::MenuButtonPopup);
  layout->addWidget(ToolBar1);
  lstCondition = new QTreeWidget(pnlCondition);
  lstCondition->setObjectName(QStringLiteral("lstCondition"));
  lstCondition->setColumnCount(2);
  lstCondition->setRootIsDecorated(false);
  lstCondition->setSortingEnabled(true);
  lstCondition->sortByColumn(0, Qt::AscendingOrder);
  lstCondition->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  layout->addWidget(lstCondition, 1);
  // 160 pixels at the design font; the captions of this font need a little more.
  pnlCondition->setMinimumWidth(200);

  connect(btnInsert, &QToolButton::clicked, this, Guarded([this](bool) { btnInsertClick(); }));
  connect(btnOpen, &QToolButton::clicked, this, Guarded([this](bool) { btnOpenClick(); }));
  connect(btnDelete, &QToolButton::clicked, this, Guarded([this](bool) { btnDeleteClick(); }));
  connect(lstCondition, &QTreeWidget::itemDoubleClicked, this, Guarded([this](QTreeWidgetItem*, int) { btnOpenClick(); }));
  connect(ToolButton1, &QToolButton::clicked, this, Guarded([this](bool) {
            static const char* const handlers[] = {"ViewIcon", "ViewSmallIcon", "ViewList", "ViewReport"};
            // Each click steps the Tag through 0 to 3 and calls the matching ...Execute slot by
            // its name. With no Tag set, the first click gives 1, ViewSmallIconExecute; after 3 it
            // wraps to 0, ViewIconExecute.
            const int tag = (ToolButton1->property("Tag").toInt() + 1) % 4;
            ToolButton1->setProperty("Tag", tag);
            QMetaObject::invokeMethod(this, (QByteArray(handlers[tag]) + "Execute").constData());
          }));
  // The UserRole data holds the last accepted name. An edit in place is undone at once, with
  // signals blocked so the undo does not come back here, and the new text goes to
  // lstConditionEdited, which sets it only if the rename succeeds.
  connect(lstCondition, &QTreeWidget::itemChanged, this, Guarded([this](QTreeWidgetItem* item, int column) {
            if (column != 0) return;
            const QString old = item->data(0, Qt::UserRole).toString();
            if (item->text(0) == old) return;
            const QString wanted = item->text(0);
            const QSignalBlocker block(lstCondition);
            item->setText(0, old);
            lstConditionEdited(item, wanted);
          }));
}

// style must be 0 to 3, because it indexes the action array below. Updates stay off while the
// header, the column and the icon size change.
void TQBEForm::SetListStyle(int style) {
  listStyle_ = style;
  lstCondition->setUpdatesEnabled(false);
  // Only the detailed view shows the date column and the headings.
  lstCondition->setHeaderHidden(style != 3);
  lstCondition->setColumnHidden(1, style != 3);
  lstCondition->setIconSize(style == 0 ? QSize(32, 32) : QSize(16, 16));
  lstCondition->setUpdatesEnabled(true);
  QAction* items[] = {N7, N8, N9, N10};
  items[style]->setChecked(true);
}

// The grid page saves its data rows in the grid layout. The other pages save the memo layout with
// the sort list and the body settings.
QString TQBEForm::SchemeText() const {
  if (ExtPageControl1->currentWidget() == TabSheet1) {
    QList<TQBEGridRow> rows;
    for (int row = 0; row < DataRowCount(); ++row) rows << GridRow(row);
    return EncodeGridScheme(cbTopRow->currentText(), rows);
  }
  TQBEScheme s;
  s.RowLimit = cbTopRow->currentText();
  s.Memo = Memo1->toPlainText();
  s.Sort = SortItems();
  s.Body = chkBody->isChecked();
  s.BodyMemo = Memo2->toPlainText();
  return EncodeMemoScheme(s);
}

// Any std::exception raised while loading makes this return false. The page is switched before
// decoding, so a text that fails to decode still leaves that page shown.
bool TQBEForm::LoadScheme(int page, const QString& text) {
  try {
    TTabSheet* pages[] = {TabSheet1, TabSheet2, TabSheet3};
    if (page < 0 || page > 2) throw EConvertError(QStringLiteral("No page %1").arg(page));
    ExtPageControl1->setCurrentWidget(pages[page]);
    const TQBEScheme s = DecodeScheme(page, text);
    cbTopRow->SetText(s.RowLimit);
    if (page == 0) {
      while (sg1->rowCount() > 1) sg1->DeleteRow(sg1->rowCount() - 1);
      for (int c = 0; c < 4; ++c) sg1->ResetCell(c, 0);
      int row = 0;
      for (const TQBEGridRow& r : s.Rows) {
        if (row >= sg1->rowCount()) sg1->AppendRow();
        sg1->SetCells(0, row, FromDB(r.Field));
        LastFieldCaption.clear();
        // The operator, value and connector are written after FieldChanged, so they are what the
        // row keeps, whatever FieldChanged does.
        FieldChanged(row);
        sg1->SetCells(1, row, FromDB(r.Operator));
        sg1->SetCells(2, row, FromDB(r.Value));
        sg1->SetCells(3, row, FromDB(r.Connector));
        ++row;
      }
      for (int r = 0; r < sg1->rowCount(); ++r)
        if (sg1->Cells(2, r).trimmed().isEmpty() && !sg1->Cells(2, r).isEmpty()) sg1->SetCells(2, r, QString());
      return true;
    }
    ListBox2->clear();
    Memo1->setPlainText(FromDB(s.Memo).replace(kCrLf, QStringLiteral("\n")));
    for (const TQBESortItem& item : s.Sort) {
      auto* it = new QListWidgetItem(FromDB(item.Text), ListBox2);
      it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
      it->setCheckState(item.Descending ? Qt::Checked : Qt::Unchecked);
    }
    chkBody->setChecked(s.Body);
    // The third page is shown only when the scheme has a body.
    TabSheet3->SetTabVisible(s.Body);
    Memo2->setPlainText(FromDB(s.BodyMemo).replace(kCrLf, QStringLiteral("\n")));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Invokes the named member of the application server and returns the result as text; callers treat
// a non-empty result as the server's error message. Throws EOleError when there is no data module
// or no dispatch server.
QString TQBEForm::CallScheme(const char* member, const QVariantList& args) {
  TdmRadical* dm = DataModule();
  if (!dm || !VarIsDispatch(dm->AppServer))
    throw EOleError(QStringLiteral("The query form is not bound to a connected data module"));
  QVariantList a = args;
  return VarToStr(VarToDispatch(dm->AppServer)->Invoke(QLatin1String(member), a));
}

void TQBEForm::ReloadSchemes() {
  TdmRadical* dm = DataModule();
  IQBEOwner* owner = QBEOwner();
  TBrokers* brokers = owner ? owner->QBEBrokers() : nullptr;
  // Without a data module, brokers or a server, the list is left as it is.
  if (!dm || !brokers || !VarIsDispatch(dm->AppServer)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The wait cursor is restored even when a call below throws. Signals are blocked so that
  // clearing and filling the list do not fire the rename handler.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  const QSignalBlocker block(lstCondition);
  lstCondition->clear();
  CallScheme("LoadTable", {QVariant(QVariantList{brokers->UserID, brokers->ProgramID})});
  TwwClientDataSet* cds = dm->cdsSaveCondition;
  cds->Close();
  cds->Open();
  for (cds->First(); !cds->Eof(); cds->Next()) {
    QString name = cds->FieldByName(QStringLiteral("NCONDITION"))->AsString();
    if (LabelsTranslated && QxConverter) name = QxConverter->ProgramToUI(name).toString();
    // The first eight characters of CREATE_DATE are read as yyyyMMdd; a stamp that does not parse
    // leaves the date column empty.
    const QDate date = QDate::fromString(cds->FieldByName(QStringLiteral("CREATE_DATE"))->AsString().left(8),
                                         QStringLiteral("yyyyMMdd"));
    auto* item = new QTreeWidgetItem(lstCondition, {name, date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString()});
    item->setData(0, Qt::UserRole, name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
}

// Scans the loaded dataset for a row whose name matches exactly and whose trimmed creator and
// program match the brokers. It sets *page from ActivePage and returns the scheme text. Throws
// EConvertError when the form is unbound, the schemes are not loaded, or no row matches.
QString TQBEForm::LocateScheme(const QString& name, int* page) {
  TdmRadical* dm = DataModule();
  TBrokers* brokers = QBEOwner() ? QBEOwner()->QBEBrokers() : nullptr;
  if (!dm || !brokers) throw EConvertError(QStringLiteral("The query form is not bound"));
  TwwClientDataSet* cds = dm->cdsSaveCondition;
  if (!cds->Active()) throw EConvertError(QStringLiteral("The schemes are not loaded"));
  for (cds->First(); !cds->Eof(); cds->Next())
    if (cds->FieldByName(QStringLiteral("NCONDITION"))->AsString() == name &&
        cds->FieldByName(QStringLiteral("CREATOR"))->AsString().trimmed() == brokers->UserID &&
        cds->FieldByName(QStringLiteral("PROGRAMME"))->AsString().trimmed() == brokers->ProgramID) {
      *page = cds->FieldByName(QStringLiteral("ActivePage"))->AsInteger();
      return cds->FieldByName(QStringLiteral("VCONDITION"))->AsString();
    }
  throw EConvertError(QStringLiteral("No scheme named %1").arg(name));
}

void TQBEForm::btnInsertClick() {
  // Leaving the grid commits its editor; a value it refuses keeps the focus.
  sg1->CommitEditor();
  // While the value column of the grid page is current, a value that fails CheckValueCell stops
  // the save.
  if (ExtPageControl1->currentWidget() == TabSheet1 && sg1->currentColumn() == 2 && !CheckValueCell(sg1->currentRow()))
    return;
  pnlCondition->setFocus();
  IQBEOwner* owner = QBEOwner();
  TBrokers* brokers = owner ? owner->QBEBrokers() : nullptr;
  if (!brokers) return;
  // The dialog answers with the name first and the replace flag second; an empty name cancels the
  // save.
  const QVariantList answer = TfrmDocuCondition::Run(this);
  const QString name = VarToStr(answer.value(0));
  if (name.isEmpty()) return;
  const bool replace = answer.value(1).toBool();
  // Uses the first eight characters of the server date when it has them, otherwise the local date
  // as yyyyMMdd.
  const QString today = DataModule() && DataModule()->ServerDate.size() >= 8
                            ? DataModule()->ServerDate.left(8)
                            : QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  const int page = ExtPageControl1->currentIndex();
  const QString error = CallScheme(
      "InsertConTable",
      {QVariant(QVariantList{ToDB(name), brokers->UserID, today, brokers->ProgramID, ToDB(SchemeText()), page, replace})});
  // A server error is shown, and then neither the list nor the owner's menu is reloaded.
  if (!error.isEmpty()) {
    ShowError(MsgLine(1) + QLatin1Char('\n') + error);
    return;
  }
  ReloadSchemes();
  owner->ReloadSchemeMenu();
}

void TQBEForm::btnOpenClick() {
  QTreeWidgetItem* item = lstCondition->currentItem();
  if (!item || !item->isSelected()) return;
  int page = 0;
  bool loaded = false;
  try {
    // The name is converted with ToDB before the lookup. A missing scheme raises EConvertError,
    // which is caught here, while other exceptions pass on; both a failed lookup and a failed load
    // show message 4.
    const QString text = LocateScheme(ToDB(item->text(0)), &page);
    loaded = LoadScheme(page, text);
  } catch (const EConvertError&) {
    loaded = false;
  }
  if (!loaded) ShowError(MsgLine(4));
}

void TQBEForm::btnDeleteClick() {
  QTreeWidgetItem* item = lstCondition->currentItem();
  if (!item || !item->isSelected()) return;
  IQBEOwner* owner = QBEOwner();
  TBrokers* brokers = owner ? owner->QBEBrokers() : nullptr;
  if (!brokers) return;
  const QString name = item->text(0);
  // The delete happens only after a Yes answer. A server error is thrown as EDatabaseError rather
  // than shown.
  if (ShowConvertedMessage(MsgLine(5) + name, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes) return;
  const QString error = CallScheme("DeleteConTable", {QVariant(QVariantList{ToDB(name), brokers->UserID, brokers->ProgramID})});
  if (!error.isEmpty()) throw EDatabaseError(error);
  ReloadSchemes();
  owner->ReloadSchemeMenu();
}

// The checks run in this order: unchanged, blank, too many bytes, then a name another item already
// uses. Each failure shows its message and returns false. The name is trimmed before it is checked
// and saved.
bool TQBEForm::lstConditionEdited(QTreeWidgetItem* item, const QString& newCaption) {
  const QString old = item->text(0);
  if (newCaption == old) return false;
  const QString wanted = newCaption.trimmed();
  if (wanted.isEmpty()) {
    ShowError(MsgLine(8));
    return false;
  }
  if (AnsiByteLength(936, ToDB(wanted)) > kMaxNameBytes) {
    ShowError(MsgLine(9));
    return false;
  }
  for (int i = 0; i < lstCondition->topLevelItemCount(); ++i) {
    QTreeWidgetItem* other = lstCondition->topLevelItem(i);
    if (other != item && other->text(0) == wanted) {
      ShowError(MsgLine(10));
      return false;
    }
  }
  IQBEOwner* owner = QBEOwner();
  TBrokers* brokers = owner ? owner->QBEBrokers() : nullptr;
  if (!brokers) return false;
  // The server gets the old key and the new key, each given as name, user and program.
  const QString error =
      CallScheme("ChangeConName", {QVariant(QVariantList{ToDB(old), brokers->UserID, brokers->ProgramID}),
                                   QVariant(QVariantList{ToDB(wanted), brokers->UserID, brokers->ProgramID})});
  // Message 11 is shown, and then the server text is thrown as EDatabaseError; the item still
  // shows its old text.
  if (!error.isEmpty()) {
    ShowError(MsgLine(11));
    throw EDatabaseError(error);
  }
  {
    // Blocked so that setting the text does not fire the itemChanged handler again; UserRole
    // becomes the new baseline.
    const QSignalBlocker block(lstCondition);
    item->setText(0, wanted);
    item->setData(0, Qt::UserRole, wanted);
  }
  // The dataset learns the new name too, so that opening it finds it.
  TwwClientDataSet* cds = DataModule()->cdsSaveCondition;
  // Only the first row with the old name is renamed. It is compared in its ToDB form, as the rows
  // hold it.
  for (cds->First(); !cds->Eof(); cds->Next())
    if (cds->FieldByName(QStringLiteral("NCONDITION"))->AsString() == ToDB(old)) {
      cds->Edit();
      cds->FieldByName(QStringLiteral("NCONDITION"))->SetAsString(ToDB(wanted));
      cds->Post();
      break;
    }
  owner->RenameSchemeMenuItem(old, wanted);
  return true;
}

}  // namespace vantor
