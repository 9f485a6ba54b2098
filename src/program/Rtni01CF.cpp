// The return window's creation: its data module first, the controls of the
// first page in their tab order, the grid's source-kind combo, and the
// settings that make the form a return form (required fields, kept date,
// quantity fields, report program, package layout by SYS024).
#include "program/Rtni01CF.h"

#include "controls/ExtPage.h"
#include "controls/FDBGrid.h"
#include "controls/ZkmEdit.h"
#include "cvpkg/QxBtnDBCombo.h"
#include "data/Brokers.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Colors.h"

#include <QPlainTextEdit>

namespace vantor {

namespace {

// Where the controls of the first page sit: two columns of labelled fields.
constexpr int kLeft = 130, kRight = 490, kTop = 12, kRow = 30, kWide = 150;

// Each row is kRow pixels below the last and every control is 22 high, so row 3 lands at y = 12 +
// 3 × 30 = 102. The tab order is kept as the "TabOrder" property, not as Qt's focus chain.
void Place(QWidget* control, int left, int row, int width, int tabOrder, const char* name) {
  control->setObjectName(QLatin1String(name));
  control->setGeometry(left, kTop + row * kRow, width, 22);
  control->setProperty("TabOrder", tabOrder);
}

// Makes a data-bound control of type T on the page and labels it on its left, four pixels away.
// The caption comes in as UTF-8 bytes, so it can be written as a literal in the source.
template <class T>
T* Captioned(QWidget* page, const char* name, const char* field, const char* caption, int left, int row,
             int tabOrder, int width = kWide) {
  auto* control = new T(page);
  Place(control, left, row, width, tabOrder, name);
  control->SetDataField(QLatin1String(field));
  control->SetCaption(QString::fromUtf8(caption));
  control->SetLabelPosition(TLabelPosition::lpLeft);
  control->SetLabelSpacing(4);
  return control;
}

// A field the user reads but does not type: no tab stop, the button face.
void ShownOnly(TQxDBEdit* edit) {
  // Read-only and NoFocus together keep both typing and tabbing out. The Base colour is what gives
  // the field its button-face look.
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::NoFocus);
  edit->setProperty("TabStop", false);
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, ColorToQColor(clBtnFace));
  edit->setPalette(p);
}

}  // namespace

// The head panel's height is set to 0, so the first page starts at the top. The controls exist
// before the handlers are registered by name, which FormCreate needs because it binds the module's
// data source to them.
TfrmRtni01::TfrmRtni01(QObject* owner, QWidget* parent) : TfrmSingle(owner, parent) {
  setObjectName(QStringLiteral("frmRtni01"));
  resize(800, 560);
  pnlHead->setFixedHeight(0);
  CreateControls();
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* s) { FormCreate(s); });
  OnKeyPress.Set(QStringLiteral("FormKeyPress"), [this](QObject* s, QChar& k) { FormKeyPress(s, k); });
}

TfrmRtni01::~TfrmRtni01() { BeforeDestruction(); }

