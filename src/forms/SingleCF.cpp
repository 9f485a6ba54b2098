// The single-table form's components and life: the save and cancel
// commands, the page control with the field, user-defined-field and browse
// pages, the menus of the browse tools, and the creation, show and close
// handlers with the run mode the host asked for.
#include "forms/SingleCF.h"

#include "controls/ExtPage.h"
#include "controls/FDBGrid.h"
#include "controls/ZkmEdit.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "data/libUDF.h"
#include "platform/db/DataSource.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/os/Format.h"
#include "platform/os/SysUtils.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "platform/variant/Variants.h"
#include "query/QxQBE.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QVBoxLayout>

namespace vantor {

namespace {

// The calculator and colour-filter pictures appended to the tool bar's images.
QIcon CalculatorImage() {
  // Draws an 18 by 18 transparent picture: a rounded body, a display strip and a 3 by 3 grid of 2
  // by 2 keys 3 pixels apart, so the keys start at x 4, 7 and 10 and at y 8, 11 and 14.
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(QColor(230, 230, 220));
  p.drawRoundedRect(2, 1, 13, 15, 2, 2);
  p.fillRect(4, 3, 9, 3, QColor(170, 200, 160));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) p.fillRect(4 + col * 3, 8 + row * 3, 2, 2, QColor(60, 60, 60));
  return QIcon(pixmap);
}

// Three 4 by 8 colour bars at x 2, 7 and 12 sit above a four-point funnel that runs from y 11 down
// to y 15.
QIcon ColourFilterImage() {
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  const QColor colours[] = {QColor(220, 60, 60), QColor(60, 160, 60), QColor(60, 90, 210)};
  for (int i = 0; i < 3; ++i) p.fillRect(2 + i * 5, 2, 4, 8, colours[i]);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(QColor(250, 250, 250));
  const QPoint funnel[] = {QPoint(3, 11), QPoint(15, 11), QPoint(10, 15), QPoint(8, 15)};
  p.drawPolygon(funnel, 4);
  return QIcon(pixmap);
}

// What the base form asks of a query form, answered by the query-by-example
// form. It lives as the query form's child, so freeing the form frees it.
class TQBELink : public QObject, public IQueryForm {
public:
  // The getters read the form's fields on each call, so the base form always gets the query form's
  // current where and order-by texts, not ones taken when the link was made.
  explicit TQBELink(TQBEForm* form) : QObject(form), form_(form) {}
  QString GetLastWhere() const override { return form_->LastWhere; }
  QString LastOrderBy() const override { return form_->LastOrderBy; }
  QObject* QueryObject() override { return form_; }

private:
  TQBEForm* form_;
};

}  // namespace

// The order of the steps matters: CreateCommands makes miOK, miCancel, btnOK and btnCancel, and
// CreatePages makes pgHead, tbsUDF and gdHead, before CreateUdfControls places its edits on tbsUDF
// and BindSingleHandlers wires all of them.
TfrmSingle::TfrmSingle(QObject* owner, QWidget* parent)
    : TfrmBase(owner, parent), ColourButton(nullptr), CalcButton(nullptr) {
  CreateCommands();
  CreatePages();
  CreateUdfControls();
  BindSingleHandlers();
  resize(760, 520);
}

TfrmSingle::~TfrmSingle() { BeforeDestruction(); }

