// "pvdColor": for every main row, one text per coloured element of the
// program's colour definition (ADMNH), saying which colours apply:
// "bkcolor=B;colorx=F;bold=N;italic=N;msg=M" for the first condition the row
// meets, empty when it meets none. The conditions are SQL predicates of the
// definition; each is rewritten and tried under the guard before it becomes
// part of the query, like a client's condition.
#include "appserver/ServerProviders.h"

#include <QXmlStreamReader>

#include "appserver/CompanyDb.h"
#include "appserver/SqlText.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

// One condition of a colour element: Value is the SQL predicate; the other attributes are copied
// unchanged into the colour text the row gets when that predicate is the first one it meets.
struct TColourCondition {
  QString Value, ColorX, BkColor, Msg, Bold, Italic;
};
// One enabled component of the definition. Its Name becomes a computed field of the provider, and
// its Conditions are kept in document order, because the CASE built from them takes the first that
// holds.
struct TColourElement {
  QString Name;
  QList<TColourCondition> Conditions;
};

// Gives the attribute trimmed, or an empty text when the element lacks it.
QString Attr(const QXmlStreamReader& r, const char* name) {
  return r.attributes().value(QLatin1String(name)).toString().trimmed();
}

// The "head" section's enabled components.
QList<TColourElement> ParseDefinition(const QString& xml) {
  QList<TColourElement> out;
  QXmlStreamReader r(xml);
  QStringList path;
  while (!r.atEnd()) {
    r.readNext();
    // The stream reader reports only end elements that match a start, so each end pops exactly the
    // name its start pushed.
    if (r.isEndElement()) {
      path.removeLast();
      continue;
    }
    if (!r.isStartElement()) continue;
    path.append(r.name().toString());
    // For example, at <colormanager><head><component>, path ends in
    // "colormanager","head","component" and n is 3.
    const int n = int(path.size());
    if (n >= 3 && path[n - 1] == QLatin1String("component") &&
        path[n - 2] == QLatin1String("head") && path[n - 3] == QLatin1String("colormanager") &&
        Attr(r, "enable") == QLatin1String("Y"))
      out.append({Attr(r, "name"), {}});
    else if (n >= 4 && path[n - 1] == QLatin1String("condition") &&
             path[n - 2] == QLatin1String("component") && path[n - 3] == QLatin1String("head") &&
             !out.isEmpty() && !out.last().Name.isEmpty())
      out.last().Conditions.append({Attr(r, "value"), Attr(r, "colorx"), Attr(r, "bkcolor"),
                                    Attr(r, "msg"), Attr(r, "bold"), Attr(r, "italic")});
  }
  // Malformed XML ends the loop with an error set, and the components read up to that point are
  // discarded with the throw.
  if (r.hasError())
    throw EDatabaseError(QStringLiteral("The colour definition is not valid XML (line %1: %2)")
                             .arg(r.lineNumber())
                             .arg(r.errorString()));
  return out;
}

// Embedded quotes are doubled, so the text it's becomes 'it''s' as an SQL literal.
QString Quoted(const QString& s) {
  return QLatin1Char('\'') + QString(s).replace(QLatin1String("'"), QLatin1String("''")) +
         QLatin1Char('\'');
}

QString ColourText(const TColourCondition& c) {
  // Only "Y" or "y" counts as yes; an empty or any other value gives N.
  const auto yes = [](const QString& v) {
    return v.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 ? "Y" : "N";
  };
  return QStringLiteral("bkcolor=%1;colorx=%2;bold=%3;italic=%4;msg=%5")
      .arg(c.BkColor, c.ColorX, QLatin1String(yes(c.Bold)), QLatin1String(yes(c.Italic)), c.Msg);
}

}  // namespace

std::shared_ptr<TGuardedProvider> MakeColourProvider(const TProviderLogin& login,
                                                     const TProviderDef& mainDef,
                                                     const QStringList& keyFields) {
  // The provider reads the same table, alias and joins as the main provider, so its key fields
  // name the same rows. Its fields are those keys plus one computed text per coloured element.
  TProviderDef d;
  d.Table = mainDef.Table;
  d.Alias = mainDef.Alias;
  d.Joins = mainDef.Joins;
  d.KeyFields = keyFields;
  d.UpdateWhere = QStringList{};
  for (const QString& k : keyFields)
    d.Fields.append({k, QString(), QString()});
  // A program with no definition row, or a blank definition, adds no colour fields, and only the
  // key fields are answered.
  const QString xml = VarToStr(login.Db->SelectValue(
      QStringLiteral("SELECT NH003 FROM ADMNH WHERE NH001 = ?1"), {login.Program.toUpper()}));
  // This FROM clause is the one each predicate is tried against before it is used.
  QString from = login.Db->Backend().QuoteIdentifier(d.Table) + QLatin1Char(' ') + d.Alias +
                 QLatin1Char(' ') + d.Joins;
  for (const TColourElement& e :
       xml.trimmed().isEmpty() ? QList<TColourElement>() : ParseDefinition(xml)) {
    // The element's name becomes a field name, so names that are not plain identifiers are
    // skipped, as are elements without conditions.
    if (!IsPlainIdentifier(e.Name) || e.Conditions.isEmpty()) continue;
    QString expression = QStringLiteral("CASE");
    for (const TColourCondition& c : e.Conditions) {
      const QString predicate = RewriteClientSql(c.Value, login.Db->Dialect());
      // LIMIT 0 reads no rows. It only runs the rewritten predicate under the guard, so a
      // predicate the database or the guard refuses raises here, before it becomes part of the
      // query.
      login.Db->SelectOnce(
          QStringLiteral("SELECT 1 FROM %1 WHERE (%2) LIMIT 0").arg(from, predicate));
      // With two conditions the field becomes CASE WHEN (p1) THEN '…' WHEN (p2) THEN '…' ELSE ''
      // END.
      expression += QStringLiteral(" WHEN (%1) THEN %2").arg(predicate, Quoted(ColourText(c)));
    }
    d.Fields.append(
        {e.Name, expression + QStringLiteral(" ELSE '' END"), QStringLiteral("VARCHAR(255)")});
  }
  return std::make_shared<TGuardedProvider>(QStringLiteral("pvdColor"), d, login);
}

}  // namespace vantor
