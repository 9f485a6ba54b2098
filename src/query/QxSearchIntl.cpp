/*
 * Gives the built-in English texts of the search window and messages, and copies texts from one
 * holder to another through the Qt properties each holder declares. TQxUserIntl owns one holder of
 * each kind as Qt children and copies the font and both holders in Assign.
 */
#include "query/QxSearchIntl.h"

#include <QMetaProperty>

namespace vantor {

namespace {

// The text holders publish every text as a property of their own class, so
// one copy over those properties serves both and any text added later.
void CopyTexts(const QObject& from, QObject& to) {
  const QMetaObject* meta = from.metaObject();
  // Starting at propertyOffset skips the properties inherited from QObject, so objectName is not
  // copied.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    property.write(&to, property.read(&from));
  }
}

}  // namespace

TQxUserMessages::TQxUserMessages(QObject* owner)
    : QObject(owner),
      NoActiveDataSet(QStringLiteral("DataSource does not reference an active DataSet")),
      SearchedTextBlank(QStringLiteral("The search string cannot be blank.")),
      SearchedTextNotFound(QStringLiteral("Search string \"%s\" not found")) {
  setObjectName(QStringLiteral("UserMessages"));
}

void TQxUserMessages::Assign(const TQxUserMessages& source) {
  CopyTexts(source, *this);
  // NoActiveDataSet has no Q_PROPERTY, so the property copy misses it and it is copied here by
  // hand.
  NoActiveDataSet = source.NoActiveDataSet;  // not published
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

void TQxUserDialogInfo::Assign(const TQxUserDialogInfo& source) { CopyTexts(source, *this); }

TQxUserIntl::TQxUserIntl(QObject* owner)
    : QObject(owner),
      font_(QStringLiteral("MS Sans Serif"), 9),
      messages_(new TQxUserMessages(this)),
      info_(new TQxUserDialogInfo(this)) {}

void TQxUserIntl::Assign(const TQxUserIntl& source) {
  // Assigning an object to itself changes nothing and returns at once.
  if (&source == this) return;
  font_ = source.font_;
  messages_->Assign(*source.messages_);
  info_->Assign(*source.info_);
}

}  // namespace vantor
