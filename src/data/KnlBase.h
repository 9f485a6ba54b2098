// Kernel routines of the base data module, used by the entry forms: record
// deletion across nested datasets, fetching the next packet, reopening with
// a condition, the search for an empty required field, per-user grid
// layouts, and the reading of field lists.
//
// A field list names fields of one or more dataset components: groups
// separated by ";", each "component:FIELD1,FIELD2".
//
// Grid layouts live in "<ProgramID>.ugs", an ini file with one section per
// dataset and one key per field: "index;width" and, for numeric fields,
// ";" and the display format. Everything after the second ";" is the
// format, so a format with sections of its own ("#,##0.00;-#,##0.00")
// reads back whole, and files written before read as they always did.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantor {

class TClientDataSet;
class TDataSet;
class TDataSource;
class TField;

struct TFieldListGroup {
  QString Component;
  QStringList Fields;
};
// The groups of a field list, names trimmed; empty names are left out.
QList<TFieldListGroup> SplitFieldList(const QString& list);
// Whether word occurs in text bounded by the start or end of the text or by
// one of line feed, carriage return, blank, ",", ":", ";" (case ignored).
bool ContainsWholeWord(const QString& text, const QString& word);

// Deletes every record (a nested dataset) or the current one (any other),
// nested details first. With suspendEvents the delete and scroll events
// stay quiet and come back however the routine ends. False without an open
// dataset.
bool DeleteAllRecords(TDataSet* dataSet, bool deep, bool suspendEvents);
// At the end of the fetched rows the next packet, otherwise the last row.
void FetchNextOrLast(TClientDataSet* dataSet);
// Sends the condition ("All" in any case: none) and the extra text to the
// dataset's provider and opens it again. A refused condition leaves the
// rows as they were; any failure goes to the alert log and answers false.
bool ReopenWithCondition(TClientDataSet* dataSet, const QString& condition, const QString& extra);
// At the end of the fetched rows, in browse state: the next packet, with
// controls disabled and the data source's change handler detached; both
// come back however the fetch ends.
void FetchOnEof(TClientDataSet* dataSet, TDataSource* dataSource);
// The first field of the dataset's group in the field list that exists, may be
// edited, is visible, is a data field and whose text trims to empty.
bool FindEmptyRequiredField(TDataSet* dataSet, const QString& fieldList, TField*& field);

// The folder of shared layouts: "Client Components"/"GridViewDataPath" of
// the client ini file, default the install folder + "c_Data/"; ends in "/".
QString GridViewFolder();
// The section of a dataset: its name, with "_" + index for a body dataset.
QString GridViewSection(TDataSet* dataSet, int index);
void LoadGridViewFile(const QString& userId, const QString& programId, TDataSet* dataSet, int index);
void SaveGridViewFile(const QString& userId, const QString& programId, TDataSet* dataSet, int index);

}  // namespace vantor
