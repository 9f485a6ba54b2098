// Kernel routines of the root data module: the audit FLAG's arithmetic, the
// normalisation of stamped FLAGs before a change batch goes out, the apply
// that wraps it, the report of a refused row, and the properties of the
// module's library file.
//
// FLAG counts the applied changes of a record, wrapping from 999 to 0. A
// record stamped since the last apply carries the negated next value, so
// the stamp is recognisable until NormalizeFlags turns the sign back just
// before the batch is sent. The next value is always reckoned from the
// value the record had on the server (its fetched value), never from what
// an earlier, refused attempt left in the row: a batch that is refused and
// retried goes out with the same FLAG as the first attempt.
#pragma once

#include <QString>
#include <QVariant>

namespace vantor {

class TClientDataSet;
class TDataSet;
struct TReconcileError;

// Whether the dataset is a nested detail (bound to a dataset field).
bool IsNestedDataSet(TDataSet* dataSet);

// The FLAG of the current record as a number; empty or not a number is 0.
int FlagValue(TDataSet* dataSet);
// The stamp for an applied-change count: -((count + 1) mod 1000), so 0..998
// give -1..-999 and 999 gives 0.
int NextFlagStamp(int count);

// Turns every negative FLAG positive: in a nested dataset on all its
// records, in a master on the current one, detail datasets first. Events
// and controls are suspended meanwhile and restored however the walk ends.
void NormalizeFlags(TDataSet* dataSet, bool deep = true);

// Posts a record still being edited or inserted (with its events, so the
// required-field checks run), normalises the FLAGs and applies the changes
// with no error allowed. True when nothing was refused. An exception is
// written to the alert log under "Class knlRadical-311" and raised again.
bool ApplyWithFlags(TClientDataSet* dataSet);

// Sends the request to the dataset's provider and opens the dataset again.
// The request is tried on a dataset of its own first: when the server
// refuses it, the answer is false with the server's message in refusal and
// the rows already fetched stay as they were. A failure of the reopen
// itself raises; the silent abort passes through.
bool ReopenKeepingRows(TClientDataSet* dataSet, const QVariant& request, QString& refusal);

// Writes a refused row to the alert log under the name given (the program
// ID): the context and the previous error, each line led by prefix.
void LogReconcileError(const QString& logName, const QString& prefix, const TReconcileError& error);

// Opens the desktop's view of the file's properties (its folder, where the
// desktop has no properties sheet). False when nothing could be opened.
bool ShowFileProperties(const QString& fileName);

}  // namespace vantor
