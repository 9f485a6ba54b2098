// Kernel routines of the base data module; see KnlBase.h.
#include "data/KnlBase.h"

#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <memory>

#include "data/KnlRadical.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSetGuards.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/os/Exceptions.h"
#include "platform/os/IniFiles.h"
#include "support/LibRTTI.h"
#include "support/LibStrs.h"
#include "support/VantorINI.h"

namespace vantor {

namespace {

// Holds the handlers SuspendNamedEvents takes off the named events and hands them back in the
// destructor, so they return on every exit path, exceptions included. Copying is deleted so that
// they are restored only once.
class TNamedEventsSuspension {
public:
  TNamedEventsSuspension(TDataSet* ds, const QStringList& names) : ds_(ds) { SuspendNamedEvents(ds, names, saved_); }
  ~TNamedEventsSuspension() { RestoreNamedEvents(ds_, saved_); }
  TNamedEventsSuspension(const TNamedEventsSuspension&) = delete;
  TNamedEventsSuspension& operator=(const TNamedEventsSuspension&) = delete;

private:
  TDataSet* ds_;
  TMethodList saved_;
};

// The hourglass while the server works (nothing without a window system).
class TBusyCursor {
public:
  // on_ is true only under a QGuiApplication, so a console or core application never touches the
  // cursor. The destructor tests the same flag, which pairs each override with one restore.
  TBusyCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TBusyCursor() {
    if (on_) QGuiApplication::restoreOverrideCursor();
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  bool on_;
};

// Only these six characters may stand on either side of a match; a tab or a full stop joins the
// match to its neighbour.
bool IsWordBoundary(QChar c) {
  return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' ') || c == QLatin1Char(',') ||
         c == QLatin1Char(':') || c == QLatin1Char(';');
}

// For the current record, each open, non-empty dataset behind one of its dataset fields goes
// through DeleteAllRecords, which in turn reaches deeper levels.
void DeleteNestedDetails(TDataSet* ds, bool deep, bool suspendEvents) {
  for (TField* f : ds->Fields())
    if (auto* df = qobject_cast<TDataSetField*>(f))
      if (TDataSet* nested = df->NestedDataSet(); nested && nested->Active() && !nested->IsEmpty())
        DeleteAllRecords(nested, deep, suspendEvents);
}

bool IsNumericField(const TField* f) { return qobject_cast<const TNumericField*>(f) != nullptr; }

}  // namespace

// Parts without a colon are dropped, and so are groups with an empty component. A component with
// no names is kept. Example: "cdsHead: A , B;junk;:X;cdsBody:" gives cdsHead with A and B, then
// cdsBody with no fields.
QList<TFieldListGroup> SplitFieldList(const QString& list) {
  QList<TFieldListGroup> groups;
  for (const QString& part : list.split(QLatin1Char(';'))) {
    const int colon = int(part.indexOf(QLatin1Char(':')));
    if (colon < 0) continue;
    TFieldListGroup g;
    g.Component = part.left(colon).trimmed();
    for (const QString& name : part.mid(colon + 1).split(QLatin1Char(',')))
      if (!name.trimmed().isEmpty()) g.Fields << name.trimmed();
    if (!g.Component.isEmpty()) groups << g;
  }
  return groups;
}

// When a hit is not bounded, the search resumes one character further on. Example: text "ABCD abc"
// with word "ABC". The hit at 0 is followed by "D", so the search goes on from 1. The hit at 5
// lies between a blank and the end, so the answer is true.
bool ContainsWholeWord(const QString& text, const QString& word) {
  if (word.isEmpty()) return false;
  qsizetype from = 0;
  while (true) {
    const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
    if (at < 0) return false;
    const qsizetype end = at + word.size();
    if ((at == 0 || IsWordBoundary(text[at - 1])) && (end == text.size() || IsWordBoundary(text[end])))
      return true;
    from = at + 1;
  }
}

bool DeleteAllRecords(TDataSet* dataSet, bool deep, bool suspendEvents) {
  if (!dataSet || !dataSet->Active()) return false;
  // The guard sits in a pointer so that it exists only when asked for, yet still lasts until the
  // function returns.
  std::unique_ptr<TNamedEventsSuspension> quietEvents;
  if (suspendEvents)
    quietEvents = std::make_unique<TNamedEventsSuspension>(
        dataSet, QStringList{QStringLiteral("AfterDelete"), QStringLiteral("AfterScroll"),
                             QStringLiteral("BeforeDelete"), QStringLiteral("BeforeScroll")});
  // A nested dataset is emptied from its last row backwards. Any other dataset, or any dataset
  // when deep is false, loses only its current record.
  if (deep && IsNestedDataSet(dataSet)) {
    TControlsDisabled quiet(dataSet);
    dataSet->Last();
    while (!dataSet->IsEmpty()) {
      const int before = dataSet->RecordCount();
      // The row's nested datasets are emptied while that row is still current, before the row
      // itself goes.
      DeleteNestedDetails(dataSet, deep, suspendEvents);
      dataSet->Delete();
      // A dataset that keeps its row (a refusing rule that did not raise)
      // must not hold the loop forever.
      if (dataSet->RecordCount() >= before) break;
      dataSet->Last();
    }
    // True only when every row went; a row that stayed ends the loop with false.
    return dataSet->IsEmpty();
  }
  if (dataSet->IsEmpty()) return true;
  DeleteNestedDetails(dataSet, deep, suspendEvents);
  dataSet->Delete();
  return true;
}

void FetchNextOrLast(TClientDataSet* dataSet) {
  if (!dataSet || !dataSet->Active()) return;
  if (dataSet->Eof())
    dataSet->GetNextPacket();
  else
    dataSet->Last();
}

bool ReopenWithCondition(TClientDataSet* dataSet, const QString& condition, const QString& extra) {
  if (!dataSet) return false;
  // Example: " all " sends an empty condition; any other text is sent as given, untrimmed.
  const QString sent = condition.trimmed().compare(QLatin1String("All"), Qt::CaseInsensitive) == 0 ? QString() : condition;
  // The busy cursor covers the probe, the reopen and the logging, and goes back however the
  // routine leaves.
  TBusyCursor busy;
  try {
    const QVariant request = QVariantList{VarAnsiToWide(QVariant(sent), 936), extra};
    QString refusal;
    if (ReopenKeepingRows(dataSet, request, refusal)) return true;
    WriteAlertLog(QStringLiteral("knlBase-103"), refusal, QStringLiteral("D"));
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    // The EAbort above is dropped without a log entry. Other exceptions are logged under the same
    // name as a refusal, and both cases answer false.
    WriteAlertLog(QStringLiteral("knlBase-103"), ExceptionMessage(e), QStringLiteral("D"));
  }
  return false;
}

void FetchOnEof(TClientDataSet* dataSet, TDataSource* dataSource) {
  // In edit or insert state nothing is fetched.
  if (!dataSet || !dataSet->Eof() || dataSet->State() != dsBrowse) return;
  // quiet is built before detached, so on the way out the handler comes back first and the
  // controls are enabled after it.
  TControlsDisabled quiet(dataSet);
  struct TDetached {
    TDataSource* Source;
    TEventHandler Saved;
    explicit TDetached(TDataSource* s) : Source(s) {
      if (Source) {
        Saved = Source->OnDataChange.Save();
        Source->OnDataChange.Clear();
      }
    }
    ~TDetached() {
      if (Source) Source->OnDataChange.Restore(Saved);
    }
  } detached(dataSource);
  dataSet->GetNextPacket();
}

bool FindEmptyRequiredField(TDataSet* dataSet, const QString& fieldList, TField*& field) {
  field = nullptr;
  if (!dataSet) return false;
  for (const TFieldListGroup& g : SplitFieldList(fieldList)) {
    // Only the first group naming this dataset is searched, compared without case. Its answer ends
    // the search, so later groups for the same component are never looked at.
    if (g.Component.compare(dataSet->objectName(), Qt::CaseInsensitive) != 0) continue;
    for (const QString& name : g.Fields) {
      TField* f = dataSet->FindField(name);
      if (!f || f->ReadOnly() || !f->Visible() || f->FieldKind() != fkData) continue;
      if (f->Text().trimmed().isEmpty()) {
        field = f;
        return true;
      }
    }
    return false;
  }
  return false;
}

// --- grid layouts ----------------------------------------------------------------------

QString GridViewFolder() {
  TVantorIniC ini;
  const QString base = ini.ClientPath.isEmpty() || ini.ClientPath.endsWith(QLatin1Char('/'))
                           ? ini.ClientPath
                           : ini.ClientPath + QLatin1Char('/');
  // Example: ClientPath "/opt/app" gives base "/opt/app/" and the default "/opt/app/c_Data/". An
  // empty ClientPath leaves the default relative: "c_Data/".
  const QString fallback = base + QStringLiteral("c_Data/");
  QString folder = fallback;
  if (!ini.IniFileName.isEmpty() && QFileInfo::exists(ini.IniFileName)) {
    const QString value =
        TIniFile(ini.IniFileName).ReadString(QStringLiteral("Client Components"), QStringLiteral("GridViewDataPath"), QString());
    // A value of blanks keeps the default; any other value goes, trimmed, to ResolvePath together
    // with base.
    if (!value.trimmed().isEmpty()) folder = ResolvePath(value.trimmed(), base);
  }
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QString GridViewSection(TDataSet* dataSet, int index) {
  const QString name = dataSet->objectName();
  // The index is added only when it is not negative and the name contains CDSBODY in any case.
  // Example: "cdsBody1" with 2 gives "cdsBody1_2", and with -1 gives "cdsBody1".
  if (index >= 0 && name.toUpper().contains(QLatin1String("CDSBODY"))) return name + QLatin1Char('_') + QString::number(index);
  return name;
}

void LoadGridViewFile(const QString& userId, const QString& programId, TDataSet* dataSet, int index) {
  if (!dataSet) return;
  const QString folder = GridViewFolder();
  const QString fileName = programId + QStringLiteral(".ugs");
  QString path = folder + fileName;
  // A user's own file, in a subfolder named by the user ID, wins over the shared one. With neither
  // file present the layout stays as it is.
  if (!userId.isEmpty() && QFileInfo::exists(folder + userId + QLatin1Char('/') + fileName))
    path = folder + userId + QLatin1Char('/') + fileName;
  if (!QFileInfo::exists(path)) return;
  const TIniFile ini(path);
  const QString section = GridViewSection(dataSet, index);
  struct TPlace {
    TField* Field;
    int Index;
  };
  QList<TPlace> places;
  for (const QString& line : ini.ReadSectionValues(section)) {
    const int eq = int(line.indexOf(QLatin1Char('=')));
    // A line with no "=", or with nothing before it, is skipped, and so is a name the dataset
    // lacks.
    if (eq <= 0) continue;
    TField* f = dataSet->FindField(line.left(eq).trimmed());
    if (!f) continue;
    const QString value = line.mid(eq + 1);
    const QStringList parts = value.split(QLatin1Char(';'));
    bool okIndex = false, okWidth = false;
    const int fieldIndex = parts.value(0).trimmed().toInt(&okIndex);
    const int width = parts.value(1).trimmed().toInt(&okWidth);
    // Both numbers must parse and be non-negative, or the whole entry is ignored, format included.
    if (parts.size() < 2 || !okIndex || !okWidth || fieldIndex < 0 || width < 0) continue;
    f->SetDisplayWidth(width);
    if (parts.size() > 2) {
      // Everything after the second ";" is the format, ";" included.
      const QString format = value.section(QLatin1Char(';'), 2);
      if (auto* n = qobject_cast<TNumericField*>(f); n && !format.isEmpty()) n->SetDisplayFormat(format);
    }
    places.append({f, fieldIndex});
  }
  // Lowest index first, so each move leaves the ones placed before it alone.
  std::stable_sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) { return a.Index < b.Index; });
  // Clamping lets a file saved for a dataset with more fields still load. The stable sort keeps
  // file order among equal indexes.
  for (const TPlace& p : places) p.Field->SetIndex(std::min(p.Index, dataSet->FieldCount() - 1));
}

void SaveGridViewFile(const QString& userId, const QString& programId, TDataSet* dataSet, int index) {
  if (!dataSet) return;
  QString folder = GridViewFolder();
  // With a user ID the layout goes to that user's subfolder; without one it goes to the shared
  // folder.
  if (!userId.isEmpty()) folder += userId + QLatin1Char('/');
  if (!QDir().mkpath(folder)) throw EInOutError(QStringLiteral("cannot create the folder %1").arg(folder));
  TIniFile ini(folder + programId + QStringLiteral(".ugs"));
  const QString section = GridViewSection(dataSet, index);
  TIniUpdate batch(ini);
  // Erasing first drops the keys of fields the dataset no longer has.
  ini.EraseSection(section);
  for (TField* f : dataSet->Fields()) {
    QString value = QString::number(f->Index()) + QLatin1Char(';') + QString::number(f->DisplayWidth());
    // The cast rests on the qobject_cast in IsNumericField; other fields store only "index;width".
    if (IsNumericField(f)) value += QLatin1Char(';') + static_cast<TNumericField*>(f)->DisplayFormat();
    ini.WriteString(section, f->FieldName(), value);
  }
  batch.Commit();
}

}  // namespace vantor