// Widths and tab orders are fixed here; ApplyPackageLayout later moves the remark's tab order.
void TfrmRtni01::CreateControls() {
  QWidget* page = tbsHead1;
  cboTJ009 = Captioned<TQxDBComboBox>(page, "cboTJ009", "TJ009", "来源", kLeft, 0, 0);
  cboTJ009->SetStyle(TwwDBComboBox::csDropDownList);
  cboTJ009->SetMapList(true);
  // With the map list on, the text after the tab is the value stored in TJ009. "1" is what
  // TdmRtni01::IsReceiptSource counts as a receipt.
  cboTJ009->SetItems({QStringLiteral("1.委外进货单\t1"), QStringLiteral("2.委外到货单\t2")});

  // Unlike Captioned, the label position is left at the combo's default. Its lookups go through
  // the "pvdF2Win" provider.
  const auto combo = [page](const char* name, const char* field, const char* caption, int left, int row, int tab) {
    auto* c = new TQxBtnDBCombo(page);
    Place(c, left, row, kWide, tab, name);
    c->SetDataField(QLatin1String(field));
    c->SetCaption(QString::fromUtf8(caption));
    c->SetLabelSpacing(4);
    c->SetTopRowsWarning(QStringLiteral("此查询中数据过多，开窗限制了返回笔数，如没有找到你要的结果请开窗重新查询。"));
    c->SetProviderName(QStringLiteral("pvdF2Win"));
    return c;
  };
  edTJ001 = combo("edTJ001", "TJ001", "委外供应商", kLeft, 1, 1);
  edTJ001->SetHint(QStringLiteral("[F2]供应商信息查询"));
  edTJ001->SetButtonHint(QStringLiteral("供应商信息查询"));
  edTJ001->SetGlyphIndex(61);
  txtTJ001C = new TQxDBEdit(page);
  // Sits just right of the supplier combo at 130 + 150 + 8 = 288, with tab order -1. After
  // ShownOnly its palette is set back to the form's own, so it reads as plain text but still takes
  // no focus.
  Place(txtTJ001C, kLeft + kWide + 8, 1, 180, -1, "txtTJ001C");
  txtTJ001C->SetDataField(QStringLiteral("TJ001C"));
  txtTJ001C->setFrame(false);
  ShownOnly(txtTJ001C);
  txtTJ001C->setPalette(palette());

  edTJ101C = Captioned<TQxDBEdit>(page, "edTJ101C", "TJ101C", "品号", kRight, 1, 2);
  edTJ102C = Captioned<TQxDBEdit>(page, "edTJ102C", "TJ102C", "品名", kRight, 2, 3, 220);
  edTJ002 = combo("edTJ002", "TJ002", "原进货单", kLeft, 2, 4);
  // Narrowed to 70 so TJ002, TJ003 and TJ004 share one row with four-pixel gaps: 130–200, 204–314
  // and 318–368.
  edTJ002->setGeometry(kLeft, kTop + 2 * kRow, 70, 22);
  edTJ002->SetHint(QStringLiteral("[F2] 验退件未退查询"));
  edTJ002->SetButtonHint(QStringLiteral(" 验退件未退查询"));
  // TJ003 and TJ004 have no caption of their own; TJ002's label names all three.
  edTJ003 = new TQxDBEdit(page);
  Place(edTJ003, kLeft + 74, 2, 110, 5, "edTJ003");
  edTJ003->SetDataField(QStringLiteral("TJ003"));
  edTJ004 = new TQxDBEdit(page);
  Place(edTJ004, kLeft + 188, 2, 50, 6, "edTJ004");
  edTJ004->SetDataField(QStringLiteral("TJ004"));
  edTJ103C = Captioned<TQxDBEdit>(page, "edTJ103C", "TJ103C", "规格", kRight, 3, 7, 220);
  edTJ005 = Captioned<TQxBtnDBEdit>(page, "edTJ005", "TJ005", "验退日期", kLeft, 3, 8);
  edTJ005->SetHint(QStringLiteral("[F2]日期快手"));
  edTJ005->SetButtonHint(QStringLiteral("日期快手"));
  edTJ005->SetGlyphIndex(9);
  edTJ009C = Captioned<TQxDBEdit>(page, "edTJ009C", "TJ009C", "批号", kRight, 4, 9);
  edTJ006 = Captioned<TQxDBEdit>(page, "edTJ006", "TJ006", "退回数量", kLeft, 4, 10);
  edTJ104C = Captioned<TQxDBEdit>(page, "edTJ104C", "TJ104C", "原进货日", kRight, 5, 11);
  edTJ007 = Captioned<TQxBtnDBEdit>(page, "edTJ007", "TJ007", "备注", kLeft, 7, 12, 280);
  edTJ007->SetHint(QStringLiteral(" [F2] 常用语查询"));
  edTJ007->SetButtonHint(QStringLiteral("常用语查询"));
  edTJ007->SetGlyphIndex(11);
  edTJ105C = Captioned<TQxDBEdit>(page, "edTJ105C", "TJ105C", "原进货量", kRight, 6, 13);
  edTJ106C = Captioned<TQxDBEdit>(page, "edTJ106C", "TJ106C", "单位", kRight, 7, 14);
  edTJ008 = Captioned<TQxDBEdit>(page, "edTJ008", "TJ008", "退回包装数量", kLeft, 5, 15);
  edTJ107C = Captioned<TQxDBEdit>(page, "edTJ107C", "TJ107C", "原进货包装量", kRight, 8, 16);
  edTJ108C = Captioned<TQxDBEdit>(page, "edTJ108C", "TJ108C", "包装单位", kRight, 9, 17);
  for (TQxDBEdit* e : {edTJ101C, edTJ102C, edTJ103C, edTJ009C, edTJ104C, edTJ105C, edTJ106C}) ShownOnly(e);
  // These get the same focus and colour treatment as the shown-only fields, but setReadOnly is not
  // called.
  for (TQxDBEdit* e : {edTJ107C, edTJ108C}) {
    e->setFocusPolicy(Qt::NoFocus);
    e->setProperty("TabStop", false);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, ColorToQColor(clBtnFace));
    e->setPalette(p);
  }

  // The hidden caption list: four pairs of lines, each a receipt caption followed by an arrival
  // caption. SourceKindChanged reads it by position, so its line order must stay as it is.
  Memo1 = new QPlainTextEdit(page);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setPlainText(QStringLiteral("原进货单\n原到货单\n原进货日\n原到货日\n原进货量\n原到货量\n原进货包装量\n原到货包装量"));
  Memo1->hide();

  // The grid shows and edits the source kind through this combo.
  cboTJ009G = new TQxDBComboBox(tbsBrowse);
  cboTJ009G->setObjectName(QStringLiteral("cboTJ009G"));
  cboTJ009G->SetDataField(QStringLiteral("TJ009"));
  cboTJ009G->SetStyle(TwwDBComboBox::csDropDownList);
  cboTJ009G->SetMapList(true);
  // Copying the items gives the grid the same display-to-value mapping as the page's combo.
  cboTJ009G->SetItems(cboTJ009->Items());
  cboTJ009G->hide();
}

