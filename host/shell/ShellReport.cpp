// Reporting of the shell; see ShellReport.h.
#include "shell/ShellReport.h"

#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

namespace vantor {

bool DisplayIsUp() {
  // Also false when there is no application object or only a QCoreApplication, since the cast then
  // yields null.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  return !platform.startsWith(QLatin1String("offscreen")) &&
         !platform.startsWith(QLatin1String("minimal"));
}

QString OneLine(const QString& message) {
  QStringList parts;
  // Each line is trimmed and blank lines are dropped: "a\n\n  b \r\n" becomes "a; b".
  for (const QString& line : message.split(QLatin1Char('\n'))) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) parts << t;
  }
  return parts.join(QStringLiteral("; "));
}

void ReportFailure(const QString& message, bool showBox) {
  const QString line = OneLine(message);
  // Written and flushed before the box, so the line reaches standard error even while the modal
  // box waits for the user.
  std::fprintf(stderr, "vantor: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
  if (!showBox) return;
  TMessageRequest request = TMessageRequest::Standard(line, mtError, {mbOK});
  request.Caption = QStringLiteral("vantor");
  MessageDlg(request);
}

namespace {
QString CellText(const QVariant& v) {
  // Null or empty cells print as nothing, not as whatever VarToStr makes of them.
  return VarIsBlank(v) ? QString() : VarToStr(v);
}
}  // namespace

QString FormatReturnValue(const QVariant& value) {
  QStringList lines;
  if (VarIsBlank(value)) return QString();
  // Tested after the blank case and before the list case. Rows run over dimension 1 and columns
  // over dimension 2, from Low to High, so bounds need not start at 0.
  if (VarIsMatrix(value)) {
    const TVarMatrix m = VarToMatrix(value);
    for (int i = m.Low(1); i <= m.High(1); ++i) {
      QStringList cells;
      for (int j = m.Low(2); j <= m.High(2); ++j) cells << CellText(m(i, j));
      lines << cells.join(QLatin1Char('\t'));
    }
  } else if (value.typeId() == QMetaType::QVariantList) {
    for (const QVariant& v : value.toList()) {
      // Only one level of nesting is split into tab-separated cells: ["a", ["b","c"]] prints as
      // "a\nb\tc\n".
      if (v.typeId() == QMetaType::QVariantList) {
        QStringList cells;
        for (const QVariant& c : v.toList()) cells << CellText(c);
        lines << cells.join(QLatin1Char('\t'));
      } else {
        lines << CellText(v);
      }
    }
  } else {
    lines << CellText(value);
  }
  // An empty list yields no lines, and so prints nothing at all, not even a line break.
  return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace vantor
