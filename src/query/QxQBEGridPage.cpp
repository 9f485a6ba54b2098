// The general page: the condition grid, its rows and their checks.
#include "query/QxQBE.h"

#include "controls/ExtPage.h"
#include "controls/QxStringGrid.h"
#include "data/RadicalCD.h"
#include "language/CodeConverter.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "query/QBEOwner.h"

#include <QDate>
#include <QHeaderView>
#include <QVBoxLayout>

namespace vantor {

namespace {

constexpr int kFieldCol = 0, kOperatorCol = 1, kValueCol = 2, kConnectorCol = 3;

// The name ends in a two-digit number of at least 1 (TJ001, UDF01).
bool EndsInFieldNumber(const QString& name) {
  if (name.size() < 2) return false;
  bool ok = false;
  const int n = name.right(2).toInt(&ok);
  return ok && name.right(2).at(0).isDigit() && name.right(2).at(1).isDigit() && n >= 1;
}

bool HandlersAre(const TField* f, const char* getText, const char* setText) {
  return f->OnGetText.Name() == QLatin1String(getText) && f->OnSetText.Name() == QLatin1String(setText);
}

QStringList ConnectorLines() { return {QStringLiteral("AND"), QStringLiteral("OR")}; }

}  // namespace

void TQBEForm::CreateGridPage() {
  TabSheet1 = new TTabSheet(ExtPageControl1);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  TabSheet1->SetCaption(QStringLiteral("一般选项"));
  ExtPageControl1->addTab(TabSheet1, QStringLiteral("一般选项"));
  auto* layout = new QVBoxLayout(TabSheet1);
  layout->setContentsMargins(2, 2, 2, 2);
  sg1 = new TStringAlignGrid(TabSheet1);
  sg1->setObjectName(QStringLiteral("sg1"));
  sg1->setColumnCount(4);
  sg1->setRowCount(1);
  sg1->verticalHeader()->hide();
  sg1->verticalHeader()->setDefaultSectionSize(20);
  const int widths[] = {131, 88, 187, 40};
  for (int c = 0; c < 4; ++c) sg1->setColumnWidth(c, widths[c]);
  sg1->setStyleSheet(QStringLiteral("QTableWidget { background: #FBFFEC; alternate-background-color: #CEF9E7; }"));
  sg1->setAlternatingRowColors(true);
  sg1->SetAlwaysShowEditor(true);
  sg1->SetAutoEditNextCell(true);
  sg1->SetCells(kConnectorCol, 0, QStringLiteral("AND"));
  sg1->SetColumnPickList(kConnectorCol, ConnectorLines());
  sg1->OnComboClick = [this](int col, int row) {
    if (col == kFieldCol) FieldChanged(row);
  };
  sg1->OnEnterCell = [this](int col, int row) {
    if (col == kOperatorCol && sg1->Cells(col, row).trimmed().isEmpty() && !operators_.isEmpty())
      sg1->SetCells(col, row, operators_.first().Caption);
    if (col == kConnectorCol && sg1->Cells(col, row).trimmed().isEmpty())
      sg1->SetCells(col, row, QStringLiteral("AND"));
    if (col == kFieldCol) LastFieldCaption = sg1->Cells(kFieldCol, row).trimmed();
  };
  sg1->OnLeaveCell = [this](int col, int row) { return col != kValueCol || CheckValueCell(row); };
  sg1->OnGridKey = [this](int key, Qt::KeyboardModifiers modifiers) { return GridKey(key, modifiers); };
  layout->addWidget(sg1);
}

// The headings and operator captions come from the form's language package.
void TQBEForm::TranslateGrid() {
  sg1->setHorizontalHeaderLabels({GetText(QStringLiteral("TQBEForm"), QStringLiteral("Cells00"), false, QStringLiteral("查询字段")),
                                  GetText(QStringLiteral("TQBEForm"), QStringLiteral("Cells10"), false, QStringLiteral("操作符")),
                                  GetText(QStringLiteral("TQBEForm"), QStringLiteral("Cells20"), false, QStringLiteral("条件")),
                                  QString()});
  QStringList lines;
  for (const TQBEOperator& op : operators_) lines << op.Caption + QLatin1Char('\t') + op.Code;
  sg1->SetColumnPickList(kOperatorCol, lines);
}

int TQBEForm::DataRowCount() const { return sg1->rowCount(); }

TQBEGridRow TQBEForm::GridRow(int row) const {
  return {sg1->Cells(kFieldCol, row), sg1->Cells(kOperatorCol, row), sg1->Cells(kValueCol, row),
          sg1->Cells(kConnectorCol, row)};
}

void TQBEForm::PrepareGrid() {
  FieldInfos.ClearInfos();
  while (sg1->rowCount() > 1) sg1->DeleteRow(sg1->rowCount() - 1);
  for (int c = 0; c < 4; ++c) sg1->ResetCell(c, 0);
  sg1->SetCells(kConnectorCol, 0, QStringLiteral("AND"));
  QStringList fieldLines;
  if (QueryDataSet) {
    IQBEOwner* owner = QBEOwner();
    const QString dateMask = DateMask(), ymMask = YMMask();
    for (TField* f : QueryDataSet->Fields()) {
      if (f->FieldKind() != fkData || !f->Visible() || FieldClass(f->DataType()) == fcUnsupported) continue;
      const QString name = f->FieldName();
      auto info = std::make_unique<TRecordInfo>();
      info->Caption = f->DisplayLabel().trimmed();
      info->DataType = quint8(f->DataType());
      const QString qualified = TableName.isEmpty() ? name : TableName + QLatin1Char('.') + name;
      if (!EndsInFieldNumber(name) && TableName != QLatin1String("ATTACH")) {
        const QString expr = ExpressionOfField(name, FieldExpressions);
        if (!expr.isEmpty()) info->SqlExpr = expr;
        else if (FieldExpressions.isEmpty()) continue;
        else info->SqlExpr = qualified;
      } else {
        info->SqlExpr = qualified;
      }
      if (HandlersAre(f, "DateFieldGetText", "DateFieldSetText") || IsStampField(name)) info->EditMask = dateMask;
      else if (HandlersAre(f, "YMFieldGetText", "YMFieldSetText")) info->EditMask = ymMask;
      info->DateStamp = IsStampField(name);
      if (owner) {
        if (owner->ControlType(name).compare(QLatin1String("CheckBox"), Qt::CaseInsensitive) == 0) {
          info->IsCheckBox = true;
          info->EditMask.clear();
        }
        info->PickList = owner->GridComboItems(name);
      }
      QString caption = info->Caption;
      if (!LabelsTranslated && QxConverter) caption = QxConverter->UIToProgram(caption).toString();
      fieldLines << caption + QLatin1Char('\t') + name;
      FieldInfos.Add(name, std::move(info));
    }
  }
  sg1->SetColumnPickList(kFieldCol, fieldLines);
}

void TQBEForm::FillKeyRows() {
  if (!QueryDataSet) return;
  int row = 0;
  for (const QString& key : KeyFields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    TField* f = QueryDataSet->FindField(key.trimmed());
    if (!f || !f->Visible()) continue;
    if (row >= sg1->rowCount()) sg1->AppendRow();
    sg1->SetCells(kFieldCol, row, f->DisplayLabel().trimmed());
    if (!operators_.isEmpty() && sg1->Cells(kOperatorCol, row).isEmpty())
      sg1->SetCells(kOperatorCol, row, operators_.first().Caption);
    if (sg1->Cells(kConnectorCol, row).isEmpty()) sg1->SetCells(kConnectorCol, row, QStringLiteral("AND"));
    LastFieldCaption.clear();
    FieldChanged(row);
    ++row;
  }
  sg1->setCurrentCell(0, kValueCol);
}

void TQBEForm::FieldChanged(int row) {
  const QString caption = sg1->Cells(kFieldCol, row).trimmed();
  if (caption == LastFieldCaption && !caption.isEmpty()) return;
  LastFieldCaption = caption;
  sg1->ResetCell(kValueCol, row);
  const TRecordInfo* info = FieldInfos.FindByCaption(caption);
  if (!info) return;
  if (FieldClass(info->DataType) == fcNumeric && info->PickList.isEmpty()) {
    sg1->SetCellAlignment(kValueCol, row, Qt::AlignRight);
  } else if (info->IsCheckBox) {
    sg1->SetCells(kValueCol, row, QStringLiteral("N"));
    sg1->SetCellCheck(kValueCol, row, QStringLiteral("Y;N"));
  } else {
    sg1->SetCellEditMask(kValueCol, row, info->EditMask);
    sg1->SetCellPickList(kValueCol, row, info->PickList);
  }
}

bool TQBEForm::RemoveBlankRows() {
  bool removed = false;
  for (int row = sg1->rowCount() - 1; row >= 0; --row) {
    if (!sg1->Cells(kFieldCol, row).trimmed().isEmpty()) continue;
    if (sg1->rowCount() > 1) {
      sg1->DeleteRow(row);
      removed = true;
    } else {
      for (int c = 0; c < 4; ++c) sg1->ResetCell(c, row);
    }
  }
  return removed;
}

int TQBEForm::NewRowPosition() const {
  if (sg1->ColumnPickList(kFieldCol).isEmpty()) return -1;
  for (int row = 0; row < sg1->rowCount(); ++row)
    if (sg1->Cells(kFieldCol, row).trimmed().isEmpty()) return -1;
  if (sg1->rowCount() == 1)
    return sg1->Cells(kOperatorCol, 0).trimmed().isEmpty() || sg1->Cells(kConnectorCol, 0).trimmed().isEmpty()
               ? -1
               : 1;
  return sg1->rowCount();
}

bool TQBEForm::GridKey(int key, Qt::KeyboardModifiers modifiers) {
  const int row = sg1->currentRow(), col = sg1->currentColumn();
  const bool last = row == sg1->rowCount() - 1;
  const auto addRow = [this]() {
    const int at = NewRowPosition();
    if (at < 0) return false;
    sg1->insertRow(at);
    if (!operators_.isEmpty()) sg1->SetCells(kOperatorCol, at, operators_.first().Caption);
    sg1->SetCells(kConnectorCol, at, QStringLiteral("AND"));
    sg1->SelectCell(kFieldCol, at);
    return true;
  };
  if (key == Qt::Key_Delete && (modifiers & Qt::ControlModifier)) {
    if (sg1->rowCount() > 1) sg1->DeleteRow(row);
    else for (int c = 0; c < 4; ++c) sg1->ResetCell(c, row);
    return true;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    sg1->CommitEditor();
    if (RemoveBlankRows()) return true;
    if (key == Qt::Key_Down && last) {
      addRow();
      return true;
    }
    return false;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && col == kConnectorCol) {
    sg1->CommitEditor();
    if (!(last && addRow())) sg1->SelectCell(kFieldCol, last ? row : row + 1);
    return true;
  }
  return false;
}

bool TQBEForm::CheckValueCell(int row) {
  const QString text = sg1->Cells(kValueCol, row);
  if (sg1->CellAlignment(kValueCol, row) & Qt::AlignRight) {
    if (!text.trimmed().isEmpty() && ShortestNumber(text).isEmpty()) sg1->SetCells(kValueCol, row, QString());
    return true;
  }
  const QString mask = sg1->CellEditMask(kValueCol, row);
  if (mask.isEmpty() || text.trimmed().isEmpty()) return true;
  const TQBERenderContext c = RenderContext();
  if (mask == c.DateMask) {
    const QString stored = DisplayDateToStored(text, c.DateKind, c.DateSeparator);
    const QDate d = QDate::fromString(stored, QStringLiteral("yyyyMMdd"));
    if (stored.size() == 8 && d.isValid() && stored >= QLatin1String("17530101")) return true;
    ShowError(MsgLine(6));
    return false;
  }
  if (mask == c.YMMask && c.YMToStored) {
    const QString stored = c.YMToStored(text);
    const int month = stored.mid(4, 2).toInt();
    if (stored.size() > 5 && month >= 1 && month <= 12) return true;
    ShowError(MsgLine(7));
    return false;
  }
  return true;
}

TQBERenderContext TQBEForm::RenderContext() const {
  TQBERenderContext c;
  c.Infos = &FieldInfos;
  c.Operators = operators_;
  c.DateMask = DateMask();
  c.YMMask = YMMask();
  if (IQBEOwner* owner = QBEOwner()) {
    c.DateKind = owner->QBEDateKind();
    c.DateSeparator = owner->QBEDateSeparator();
    c.SqlType = owner->QBESqlType() != 0;
  } else if (TdmRadical* dm = DataModule()) {
    c.DateKind = int(dm->DateFormatKind);
    c.DateSeparator = dm->DateSeparator;
  }
  if (TdmRadical* dm = DataModule()) {
    QPointer<TdmRadical> module = dm;
    c.YMToStored = [module](const QString& text) {
      if (!module) return QString();
      // The data module converts through a field, as its own edits do.
      TClientDataSet scratch;
      scratch.CreateField(ftString, QStringLiteral("QBE"), 255);
      scratch.CreateDataSet();
      scratch.Append();
      TField* f = scratch.FieldByName(QStringLiteral("QBE"));
      module->YMFieldSetText(f, text);
      return f->AsString();
    };
  }
  return c;
}

QString TQBEForm::BuildGridWhere(bool* refused) {
  if (refused) *refused = false;
  const TQBERenderContext c = RenderContext();
  QList<TQBECondition> rows;
  for (int row = 0; row < DataRowCount(); ++row) {
    TQBECondition r = RenderGridRow(GridRow(row), c);
    if (r.Refusal != qrNone) {
      ShowError(MsgLine(int(r.Refusal)) + QLatin1Char(' ') + r.Offending);
      sg1->setCurrentCell(row, r.Refusal == qrUnknownOperator ? kOperatorCol : kValueCol);
      if (refused) *refused = true;
      return QString();
    }
    rows << r;
  }
  return BuildWhere(rows);
}

}  // namespace vantor