void TfrmRtni01::FormCreate(QObject* sender) {
  // The static_cast holds only while DataModuleClass makes a TdmRtni01 or a class derived from it.
  auto* dm = static_cast<TdmRtni01*>(DataModuleClass()(this, this));
  DataModule = dm;
  // Only direct children of the first page are bound here; every control there was created with
  // that page as its parent.
  for (QObject* c : tbsHead1->children()) {
    if (auto* control = qobject_cast<QWidget*>(c); control && control->metaObject()->indexOfProperty("DataSource") >= 0)
      control->setProperty("DataSource", QVariant::fromValue(dm->dsMain));
  }
  cboTJ009G->SetDataSource(dm->dsMain);
  // Both F2 combos look up through the module's lookup connection and pass their parameters and
  // results through the inherited handlers.
  for (TQxBtnDBCombo* combo : {edTJ001, edTJ002}) {
    combo->SetRemoteServer(dm->scLookUpData);
    combo->OnGetBaseClassParam = [this](QObject* s, TInteraParam* p) { GetBaseClassParam(s, p); };
    combo->OnSetReturn = [this](QObject* s, TInteraReturn* r) { SetReturn(s, r); };
  }
  // The module and its bindings must exist before the base creation runs.
  TfrmSingle::FormCreate(sender);
  Version = QString::fromLatin1(kVersion);
}

TDataModuleClass TfrmRtni01::DataModuleClass() const {
  return [](QObject* owner, IDataModuleOwner* form) { return new TdmRtni01(owner, form); };
}

TdmRtni01* TfrmRtni01::ReturnModule() const { return qobject_cast<TdmRtni01*>(DataModule); }

