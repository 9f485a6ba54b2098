#include "query/QxSearchIntl.h"

namespace vantor {

TQxUserMessages::TQxUserMessages(QObject* owner)
    : QObject(owner),
      NoActiveDataSet(QStringLiteral("DataSource does not reference an active DataSet")),
      SearchedTextBlank(QStringLiteral("The search string cannot be blank.")),
      SearchedTextNotFound(QStringLiteral("Search string \"%s\" not found")) {
  setObjectName(QStringLiteral("UserMessages"));
}

void TQxUserMessages::Assign(const TQxUserMessages& source) {
  NoActiveDataSet = source.NoActiveDataSet;
  SearchedTextBlank = source.SearchedTextBlank;
  SearchedTextNotFound = source.SearchedTextNotFound;
}

TQxUserDialogInfo::TQxUserDialogInfo(QObject* owner)
    : QObject(owner),
      BtnClose(QStringLiteral("Cl&ose")),
      BtnNext(QStringLiteral("&Next")),
      ChkCaseSentitive(QStringLiteral("&Case sentitive")),
      ChkWholeWords(QStringLiteral("&Whole words only")),
      GrpDirection(QStringLiteral("Direction")),
      GrpFields(QStringLiteral("&Search Field")),
      GrpOptions(QStringLiteral("Options")),
      GrpOrigin(QStringLiteral("Origin")),
      LblSearchText(QStringLiteral("&Text to find")),
      RbBackward(QStringLiteral("&Backward")),
      RbForward(QStringLiteral("Forwar&d")),
      RbFromCursor(QStringLiteral("&From cursor")),
      RbFromBeginning(QStringLiteral("From b&eginning")) {
  setObjectName(QStringLiteral("UserDialogInfo"));
}

void TQxUserDialogInfo::Assign(const TQxUserDialogInfo& source) {
  BtnClose = source.BtnClose;
  BtnNext = source.BtnNext;
  ChkCaseSentitive = source.ChkCaseSentitive;
  ChkWholeWords = source.ChkWholeWords;
  GrpDirection = source.GrpDirection;
  GrpFields = source.GrpFields;
  GrpOptions = source.GrpOptions;
  GrpOrigin = source.GrpOrigin;
  LblSearchText = source.LblSearchText;
  RbBackward = source.RbBackward;
  RbForward = source.RbForward;
  RbFromCursor = source.RbFromCursor;
  RbFromBeginning = source.RbFromBeginning;
}

TQxUserIntl::TQxUserIntl(QObject* owner)
    : QObject(owner),
      font_(QStringLiteral("MS Sans Serif"), 9),
      messages_(new TQxUserMessages(this)),
      info_(new TQxUserDialogInfo(this)) {}

void TQxUserIntl::Assign(const TQxUserIntl& source) {
  if (&source == this) return;
  font_ = source.font_;
  messages_->Assign(*source.messages_);
  info_->Assign(*source.info_);
}

}  // namespace vantor