void TfrmSingle::CreateCommands() {
  QList<QIcon> images = ToolBar1->Images();
  images << style()->standardIcon(QStyle::SP_DialogSaveButton) << style()->standardIcon(QStyle::SP_DialogCancelButton);
  ToolBar1->SetImages(images);
  btnOK = ToolBar1->AddButton(QStringLiteral("btnOK"), QStringLiteral("保存"), 10);
  btnCancel = ToolBar1->AddButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), 11);

  // Under the data menu, print before the line that opens navigation.
  const int line = MenuItem1->IndexOf(shit);
  miPreview = AddMenuItem(nullptr, "miPreview", QStringLiteral("预览(&B)"));
  miPrint = AddMenuItem(nullptr, "miPrint", QStringLiteral("打印(&T)"));
  miVoucherFormats = AddMenuItem(nullptr, "miVoucherFormats", QStringLiteral("凭证格式"));
  MenuItem1->Insert(line, miVoucherFormats);
  MenuItem1->Insert(line, miPrint);
  MenuItem1->Insert(line, miPreview);
  // All three start disabled.
  for (TMenuItem* item : {miPreview, miPrint, miVoucherFormats}) item->SetEnabled(false);
  miPrior->SetShortCut(scCtrl | 'P');
  miNext->SetShortCut(scCtrl | 'N');
  N1 = AddMenuItem(MenuItem11, "N1", QStringLiteral("-"));
  miOK = AddMenuItem(MenuItem11, "miOK", QStringLiteral("确定"), VK_F12);
  miCancel = AddMenuItem(MenuItem11, "miCancel", QStringLiteral("取消"));

  miExport = AddMenuItem(nullptr, "miExport", QStringLiteral("汇出(&E)"));
  miTable2Excel = AddMenuItem(miExport, "miTable2Excel", QStringLiteral("资料转Excel(含格式)"), scCtrl | VK_F1);
  miTable2Excel2 = AddMenuItem(miExport, "miTable2Excel2", QStringLiteral("资料转Excel(不含格式)"), scCtrl | VK_F2);
  P1 = AddMenuItem(nullptr, "P1", QStringLiteral("整批处理(&P)"));
  miBBPrint = AddMenuItem(P1, "miBBPrint", QStringLiteral("整批打印"));
  mmm = AddMenuItem(P1, "mmm", QStringLiteral("-"));
  miBBSelectAll = AddMenuItem(P1, "miBBSelectAll", QStringLiteral("全选"));
  miBBUnSelectAll = AddMenuItem(P1, "miBBUnSelectAll", QStringLiteral("全不选"));
  miTools = AddMenuItem(nullptr, "miTools", QStringLiteral("工具(&T)"));
  miCacl = AddMenuItem(miTools, "miCacl", QStringLiteral("计算器"));
  miOptions = AddMenuItem(miTools, "miOptions", QStringLiteral("选项(&O)"));
  // The exit menu stays last.
  MainMenu->Remove(MenuItem16);
  // MenuItem16 was taken out above and is added back after the three new top menus, which keeps it
  // last.
  for (TMenuItem* top : {miExport, P1, miTools, MenuItem16}) MainMenu->Add(top);

  // Drop-down menus filled at run time by the browse tools.
  mnCondition = AddMenuItem(nullptr, "mnCondition", QString());
  // mnCondition becomes the query button's drop-down below; pmColorCondition is attached to
  // ColourButton in FormCreate, once that button exists.
  pmColorCondition = AddMenuItem(nullptr, "pmColorCondition", QString());
  popOpenPickWin = AddMenuItem(nullptr, "popOpenPickWin", QString());
  for (const char* caption : {"F2 查询窗口", "F3 查询窗口", "F4 查询窗口"})
    popOpenPickWin->Add(new TMenuItem(this, QString(), QString::fromUtf8(caption)));
  btnQuery->SetDropdownMenu(mnCondition);
}

void TfrmSingle::CreatePages() {
  // A 16-pixel strip that starts hidden and sits above the page control.
  pnlHead = new QFrame(this);
  pnlHead->setObjectName(QStringLiteral("pnlHead"));
  pnlHead->setFixedHeight(16);
  pnlHead->hide();
  pgHead = new TExtPageControl(this);
  pgHead->setObjectName(QStringLiteral("pgHead"));
  pgHead->setFocusPolicy(Qt::NoFocus);
  tbsHead1 = new TTabSheet;
  tbsHead1->setObjectName(QStringLiteral("tbsHead1"));
  tbsUDF = new TTabSheet;
  tbsUDF->setObjectName(QStringLiteral("tbsUDF"));
  tbsBrowse = new TTabSheet;
  tbsBrowse->setObjectName(QStringLiteral("tbsBrowse"));
  pgHead->addTab(tbsHead1, QStringLiteral("详细字段"));
  pgHead->addTab(tbsUDF, QStringLiteral("自定义信息"));
  pgHead->addTab(tbsBrowse, QStringLiteral("信息浏览"));

  gdHead = new TFDBGrid(tbsBrowse);
  gdHead->setObjectName(QStringLiteral("gdHead"));
  gdHead->SetReadOnly(true);
  gdHead->SetColor(15532027);
  gdHead->SetMultiSelect(true);
  auto* browse = new QVBoxLayout(tbsBrowse);
  browse->setContentsMargins(0, 0, 0, 0);
  browse->addWidget(gdHead);

  // The pages take the room between the tool bar and the status bar, so
  // that controls placed on a page never lie under the menu or the tools.
  auto* box = static_cast<QVBoxLayout*>(layout());
  // The form's layout is cast without a check, so it must be a QVBoxLayout that holds ToolBar1 and
  // has an item after it; that item is deleted, and pnlHead and then pgHead take its place, pgHead
  // with stretch 1 so it gets the spare height.
  const int stretch = box->indexOf(ToolBar1) + 1;
  delete box->takeAt(stretch);
  box->insertWidget(stretch, pnlHead);
  box->insertWidget(stretch + 1, pgHead, 1);
}

