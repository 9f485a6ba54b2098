// The entry form's components and life: the tool bar, the main menu, the
// status bar and the quick-locate dialog made in code, their handlers bound
// by name, and the creation, show and close handlers that run the shell's
// first.
#include "forms/BaseCF.h"

#include "data/BaseCD.h"
#include "platform/db/wwClientDataSet.h"
#include "query/QxSearchForm.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "query/QxSearch.h"
#include "query/QxSearchIntl.h"
#include "settings/MT_Doc.h"

#include <QApplication>
#include <QStyle>
#include <QVBoxLayout>

namespace vantor {

namespace {

// The ten pictures of the record commands, in the image list's order:
// add, query, modify, delete, print, first, prior, next, last, refresh.
QList<QIcon> CommandImages(const QStyle* style) {
  // The order of this array is the image index that CreateToolBar passes to each button: btnAdd
  // takes 0 (the file icon) and btnReFresh takes 9 (reload), so reordering it changes every
  // button's picture.
  const QStyle::StandardPixmap pixmaps[] = {
      QStyle::SP_FileIcon,           QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogDetailedView,
      QStyle::SP_TrashIcon,          QStyle::SP_DriveFDIcon,            QStyle::SP_MediaSkipBackward,
      QStyle::SP_MediaSeekBackward,  QStyle::SP_MediaSeekForward,       QStyle::SP_MediaSkipForward,
      QStyle::SP_BrowserReload};
  QList<QIcon> out;
  // One icon per pixmap, taken from the widget's current style, which gives a list of ten.
  for (QStyle::StandardPixmap p : pixmaps) out << style->standardIcon(p);
  return out;
}

}  // namespace

// The components are created first because the layout below and BindHandlers use their pointers.
// BindHandlers runs last because it needs every menu item, button and the search dialog to exist.
TfrmBase::TfrmBase(QObject* owner, QWidget* parent) : TfrmRadical(owner, parent) {
  CreateToolBar();
  CreateMenus();
  CreateStatusBar();
  CreateSearchDialog();
  KeyRouter = new TKeyRouter(this);
  // With no margins or spacing, the menu sits as the layout's menu bar and the tool bar lies under
  // it. The stretch of factor 1 takes the spare height, so the status bar stays at the bottom.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(MainMenu);
  layout->addWidget(ToolBar1);
  layout->addStretch(1);
  layout->addWidget(Status);
  BindHandlers();
}

TfrmBase::~TfrmBase() { BeforeDestruction(); }

// The form owns every item, whatever menu it joins. Top-level items pass a null menu, and
// CreateMenus adds them to MainMenu afterwards.
TMenuItem* TfrmBase::AddMenuItem(TMenuItem* menu, const char* name, const QString& caption, TShortCut shortCut) {
  auto* item = new TMenuItem(this, QLatin1String(name), caption, shortCut);
  if (menu) menu->Add(item);
  return item;
}

bool TfrmBase::InEditing(const TDataSet* dataSet) {
  // A null dataset counts as not editing. Only dsEdit and dsInsert count, so a dataset in any
  // other state returns false.
  return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

void TfrmBase::CreateToolBar() {
  ToolBar1 = new TToolBar(this, QStringLiteral("ToolBar1"));
  ToolBar1->SetImageSize(QSize(18, 18));
  ToolBar1->SetImages(CommandImages(style()));
  btnAdd = ToolBar1->AddButton(QStringLiteral("btnAdd"), QStringLiteral("新增"), 0);
  // Of the buttons made here, only btnAdd starts disabled.
  btnAdd->SetEnabled(false);
  btnQuery = ToolBar1->AddButton(QStringLiteral("btnQuery"), QStringLiteral("查询"), 1);
  btnEdit = ToolBar1->AddButton(QStringLiteral("btnEdit"), QStringLiteral("更改"), 2);
  btnDelete = ToolBar1->AddButton(QStringLiteral("btnDelete"), QStringLiteral("删除"), 3);
  btnPrint = ToolBar1->AddButton(QStringLiteral("btnPrint"), QStringLiteral("打印"), 4);
  // A separator has no caption and image index -1, so it takes no picture from the list.
  ToolButton1 = ToolBar1->AddButton(QStringLiteral("ToolButton1"), QString(), -1, tbsSeparator);
  btnFirst = ToolBar1->AddButton(QStringLiteral("btnFirst"), QStringLiteral("第一个"), 5);
  btnPrior = ToolBar1->AddButton(QStringLiteral("btnPrior"), QStringLiteral("上一个"), 6);
  btnNext = ToolBar1->AddButton(QStringLiteral("btnNext"), QStringLiteral("下一个"), 7);
  btnLast = ToolBar1->AddButton(QStringLiteral("btnLast"), QStringLiteral("最后一个"), 8);
  btnReFresh = ToolBar1->AddButton(QStringLiteral("btnReFresh"), QStringLiteral("重取"), 9);
  ToolButton6 = ToolBar1->AddButton(QStringLiteral("ToolButton6"), QString(), -1, tbsSeparator);
}

void TfrmBase::CreateMenus() {
  MainMenu = new TMainMenu(this, QStringLiteral("MainMenu"));
  MainMenu->SetOwnerDraw(true);
  // Top-level items are created unattached. The loop at the end of this method adds the three of
  // them to MainMenu in the order Data, Functions, Exit.
  MenuItem1 = AddMenuItem(nullptr, "MenuItem1", QStringLiteral("资料(&D)"));
  miAdd = AddMenuItem(MenuItem1, "miAdd", QStringLiteral("新增(&A)"), VK_F5);
  miQuery = AddMenuItem(MenuItem1, "miQuery", QStringLiteral("查询(&Q)"), VK_F6);
  miEdit = AddMenuItem(MenuItem1, "miEdit", QStringLiteral("更改(&E)"), VK_F7);
  miDelete = AddMenuItem(MenuItem1, "miDelete", QStringLiteral("删除(&D)"), VK_F8);
  miViewItem = AddMenuItem(MenuItem1, "miViewItem", QStringLiteral("查看文档(&V)"), VK_F10);
  miViewItem->SetVisible(false);
  shit = AddMenuItem(MenuItem1, "shit", QStringLiteral("-"));
  // scCtrl | 'H' joins the Ctrl modifier to a letter key. miPrior and miNext get no shortcut.
  miFirst = AddMenuItem(MenuItem1, "miFirst", QStringLiteral("第一个(&F)"), scCtrl | 'H');
  miPrior = AddMenuItem(MenuItem1, "miPrior", QStringLiteral("上一个(&P)"));
  miNext = AddMenuItem(MenuItem1, "miNext", QStringLiteral("下一个(&N)"));
  miLast = AddMenuItem(MenuItem1, "miLast", QStringLiteral("最后一个(&L)"), scCtrl | 'E');
  N9 = AddMenuItem(MenuItem1, "N9", QStringLiteral("-"));
  NG = AddMenuItem(MenuItem1, "NG", QStringLiteral("保存视图(&G)"));
  MenuItem11 = AddMenuItem(nullptr, "MenuItem11", QStringLiteral("功能(&F)"));
  miToolBar = AddMenuItem(MenuItem11, "miToolBar", QStringLiteral("工具栏(&S)"), scCtrl | 'S');
  // The tool bar starts visible, so its check mark starts on. miToolBarClick flips the mark and
  // the bar's visibility together.
  miToolBar->SetChecked(true);
  miManager = AddMenuItem(MenuItem11, "miManager", QStringLiteral("管理字段(&M)"), scCtrl | 'M');
  mnSp = AddMenuItem(MenuItem11, "mnSp", QStringLiteral("-"));
  mnSearch = AddMenuItem(MenuItem11, "mnSearch", QStringLiteral("快速定位(&F)"), scCtrl | 'F');
  MenuItem16 = AddMenuItem(nullptr, "MenuItem16", QStringLiteral("退出(&X)"));
  miExit = AddMenuItem(MenuItem16, "miExit", QStringLiteral("退出(&X)"));
  for (TMenuItem* top : {MenuItem1, MenuItem11, MenuItem16}) MainMenu->Add(top);
}

void TfrmBase::CreateStatusBar() {
  Status = new TStatusBar(this, QStringLiteral("Status"));
  // The five status panels run left to right with these widths. The texts are plain char literals,
  // so each goes through fromUtf8, and an empty text gives a blank panel.
  const struct {
    int Width;
    const char* Text;
  } panels[] = {{40, "浏览"}, {400, ""}, {50, "单据笔数"}, {50, "0/0"}, {60, ""}};
  for (const auto& p : panels) Status->AddPanel(p.Width, QString::fromUtf8(p.Text));
}

void TfrmBase::CreateSearchDialog() {
  QxUserIntl1 = new TQxUserIntl(this);
  QxUserIntl1->setObjectName(QStringLiteral("QxUserIntl1"));
  TQxUserMessages* messages = QxUserIntl1->UserMessages();
  messages->SearchedTextBlank = QStringLiteral("查找的值不可为空。");
  // The %s is a printf-style placeholder, not QString's %1 style.
  messages->SearchedTextNotFound = QStringLiteral("\"%s\"没有找到");
  TQxUserDialogInfo* info = QxUserIntl1->UserDialogInfo();
  info->BtnClose = QStringLiteral("关闭(&O)");
  info->BtnNext = QStringLiteral("下一个(&N)");
  info->ChkCaseSentitive = QStringLiteral("区分大小写(&C)");
  info->ChkWholeWords = QStringLiteral("全字匹配(&W)");
  info->GrpDirection = QStringLiteral("方向");
  info->GrpFields = QStringLiteral("字段(&S)");
  info->GrpOptions = QStringLiteral("选项");
  info->GrpOrigin = QStringLiteral("区域");
  info->LblSearchText = QStringLiteral("查找的值(&T)");
  info->RbBackward = QStringLiteral("向上(&B)");
  info->RbForward = QStringLiteral("向下(&D)");
  info->RbFromCursor = QStringLiteral("从当前位置查找(&F)");
  info->RbFromBeginning = QStringLiteral("从头开始查找(&E)");
  // The dialog defaults to a case-insensitive forward search from the cursor, with fields sorted
  // by name and its own messages off. UserIntl must point at QxUserIntl1, whose strings were
  // filled in above.
  qxSearchDialog1 = new TqxSearchDialog(this);
  qxSearchDialog1->setObjectName(QStringLiteral("qxSearchDialog1"));
  qxSearchDialog1->Caption = QStringLiteral("快速定位");
  qxSearchDialog1->CaseSensitive = false;
  qxSearchDialog1->Direction = sdForward;
  qxSearchDialog1->Origin = soFromCursor;
  qxSearchDialog1->ShowMessages = false;
  qxSearchDialog1->SortFields = sfSortByFieldName;
  qxSearchDialog1->UserIntl = QxUserIntl1;
}

void TfrmBase::BindHandlers() {
  // bind wraps a member-function pointer in a lambda and registers it under the handler's name.
  // The event therefore carries both a name and a callable.
  const auto bind = [this](TMenuItem* item, const char* name, void (TfrmBase::*handler)(QObject*)) {
    item->OnClick.Set(QLatin1String(name), [this, handler](QObject* s) { (this->*handler)(s); });
  };
  bind(miAdd, "miAddClick", &TfrmBase::miAddClick);
  bind(miQuery, "miQueryClick", &TfrmBase::miQueryClick);
  bind(miEdit, "miEditClick", &TfrmBase::miEditClick);
  bind(miDelete, "miDeleteClick", &TfrmBase::miDeleteClick);
  bind(miViewItem, "miViewItemClick", &TfrmBase::miViewItemClick);
  bind(miFirst, "miFirstClick", &TfrmBase::miFirstClick);
  bind(miPrior, "miPriorClick", &TfrmBase::miPriorClick);
  bind(miNext, "miNextClick", &TfrmBase::miNextClick);
  bind(miLast, "miLastClick", &TfrmBase::miLastClick);
  bind(NG, "NGClick", &TfrmBase::NGClick);
  // MenuItem11Click enables mnSearch only while a grid has focus. A click on the Functions menu
  // therefore brings the quick-locate item up to date each time.
  bind(MenuItem11, "MenuItem11Click", &TfrmBase::MenuItem11Click);
  bind(miToolBar, "miToolBarClick", &TfrmBase::miToolBarClick);
  bind(miManager, "miManagerClick", &TfrmBase::miManagerClick);
  bind(mnSearch, "mnSearchClick", &TfrmBase::mnSearchClick);
  bind(miExit, "miExitClick", &TfrmBase::miExitClick);
  // The tool bar shares the menu's handlers; print and refresh have none here.
  const std::pair<TToolButton*, TMenuItem*> shared[] = {{btnAdd, miAdd},     {btnQuery, miQuery}, {btnEdit, miEdit},
                                                        {btnDelete, miDelete}, {btnFirst, miFirst}, {btnPrior, miPrior},
                                                        {btnNext, miNext},   {btnLast, miLast}};
  // Save copies each menu item's registered handler, name and callable alike, onto its button.
  // This must follow the binds above, or the buttons would receive empty handlers.
  for (const auto& [button, item] : shared) button->OnClick.Restore(item->OnClick.Save());

  // The form's own events are bound by name like the menu's. FormCloseQuery can refuse the close
  // by setting its flag to false.
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* s) { FormCreate(s); });
  OnKeyDown.Set(QStringLiteral("FormKeyDown"), [this](QObject* s, TKeyCode& k, TShiftState sh) { FormKeyDown(s, k, sh); });
  OnClose.Set(QStringLiteral("FormClose"), [this](QObject* s, TCloseAction& a) { FormClose(s, a); });
  OnShow.Set(QStringLiteral("FormShow"), [this](QObject* s) { FormShow(s); });
  OnCloseQuery.Set(QStringLiteral("FormCloseQuery"), [this](QObject* s, bool& c) { FormCloseQuery(s, c); });
  qxSearchDialog1->OnInitDialog.Set(QStringLiteral("qxSearchDialog1InitDialog"),
                                    [this](QObject* s, TfrmSearchDlg* f) { qxSearchDialog1InitDialog(s, f); });
  qxSearchDialog1->OnSelectField.Set(
      QStringLiteral("qxSearchDialog1SelectField"),
      [this](QObject* s, TfrmSearchDlg* f, const QString& n, const QString& l) { qxSearchDialog1SelectField(s, f, n, l); });
  qxSearchDialog1->BeforeSearch.Set(QStringLiteral("qxSearchDialog1BeforeSearch"),
                                    [this](QObject* s, TfrmSearchDlg* f) { qxSearchDialog1BeforeSearch(s, f); });
  qxSearchDialog1->AfterSearch.Set(QStringLiteral("qxSearchDialog1AfterSearch"),
                                   [this](QObject* s, TfrmSearchDlg* f, bool& found) { qxSearchDialog1AfterSearch(s, f, found); });
}

