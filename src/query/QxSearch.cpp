#include "query/QxSearch.h"

#include "controls/FDBGrid.h"
#include "controls/QXCheckBox.h"
#include "controls/QxRadioButton.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/TextCollation.h"
#include "query/QxSearchForm.h"

#include <QComboBox>
#include <algorithm>

namespace vantor {

namespace {

// Blanks and control characters at the end of a cell are not part of its value.
QStringView WithoutTrailingBlanks(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).unicode() <= u' ')
    --end;
  return QStringView(text).left(end);
}

// The column compared is found by the field's place among the visible
// fields, the way the grid lays out its columns.
TField* SearchedColumn(TFDBGrid* grid, TDataSet* ds, const QString& fieldName) {
  int column = -1;
  int visible = 0;
  for (TField* f : ds->Fields()) {
    if (!f->Visible()) continue;
    if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) {
      column = visible;
      break;
    }
    ++visible;
  }
  return column < 0 ? nullptr : grid->GridModel()->FieldAt(column);
}

// Keeps the controls quiet for the scan and, unless the scan found its
// record, puts the cursor back where it was - also when a handler of the
// dataset raised half-way.
class TScanGuard {
public:
  explicit TScanGuard(TDataSet* ds) : ds_(ds) {
    ds_->CheckBrowseMode();
    ds_->DisableControls();
    start_ = ds_->GetBookmark();
  }
  ~TScanGuard() {
    if (!found_) {
      try {
        if (ds_->BookmarkValid(start_)) ds_->GotoBookmark(start_);
      } catch (...) {
        // The first failure is the one reported; the cursor stays put.
      }
    }
    ds_->FreeBookmark(start_);
    ds_->EnableControls();
  }
  TScanGuard(const TScanGuard&) = delete;
  TScanGuard& operator=(const TScanGuard&) = delete;
  void Found() { found_ = true; }

private:
  TDataSet* ds_;
  TBookmark start_;
  bool found_ = false;
};

}  // namespace

bool SearchTextMatches(const QString& cellText, const QString& wanted,
                       const TGridSearchOptions& options) {
  const QStringView cell = WithoutTrailingBlanks(cellText);
  if (options.WholeWords) return cell == wanted;
  return !wanted.isEmpty() && cell.contains(wanted);
}

bool GridSearch(TFDBGrid* grid, const QString& fieldName, const QString& text,
                const TGridSearchOptions& options) {
  TDataSet* ds = grid ? grid->DataSet() : nullptr;
  if (!ds || !ds->Active()) return false;
  TField* field = SearchedColumn(grid, ds, fieldName);
  if (!field) return false;
  const TFDBGridModel::TDisplayMapper mapper = grid->GridModel()->DisplayMapper(field->FieldName());
  const QString wanted = options.CaseSensitive ? text : text.toUpper();

  TScanGuard guard(ds);
  const auto step = [&] { options.Backward ? ds->Prior() : ds->Next(); };
  const auto atEnd = [&] { return options.Backward ? ds->Bof() : ds->Eof(); };
  step();
  if (options.FromBeginning) options.Backward ? ds->Last() : ds->First();
  while (!atEnd()) {
    const QString shown = mapper ? mapper(field->AsString()) : field->DisplayText();
    if (SearchTextMatches(options.CaseSensitive ? shown : shown.toUpper(), wanted, options)) {
      guard.Found();
      return true;
    }
    step();
  }
  return false;
}

// --- the dialog component ------------------------------------------------------------

TqxSearchDialog::TqxSearchDialog(QObject* owner)
    : QObject(owner), ownMessages_(new TQxUserMessages(this)) {}

TqxSearchDialog::~TqxSearchDialog() = default;

const TQxUserMessages& TqxSearchDialog::Messages() const {
  return UserIntl ? *UserIntl->UserMessages() : *ownMessages_;
}

TDataSet* TqxSearchDialog::SearchDataSet() const {
  if (!SearchGrid || !SearchGrid->DataSource()) return nullptr;
  return SearchGrid->DataSource()->DataSet();
}

void TqxSearchDialog::DoInitDialog(TfrmSearchDlg* form) { OnInitDialog(this, form); }

void TqxSearchDialog::CheckDataSet() const {
  const TDataSet* ds = SearchDataSet();
  if (!ds || !ds->Active()) throw ESearchError(Messages().NoActiveDataSet);
}

// The field list is built from the visible fields in field order; sorted by
// name it is ordered by what the user reads, the display label.
void TqxSearchDialog::FillForm(TfrmSearchDlg* form) const {
  form->cbbText->setEditText(lastText_);
  form->SetCaption(Caption);
  form->chkCase->setChecked(CaseSensitive);
  form->chkWholeWords->setChecked(WholeWordsOnly);
  (Direction == sdBackward ? form->rbBackward : form->rbForward)->SetChecked(true);
  (Origin == soFromBeginning ? form->rbBeginning : form->rbCursor)->SetChecked(true);

  struct TEntry {
    QString Label;
    QString Name;
  };
  QList<TEntry> entries;
  for (TField* f : SearchDataSet()->Fields())
    if (f->Visible()) entries.append({f->DisplayLabel(), f->FieldName()});
  if (SortFields == sfSortByFieldName) {
    const auto collator = TTextCollator::Current(true);
    std::stable_sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
      const int byLabel = collator->Compare(a.Label, b.Label);
      return byLabel != 0 ? byLabel < 0 : collator->Compare(a.Name, b.Name) < 0;
    });
  }
  form->FieldNames.clear();
  form->cbbFields->clear();
  for (const TEntry& e : entries) {
    form->cbbFields->addItem(e.Label);
    form->FieldNames << e.Name;
  }
  form->cbbFields->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

bool TqxSearchDialog::Execute() {
  CheckDataSet();
  QPointer<TfrmSearchDlg> form = CreateForm<TfrmSearchDlg>(nullptr);
  form->SearchDialog = this;
  form->Grid = SearchGrid;
  form_ = form;
  // The text is kept and the window freed however the run ends; a window
  // that a handler freed during its run has nothing left to keep.
  const auto finish = [&] {
    form_ = nullptr;
    if (!form) return;
    lastText_ = form->cbbText->currentText();
    form->Free();
  };
  TModalResult result = mrNone;
  try {
    FillForm(form);
    result = form->ShowModal();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result == mrOk;
}

}  // namespace vantor