void TfrmSingle::CreateUdfControls() {
  // The number goes into the object name, the index into the caption and the position: twelve rows
  // 26 pixels apart per column, columns 320 pixels apart. edUDF51 gets index 13, so column 1 and
  // row 0, at x 420, y 8; edUDF62 gets index 24, at x 420, y 294.
  const auto edit = [this](int number, int index) {
    auto* e = new TQxBtnDBEdit(tbsUDF);
    e->setObjectName(QString::asprintf("edUDF%02d", number));
    e->SetCaption(QStringLiteral("自定义项%1").arg(index));
    const int column = (index - 1) / 12, row = (index - 1) % 12;
    e->setGeometry(100 + column * 320, 8 + row * 26, 200, 21);
    e->hide();
    UdfEdits.append(e);
  };
  for (int i = 1; i <= 12; ++i) edit(i, i);
  for (int i = 51; i <= 62; ++i) edit(i, i - 38);
  // The combos cboUDF01 to cboUDF12 take the same places as edUDF01 to edUDF12 in the first column
  // and, like them, start hidden.
  for (int i = 1; i <= 12; ++i) {
    auto* c = new TQxDBComboBox(tbsUDF);
    c->setObjectName(QString::asprintf("cboUDF%02d", i));
    c->setGeometry(100, 8 + (i - 1) * 26, 200, 21);
    c->hide();
    UdfCombos.append(c);
  }
}

void TfrmSingle::BindSingleHandlers() {
  miOK->OnClick.Set(QStringLiteral("miOKClick"), [this](QObject* s) { miOKClick(s); });
  miCancel->OnClick.Set(QStringLiteral("miCancelClick"), [this](QObject* s) { miCancelClick(s); });
  miCacl->OnClick.Set(QStringLiteral("miCaclClick"), [this](QObject* s) { miCaclClick(s); });
  // The buttons take copies of the menu items' handlers, so this must follow the two Set calls
  // above; a click on either button then does what its menu item does.
  btnOK->OnClick.Restore(miOK->OnClick.Save());
  btnCancel->OnClick.Restore(miCancel->OnClick.Save());
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* s) { FormCreate(s); });
  OnClose.Set(QStringLiteral("FormClose"), [this](QObject* s, TCloseAction& a) { FormClose(s, a); });
  OnDestroy.Set(QStringLiteral("FormDestroy"), [this](QObject* s) { FormDestroy(s); });
  OnShow.Set(QStringLiteral("FormShow"), [this](QObject* s) { FormShow(s); });
  OnKeyDown.Set(QStringLiteral("FormKeyDown"),
                [this](QObject* s, TKeyCode& k, TShiftState sh) { FormKeyDown(s, k, sh); });
  OnKeyPress.Set(QStringLiteral("FormKeyPress"), [this](QObject* s, QChar& k) { FormKeyPress(s, k); });
  // currentChanged fires after the switch, so pgHeadChanging already sees the new page as current;
  // changingFrom_ is seeded just below with the page shown at the start.
  connect(pgHead, &QTabWidget::currentChanged, this, [this] {
    pgHeadChanging(pgHead);
    pgHeadChange(pgHead);
  });
  changingFrom_ = pgHead->currentIndex();
  connect(gdHead->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { gdHeadColEnter(gdHead); });
  // Mouse events of an item view go to its viewport and key events to the view, so both need the
  // filter.
  gdHead->installEventFilter(this);
  gdHead->viewport()->installEventFilter(this);
}

// --- life -----------------------------------------------------------------------

