// The lookup service's members: each reads its arguments, gathers what its
// window needs from the servers, shows the window through the dialog host
// and answers the user's pick.
#include "workcenter/PickWinService.h"

#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"
#include "workcenter/PickWinCalc.h"
#include "workcenter/PickWinChars.h"
#include "workcenter/PickWinDate.h"
#include "workcenter/PickWinLookup.h"
#include "workcenter/PickWinPhrase.h"
#include "workcenter/PickWinText.h"

namespace vantor {

namespace {

// What a server answers when it has not said its row limit.
constexpr int kDefaultRowLimit = 2000;

// The elements of v's list, each converted to text, in order.
QStringList Texts(const QVariant& v) {
  QStringList out;
  for (const QVariant& e : v.toList())
    out.append(VarToStr(e));
  return out;
}

// Each element of the answer becomes one row: an array gives its cells, and a scalar gives a
// one-cell row. For example, [["A",1],"B"] becomes the rows ["A",1] and ["B"].
QList<QVariantList> Rows(const QVariant& answer) {
  QList<QVariantList> rows;
  for (const QVariant& r : answer.toList())
    rows.append(VarIsArray(r) ? r.toList() : QVariantList{r});
  return rows;
}

// Builds the reverse of Rows for arrays: each row goes back as one nested list.
QVariant RowsAnswer(const QList<QVariantList>& rows) {
  QVariantList out;
  for (const QVariantList& r : rows)
    out.append(QVariant(r));
  return out;
}

}  // namespace

// Registers the late-bound names. Each lambda reads arguments by position, and a.value(i) yields
// an invalid variant for any position the caller left out.
TPickWinService::TPickWinService(TDispatchRef lookupServer, TDispatchRef service,
                                 std::function<TWorkCenterLogin()> login)
    : lookupServer_(std::move(lookupServer)),
      service_(std::move(service)),
      login_(std::move(login)) {
  Method(QStringLiteral("F2GetData"), [this](QVariantList& a) { return F2GetData(a.value(0)); });
  Method(QStringLiteral("ShowInputDay"),
         [this](QVariantList& a) { return QVariant(ShowInputDay(a.value(0))); });
  // The text argument goes both ways. The list is padded to four so a[3] exists, and the phrase is
  // written back there; on cancel the start text is written back unchanged.
  Method(QStringLiteral("GetPhrase2"), [this](QVariantList& a) {
    while (a.size() < 4)
      a.append(QVariant());
    QString text = VarToStr(a[3]);
    const int rc = GetPhrase2(VarToStr(a[0]), VarToStr(a[1]), a[2], text);
    a[3] = text;
    return QVariant(rc);
  });
  Method(QStringLiteral("ShowCharaters"), [this](QVariantList& a) {
    return QVariant(ShowCharaters(a.value(0), a.value(1), a.value(2), a.value(3), a.value(4)));
  });
  Method(QStringLiteral("GetCalcValue"), [this](QVariantList& a) {
    return QVariant(GetCalcValue(VarToStr(a.value(0)), a.value(1)));
  });
}

// Without a login callback, every call runs with an empty login.
TWorkCenterLogin TPickWinService::Login() const { return login_ ? login_() : TWorkCenterLogin{}; }

// Gets the column description and the row limit from the lookup server, builds the window around a
// fetch that re-queries by filter, and seeds it with the unfiltered rows. It returns the chosen
// rows as nested lists, or an invalid variant on cancel or when nothing is chosen.
QVariant TPickWinService::F2GetData(const QVariant& request) {
  if (!lookupServer_) throw EOleError(QStringLiteral("The lookup service has no lookup server"));
  const QVariantList r = request.toList();
  if (!VarIsArray(request) || r.size() < 3)
    throw EOleError(
        QStringLiteral("F2GetData: the request must be an array [table, kind, parameters, ...]"));
  const TWorkCenterLogin login = Login();
  const TPickWinText text(login.Language);
  // The full request names the database at 6, the open parameters at 5.
  const int dbAt = r.size() >= 19 ? 6 : r.size() >= 14 ? 5 : -1;
  const QString database = dbAt >= 0 && !VarToStr(r[dbAt]).trimmed().isEmpty()
                               ? VarToStr(r[dbAt]).trimmed()
                               : login.Database;
  QVariantList describe{r[0], r[1], login.Language, database};
  const QVariantList columns =
      lookupServer_->Invoke(QStringLiteral("F2Columns"), describe).toList();
  // A server without a MaxRows member is given the default limit.
  int limit = kDefaultRowLimit;
  if (lookupServer_->HasMember(QStringLiteral("MaxRows")))
    limit = lookupServer_->GetProperty(QStringLiteral("MaxRows")).toInt();
  // Each fetch sends the whole request, with the filter appended as one more argument only when it
  // is non-empty.
  const auto fetch = [&](const QString& filter) {
    QVariantList args{request};
    if (!filter.isEmpty()) args.append(filter);
    return Rows(lookupServer_->Invoke(QStringLiteral("F2GetData"), args));
  };

  // Columns beyond the captions fall back to their names, so every column gets a heading: 3 names
  // with 1 caption give the caption, the second name and the third name.
  QStringList captions = Texts(columns.value(1));
  const QStringList names = Texts(columns.value(0));
  for (qsizetype i = captions.size(); i < names.size(); ++i)
    captions.append(names[i]);
  QString title = VarToStr(columns.value(3));
  // The built title uses the first caption, or the table at r[0] when there are no captions.
  if (text.English() || title.isEmpty())
    title = text("查询", "Lookup") + QStringLiteral(" - ") +
            (captions.isEmpty() ? VarToStr(r[0]) : captions.first());

  // Failures of the later filtered fetches are shown to the user and answered with nullopt, which
  // keeps the window open. The first fetch below runs outside this handler, so its failure reaches
  // the caller.
  TLookupWindow window(text, title, captions, limit,
                       [&](const QString& filter) -> std::optional<QList<QVariantList>> {
                         try {
                           return fetch(filter);
                         } catch (const std::exception& e) {
                           MessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK});
                           return std::nullopt;
                         }
                       });
  // The start filter is taken from r[4] only when that element is a scalar.
  const QString start = r.size() > 4 && !VarIsArray(r[4]) ? VarToStr(r[4]).trimmed() : QString();
  window.SetRows(fetch(QString()), start);
  if (ShowModal(&window, QStringLiteral("TLookupWindow")) != mrOk || window.Chosen().isEmpty())
    return QVariant();
  return RowsAnswer(window.Chosen());
}