void TfrmRtni01::LoadClientConfig() {
  // These settings come after the base's, so they override it. The return date is kept from one
  // added record to the next, and the four source-key fields must be filled.
  TfrmSingle::LoadClientConfig();
  FirstAddControl = edTJ001;
  FirstModifyControl = edTJ001;
  if (TdmRtni01* dm = ReturnModule()) {
    dm->SetKeptFields(QStringLiteral("TJ005"));
    dm->SetQuantityFields(QStringLiteral("cdsMain:TJ006,TJ008,TJ105C,TJ107C,TJ006C,TJ008C"));
  }
  MergeRequiredFields(QStringLiteral("cdsMain:TJ001,TJ002,TJ003,TJ004"));
  ReportProgram = QStringLiteral("RTNR01");
  DocumentFields = QStringLiteral("cdsMain:TJ101C");
}

void TfrmRtni01::AfterInit() {
  TfrmSingle::AfterInit();
  if (TdmRtni01* dm = ReturnModule()) {
    if (TField* date = dm->cdsMain->FindField(QStringLiteral("TJ005"))) date->SetEditMask(dm->DateFieldEditMask());
    // A fill interrupted before this point cannot leave the open-quantity checks switched off.
    dm->FillingSourceLine = false;
  }
  // SYS024 is read only once, here; the controls it hides stay hidden for the life of the window.
  ApplyPackageLayout();
  // The caption list is in the interface language only now.
  ShowSourceKind();
}

// Package quantities are kept only when the company counts packages (SYS024
// "3"); otherwise their controls go and the remark ends the page.
void TfrmRtni01::ApplyPackageLayout() {
  const bool packages = Brokers->GetSysParam(QStringLiteral("SYS024")).trimmed() == QLatin1String("3");
  // Without packages, the package quantity and the source line's package quantity and unit are
  // hidden.
  for (QWidget* w : {static_cast<QWidget*>(edTJ008), static_cast<QWidget*>(edTJ107C), static_cast<QWidget*>(edTJ108C)})
    w->setVisible(packages);
  // With packages the remark comes at tab order 14; without them it moves to 99, after every other
  // control.
  edTJ007->setProperty("TabOrder", packages ? 14 : 99);
}

// --- what the data module asks of the form ---------------------------------------

void TfrmRtni01::SourceKindChanged(bool receipt) {
  const QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
  const int pick = receipt ? 0 : 1;
  const auto caption = [&](int pair) { return lines.value(pair * 2 + pick).trimmed(); };
  edTJ002->SetCaption(caption(0));
  edTJ104C->SetCaption(caption(1));
  edTJ105C->SetCaption(caption(2));
  edTJ107C->SetCaption(caption(3));
}

void TfrmRtni01::ShowState(int code) {
  TfrmSingle::ShowState(code);
  // Changing the kind clears the source key, which modify keeps closed: the
  // record would be left in a state that can only be cancelled.
  cboTJ009->setEnabled(code != 2);
}

void TfrmRtni01::AfterScrollRights(TDataSet* dataSet) {
  TfrmSingle::AfterScrollRights(dataSet);
  TdmRtni01* dm = ReturnModule();
  // Only scrolling the main dataset changes the captions.
  if (dm && dataSet == dm->cdsMain) ShowSourceKind();
}

void TfrmRtni01::ShowSourceKind() {
  TdmRtni01* dm = ReturnModule();
  // With no record shown, the captions keep whatever they last showed.
  if (!dm || !dm->cdsMain->Active() || dm->cdsMain->IsEmpty()) return;
  SourceKindChanged(dm->IsReceiptSource());
}

void TfrmRtni01::PackageEntryChanged(bool readOnly) {
  // StrongFocus lets the field be reached by both Tab and mouse once package entry is open.
  edTJ008->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
  edTJ008->setProperty("TabStop", !readOnly);
  // Writable, it takes the window's own colours back, so that it greys out
  // with its page like every other field.
  QPalette p = tbsHead1->palette();
  if (readOnly) p.setColor(QPalette::Base, ColorToQColor(clBtnFace));
  edTJ008->setPalette(p);
}

}  // namespace vantor