void TfrmSingle::FormCreate(QObject* sender) {
  PageEndControls.clear();
  AttachmentKeys.clear();
  // n is the image count before the two pictures are appended, so the calculator gets index n and
  // the colour filter n + 1; with 12 images they are 12 and 13.
  const int n = ToolBar1->ImageCount();
  ToolBar1->SetImages(ToolBar1->Images() << CalculatorImage() << ColourFilterImage());
  const int after = ToolBar1->IndexOf(ToolButton6) + 1;
  ColourButton = ToolBar1->InsertButton(after, QStringLiteral("ColourButton"), QString(), n + 1, tbsDropDown);
  ColourButton->SetDropdownMenu(pmColorCondition);
  ColourButton->OnClick.Set(QStringLiteral("btnColorQueryClick"), [this](QObject*) { ApplyColourFilter(); });
  CalcButton = ToolBar1->InsertButton(after + 1, QStringLiteral("CalcButton"), QString(), n);
  CalcButton->OnClick.Set(QStringLiteral("btnCalcClick"), [this](QObject* s) { btnCalcClick(s); });
  // The two new buttons were placed right after ToolButton6; this lays the bar out again with
  // them.
  ArrangeToolButtons(ToolBar1);
  // The program made its data module first; the browse grid shows its rows.
  if (TdmBase* dm = BaseModule()) gdHead->SetDataSource(dm->dsMain);
  // The base handler runs last, after the extra buttons and the grid's data source exist.
  TfrmBase::FormCreate(sender);
}

void TfrmSingle::FormClose(QObject* sender, TCloseAction& action) {
  TfrmBase::FormClose(sender, action);
  // The form is freed on close whatever the base handler set; RunMode 7 or 8 gives ResultCode 1,
  // every other mode 2.
  action = caFree;
  ResultCode = RunMode == 7 || RunMode == 8 ? 1 : 2;
}

void TfrmSingle::FormDestroy(QObject* sender) {
  TfrmRadical::FormDestroy(sender);
  // Unhooking before the reset stops the hooked fields from calling ApplyUdfRule on a form that is
  // being destroyed.
  if (UdfRules) UdfRules->Unhook();
  UdfRules.reset();
  PageEndControls.clear();
  AttachmentKeys.clear();
}

void TfrmSingle::FormResize(QObject* sender) {
  TfrmRadical::FormResize(sender);
  // Panel 1 gets the window width less 290, never below 0: an 800-pixel window gives 510, a
  // 250-pixel one gives 0.
  if (TStatusPanel* panel = Status->Panels()->Items(1)) panel->SetWidth(qMax(0, width() - 290));
  // The panel took its width from the window; it must not hold the window
  // at that width when the user makes it smaller (a maximised window
  // restored, for one). The next resize fits the panel again.
  Status->setMinimumWidth(1);
}

// FormResize runs after the base class has handled the event.
void TfrmSingle::resizeEvent(QResizeEvent* event) {
  TfrmBase::resizeEvent(event);
  FormResize(this);
}

TdmSingle* TfrmSingle::SingleModule() const { return qobject_cast<TdmSingle*>(DataModule); }

// These override the base settings; single selection replaces the multiselect set on the grid in
// CreatePages.
void TfrmSingle::LoadClientConfig() {
  TfrmBase::LoadClientConfig();
  AttachmentsOn = false;
  TitleSortOn = true;
  gdHead->SetMultiSelect(false);
}

void TfrmSingle::AfterLogin() {
  TfrmBase::AfterLogin();
  // Page 0 is made current before the last controls of the pages are gathered; without a
  // single-table module the UDF rules are not hooked and the UDF controls are not bound.
  pgHead->setCurrentIndex(0);
  QWidget* last = nullptr;
  LastControlsOfPages(pgHead, PageEndControls, last);
  LastControl = last;
  if (!SingleModule()) return;
  UdfRules = HookRelatedFields(Brokers, this, Brokers->ProgramID, QStringLiteral("Z01"),
                               [this](TField* field) { ApplyUdfRule(field); });
  BindUDFControls();
}

void TfrmSingle::AfterInit() {
  TfrmBase::AfterInit();
  // Only with a single-table module: the query form is made only if none exists yet, and the UDF
  // page is hidden.
  if (TdmSingle* dm = SingleModule()) {
    RequireComboFields();
    if (!QueryForm) InitQueryForm();
    tbsUDF->SetTabVisible(false);
    dm->ApplyLocalCurrencyFormats();
  }
  // Both settings fall back to their defaults, colour management off and fast input on.
  ColourManage = GetUserSetting(QStringLiteral("InputSettings003"), QStringLiteral("IsColorManage"), false);
  FastInput = GetUserSetting(QStringLiteral("InputSettings004"), QStringLiteral("FastInputEnabled"), true);
}