// An array request carries the flag at 0 and the stored date text at 1; a scalar request is the
// date text itself, with the flag false.
QString TPickWinService::ShowInputDay(const QVariant& request) {
  const QVariantList r = request.toList();
  const bool roc = VarIsArray(request) ? r.value(0).toBool() : false;
  const QString start = VarIsArray(request) ? VarToStr(r.value(1)) : VarToStr(request);
  TDatePicker picker(TPickWinText(Login().Language), roc, DateOfStoredText(start));
  if (ShowModal(&picker, QStringLiteral("TDatePicker")) != mrOk) return QString();
  return picker.PickedText();
}

// Rows with a blank PH001 are shared, and rows whose PH001 equals who belong to that user. The
// ORDER BY puts the user's own rows first and sorts each group by PH002. A blank user or company
// falls back to the login's values, rows with blank text are dropped, and Own is set when PH001 is
// not blank.
QList<TPhrase> TPickWinService::Phrases(const QString& user, const QString& company) {
  if (!service_) throw EOleError(QStringLiteral("The lookup service has no service object"));
  const TWorkCenterLogin login = Login();
  const QString who = user.trimmed().isEmpty() ? login.User : user.trimmed();
  const QString query = QStringLiteral(
                            "SELECT PH001, PH003 FROM CMSPH WHERE PH001 = '' OR PH001 = %1 "
                            "ORDER BY CASE WHEN PH001 = '' THEN 1 ELSE 0 END, PH002")
                            .arg(QuotedStr(who));
  QVariantList args{
      QStringLiteral("SimpleSql"),
      QVariantList{query, QStringLiteral("PH001,PH003"), login.Database, QStringLiteral("N")},
      QVariantList{company.trimmed().isEmpty() ? login.Company : company, login.Database}};
  QList<TPhrase> out;
  for (const QVariantList& row : Rows(service_->Invoke(QStringLiteral("GETCOUNTER"), args)))
    if (!VarToStr(row.value(1)).trimmed().isEmpty())
      out.append({VarToStr(row.value(1)), !VarToStr(row.value(0)).trimmed().isEmpty()});
  return out;
}

// Phrases are read before any window opens, so a failed read throws without showing one. The
// method returns -1 on cancel or an empty pick, leaving text as it came, and 0 after writing the
// phrase into text.
int TPickWinService::GetPhrase2(const QString& user, const QString& company, const QVariant&,
                                QString& text) {
  TPhrasePicker picker(TPickWinText(Login().Language), Phrases(user, company), text);
  if (ShowModal(&picker, QStringLiteral("TPhrasePicker")) != mrOk || picker.Picked().isEmpty())
    return -1;
  text = picker.Picked();
  return 0;
}

// Only mode and flag shape the window; the other arguments are not read.
QString TPickWinService::ShowCharaters(const QVariant&, const QVariant&, const QVariant& mode,
                                       const QVariant& flag, const QVariant&) {
  TCharacterWindow window(TPickWinText(Login().Language), mode.toInt(), flag.toBool());
  if (ShowModal(&window, QStringLiteral("TCharacterWindow")) != mrOk) return QString();
  return window.Picked();
}

// The text seeds the calculator, and cancel gives an empty string.
QString TPickWinService::GetCalcValue(const QString& text, const QVariant&) {
  TCalculator calculator(TPickWinText(Login().Language), text);
  if (ShowModal(&calculator, QStringLiteral("TCalculator")) != mrOk) return QString();
  return calculator.Picked();
}

}  // namespace vantor
