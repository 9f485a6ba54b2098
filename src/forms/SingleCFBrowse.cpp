// The browse grid of the single-table form: a double click or Enter shows
// the record's fields, the multi-select column toggles by click or Space and
// is the only column that accepts editing, required and key columns stand
// out, and the query form learns from it which columns show a combo or a
// check box.
#include "forms/SingleCF.h"

#include "controls/FDBGrid.h"
#include "controls/FDBGridModel.h"
#include "data/KnlBase.h"
#include "data/SingleCD.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/ui/Colors.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vantor {

namespace {

constexpr int kRequiredColumnColour = 255 | (255 << 8) | (175 << 16);  // RGB(255,255,175)
constexpr int kKeyColumnColour = 0 | (200 << 8) | (200 << 16);         // RGB(0,200,200)

// The grid's column showing the multi-select field, else -1.
int MultiSelectColumn(TFDBGrid* grid, const TdmSingle* dm) {
  if (!dm || !dm->MultiSelectedField) return -1;
  return grid->GridModel()->ColumnOf(dm->MultiSelectedField->FieldName());
}

}  // namespace

void TfrmSingle::AfterViews() {
  TdmSingle* dm = SingleModule();
  if (!dm) return;
  for (const TFieldListGroup& group : SplitFieldList(RequiredFields)) {
    if (group.Component.compare(QLatin1String("cdsMain"), Qt::CaseInsensitive) != 0) continue;
    for (const QString& name : group.Fields) gdHead->SetColumnColor(name, kRequiredColumnColour);
  }
  for (const QString& name : dm->KeyFields.split(QLatin1Char(','), Qt::SkipEmptyParts))
    gdHead->SetColumnColor(name.trimmed(), kKeyColumnColour);
  gdHead->viewport()->update();
}

bool TfrmSingle::eventFilter(QObject* watched, QEvent* event) {
  if (!gdHead) return TfrmBase::eventFilter(watched, event);
  if (watched == gdHead->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    gdHeadDblClick(gdHead);
    return true;
  }
  if (watched == gdHead && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    TKeyCode code = VirtualKeyOf(*key);
    gdHeadKeyDown(gdHead, code, ShiftStateOf(key->modifiers()));
    if (code == 0) return true;
  }
  return TfrmBase::eventFilter(watched, event);
}

void TfrmSingle::gdHeadDblClick(QObject*) {
  const int column = gdHead->currentIndex().column();
  if (column >= 0 && column == MultiSelectColumn(gdHead, SingleModule())) {
    if (gdHead->currentIndex().isValid()) gdHead->ToggleRecord();
    return;
  }
  OpenRecordPage();
}

void TfrmSingle::gdHeadKeyDown(QObject*, TKeyCode& key, TShiftState shift) {
  if (EditStateValue == esBrowse && shift.Contains(ssCtrl))
    gdHead->viewport()->setCursor(OverLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (key == VK_SPACE && gdHead->currentIndex().column() == MultiSelectColumn(gdHead, SingleModule()) &&
      gdHead->currentIndex().column() >= 0) {
    gdHead->ToggleRecord();
    key = 0;
  }
  ApplyRights();
}

void TfrmSingle::gdHeadColEnter(QObject*) {
  const int column = gdHead->currentIndex().column();
  gdHead->SetReadOnly(column < 0 || column != MultiSelectColumn(gdHead, SingleModule()));
}

// --- what the query form asks -----------------------------------------------------

QStringList TfrmSingle::GridComboItems(const QString& fieldName) const {
  const int column = gdHead->GridModel()->ColumnOf(fieldName);
  QWidget* editor = column >= 0 ? gdHead->ColumnEditor(column) : nullptr;
  return editor ? editor->property("Items").toStringList() : QStringList();
}

QString TfrmSingle::ControlType(const QString& fieldName, QString* checked, QString* unchecked) const {
  const int column = gdHead->GridModel()->ColumnOf(fieldName);
  QString on;
  if (column < 0 || !gdHead->IsCheckColumn(column, &on)) return QString();
  if (checked) *checked = on;
  if (unchecked) {
    QWidget* editor = gdHead->ColumnEditor(column);
    *unchecked = editor ? editor->property("ValueUnchecked").toString() : QStringLiteral("N");
  }
  return QStringLiteral("CheckBox");
}

}  // namespace vantor
