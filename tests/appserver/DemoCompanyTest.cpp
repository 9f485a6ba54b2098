// What the seed gives the demo company DEMO beside the data: the
// customisation document of RTNI01 that GetFormat answers, in the document
// form the client reads, naming components of the return form; and the
// base-data limits of its users. The fixture's database gets the seed too,
// so the company DEMO is added to it here.
#include <QMap>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "AppServerFixture.h"
#include "appserver/Nexsrv01S.h"
#include "platform/variant/Variants.h"

namespace vantor::test {

namespace {

class DemoCompanyTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Db().Exec(QStringLiteral("INSERT INTO ZKMMB (MB001, MB002, MB003) VALUES ('DEMO', '示范公司', 'FIX')"));
  }

  TDispatchRef DemoServer(const QString& user) {
    TDispatchRef server(new TNexsrv01S);
    QVariantList args{QVariantList{QStringLiteral("RTNI01"), user, QStringLiteral("DEMO"), QStringLiteral("FIX"), true, false}};
    EXPECT_EQ(server->Invoke(QStringLiteral("Connect"), args, ByRefArg(0)).toInt(), 0) << qPrintable(user);
    return server;
  }
};

// The components of the return form a customisation may name.
const QStringList kFormComponents = {
    QStringLiteral("cboTJ009"), QStringLiteral("edTJ001"),  QStringLiteral("edTJ101C"), QStringLiteral("edTJ102C"),
    QStringLiteral("edTJ002"),  QStringLiteral("edTJ003"),  QStringLiteral("edTJ004"),  QStringLiteral("edTJ103C"),
    QStringLiteral("edTJ005"),  QStringLiteral("edTJ009C"), QStringLiteral("edTJ006"),  QStringLiteral("edTJ104C"),
    QStringLiteral("edTJ007"),  QStringLiteral("edTJ105C"), QStringLiteral("edTJ106C"), QStringLiteral("edTJ008"),
    QStringLiteral("edTJ107C"), QStringLiteral("edTJ108C"), QStringLiteral("gdHead"),   QStringLiteral("cboTJ009G")};

const QStringList kReturnFields = {
    QStringLiteral("TJ001"),  QStringLiteral("TJ001C"), QStringLiteral("TJ002"), QStringLiteral("TJ003"),
    QStringLiteral("TJ004"),  QStringLiteral("TJ005"),  QStringLiteral("TJ006"), QStringLiteral("TJ007"),
    QStringLiteral("TJ008"),  QStringLiteral("TJ009"),  QStringLiteral("TJ101C"), QStringLiteral("TJ102C"),
    QStringLiteral("TJ103C")};

// The document read as the client reads it: component ID -> property ->
// text, and per grid section field ID -> property -> text.
struct TCustomisation {
  QString Encoding, Root, CompanyID, ProgID;
  QMap<QString, QMap<QString, QString>> Components;
  QMap<QString, QMap<QString, QMap<QString, QString>>> Sections;
  QString Error;
};

TCustomisation Read(const QString& xml) {
  TCustomisation c;
  QXmlStreamReader r(xml);
  QStringList path;
  QString id;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartDocument()) c.Encoding = r.documentEncoding().toString();
    if (r.isEndElement()) path.removeLast();
    if (!r.isStartElement()) continue;
    path.append(r.name().toString());
    const QString name = path.last();
    if (path.size() == 1) {
      c.Root = name;
      c.CompanyID = r.attributes().value(QLatin1String("CompanyID")).toString();
      c.ProgID = r.attributes().value(QLatin1String("ProgID")).toString();
    } else if (path.size() == 3) {
      id = r.attributes().value(QLatin1String("ID")).toString();
    } else if (path.size() == 4) {
      const QString text = r.readElementText();
      path.removeLast();
      if (path[1] == QLatin1String("Components") && path[2] == QLatin1String("Component"))
        c.Components[id][name] = text;
      else if (path[2] == QLatin1String("Field"))
        c.Sections[path[1]][id][name] = text;
    }
  }
  if (r.hasError()) c.Error = r.errorString();
  return c;
}

}  // namespace

