// The broker's coded messages and the programs it asks the work centre to
// run: a message's text comes from the server's table by kind and code, is
// filled with the caller's values and shown in the dialog its kind asks for.
#include "data/Brokers.h"

#include "language/CodeConverter.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/AlertLog.h"
#include "platform/os/CodePages.h"
#include "platform/os/Exceptions.h"
#include "platform/os/Format.h"
#include "platform/variant/Variants.h"
#include "support/LibStrs.h"

#include <QWidget>

namespace vantor {

namespace {

struct TKindDialog {
  TMsgDlgType Type;
  TMsgDlgButtons Buttons;
};

// "C" and "W" share OK/Cancel. Kinds not listed get a custom dialog with OK only.
TKindDialog DialogOfKind(const QString& kind) {
  if (kind == QLatin1String("T")) return {mtError, {mbYes, mbNo, mbCancel, mbYesToAll}};
  if (kind == QLatin1String("C")) return {mtWarning, mbOKCancel};
  if (kind == QLatin1String("D")) return {mtWarning, mbYesNoCancel};
  if (kind == QLatin1String("E")) return {mtError, {mbOK}};
  if (kind == QLatin1String("I")) return {mtInformation, {mbOK}};
  if (kind == QLatin1String("Q")) return {mtConfirmation, mbOKCancel};
  if (kind == QLatin1String("W")) return {mtWarning, mbOKCancel};
  return {mtCustom, {mbOK}};
}

// The work centre's answers when it could not start a program, by code.
QString RunProgramText(int rc) {
  // Codes -1 to -6 have texts of their own and any other code the default one. Each text has a %s
  // that RunProgram fills with the program's name.
  switch (rc) {
    case -1: return QStringLiteral("[%s]作业程序文档不存在!");
    case -2: return QStringLiteral("[%s]作业程序文档装入失败!");
    case -3: return QStringLiteral("[%s]作业程序启动时无法录入公用元件!");
    case -4: return QStringLiteral("[%s]作业程序启动时取作业权限错误!");
    case -5: return QStringLiteral("[%s]作业程序无运行作业权限!");
    case -6: return QStringLiteral("[%s]作业程序起始化错误!");
    default: return QStringLiteral("[%s]作业程序发生不可预知的错误!");
  }
}

}  // namespace

QString TBrokers::GetMessageText(const QString& kind, const QString& code) {
  // Without a dispatch work centre, or when GetMessage throws (logged under "Class Brokers-501"),
  // the text is empty.
  if (!VarIsDispatch(WorkCenter)) return QString();
  try {
    return VarToStr(DispCall(WorkCenter, QStringLiteral("GetMessage"), {kind, code}));
  } catch (const std::exception& e) {
    WriteAlertLog(QStringLiteral("Class Brokers-501"),
                  QStringLiteral("GetMessage %1/%2: %3").arg(kind, code, QString::fromUtf8(e.what())),
                  QStringLiteral("D"));
    return QString();
  }
}

TModalResult TBrokers::ShowCodedMessage(const QString& kind, const QString& code, const QVariantList& args,
                                        int /*codePage*/, bool abortOnWarning, int defaultButton) {
  const TCodeConverter* converter = form_ ? form_->Converter() : nullptr;
  const int mode = converter ? converter->DBConvertMode() : 0;
  const QString systemCodePage = converter ? converter->SystemCodePage() : QString::number(SystemCodePage());
  // Big5 counts when either the interface or the system code page is "950".
  const bool big5 = UICodePage() == QLatin1String("950") || systemCodePage == QLatin1String("950");

  // Kind "T" reads its text from the "E" messages and then adds its own question line below.
  QString text = ConvertForDB(GetMessageText(kind == QLatin1String("T") ? QStringLiteral("E") : kind, code));
  if (big5) text += QStringLiteral("    ");
  // The trailing space is added before Format fills the caller's values.
  text = Format(text + QLatin1Char(' '), args);
  if (kind == QLatin1String("T")) text += QLatin1Char('\n') + ConvertForDB(QStringLiteral("是否继续?"));
  // Padding is added when a conversion mode is set or the system code page is not "936".
  if (mode != 0 || systemCodePage != QLatin1String("936")) text += QStringLiteral("      ");

  const TKindDialog dialog = DialogOfKind(kind);
  TMessageRequest request = TMessageRequest::Standard(text, dialog.Type, dialog.Buttons);
  request.Caption = form_ ? form_->Caption() : QString();
  request.Owner = form_ ? form_->DialogOwner() : nullptr;
  // Under "437" the buttons keep their stock captions. In mode 2 the translated captions are
  // converted from GB to Big5.
  if (UICodePage() != QLatin1String("437")) {
    for (TMsgDlgBtn b : dialog.Buttons.ToList()) {
      const QString caption = TranslateButtonCaption(ButtonName(b));
      request.ButtonCaptions.insert(b, mode == 2 && converter ? converter->ConvertText(cdGBToBIG5, caption) : caption);
    }
  }
  // The asked button is default only where the dialog has it.
  request.DefaultButton.reset();
  // With the default of 2, the button is the default only when its index is in range and the
  // kind's buttons contain it. Otherwise the dialog has no default button.
  if (defaultButton >= 0 && defaultButton < kMsgDlgBtnCount &&
      dialog.Buttons.Contains(TMsgDlgBtn(defaultButton)))
    request.DefaultButton = TMsgDlgBtn(defaultButton);
  request.FontFamily = QStringLiteral("SimSun");
  // Modes 2 and 3 use the Big5 charset; all others use GB2312.
  request.Charset = mode == 2 || mode == 3 ? CHINESEBIG5_CHARSET : GB2312_CHARSET;

  const TModalResult result = MessageDlg(request);
  // The form hears of every dialog shown, before any abort below.
  if (form_) form_->AfterMessage();
  // A "W" message answered with anything but OK calls Abort when abortOnWarning is set.
  if (kind == QLatin1String("W") && abortOnWarning && result != mrOk) Abort();
  return result;
}

int TBrokers::RunProgram(const QString& programId, const QVariant& object, bool report, const QVariant& params) {
  // Without a work centre the answer is -1 and no message is shown, even when report is set.
  if (!VarIsDispatch(WorkCenter)) return -1;
  QVariantList request{UserID, CompanyID, programId, form_ ? form_->WindowHandle() : 0};
  // Blank params or an empty list are replaced by {0, 4, empty}.
  const bool none = VarIsBlank(params) || (params.typeId() == QMetaType::QVariantList && params.toList().isEmpty());
  const QVariant sent = none ? QVariant(QVariantList{0, 4, QVariant()}) : params;
  QVariantList args{QVariant(request), object, sent, 2, QVariant()};
  const int rc = VarToDispatch(WorkCenter)
                     ->Invoke(QStringLiteral("ExecWork"), args,
                              ByRefArg(0) | ByRefArg(1) | ByRefArg(2) | ByRefArg(3) | ByRefArg(4))
                     .toInt();
  // Only negative answers, and only when report is set, show message E/000032 with the code's
  // text. The text is filled with the program's name, or with its id when the name lookup fails.
  if (report && rc < 0)
    ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000032"),
                     {Format(RunProgramText(rc), {ConvertForDB(GetProgramName2(programId))})});
  return rc;
}

bool TBrokers::RunReport(const QVariant& object, const QVariant& params) {
  // Set first so that a missing work centre leaves -100 as the recorded answer.
  LastReportAnswer = kNoWorkCenter;
  if (!VarIsDispatch(WorkCenter)) return false;
  // params are wrapped as {6, 0, params}. Arguments 0, 2 and 4 are passed by reference.
  QVariantList args{object, QVariant(), QVariant(QVariantList{6, 0, params}), 0, QVariant()};
  const QVariant answer = VarToDispatch(WorkCenter)
                              ->Invoke(QStringLiteral("ExecWork"), args,
                                       ByRefArg(0) | ByRefArg(2) | ByRefArg(4));
  LastReportAnswer = answer.toInt();
  return LastReportAnswer >= 0;
}

}  // namespace vantor