// The query form is made on first use; without a single-table module InitQueryForm returns early
// and this returns null.
TQBEForm* TfrmSingle::QBEForm() {
  if (!qbe_) InitQueryForm();
  return qbe_;
}

void TfrmSingle::InitQueryForm() {
  TdmSingle* dm = SingleModule();
  if (!dm) return;
  // The QBE form is kept both directly and behind the link, and the base form is marked as its
  // owner.
  auto* form = CreateForm<TQBEForm>(this);
  qbe_ = form;
  QueryForm = new TQBELink(form);
  OwnsQueryForm = true;
  form->InitQuery(dm->cdsMain, dm->MainTable, SqlType != 0, dm->SelectList, dm->KeyFields);
}

void TfrmSingle::ApplyUserSettings() {
  TfrmBase::ApplyUserSettings();
  LoadGridSettings(gdHead);
}

// --- showing --------------------------------------------------------------------

void TfrmSingle::FormShow(QObject* sender) {
  // Reset on each show and checked after the base FormShow, so only a start parameter opened
  // during that call turns on the record colouring.
  OpenedWithParam = false;
  if (ColourManage) {
    try {
      // The program ID is upper-cased and quoted with QuotedStr before it goes into the query.
      const QString query = QStringLiteral("SELECT NH003 FROM $$ADMNH WHERE NH001 = ") +
                            QuotedStr(Brokers->ProgramID.toUpper());
      const QVariantList rows =
          Brokers->GetCounter(QStringLiteral("SimpleSql"),
                              QVariantList{query, QStringLiteral("NH003"), Brokers->DatabaseName, QStringLiteral("N")})
              .toList();
      // Only the first value of the first row is used as the colour rules.
      if (!rows.isEmpty() && VarIsArray(rows.first())) CreateColourRules(VarToStr(rows.first().toList().value(0)));
    } catch (const EAbort&) {
      // A silent abort still ends the show; any other std::exception only leaves the form without
      // colours.
      throw;
    } catch (const std::exception&) {
      // Without its colour rules the form still works, uncoloured.
    }
  }
  // The colour filter needs its query form, which only the colour rules make.
  ColourButton->SetVisible(false);
  ArrangeToolButtons(ToolBar1);
  TfrmBase::FormShow(sender);
  if (OpenedWithParam) {
    if (TdmSingle* dm = SingleModule()) dm->RefreshRecordColour();
  }
  ColourButton->SetHint(GetText(QStringLiteral("TfrmSingle"), QStringLiteral("sColourFilter"), true, QStringLiteral("颜色筛选")));
  CalcButton->SetHint(GetText(QStringLiteral("TfrmSingle"), QStringLiteral("sCalculator"), true, QStringLiteral("计算器")));
  if (CloseAfterShow) {
    // The close is queued so it runs after FormShow and the show itself have finished; the link
    // fields are then never loaded.
    QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
    return;
  }
  LoadLinkFields();
  OverLink = false;
}

// Builds LinkFields from MR004 and MR005 of every row: trimmed, upper-cased, without empties or
// repeats, joined by character 3. Rows ("a", "B") and ("b", "") give "A", character 3, "B".
void TfrmSingle::LoadLinkFields() {
  LinkFields.clear();
  QVariantList rows;
  try {
    const QString query = QStringLiteral("SELECT MR004,MR005 FROM ADMMR WHERE MR001= ") + QuotedStr(Brokers->ProgramID);
    rows = Brokers->GetCounter(QStringLiteral("SimpleSql"),
                               QVariantList{query, QStringLiteral("MR004,MR005"), Brokers->DatabaseName,
                                            QStringLiteral("N")})
               .toList();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    return;  // no links: the grid draws no link cells
  }
  const QChar separator(3);
  for (const QVariant& row : rows) {
    for (const QVariant& value : row.toList()) {
      const QString name = VarToStr(value).trimmed().toUpper();
      if (!name.isEmpty() && !LinkFields.contains(name)) LinkFields += name + separator;
    }
  }
  // Every name added brings a separator, so a list that is not empty always ends with one, which
  // is dropped here.
  if (LinkFields.endsWith(separator)) LinkFields.chop(1);
}