TEST_P(DemoCompanyTest, GetFormatAnswersTheReturnFormsCustomisation) {
  QVariantList args{QStringLiteral("DEMO"), QStringLiteral("rtni01")};
  const QString xml = DemoServer(QStringLiteral("ADMIN"))->Invoke(QStringLiteral("GetFormat"), args).toString();
  const TCustomisation doc = Read(xml);
  ASSERT_TRUE(doc.Error.isEmpty()) << qPrintable(doc.Error);
  EXPECT_EQ(doc.Encoding, QStringLiteral("GB2312"));
  EXPECT_EQ(doc.Root, QStringLiteral("MT_User"));
  EXPECT_EQ(doc.CompanyID, QStringLiteral("DEMO"));
  EXPECT_EQ(doc.ProgID, QStringLiteral("RTNI01"));
  for (const QString& id : doc.Components.keys()) EXPECT_TRUE(kFormComponents.contains(id)) << qPrintable(id);
  for (const QString& section : doc.Sections.keys()) {
    EXPECT_TRUE(kFormComponents.contains(section)) << qPrintable(section);
    for (const QString& field : doc.Sections[section].keys()) EXPECT_TRUE(kReturnFields.contains(field)) << qPrintable(field);
  }
  // One of each kind of setting, with the value the client acts on.
  const auto hides = [](const QString& v) { return QStringLiteral("N||FALSE||0").contains(v.toUpper()) && !v.isEmpty(); };
  int hidden = 0, relabelled = 0, required = 0, defaults = 0;
  for (const auto& [id, properties] : doc.Components.asKeyValueRange()) {
    if (properties.contains(QStringLiteral("Visible")) && hides(properties[QStringLiteral("Visible")])) ++hidden;
    if (!properties.value(QStringLiteral("DisplayLabel")).isEmpty()) ++relabelled;
    if (properties.value(QStringLiteral("Required")) == QLatin1String("-1")) ++required;
    // A default text goes only into a combo box.
    if (!properties.value(QStringLiteral("DEFAULTTEXT")).isEmpty() && id.startsWith(QLatin1String("cbo"))) ++defaults;
  }
  EXPECT_GE(hidden, 1);
  EXPECT_GE(relabelled, 1);
  EXPECT_GE(required, 1);
  EXPECT_GE(defaults, 1);
  // The grid's columns by their Index texts, sorted as texts.
  QList<QPair<QString, QString>> order;
  for (const auto& [field, properties] : doc.Sections.value(QStringLiteral("gdHead")).asKeyValueRange())
    if (properties.contains(QStringLiteral("Index"))) order.append({properties[QStringLiteral("Index")], field});
  ASSERT_GE(order.size(), 2);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
  EXPECT_EQ(order[0].second, QStringLiteral("TJ005"));
  EXPECT_EQ(order[1].second, QStringLiteral("TJ001"));
}

TEST_P(DemoCompanyTest, TheDemosLimitsHoldForItsUsersOnly) {
  const struct {
    const char* User;
    const char* BaseLimited;
  } cases[] = {{"ADMIN", "N"}, {"ZHANGW", "N"}, {"LIN", "Y"}, {"WANGF", "Y"}};
  for (const auto& c : cases) {
    QVariantList none;
    const QStringList values =
        DemoServer(QLatin1String(c.User))->Invoke(QStringLiteral("SvrData"), none).toString().split(QStringLiteral("\r\n"));
    EXPECT_TRUE(values.contains(QStringLiteral("BaseLimited=") + QLatin1String(c.BaseLimited))) << c.User;
  }
  // Supplier codes of the demo's form: one inside the quality group's
  // first block, one between its blocks.
  Db().Exec(QStringLiteral("UPDATE MOCTJ SET TJ001 = 'S0005' WHERE TJ005 = '20240110'"));
  Db().Exec(QStringLiteral("UPDATE MOCTJ SET TJ001 = 'S0015' WHERE TJ005 = '20240120'"));
  const struct {
    const char* User;
    int Rows;
  } rows[] = {{"WANGF", 1}, {"LIN", 2}, {"ZHANGW", 2}};
  for (const auto& c : rows) EXPECT_EQ(Open(DemoServer(QLatin1String(c.User)), QString()).Rows.size(), c.Rows) << c.User;
  // The fixture's own company keeps none of the demo's rules.
  QVariantList none;
  EXPECT_TRUE(Server(QStringLiteral("WANGF"))->Invoke(QStringLiteral("SvrData"), none).toString().contains(QLatin1String("BaseLimited=N")));
}

VANTOR_ON_EVERY_BACKEND(DemoCompanyTest);

}  // namespace vantor::test
