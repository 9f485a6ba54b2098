/*
 * A dialog in which the user sets the WHERE and ORDER BY texts the entry form fetches with, either
 * from a grid of comparisons or from a memo and a list of sort fields. The constructor builds the
 * top row-limit panel, the splitter holding the scheme list and the page control, and the OK and
 * Cancel buttons. InitQuery must run before Execute: it binds the dataset, table and key fields,
 * fills the field lists, reloads the schemes and prepares the grid. OK calls DoCondition, which
 * stores LastWhere and LastOrderBy from whichever page is active. Execute then returns them,
 * converted for the program, with the key fields as the default order.
 */
#include "query/QxQBE.h"

#include "controls/ExtPage.h"
#include "controls/QxStringGrid.h"
#include "controls/ZkmEdit.h"
#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "language/CodeConverter.h"
#include "platform/db/ClientDataSet.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/KeyCodes.h"
#include "query/QBEOwner.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantor {

namespace {

// Translated texts for this form are looked up under this class name.
const QString kClassName = QStringLiteral("TQBEForm");

// The form's message lines; the last two are the refusals of grid cells.
const QString kMessageLines = QStringLiteral(
    "希望您能够先输入您要找的信息!\n方案保存失败!\n方案名称\n创建时间\n方案载入失败!\n"
    "确实要删除此方案吗？\n输入的日期信息错误, 请重新输入!\n输入的年月信息错误, 请重新输入!\n"
    "方案名不可空白!\n方案名长度不可大于20!\n此方案名称已经存在！\n更改方案名失败!\n"
    "无法识别的操作符:\n数值字段只能输入数字:");

// For the ATTACH table, these column expressions replace whatever InitQuery was given.
const QString kAttachExpressions = QStringLiteral(
    "ZKMMA.MA002 UserName, ADM.MB002 ProgName, ZKM.MB002 CompanyName, DMS.Status, DMS.DocName, "
    "DMS.DocType, DMS.Description");

}  // namespace

TQBEForm::TQBEForm(QObject* owner, QWidget* parent) : TQXForm(owner, parent) {
  setObjectName(QStringLiteral("QBEForm"));
  setWindowFlags(Qt::Dialog);
  SetCaption(QStringLiteral("设置查询条件"));
  resize(618, 443);
  SetKeyPreview(true);
  CreateComponents();
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) { FormCreate(sender); });
  // The show event leads to FormActivate, which acts only the first time.
  OnShow.Set(QStringLiteral("FormShow"), [this](QObject*) { FormActivate(); });
}

TQBEForm::~TQBEForm() { BeforeDestruction(); }

void TQBEForm::CreateComponents() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(33);
  cbTopRow = new TQxComboBox(Panel2);
  cbTopRow->setObjectName(QStringLiteral("cbTopRow"));
  cbTopRow->setEditable(true);
  cbTopRow->SetItems({QStringLiteral("500"), QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("200"),
                      QStringLiteral("1000"), QStringLiteral("1500")});
  // The starting limit of 500 matches GetRowLimit's fallback.
  cbTopRow->SetText(QStringLiteral("500"));
  // Only digits (and backspace) are taken.
  cbTopRow->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), cbTopRow));
  cbTopRow->setGeometry(110, 6, 90, 21);
  cbTopRow->SetCaption(QStringLiteral("总信息笔数限制"));
  root->addWidget(Panel2);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  root->addWidget(Splitter1, 1);
  CreateSchemeArea(Splitter1);

  ExtPageControl1 = new TExtPageControl(Splitter1);
  ExtPageControl1->setObjectName(QStringLiteral("ExtPageControl1"));
  Splitter1->addWidget(ExtPageControl1);
  // The page control takes any extra width; the starting sizes of 160 and 458 add up to the form's
  // width of 618.
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({160, 458});
  CreateGridPage();
  CreateAdvancedPage();
  CreateHiddenPages();
  connect(ExtPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    // Enter belongs to the grid on the general page.
    BBOK->setDefault(index != 0);
  });

  moMsgLNG = new QPlainTextEdit(this);
  moMsgLNG->setObjectName(QStringLiteral("moMsgLNG"));
  moMsgLNG->setPlainText(kMessageLines);
  moMsgLNG->hide();

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(40);
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->addStretch(1);
  BBOK = new QPushButton(QStringLiteral("确定(&O)"), Panel1);
  BBOK->setObjectName(QStringLiteral("BBOK"));
  BBCancel = new QPushButton(QStringLiteral("取消(&C)"), Panel1);
  BBCancel->setObjectName(QStringLiteral("BBCancel"));
  buttons->addWidget(BBOK);
  buttons->addWidget(BBCancel);
  root->addWidget(Panel1);
  connect(BBOK, &QPushButton::clicked, this, Guarded([this](bool) {
            // The dialog closes only when DoCondition accepts, so a refused grid cell keeps it
            // open for correction.
            if (DoCondition()) SetModalResult(mrOk);
          }));
  connect(BBCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  OnKeyDown.Set(QStringLiteral("FormKeyDown"), [this](QObject*, TKeyCode& key, TShiftState) {
    if (key == VK_ESCAPE) {
      key = 0;
      SetModalResult(mrCancel);
    }
  });
}