// --- life -----------------------------------------------------------------------

void TfrmBase::FormCreate(QObject* sender) {
  // The shell's creation runs first, then the form enters browse state and loads its rights.
  // AfterCreate comes last, so a descendant's hook sees those rights already in place; it is empty
  // at this level.
  TfrmRadical::FormCreate(sender);
  EditStateValue = esBrowse;
  LoadRightFlags();
  AfterCreate();
}

// FormShow only forwards to the shell. It exists so that OnShow can be bound by name.
void TfrmBase::FormShow(QObject* sender) { TfrmRadical::FormShow(sender); }

void TfrmBase::FormClose(QObject* sender, TCloseAction& action) {
  TfrmRadical::FormClose(sender, action);
  // Only a query form this form owns is freed; a borrowed one is left alone. The object is taken
  // before both fields are cleared and is deleted last, so a later FormClose finds nothing to free
  // again.
  if (QueryForm && OwnsQueryForm) {
    QObject* query = QueryForm->QueryObject();
    QueryForm = nullptr;
    OwnsQueryForm = false;
    delete query;
  }
}

// The result is null both when there is no DataModule and when the module is not a TdmBase.
TdmBase* TfrmBase::BaseModule() const { return qobject_cast<TdmBase*>(DataModule); }

TClientDataSet* TfrmBase::MainDataSet() const {
  TdmBase* dm = BaseModule();
  // Null when there is no base module. Callers check for it before touching the dataset.
  return dm ? dm->cdsMain : nullptr;
}

}  // namespace vantor
