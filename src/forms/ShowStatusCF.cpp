#include "forms/ShowStatusCF.h"

#include "language/CodeConverter.h"

#include <QGuiApplication>
#include <QScreen>

namespace vantor {

TfrmShowStatus::TfrmShowStatus(QObject* owner, QWidget* parent) : TQXForm(owner, parent) {
  setObjectName(QStringLiteral("frmShowStatus"));
  // A single border with only the system menu: the window can be closed
  // but neither resized nor minimised.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  SetCaption(QStringLiteral("Status"));
  setFixedSize(501, 65);
  BuildComponents();
  clock_.start();
  OnDestroy.Set(QStringLiteral("FormDestroy"), [this](QObject* sender) { FormDestroy(sender); });
}

TfrmShowStatus::~TfrmShowStatus() { BeforeDestruction(); }

void TfrmShowStatus::BuildComponents() {
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 4, 485, 55);

  Label1 = new QLabel(QStringLiteral("处理进度"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(20, 8, 460, 16);

  StatusBar = new TGauge(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setGeometry(20, 26, 460, 21);
  StatusBar->SetBackColor(palette().color(QPalette::Base));
  StatusBar->SetForeColor(Qt::blue);
  StatusBar->SetProgress(0);
}

void TfrmShowStatus::FormDestroy(QObject*) {}

qint64 TfrmShowStatus::MillisecondsNow() const { return clock_.elapsed(); }

void TfrmShowStatus::ShowStatus(const QString& text, int minimum, int maximum) {
  // The window is translated here, before it takes the caller's text, and
  // not again when it shows: a language file's designer texts must not
  // replace the text the caller has just given (already in the interface's
  // language).
  if (TranslateOnShow) {
    TranslateForm(this);
    TranslateOnShow = false;
  }
  const QString shown = QxConverter->ProgramToUI(text).toString();
  SetCaption(shown);
  Label1->setText(shown);
  if (minimum != maximum || maximum != 0) {
    StatusBar->SetRange(minimum, maximum);
    StatusBar->SetProgress(minimum);
    StatusBar->show();
  } else {
    StatusBar->hide();
  }
  if (!ConvertRequest.isNull()) ConvertOnce();
  if (!isVisible()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
  Show();
  RepaintNow();
}

void TfrmShowStatus::StepIt() {
  if (StatusBar->Progress() >= StatusBar->MaxValue()) return;
  StatusBar->AddProgress(1);
  if (StatusBar->PercentDone() != lastPercent_ || MillisecondsNow() - lastRepaint_ >= RepaintInterval) RepaintNow();
}

void TfrmShowStatus::RepaintNow() {
  lastPercent_ = StatusBar->PercentDone();
  lastRepaint_ = MillisecondsNow();
  repaint();
}

void TfrmShowStatus::CloseStatus() { Close(); }

}  // namespace vantor
