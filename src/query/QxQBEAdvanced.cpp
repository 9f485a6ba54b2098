// The advanced page: condition lines added to a memo, and the sort list.
#include "query/QxQBE.h"

#include "controls/ExtPage.h"
#include "data/RadicalCD.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/EditMask.h"
#include "platform/db/Field.h"
#include "platform/ui/EventGuard.h"
#include "query/QBEOwner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vantor {

namespace {

const QStringList kOperatorCaptions = {
    QStringLiteral("等于"), QStringLiteral("大于或等于"), QStringLiteral("小于或等于"),
    QStringLiteral("大于"), QStringLiteral("小于"),       QStringLiteral("不等于"),
    QStringLiteral("起始于"), QStringLiteral("终止于"),   QStringLiteral("包含")};

const QStringList kAuditNames = {QStringLiteral("COMPANY"),     QStringLiteral("CREATOR"),
                                 QStringLiteral("USR_GROUP"),   QStringLiteral("CREATE_DATE"),
                                 QStringLiteral("MODIFIER"),    QStringLiteral("MODI_DATE"),
                                 QStringLiteral("FLAG")};

const QStringList kAttachNames = {QStringLiteral("Parent"),   QStringLiteral("KeyValues"), QStringLiteral("CompanyID"),
                                  QStringLiteral("UserID"),   QStringLiteral("Type"),      QStringLiteral("SeqNo"),
                                  QStringLiteral("FileName"), QStringLiteral("DocID"),     QStringLiteral("Revision"),
                                  QStringLiteral("AddDate"),  QStringLiteral("AddTime"),   QStringLiteral("KeyFields")};

bool ContainsNoCase(const QStringList& list, const QString& name) {
  return list.contains(name, Qt::CaseInsensitive);
}

bool EndsInFieldNumber(const QString& name) {
  const QString two = name.right(2);
  return two.size() == 2 && two[0].isDigit() && two[1].isDigit() && two.toInt() >= 1;
}

QComboBox* NewOperatorCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->addItems(kOperatorCaptions);
  combo->setCurrentIndex(0);
  return combo;
}

}  // namespace

