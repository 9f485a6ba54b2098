// The texts of the search dialog: the captions of its window, the font it
// is shown in and the messages of the search. A dialog without texts of its
// own falls back to built-in English ones; an entry form hands it a
// TQxUserIntl whose texts its language package translates.
#pragma once

#include "platform/os/Exceptions.h"

#include <QFont>
#include <QObject>
#include <QString>

namespace vantor {

// Raised when the dialog has no open dataset to search.
class ESearchError : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("ESearchError"); }
  std::unique_ptr<Exception> Clone() const override {
    return std::make_unique<ESearchError>(*this);
  }
  [[noreturn]] void Raise() const override { throw *this; }
};

class TQxUserMessages : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString SearchedTextBlank MEMBER SearchedTextBlank)
  Q_PROPERTY(QString SearchedTextNotFound MEMBER SearchedTextNotFound)

public:
  explicit TQxUserMessages(QObject* owner = nullptr);
  void Assign(const TQxUserMessages& source);

  // Not published: the text of ESearchError.
  QString NoActiveDataSet;
  QString SearchedTextBlank;
  // A format with one "%s" for the searched text.
  QString SearchedTextNotFound;
};

class TQxUserDialogInfo : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString BtnClose MEMBER BtnClose)
  Q_PROPERTY(QString BtnNext MEMBER BtnNext)
  Q_PROPERTY(QString ChkCaseSentitive MEMBER ChkCaseSentitive)
  Q_PROPERTY(QString ChkWholeWords MEMBER ChkWholeWords)
  Q_PROPERTY(QString GrpDirection MEMBER GrpDirection)
  Q_PROPERTY(QString GrpFields MEMBER GrpFields)
  Q_PROPERTY(QString GrpOptions MEMBER GrpOptions)
  Q_PROPERTY(QString GrpOrigin MEMBER GrpOrigin)
  Q_PROPERTY(QString LblSearchText MEMBER LblSearchText)
  Q_PROPERTY(QString RbBackward MEMBER RbBackward)
  Q_PROPERTY(QString RbForward MEMBER RbForward)
  Q_PROPERTY(QString RbFromCursor MEMBER RbFromCursor)
  Q_PROPERTY(QString RbFromBeginning MEMBER RbFromBeginning)

public:
  explicit TQxUserDialogInfo(QObject* owner = nullptr);
  void Assign(const TQxUserDialogInfo& source);

  QString BtnClose;
  QString BtnNext;
  QString ChkCaseSentitive;
  QString ChkWholeWords;
  QString GrpDirection;
  QString GrpFields;
  QString GrpOptions;
  QString GrpOrigin;
  QString LblSearchText;
  QString RbBackward;
  QString RbForward;
  QString RbFromCursor;
  QString RbFromBeginning;
};

class TQxUserIntl : public QObject {
  Q_OBJECT
  Q_PROPERTY(QFont DialogFont READ DialogFont WRITE SetDialogFont)
  Q_PROPERTY(vantor::TQxUserMessages* UserMessages READ UserMessages)
  Q_PROPERTY(vantor::TQxUserDialogInfo* UserDialogInfo READ UserDialogInfo)

public:
  explicit TQxUserIntl(QObject* owner = nullptr);

  QFont DialogFont() const { return font_; }
  void SetDialogFont(const QFont& font) { font_ = font; }
  TQxUserMessages* UserMessages() const { return messages_; }
  TQxUserDialogInfo* UserDialogInfo() const { return info_; }
  // Copies font, messages and captions.
  void Assign(const TQxUserIntl& source);

private:
  QFont font_;
  TQxUserMessages* messages_;
  TQxUserDialogInfo* info_;
};

}  // namespace vantor
