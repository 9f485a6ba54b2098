// TqxSearchDialog: the quick-locate search of a browse grid. It looks
// through the records already fetched into the grid's dataset for the next
// one whose text in one column contains (or is) the searched text, and
// moves the dataset's cursor there; nothing is asked of the server.
//
// The dialog is a component placed on the entry form; Execute shows its
// window (TfrmSearchDlg), which stays up while the user presses Next again
// and again. Texts come from a TQxUserIntl when one is given, else from the
// built-in English ones.
//
// GridSearch is the scan itself. It reads each record's shown text of the
// column once, with the dataset's controls disabled, and on a miss puts the
// cursor back on the record it started from.
#pragma once

#include "platform/db/DBEvents.h"
#include "query/QxSearchIntl.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace vantor {

class TDataSet;
class TFDBGrid;
class TfrmSearchDlg;

enum TSearchDirection { sdForward = 0, sdBackward = 1 };
enum TSearchOrigin { soFromCursor = 0, soFromBeginning = 1 };
enum TSearchSortFields { sfSortByFieldName = 0, sfSortByFieldNo = 1 };

struct TGridSearchOptions {
  bool FromBeginning = false;
  bool Backward = false;
  bool WholeWords = false;  // the whole shown value, not a word of it
  bool CaseSensitive = false;
};

// Searches the grid's column of the visible field fieldName. True: the
// dataset stands on the found record. False: nothing matched (or the field
// is not a visible one) and the dataset stands where it stood. The search
// starts after the current record unless it starts from the beginning.
bool GridSearch(TFDBGrid* grid, const QString& fieldName, const QString& text,
                const TGridSearchOptions& options);

// Whether a cell's shown text matches: trailing blanks of the cell do not
// count; an empty text is found only as a whole (empty) value. wanted is
// already upper-cased unless the search is case sensitive.
bool SearchTextMatches(const QString& cellText, const QString& wanted,
                       const TGridSearchOptions& options);

using TQxOnInitSearchDlgEvent = TEvent<void(QObject* sender, TfrmSearchDlg* form)>;
using TQxAfterExecuteEvent = TEvent<void(QObject* sender, TfrmSearchDlg* form, bool& found)>;
using TQxSelectFieldEvent = TEvent<void(QObject* sender, TfrmSearchDlg* form,
                                        const QString& fieldName, const QString& displayLabel)>;

class TqxSearchDialog : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER Caption)
  Q_PROPERTY(bool CaseSensitive MEMBER CaseSensitive)
  Q_PROPERTY(bool WholeWordsOnly MEMBER WholeWordsOnly)
  Q_PROPERTY(bool ShowMessages MEMBER ShowMessages)

public:
  explicit TqxSearchDialog(QObject* owner = nullptr);
  ~TqxSearchDialog() override;

  // --- published ---
  QString Caption = QStringLiteral("Search text");
  bool CaseSensitive = false;
  bool WholeWordsOnly = false;
  TSearchDirection Direction = sdForward;
  TSearchOrigin Origin = soFromCursor;
  TSearchSortFields SortFields = sfSortByFieldName;
  bool ShowMessages = true;
  QPointer<TFDBGrid> SearchGrid;
  QPointer<TQxUserIntl> UserIntl;

  TQxAfterExecuteEvent AfterSearch{QStringLiteral("AfterSearch")};
  TQxOnInitSearchDlgEvent BeforeSearch{QStringLiteral("BeforeSearch")};
  TQxOnInitSearchDlgEvent OnInitDialog{QStringLiteral("OnInitDialog")};
  TQxSelectFieldEvent OnSelectField{QStringLiteral("OnSelectField")};

  // Shows the search window modally. True only when it closed with mrOk,
  // which its own buttons never give.
  virtual bool Execute();
  // The dataset of the search grid's data source, or null.
  virtual TDataSet* SearchDataSet() const;
  virtual void DoInitDialog(TfrmSearchDlg* form);
  // Raises ESearchError unless there is an active dataset to search.
  virtual void CheckDataSet() const;

  // The messages in force: those of UserIntl, else the built-in ones.
  const TQxUserMessages& Messages() const;
  // The text searched last, kept from one Execute to the next.
  QString LastSearchText() const { return lastText_; }
  void SetLastSearchText(const QString& text) { lastText_ = text; }
  // The window while it is shown, else null.
  TfrmSearchDlg* SearchForm() const { return form_; }

private:
  void FillForm(TfrmSearchDlg* form) const;

  QString lastText_;
  TQxUserMessages* ownMessages_;
  TfrmSearchDlg* form_ = nullptr;  // set only while Execute runs it
};

}  // namespace vantor