void TQBEForm::FormCreate(QObject* sender) {
  TQXForm::FormCreate(sender);
  // A translated text, when there is one, replaces the default message lines and operator list.
  const QString lines = GetText(kClassName, QStringLiteral("moMsgLngLines"), false, moMsgLNG->toPlainText());
  moMsgLNG->setPlainText(lines);
  operators_ = ParseOperatorLines(GetText(kClassName, QStringLiteral("C_Operators"), false, DefaultOperatorLines()));
  TranslateGrid();
  const QString cp = UICodePage();
  LabelWidth = (cp == QLatin1String("936") || cp == QLatin1String("950")) ? 14 : 22;
  FirstActivation = true;
}

void TQBEForm::FormActivate() {
  // The flag keeps the memo's minimum height from growing by another 10 on every later show.
  if (!FirstActivation) return;
  FirstActivation = false;
  ExtPageControl1->setCurrentWidget(TabSheet1);
  Memo1->setMinimumHeight(Memo1->height() + 10);
}

QString TQBEForm::MsgLine(int n) const {
  // value returns an empty string for a line number past the end, instead of failing.
  const QStringList lines = moMsgLNG->toPlainText().split(QLatin1Char('\n'));
  return lines.value(n);
}

void TQBEForm::ShowError(const QString& text) { ShowConvertedMessage(text, mtError, TMsgDlgButtons{mbOK}); }

IQBEOwner* TQBEForm::QBEOwner() const { return dynamic_cast<IQBEOwner*>(Owner()); }

TdmRadical* TQBEForm::DataModule() const {
  // The data module is the dataset's Qt parent; the result is null without a dataset or when that
  // parent is another kind of object.
  return QueryDataSet ? qobject_cast<TdmRadical*>(QueryDataSet->parent()) : nullptr;
}

// Without a converter, text passes through unchanged in both directions.
QString TQBEForm::ToDB(const QString& text) const {
  return QxConverter ? QxConverter->UIToDB(text).toString() : text;
}

QString TQBEForm::FromDB(const QString& text) const {
  return QxConverter ? QxConverter->DBToUI(text).toString() : text;
}

QString TQBEForm::DateMask() const { return DataModule() ? DataModule()->DateFieldEditMask() : QString(); }
QString TQBEForm::YMMask() const { return DataModule() ? DataModule()->YMFieldEditMask() : QString(); }

void TQBEForm::InitQuery(TClientDataSet* dataSet, const QString& tableName, bool hideRowLimit,
                         const QString& columnExpressions, const QString& keyFields) {
  QueryDataSet = dataSet;
  TableName = tableName;
  KeyFields = keyFields;
  FieldExpressions = columnExpressions.trimmed();
  if (tableName == QLatin1String("ATTACH")) FieldExpressions = kAttachExpressions;
  FillFieldLists();
  // Checking isHidden stops a second InitQuery from shrinking the form by the panel's 33 pixels
  // again.
  if (hideRowLimit && !Panel2->isHidden()) {
    Panel2->hide();
    resize(width(), height() - 33);
  }
  ExtPageControl1->setCurrentWidget(TabSheet1);
  lstCondition->setHeaderLabels({MsgLine(2), MsgLine(3)});
  lstCondition->headerItem()->setTextAlignment(0, Qt::AlignRight);
  ReloadSchemes();
  PrepareGrid();
  // The form is converted only once, however often InitQuery runs.
  if (!LabelsTranslated) {
    if (QxConverter) QxConverter->ConvertFormExcept(this, QVariant(), true);
    LabelsTranslated = true;
  }
  FillKeyRows();
}

bool TQBEForm::Execute(QString& where, QString& orderBy) {
  if (ShowModal() != mrOk) return false;
  // A blank sort falls back to the key fields; for example, a LastOrderBy of "  " gives KeyFields.
  orderBy = LastOrderBy.trimmed().isEmpty() ? KeyFields : LastOrderBy;
  where = QxConverter ? QxConverter->UIToProgram(LastWhere).toString() : LastWhere;
  return true;
}

void TQBEForm::GetSchemeCondition(QString& where, QString& orderBy) {
  // The result of DoCondition is not checked. After a refused cell LastWhere keeps its earlier
  // value, and the order here is not defaulted to the key fields.
  DoCondition();
  where = QxConverter ? QxConverter->UIToProgram(LastWhere).toString() : LastWhere;
  orderBy = LastOrderBy;
}

bool TQBEForm::DoCondition() {
  if (ExtPageControl1->currentWidget() == TabSheet1) {
    // The open cell editor is committed first, so a value still being typed is part of the built
    // text.
    sg1->CommitEditor();
    bool refused = false;
    const QString where = BuildGridWhere(&refused);
    if (refused) return false;
    LastWhere = where;
    // The grid page gives no order, which lets Execute use the key fields.
    LastOrderBy.clear();
    return true;
  }
  QString memo = Memo1->toPlainText();
  // The memo's lines are joined with CRLF in the stored condition.
  memo.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  LastWhere = memo;
  LastOrderBy = BuildSortText();
  return true;
}

void TQBEForm::SetRowLimit(int limit) {
  const QString text = QString::number(limit);
  // A limit that is not among the items is put at the top before it is selected; for example, 300
  // becomes item 0.
  if (cbTopRow->findText(text) < 0) cbTopRow->insertItem(0, text);
  cbTopRow->setCurrentIndex(cbTopRow->findText(text));
}

int TQBEForm::GetRowLimit() const {
  bool ok = false;
  const int n = cbTopRow->currentText().trimmed().toInt(&ok);
  // A blank or unparsable entry counts as 500, since the validator also lets an empty text
  // through.
  return ok ? n : 500;
}

}  // namespace vantor