void TfrmSingle::AfterShow() {
  TfrmBase::AfterShow();
  TdmSingle* dm = SingleModule();
  // RunMode 11 does not open the start parameter; it is handed to ImportData at the end instead.
  if (!ParamText.isEmpty() && RunMode != 11 && dm) {
    OpenedWithParam = true;
    if (!OpenWithCondition(dm->cdsMain, ParamText, QString())) {
      // The user has been told why; the host learns that the start failed.
      WriteAlertLog(QStringLiteral("Class BaseCF-476"),
                    QStringLiteral("the start parameter could not be opened: %1").arg(ParamText), QStringLiteral("D"));
      ParamText.clear();
      // ParamText is cleared first so that the abort leaves no parameter behind for a later run.
      Abort();
    }
  }
  // The query form is set up again from the module's current data set and lists.
  if (qbe_ && dm) qbe_->InitQuery(dm->cdsMain, dm->MainTable, SqlType != 0, dm->SelectList, dm->KeyFields);
  BeforeRunMode();
  // The parameter is kept in startParameter and cleared before the run mode acts, so the run-mode
  // actions no longer see it.
  const QString startParameter = ParamText;
  ParamText.clear();
  ActOnRunMode();
  // UDF hints are set for every run mode but 10.
  if (RunMode != 10) SetUdfHints();
  if (RunMode == 11) ImportData(startParameter);
}

void TfrmSingle::ActOnRunMode() {
  switch (RunMode) {
    // Modes other than 1, 3, 5, 7 and 8 do nothing here.
    case 1: DoAdd(true); break;
    case 3: DoModify(); break;
    case 5:
      PreviewPrint = false;
      DoPrint();
      break;
    case 7: AddWithValues(ModeValue); break;
    case 8: ModifyWithValues(ModeValue); break;
    default: break;
  }
}

// The values reach the module before DoAdd, so the new record is made with them.
void TfrmSingle::AddWithValues(const QVariant& values) {
  ValueMode = true;
  if (TdmSingle* dm = SingleModule()) dm->PresetValues = values;
  DoAdd(true);
}

void TfrmSingle::ModifyWithValues(const QVariant& values) {
  ValueMode = true;
  TdmSingle* dm = SingleModule();
  if (dm) dm->PresetValues = values;
  // The module writes preset values into new records only; the host's
  // values for the record being modified are written here.
  if (DoModify() && dm) dm->ApplyPresetValues();
}

// --- tools of later levels --------------------------------------------------------

void TfrmSingle::ReportMissingTool(const QString& tool) {
  // The tool is logged, then its name replaces the %s of the translated message.
  WriteAlertLog(ClassName(), QStringLiteral("the tool \"%1\" is not available in this form").arg(tool),
                QStringLiteral("D"));
  const QString text = GetText(QStringLiteral("TfrmSingle"), QStringLiteral("sToolMissing"), true,
                               QStringLiteral("此功能在本程序中不可用：%s"));
  ShowConvertedMessage(Format(text, {tool}), mtError, {mbOK});
}

// These tool entry points only report the tool as missing.
void TfrmSingle::ShowAttachments() { ReportMissingTool(QStringLiteral("AttachC.Class1")); }
// Looks up the current record's key text in AttachmentKeys, which LoadAttachmentKeys only clears.
bool TfrmSingle::HasAttachment() { return AttachmentKeys.contains(RecordKeyText()); }
void TfrmSingle::LoadAttachmentKeys() { AttachmentKeys.clear(); }
void TfrmSingle::ApplyColourFilter() { ReportMissingTool(QStringLiteral("ColourFilter")); }
void TfrmSingle::ImportData(const QString&) { ReportMissingTool(QStringLiteral("ImportData")); }

// Both print lookups clear the output and return false.
bool TfrmSingle::GetPrintSetting(const QString&, const QString&, QVariant& out) {
  out = QVariant();
  return false;
}

bool TfrmSingle::GetPrintDefaults(const QString&, const QString&, QVariant& out) {
  out = QVariant();
  return false;
}

void TfrmSingle::GetDefaultFormatKey(QString& key) { key.clear(); }

}  // namespace vantor