void TQBEForm::CreateAdvancedPage() {
  TabSheet2 = new TTabSheet(ExtPageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  TabSheet2->SetCaption(QStringLiteral("高级设置"));
  ExtPageControl1->addTab(TabSheet2, QStringLiteral("高级设置"));
  auto* grid = new QGridLayout(TabSheet2);
  cboField = new QComboBox(TabSheet2);
  cboField->setObjectName(QStringLiteral("cboField"));
  CbOperator = NewOperatorCombo(TabSheet2, "CbOperator");
  cboValue = new QComboBox(TabSheet2);
  cboValue->setObjectName(QStringLiteral("cboValue"));
  cboValue->setEditable(true);
  cboValue->setInsertPolicy(QComboBox::NoInsert);
  ckbValue = new QCheckBox(TabSheet2);
  ckbValue->setObjectName(QStringLiteral("ckbValue"));
  ckbValue->hide();
  grid->addWidget(cboField, 0, 0);
  grid->addWidget(CbOperator, 0, 1);
  grid->addWidget(cboValue, 0, 2);
  grid->addWidget(ckbValue, 0, 3);

  rgLogic = new QGroupBox(QStringLiteral("条件关系"), TabSheet2);
  rgLogic->setObjectName(QStringLiteral("rgLogic"));
  auto* logic = new QHBoxLayout(rgLogic);
  rgLogicAnd = new QRadioButton(QStringLiteral("AND"), rgLogic);
  rgLogicOr = new QRadioButton(QStringLiteral("OR"), rgLogic);
  rgLogicAnd->setChecked(true);
  logic->addWidget(rgLogicAnd);
  logic->addWidget(rgLogicOr);
  rgLogic->setEnabled(false);
  BbAssign = new QPushButton(QStringLiteral("添加(&A)"), TabSheet2);
  BbAssign->setObjectName(QStringLiteral("BbAssign"));
  BBClear = new QPushButton(QStringLiteral("清除(&L)"), TabSheet2);
  BBClear->setObjectName(QStringLiteral("BBClear"));
  grid->addWidget(rgLogic, 1, 0, 1, 2);
  grid->addWidget(BbAssign, 1, 2);
  grid->addWidget(BBClear, 1, 3);

  Memo1 = new QPlainTextEdit(TabSheet2);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  grid->addWidget(Memo1, 2, 0, 1, 4);
  chkBody = new QCheckBox(QStringLiteral("含单身筛选条件"), TabSheet2);
  chkBody->setObjectName(QStringLiteral("chkBody"));
  chkBody->hide();

  Label1 = new QLabel(QStringLiteral("设置排序字段"), TabSheet2);
  Label1->setObjectName(QStringLiteral("Label1"));
  grid->addWidget(Label1, 3, 0, 1, 4);
  ListBox1 = new QListWidget(TabSheet2);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox2 = new QListWidget(TabSheet2);
  ListBox2->setObjectName(QStringLiteral("ListBox2"));
  ListBox2->setDragDropMode(QAbstractItemView::InternalMove);
  SpeedButton1 = new QPushButton(QStringLiteral(">"), TabSheet2);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton2 = new QPushButton(QStringLiteral("<"), TabSheet2);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  auto* arrows = new QVBoxLayout;
  arrows->addStretch(1);
  arrows->addWidget(SpeedButton1);
  arrows->addWidget(SpeedButton2);
  arrows->addStretch(1);
  grid->addWidget(ListBox1, 4, 0, 1, 2);
  grid->addLayout(arrows, 4, 2);
  grid->addWidget(ListBox2, 4, 3);
  grid->setColumnStretch(3, 1);

  connect(cboField, &QComboBox::currentIndexChanged, this, Guarded([this](int) { cboFieldChange(); }));
  connect(BbAssign, &QPushButton::clicked, this, Guarded([this](bool) { BbAssignClick(); }));
  connect(BBClear, &QPushButton::clicked, this, [this] {
    Memo1->clear();
    rgLogic->setEnabled(false);
  });
  connect(Memo1, &QPlainTextEdit::textChanged, this,
          [this] { rgLogic->setEnabled(!Memo1->toPlainText().trimmed().isEmpty()); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { CopySortItems(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { CopySortItems(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { RemoveSortItem(); });
  connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { RemoveSortItem(); });
}

void TQBEForm::CreateHiddenPages() {
  TabSheet3 = new TTabSheet(ExtPageControl1);
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  TabSheet3->SetCaption(QStringLiteral("单身设置"));
  ExtPageControl1->addTab(TabSheet3, QStringLiteral("单身设置"));
  auto* layout = new QVBoxLayout(TabSheet3);
  Memo2 = new QPlainTextEdit(TabSheet3);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  layout->addWidget(Memo2);
  TabSheet3->SetTabVisible(false);
  TabSheet30 = new TTabSheet(ExtPageControl1);
  TabSheet30->setObjectName(QStringLiteral("TabSheet30"));
  ExtPageControl1->addTab(TabSheet30, QString());
  TabSheet30->SetTabVisible(false);
}

void TQBEForm::FillFieldLists() {
  QStringList work;
  for (const QString& raw : FieldExpressions.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QString entry = raw.trimmed();
    const int eq = entry.indexOf(QLatin1Char('='));
    if (eq > 0 && !entry.left(eq).contains(QLatin1Char(' ')))
      entry = entry.mid(eq + 1).trimmed() + QLatin1Char(' ') + entry.left(eq).trimmed();
    if (!entry.isEmpty()) work << entry;
  }
  QStringList main, audit, mainNames, auditNames;
  const auto item = [this](const TField* f, const QString& target) {
    QString label = f->DisplayLabel();
    if (!LabelsTranslated) label = ToDB(label);
    return label.leftJustified(LabelWidth, QLatin1Char(' ')) + QLatin1Char('\t') + target;
  };
  if (QueryDataSet) {
    const bool attach = TableName == QLatin1String("ATTACH");
    for (TField* f : QueryDataSet->Fields()) {
      if (f->FieldKind() != fkData) continue;
      const QString name = f->FieldName();
      if (ContainsNoCase(kAuditNames, name)) {
        audit << item(f, name);
        auditNames << name;
        continue;
      }
      if (!f->Visible()) continue;
      QString target;
      if (EndsInFieldNumber(name) || (attach && ContainsNoCase(kAttachNames, name))) {
        target = name;
      } else {
        if (work.isEmpty()) continue;
        target = name;
        for (const QString& entry : work) {
          const QString expr = ExpressionOfField(name, entry);
          if (!expr.isEmpty()) {
            target = expr;
            break;
          }
        }
      }
      main << item(f, target);
      mainNames << name;
    }
  }
  FieldNames = mainNames + auditNames;
  const QSignalBlocker block(cboField);
  cboField->clear();
  cboField->addItems(main + audit);
  ListBox1->clear();
  ListBox1->addItems(main + audit);
  if (cboField->count() > 0) {
    cboField->setCurrentIndex(0);
    cboFieldChange();
  }
}

void TQBEForm::cboFieldChange() {
  cboValue->clear();
  cboValue->setCurrentText(QString());
  cboValue->lineEdit()->setValidator(nullptr);
  cboValue->lineEdit()->setInputMask(QString());
  cboValue->show();
  ckbValue->hide();
  const int index = cboField->currentIndex();
  if (index < 0 || index >= FieldNames.size() || !QueryDataSet) return;
  TField* f = QueryDataSet->FindField(FieldNames[index]);
  if (!f) return;
  IQBEOwner* owner = QBEOwner();
  QString checked, unchecked;
  if (owner && owner->ControlType(f->FieldName(), &checked, &unchecked).compare(QLatin1String("CheckBox"),
                                                                               Qt::CaseInsensitive) == 0) {
    cboValue->hide();
    ckbValue->show();
    ckbValue->setProperty("ValueChecked", checked.isEmpty() ? QStringLiteral("Y") : checked);
    ckbValue->setProperty("ValueUnchecked", unchecked.isEmpty() ? QStringLiteral("N") : unchecked);
    return;
  }
  if (IsBareNumericType(f->DataType())) {
    cboValue->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), cboValue));
    return;
  }
  const QString getText = f->OnGetText.Name();
  QString mask;
  if (getText == QLatin1String("DateFieldGetText")) mask = DateMask();
  else if (getText == QLatin1String("YMFieldGetText")) mask = YMMask();
  if (!mask.isEmpty()) {
    cboValue->lineEdit()->setInputMask(TEditMask(mask).QtInputMask());
    cboValue->setProperty("QBEMask", mask);
    return;
  }
  cboValue->setProperty("QBEMask", QString());
  if (owner)
    for (const QString& line : owner->GridComboItems(f->FieldName())) {
      const int tab = line.indexOf(QLatin1Char('\t'));
      cboValue->addItem(tab >= 0 ? line.left(tab) : line, tab >= 0 ? line.mid(tab + 1) : line);
    }
  cboValue->setCurrentIndex(-1);
}

void TQBEForm::BbAssignClick() {
  QString value;
  if (!ckbValue->isHidden()) {
    value = ckbValue->isChecked() ? ckbValue->property("ValueChecked").toString()
                                  : ckbValue->property("ValueUnchecked").toString();
  } else {
    value = cboValue->currentText();
    const int item = cboValue->findText(value);
    if (item >= 0 && cboValue->itemData(item).isValid()) value = cboValue->itemData(item).toString();
    const QString mask = cboValue->property("QBEMask").toString();
    if (!mask.isEmpty() && !cboValue->lineEdit()->hasAcceptableInput()) value.clear();
    else if (!mask.isEmpty()) {
      const TQBERenderContext c = RenderContext();
      value = mask == c.DateMask ? DisplayDateToStored(value, c.DateKind, c.DateSeparator)
                                 : (c.YMToStored ? c.YMToStored(value) : value);
    }
  }
  if (value.trimmed().isEmpty()) {
    ShowError(MsgLine(0));
    cboValue->setFocus();
    return;
  }
  const int index = cboField->currentIndex();
  if (index < 0 || index >= FieldNames.size()) return;
  TQBEAdvancedInput in;
  in.FieldName = FieldNames[index];
  const QString text = cboField->currentText();
  in.Expression = text.mid(text.indexOf(QLatin1Char('\t')) + 1);
  const TField* f = QueryDataSet ? QueryDataSet->FindField(in.FieldName) : nullptr;
  in.DataType = f ? int(f->DataType()) : 1;
  in.OperatorIndex = CbOperator->currentIndex();
  in.Value = value;
  in.TableName = TableName;
  in.FieldExpressions = FieldExpressions;
  in.SqlType = QBEOwner() && QBEOwner()->QBESqlType() != 0;
  bool refused = false;
  const QString condition = BuildAdvancedCondition(in, &refused);
  if (refused) {
    ShowError(MsgLine(13) + QLatin1Char(' ') + value);
    cboValue->setFocus();
    return;
  }
  if (condition.isEmpty()) return;
  const bool hasLines = !Memo1->toPlainText().trimmed().isEmpty();
  Memo1->appendPlainText(AdvancedLine(hasLines, rgLogicOr->isChecked() ? QStringLiteral("OR") : QStringLiteral("AND"),
                                      condition));
}

void TQBEForm::CopySortItems() {
  for (QListWidgetItem* item : ListBox1->selectedItems()) {
    if (!ListBox2->findItems(item->text(), Qt::MatchExactly).isEmpty()) continue;
    auto* copy = new QListWidgetItem(item->text(), ListBox2);
    copy->setFlags(copy->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
    copy->setCheckState(Qt::Unchecked);
  }
}

void TQBEForm::RemoveSortItem() { delete ListBox2->currentItem(); }

QList<TQBESortItem> TQBEForm::SortItems() const {
  QList<TQBESortItem> items;
  for (int i = 0; i < ListBox2->count(); ++i)
    items.append({ListBox2->item(i)->text(), ListBox2->item(i)->checkState() == Qt::Checked});
  return items;
}

QString TQBEForm::BuildSortText() const { return BuildOrderBy(SortItems(), TableName, FieldExpressions); }

}  // namespace vantor
